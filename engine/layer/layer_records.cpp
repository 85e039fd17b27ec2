// The layer record and its lists: script and effect values kept alive for the collector by a
// proxy, effect descriptions, tilemap resizing, and the element and layer list operations.
#include <algorithm>
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/qj_object.h"
#include "engine/core/reference.h"
#include "engine/core/value_slots_proxy.h"
#include "engine/layer/layer_types.h"

char* Layer_DuplicateText(const char* text)
{
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// ---- lists ----

void ElementList::PushFront(CLayerElement* e) { InsertAfter(nullptr, e); }
void ElementList::PushBack(CLayerElement* e) { InsertBefore(nullptr, e); }

void ElementList::InsertAfter(CLayerElement* after, CLayerElement* e)
{
    e->prev = after;
    e->next = after ? after->next : head;
    if (e->next) e->next->prev = e; else tail = e;
    if (after) after->next = e; else head = e;
    ++count;
}

void ElementList::InsertBefore(CLayerElement* before, CLayerElement* e)
{
    InsertAfter(before ? before->prev : tail, e);
}

void ElementList::Unlink(CLayerElement* e)
{
    if (e->prev) e->prev->next = e->next; else head = e->next;
    if (e->next) e->next->prev = e->prev; else tail = e->prev;
    e->next = e->prev = nullptr;
    --count;
}

void LayerList::PushFront(CLayer* l) { InsertAfter(nullptr, l); }
void LayerList::PushBack(CLayer* l) { InsertBefore(nullptr, l); }

void LayerList::InsertAfter(CLayer* after, CLayer* l)
{
    l->prev = after;
    l->next = after ? after->next : head;
    if (l->next) l->next->prev = l; else tail = l;
    if (after) after->next = l; else head = l;
    ++count;
}

void LayerList::InsertBefore(CLayer* before, CLayer* l) { InsertAfter(before ? before->prev : tail, l); }

void LayerList::Unlink(CLayer* l)
{
    if (l->prev) l->prev->next = l->next; else head = l->next;
    if (l->next) l->next->prev = l->prev; else tail = l->prev;
    l->next = l->prev = nullptr;
    --count;
}

// ---- effect descriptions ----

namespace {

void free_param(LayerEffectParam& p)
{
    if (p.kind == 4 && p.values) {
        char** texts = static_cast<char**>(p.values);
        for (int32_t i = 0; i < p.count; ++i) delete[] texts[i];
    }
    delete[] static_cast<uint8_t*>(p.values);
    delete[] p.name;
    p = LayerEffectParam{};
}

size_t value_size(int32_t kind) { return kind == 3 ? 1 : kind == 4 ? sizeof(char*) : 4; }

}  // namespace

LayerEffectInfo::~LayerEffectInfo()
{
    for (int32_t i = 0; i < paramCount; ++i) free_param(params[i]);
    delete[] params;
    delete[] name;
}

void LayerEffectInfo::CopyFrom(const LayerEffectInfo& o)
{
    this->~LayerEffectInfo();
    name = Layer_DuplicateText(o.name);
    paramCount = o.paramCount;
    params = paramCount > 0 ? new LayerEffectParam[size_t(paramCount)] : nullptr;
    for (int32_t i = 0; i < paramCount; ++i) {
        const LayerEffectParam& s = o.params[i];
        LayerEffectParam& d = params[i];
        d.name = Layer_DuplicateText(s.name);
        d.kind = s.kind;
        d.count = s.count;
        if (s.count <= 0 || s.values == nullptr) continue;
        const size_t bytes = value_size(s.kind) * size_t(s.count);
        uint8_t* block = new uint8_t[bytes];
        if (s.kind == 4) {
            char** to = reinterpret_cast<char**>(block);
            char* const* from = static_cast<char* const*>(s.values);
            for (int32_t k = 0; k < s.count; ++k) to[k] = Layer_DuplicateText(from[k]);
        } else {
            std::memcpy(block, s.values, bytes);
        }
        d.values = block;
    }
    singleLayerOnly = o.singleLayerOnly;
}

// ---- tilemaps ----

void CLayerTilemapElement::Resize(int32_t new_width, int32_t new_height)
{
    if (new_width == width && new_height == height) return;
    new_width = std::max(new_width, 1);
    new_height = std::max(new_height, 1);
    uint32_t* cells = new uint32_t[size_t(new_width) * size_t(new_height)]();
    if (tiles != nullptr) {
        const int32_t rows = std::min(height, new_height), cols = std::min(width, new_width);
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(cells + size_t(r) * size_t(new_width), tiles + size_t(r) * size_t(width),
                        sizeof(uint32_t) * size_t(std::max(cols, 0)));
    }
    // Cells still coded in the room data are the data's, never freed or written.
    delete[] tiles;
    rle = nullptr;
    rle_size = 0;
    tiles = cells;
    width = new_width;
    height = new_height;
}

// ---- the layer record ----

CLayer::CLayer()
{
    value_from_real(&beginScript, -1);
    value_from_real(&endScript, -1);
    value_from_undefined(&effect);
    gcProxy = nullptr;
    name = nullptr;
    name_owned = false;
    effectInfo = nullptr;
    ResetFields();
}

CLayer::~CLayer()
{
    DestroyContents();
    free_value(&beginScript);
    free_value(&endScript);
    free_value(&effect);
}

void CLayer::DestroyContents()
{
    if (name_owned) delete[] name;
    name = nullptr;
    name_owned = false;
    delete effectInfo;
    effectInfo = nullptr;
    ValueSlots_Release(gcProxy);
    while (elements.head) {
        CLayerElement* e = elements.head;
        elements.Unlink(e);
        ElementPool::Release(e);
    }
}

void CLayer::ResetFields()
{
    id = -1;
    depth = 0;
    xoffset = yoffset = hspeed = vspeed = 0;
    visible = true;
    destroying = false;
    dynamic = false;
    free_value(&beginScript);
    value_from_real(&beginScript, -1);
    free_value(&endScript);
    value_from_real(&endScript, -1);
    effectEnabled = true;
    effectToBeEnabled = true;
    free_value(&effect);
    value_from_undefined(&effect);
    shaderID = -1;
    elements = ElementList{};
    next = prev = nullptr;
}

void CLayer::SetOwnedName(const char* text)
{
    if (name_owned) delete[] name;
    name = Layer_DuplicateText(text);
    name_owned = name != nullptr;
}

namespace {

bool names_script(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Number:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Bool: return true;
    case RValueKind::Object: return v.obj != nullptr && v.obj->Kind() == ObjectKind::ScriptRef;
    case RValueKind::Ref: return Ref_Type(v.v64) == k_RefScript;
    default: return false;
    }
}

bool has_script(const RValue& v)
{
    if (v.Is(RValueKind::Object)) return v.obj != nullptr && v.obj->Kind() == ObjectKind::ScriptRef;
    if (v.Is(RValueKind::Ref)) return Ref_Index(v.v64) >= 0;
    return RValue_ToInt32(&v) >= 0;
}

}  // namespace

void CLayer::store_value(RValue& slot, const RValue& value)
{
    // The proxy lets the collector see the structs and methods in the script and effect values
    // from the first such value until the layer goes.
    ValueSlots_Store(gcProxy, {&beginScript, &endScript, &effect}, slot, value);
}

void CLayer::SetBeginScript(const RValue& value)
{
    if (!names_script(value)) {
        RaiseError("%s :: invalid script reference", "layer_script_begin");
        return;
    }
    store_value(beginScript, value);
}

void CLayer::SetEndScript(const RValue& value)
{
    if (!names_script(value)) {
        RaiseError("%s :: invalid script reference", "layer_script_end");
        return;
    }
    store_value(endScript, value);
}

void CLayer::SetEffect(const RValue& value) { store_value(effect, value); }
bool CLayer::HasBeginScript() const { return has_script(beginScript); }
bool CLayer::HasEndScript() const { return has_script(endScript); }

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

template <typename Node>
void LinkedList<Node>::PushFront(Node* n) { InsertAfter(nullptr, n); }
template <typename Node>
void LinkedList<Node>::PushBack(Node* n) { InsertBefore(nullptr, n); }

template <typename Node>
void LinkedList<Node>::InsertAfter(Node* after, Node* n)
{
    n->prev = after;
    n->next = after ? after->next : head;
    if (n->next) n->next->prev = n; else tail = n;
    if (after) after->next = n; else head = n;
    ++count;
}

template <typename Node>
void LinkedList<Node>::InsertBefore(Node* before, Node* n)
{
    InsertAfter(before ? before->prev : tail, n);
}

template <typename Node>
void LinkedList<Node>::Unlink(Node* n)
{
    if (n->prev) n->prev->next = n->next; else head = n->next;
    if (n->next) n->next->prev = n->prev; else tail = n->prev;
    n->next = n->prev = nullptr;
    --count;
}

template struct LinkedList<CLayerElement>;
template struct LinkedList<CLayer>;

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
    effectParticleSystem = -1;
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

// The nine-slice struct: construction, its six properties, the sprite's collector proxy, the
// SPRT nine-slice block and how a sprite takes, replaces and drops its struct.
#include "engine/sprite/nine_slice.h"

#include <cstring>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/core/native_property.h"
#include "engine/core/object_services.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"
#include "engine/datafile/data_reader.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_hooks.h"

namespace {

QJObjectBase* g_prototype = nullptr;
constexpr int32_t k_modes = 5;

CNineSliceData* self_of(CInstance* self)
{
    auto* obj = reinterpret_cast<QJObjectBase*>(self);
    return obj != nullptr && obj->m_kind == k_NineSliceObjectKind ? static_cast<CNineSliceData*>(obj) : nullptr;
}

bool mode_index(int64_t index)
{
    if (index >= 0 && index < k_modes) return true;
    RaiseError("trying to access index %d from an array with %d elements", int32_t(index), k_modes);
    return false;
}

RValue* value_arg(int32_t argc, RValue** args) { return argc > 0 && args != nullptr ? args[0] : nullptr; }

template <int32_t CNineSliceData::*Field>
RValue* get_border(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CNineSliceData* s = self_of(self);
    if (s != nullptr && Property_CheckScalar(Property_Index(argc, args, 0))) Property_ReturnReal(result, s->*Field);
    return result;
}

template <int32_t CNineSliceData::*Field>
RValue* set_border(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CNineSliceData* s = self_of(self);
    RValue* value = value_arg(argc, args);
    if (s == nullptr || value == nullptr || !Property_CheckScalar(Property_Index(argc, args, 1))) return result;
    s->*Field = RValue_ToInt32(value);
    s->cache.dirty = true;
    return result;
}

RValue* get_enabled(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CNineSliceData* s = self_of(self);
    if (s != nullptr && Property_CheckScalar(Property_Index(argc, args, 0))) Property_ReturnReal(result, s->enabled ? 1 : 0);
    return result;
}

RValue* set_enabled(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CNineSliceData* s = self_of(self);
    RValue* value = value_arg(argc, args);
    if (s == nullptr || value == nullptr || !Property_CheckScalar(Property_Index(argc, args, 1))) return result;
    // The cache does not depend on the switch.
    s->enabled = RValue_ToBool(value);
    return result;
}

RValue* get_tilemode(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CNineSliceData* s = self_of(self);
    if (s == nullptr) return result;
    const int64_t index = Property_Index(argc, args, 0);
    if (index == k_NoIndex) {
        // A new array each time: changing it leaves the struct alone.
        RefArray* array = RefArray_Create();
        RefArray_EnsureLength(array, k_modes);
        for (int32_t i = 0; i < k_modes; ++i) value_from_real(&array->m_items[i], s->tilemode[i]);
        free_value(result);
        result->arr = array;
        result->kind = uint32_t(RValueKind::Array);
        result->flags = 0;
        return result;
    }
    if (mode_index(index)) Property_ReturnReal(result, s->tilemode[index]);
    return result;
}

RValue* set_tilemode(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CNineSliceData* s = self_of(self);
    RValue* value = value_arg(argc, args);
    if (s == nullptr || value == nullptr) return result;
    const int64_t index = Property_Index(argc, args, 1);
    if (index != k_NoIndex) {
        // One element: stored as converted, even outside the known modes (drawn as single).
        if (!mode_index(index)) return result;
        s->tilemode[index] = RValue_ToInt32(value);
        s->cache.dirty = true;
        return result;
    }
    if (!value->Is(RValueKind::Array) || value->arr == nullptr) return result;
    const RefArray* array = value->arr;
    if (array->m_length > 0 && array->m_items == nullptr) {
        RaiseError("Invalid array passed to tilemode property");
        return result;
    }
    if (array->m_length < k_modes) {
        RaiseError("Array passed to tilemode property is too small - should have %d elements", k_modes);
        return result;
    }
    for (int32_t i = 0; i < k_modes; ++i) {
        int32_t mode = RValue_ToInt32(&array->m_items[i]);
        if (mode < 0 || mode > 4) {
            DebugConsole().Output(
                "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n", mode);
            mode = k_nineslice_stretch;
        }
        s->tilemode[i] = mode;
        s->cache.dirty = true;
    }
    return result;
}

void* fn(ScriptFunction f) { return reinterpret_cast<void*>(f); }

}  // namespace

// ---- the cache ----

void NineSliceCache::AddVertex(float x, float y, float u, float v)
{
    if (count == capacity) {
        capacity = capacity == 0 ? 1 : capacity * 2;
        positions = static_cast<float*>(MemoryManager_Realloc(positions, size_t(capacity) * 2 * sizeof(float),
                                                              __FILE__, __LINE__));
        texcoords = static_cast<float*>(MemoryManager_Realloc(texcoords, size_t(capacity) * 2 * sizeof(float),
                                                              __FILE__, __LINE__));
    }
    positions[2 * count] = x;
    positions[2 * count + 1] = y;
    texcoords[2 * count] = u;
    texcoords[2 * count + 1] = v;
    ++count;
}

NineSliceCache::~NineSliceCache()
{
    MemoryManager_Free(positions);
    MemoryManager_Free(texcoords);
}

// ---- the struct ----

CNineSliceData::CNineSliceData() : QJObjectBase(0, static_cast<uint32_t>(RValueKind::Unset))
{
    Register();
    m_kind = k_NineSliceObjectKind;
    static const NativeProperty rows[] = {
        {"left", fn(get_border<&CNineSliceData::left>), fn(set_border<&CNineSliceData::left>)},
        {"top", fn(get_border<&CNineSliceData::top>), fn(set_border<&CNineSliceData::top>)},
        {"right", fn(get_border<&CNineSliceData::right>), fn(set_border<&CNineSliceData::right>)},
        {"bottom", fn(get_border<&CNineSliceData::bottom>), fn(set_border<&CNineSliceData::bottom>)},
        {"enabled", fn(get_enabled), fn(set_enabled)},
        {"tilemode", fn(get_tilemode), fn(set_tilemode)},
    };
    InitNativeObject(this, &g_prototype, "NineSlice", "NineSlicePrototype", rows, 6);
}

void CNineSliceData::DeleteThis(int flag)
{
    // The cache's arrays go with the object (its destructor); a kept object drops them now.
    if ((flag & 1) == 0) {
        MemoryManager_Free(cache.positions);
        MemoryManager_Free(cache.texcoords);
        cache.positions = cache.texcoords = nullptr;
        cache.capacity = cache.count = 0;
        cache.dirty = true;
    }
    QJObjectBase::DeleteThis(flag);
}

void CNineSliceData::Free(int flag)
{
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void CNineSliceData::FreeDeferred(int flag, GCDeferredLists* lists)
{
    FreeMembers(flag, lists);
    DeleteThis(1);
}

CNineSliceData* NineSlice_Copy(const CNineSliceData* source)
{
    auto* s = new CNineSliceData();
    s->left = source->left;
    s->top = source->top;
    s->right = source->right;
    s->bottom = source->bottom;
    s->enabled = source->enabled;
    std::memcpy(s->tilemode, source->tilemode, sizeof s->tilemode);
    return s;
}

CNineSliceData* NineSlice_Load(DataReader& file, uint32_t offset)
{
    DataReader r = file.window(offset, 40);
    int32_t words[10];
    for (int32_t& w : words) w = r.i32();
    if (!r.ok()) return nullptr;
    auto* s = new CNineSliceData();
    s->left = words[0];
    s->top = words[1];
    s->right = words[2];
    s->bottom = words[3];
    s->enabled = words[4] != 0;
    // Modes from the file are kept as they are; unknown ones draw as single.
    for (int i = 0; i < k_modes; ++i) s->tilemode[i] = words[5 + i];
    return s;
}

bool NineSlice_Enabled(const CNineSliceData* data) { return data != nullptr && data->enabled; }

void NineSlice_Free(CNineSliceData* data)
{
    if (data != nullptr) data->DeleteThis(1);
}

CNineSliceData* NineSlice_FromValue(const RValue* value)
{
    if (value == nullptr || !value->Is(RValueKind::Object) || value->obj == nullptr) return nullptr;
    return value->obj->m_kind == k_NineSliceObjectKind ? static_cast<CNineSliceData*>(value->obj) : nullptr;
}

// ---- the proxy ----

Sprite_GCProxy::Sprite_GCProxy(CSprite* sprite)
    : QJObjectBase(0, static_cast<uint32_t>(RValueKind::Unset)), m_sprite(sprite)
{
    Register();
    m_kind = static_cast<int32_t>(ObjectKind::Container);
}

bool Sprite_GCProxy::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    if (m_sprite != nullptr && m_sprite->nineSlice != nullptr) GC_QueueForScan(m_sprite->nineSlice, false);
    return true;
}

void Sprite_GCProxy::Free(int flag)
{
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void Sprite_GCProxy::FreeDeferred(int flag, GCDeferredLists* lists)
{
    FreeMembers(flag, lists);
    DeleteThis(1);
}

// ---- a sprite's struct ----

void CSprite::SetNineSliceData(CNineSliceData* s)
{
    const bool collector = GC().on;
    if (!collector && nineSlice != nullptr && nineSlice != s) {
        // Without the collector the sprite owns its struct outright.
        const SpriteAreaHooks& h = Sprite_AreaHooks();
        if (h.nine_slice_free) h.nine_slice_free(nineSlice);
        else NineSlice_Free(nineSlice);
    }
    nineSlice = s;
    if (!collector) return;
    if (s == nullptr) {
        if (nineSliceProxy != nullptr) {
            auto* proxy = static_cast<Sprite_GCProxy*>(nineSliceProxy);
            proxy->m_sprite = nullptr;
            GC_UnregisterObject(proxy);
            nineSliceProxy = nullptr;
        }
        return;
    }
    if (nineSliceProxy == nullptr) {
        auto* proxy = new Sprite_GCProxy(this);
        AddToGlobalContainer(proxy);
        nineSliceProxy = proxy;
    }
    GC_WriteBarrier(nineSliceProxy, s);
}

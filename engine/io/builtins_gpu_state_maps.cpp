// gpu_get_state and gpu_set_state: the keyed GPU states copied into and out of a ds_map. They
// belong to the 3-D group's rows; they live here because the maps do.
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/gfx/gpu_state.h"
#include "engine/io/builtins_ds_internal.h"
#include "engine/io/ds.h"
#include "engine/io/ds_map.h"

namespace {

void add_state(const char* key, double value, void* context)
{
    static_cast<CDS_Map*>(context)->AddPair(key, value, nullptr);
}

void F_GpuGetState(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    DsLock lock;
    const int32_t index = DsMap_CreateFromPairs(0);
    CDS_Map* map = DsMap_Get(index);
    if (map) gfx::GpuState_VisitKeyed(add_state, map);
    ds_builtins::SetHandle(result, k_RefDsMap, index);
}

// The slot a map argument names: a ds_map reference or a bare number.
int32_t map_index(const RValue* value)
{
    if (value->Is(RValueKind::Ref)) return Ref_Type(value->v64) == k_RefDsMap ? Ref_Index(value->v64) : -1;
    return QJGI32(const_cast<RValue*>(value), 0);
}

void F_GpuSetState(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1) {
        RaiseError("gpu_set_state() - wrong number of arguments - should take ds_map");
        return;
    }
    DsLock lock;
    CDS_Map* map = DsMap_Get(map_index(&args[0]));
    if (!map) {
        RaiseError("gpu_set_state() - ds_map index is invalid");
        return;
    }
    // Keys are compared as text; a key that is no text (a number) names no state and is skipped.
    for (DsMapNode* node = map->FindFirst(); node; node = map->Next(node)) {
        const char* key = RValue_GetTextOrNull(&node->key);
        if (key) gfx::GpuState_ApplyKeyed(key, RValue_ToReal(&node->value));
    }
}

const BuiltinSupply k_supplies[] = {
    {"gpu_get_state", F_GpuGetState},
    {"gpu_set_state", F_GpuSetState},
};

}  // namespace

int32_t GpuStateMaps_SupplyBuiltins() { return Builtin_SupplyAll(k_supplies); }

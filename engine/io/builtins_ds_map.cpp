// The 32 map built-ins (the four secure ones hold their rows until JSON and the file sandbox
// exist): argument checks and messages over CDS_Map, each run wholly under the lock.
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"
#include "engine/io/builtins_ds_internal.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/io/ds_text.h"

namespace ds_builtins {
namespace {

CDS_Map* map_arg(RValue* args, int i = 0) { return Arg(args, i, k_RefDsMap, DsMaps()); }

// Every map built-in but the secure ones holds the lock for its whole run; the arguments are
// padded to what the built-in reads.

DS_BUILTIN_GUARDED(ds_map_create, 1, DsLock lock) {
    int64_t buckets = 256;
    if (argc == 1 && (buckets = DsMap_BucketsFor(QJGR(args, 0), "ds_map_create")) < 0) return;
    SetHandle(result, k_RefDsMap, DsMaps().Alloc(new CDS_Map(buckets)));
}

DS_BUILTIN_GUARDED(ds_map_destroy, 1, DsLock lock) { DsMap_Destroy(ArgRange(args, 0, k_RefDsMap, DsMaps())); }

DS_BUILTIN_GUARDED(ds_map_clear, 1, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) map->Clear();
}

DS_BUILTIN_GUARDED(ds_map_copy, 2, DsLock lock) {
    CDS_Map* destination = map_arg(args, 0);
    CDS_Map* source = destination ? map_arg(args, 1) : nullptr;
    if (source != nullptr) destination->CopyFrom(*source);
}

DS_BUILTIN_GUARDED(ds_map_size, 1, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) SetNumber(result, map->m_count);
}

DS_BUILTIN_GUARDED(ds_map_empty, 1, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) SetNumber(result, map->m_count == 0 ? 1 : 0);
}

DS_BUILTIN_GUARDED(ds_map_add, 3, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) SetNumber(result, map->Add(&args[1], &args[2]) ? 1 : 0);
}

DS_BUILTIN_GUARDED(ds_map_set, 3, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) map->Set(&args[1], &args[2], nullptr);
}

DS_BUILTIN_GUARDED(ds_map_set_pre, 3, DsLock lock) {
    CDS_Map* map = map_arg(args);
    if (map != nullptr && map->Set(&args[1], &args[2], nullptr)) value_copy_construct(&result, &args[2]);
}

DS_BUILTIN_GUARDED(ds_map_set_post, 3, DsLock lock) {
    CDS_Map* map = map_arg(args);
    RValue old;
    if (map != nullptr && map->Set(&args[1], &args[2], &old)) result = old;
}

// The third argument as a marked value: its kind word loses bits 28 to 31 and gains the mark.
RValue marked(const RValue& value, uint32_t mark) {
    RValue v = value;
    v.kind = (v.kind & 0x0FFFFFFFu) | mark;
    return v;
}

DS_BUILTIN_GUARDED(ds_map_add_list, 3, DsLock lock) {
    CDS_Map* map = map_arg(args);
    if (map == nullptr || Arg(args, 2, k_RefDsList, DsLists()) == nullptr) return;
    RValue v = marked(args[2], DS_MARK_LIST);
    SetNumber(result, map->Add(&args[1], &v) ? 1 : 0);
}

DS_BUILTIN_GUARDED(ds_map_add_map, 3, DsLock lock) {
    CDS_Map* map = map_arg(args);
    if (map == nullptr || map_arg(args, 2) == nullptr) return;
    RValue v = marked(args[2], DS_MARK_MAP);
    SetNumber(result, map->Add(&args[1], &v) ? 1 : 0);
}

DS_BUILTIN_GUARDED(ds_map_replace, 3, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) SetNumber(result, map->Replace(&args[1], &args[2]) ? 1 : 0);
}

DS_BUILTIN_GUARDED(ds_map_replace_list, 3, DsLock lock) {
    CDS_Map* map = map_arg(args);
    if (map == nullptr) return;
    if (!DsLists().Live(QJGI32(args, 2))) {
        RaiseError("Invalid list index for value");
        return;
    }
    RValue v = marked(args[2], DS_MARK_LIST);
    SetNumber(result, map->Replace(&args[1], &v) ? 1 : 0);
}

DS_BUILTIN_GUARDED(ds_map_replace_map, 3, DsLock lock) {
    CDS_Map* map = map_arg(args);
    if (map == nullptr) return;
    int32_t index = QJGI32(args, 2);
    if (DsMaps().At(index) == map) {
        RaiseError("Unable to use same map for replace");
        return;
    }
    if (!DsMaps().Live(index)) {
        RaiseError("Invalid map index for value");
        return;
    }
    RValue v = marked(args[2], DS_MARK_MAP);
    SetNumber(result, map->Replace(&args[1], &v) ? 1 : 0);
}

DS_BUILTIN_GUARDED(ds_map_delete, 2, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) map->Delete(&args[1]);
}

DS_BUILTIN_GUARDED(ds_map_exists, 2, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) SetNumber(result, map->Find(&args[1]) != nullptr ? 1 : 0);
}

// Keys or values appended to the array argument, or to a new array, in iteration order.
void to_array(RValue& result, int argc, RValue* args, bool keys) {
    CDS_Map* map = map_arg(args);
    if (map == nullptr) return;
    int32_t position = 0;
    if (argc > 1) {
        if (!args[1].Is(RValueKind::Array)) {
            RaiseError("expected array got %s\n", RValue_KindName(&args[1]));
            return;
        }
        value_copy_construct(&result, &args[1]);
        position = result.arr != nullptr ? result.arr->m_length : 0;
    } else {
        result.arr = RefArray_Create();
        result.kind = uint32_t(RValueKind::Array);
        result.flags = 0;
    }
    for (DsMapNode* n = map->FindFirst(); n != nullptr; n = map->Next(n)) {
        RValue* cell = value_array_get_for_write(&result, position++);
        if (cell != nullptr) {
            RValue item;
            Ds_CopyOut(&item, keys ? &n->key : &n->value);
            assign_value(cell, &item);
            free_value(&item);
        }
        PopWriteBarrierOwners(1);
    }
}

DS_BUILTIN_GUARDED(ds_map_keys_to_array, 1, DsLock lock) { to_array(result, argc, args, true); }
DS_BUILTIN_GUARDED(ds_map_values_to_array, 1, DsLock lock) { to_array(result, argc, args, false); }

// The value a key argument finds, null when none (after a bad handle too).
DsMapNode* node_arg(RValue* args) {
    CDS_Map* map = map_arg(args);
    return map != nullptr ? map->Find(&args[1]) : nullptr;
}

DS_BUILTIN_GUARDED(ds_map_find_value, 2, DsLock lock) {
    if (DsMapNode* n = node_arg(args)) Ds_CopyOut(&result, &n->value);
}

DS_BUILTIN_GUARDED(ds_map_is_map, 2, DsLock lock) {
    if (DsMapNode* n = node_arg(args)) SetBool(result, (n->value.kind & DS_MARK_MAP) != 0);
}

DS_BUILTIN_GUARDED(ds_map_is_list, 2, DsLock lock) {
    if (DsMapNode* n = node_arg(args)) SetBool(result, (n->value.kind & DS_MARK_LIST) != 0);
}

void key_of(RValue& result, const DsMapNode* n) {
    if (n != nullptr) Ds_CopyOut(&result, &n->key);
}

DS_BUILTIN_GUARDED(ds_map_find_previous, 2, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) key_of(result, map->FindPrevious(&args[1]));
}

DS_BUILTIN_GUARDED(ds_map_find_next, 2, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) key_of(result, map->FindNext(&args[1]));
}

DS_BUILTIN_GUARDED(ds_map_find_first, 1, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) key_of(result, map->FindFirst());
}

DS_BUILTIN_GUARDED(ds_map_find_last, 1, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) key_of(result, map->FindLast());
}

DS_BUILTIN_GUARDED(ds_map_write, 1, DsLock lock) {
    if (CDS_Map* map = map_arg(args)) DsText_WriteMap(*map, &result);
}

DS_BUILTIN_GUARDED(ds_map_read, 2, DsLock lock) {
    CDS_Map* map = map_arg(args);
    if (map == nullptr) return;
    if (argc > 2) QJGI32(args, 2);
    DsText_ReadMap(*map, QJGS(args, 1));
}


constexpr BuiltinSupply k_rows[] = {
    {"ds_map_create", ds_map_create},
    {"ds_map_destroy", ds_map_destroy},
    {"ds_map_clear", ds_map_clear},
    {"ds_map_copy", ds_map_copy},
    {"ds_map_size", ds_map_size},
    {"ds_map_empty", ds_map_empty},
    {"ds_map_add", ds_map_add},
    {"ds_map_set", ds_map_set},
    {"ds_map_set_pre", ds_map_set_pre},
    {"ds_map_set_post", ds_map_set_post},
    {"ds_map_add_list", ds_map_add_list},
    {"ds_map_add_map", ds_map_add_map},
    {"ds_map_replace", ds_map_replace},
    {"ds_map_replace_list", ds_map_replace_list},
    {"ds_map_replace_map", ds_map_replace_map},
    {"ds_map_delete", ds_map_delete},
    {"ds_map_exists", ds_map_exists},
    {"ds_map_keys_to_array", ds_map_keys_to_array},
    {"ds_map_values_to_array", ds_map_values_to_array},
    {"ds_map_find_value", ds_map_find_value},
    {"ds_map_is_map", ds_map_is_map},
    {"ds_map_is_list", ds_map_is_list},
    {"ds_map_find_previous", ds_map_find_previous},
    {"ds_map_find_next", ds_map_find_next},
    {"ds_map_find_first", ds_map_find_first},
    {"ds_map_find_last", ds_map_find_last},
    {"ds_map_write", ds_map_write},
    {"ds_map_read", ds_map_read},
};

}  // namespace

int32_t SupplyMapRows() { return Builtin_SupplyAll(k_rows); }

}  // namespace ds_builtins

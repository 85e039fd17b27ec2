// The 23 list built-ins: argument checks and messages over CDS_List, and their rows.
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/io/builtins_ds_internal.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_text.h"

namespace ds_builtins {
namespace {

CDS_List* list_arg(RValue* args, int i = 0) { return Arg(args, i, k_RefDsList, DsLists()); }

void ds_list_create(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetHandle(result, k_RefDsList, DsList_CreateIndex());
}

void ds_list_destroy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    int32_t index = ArgRange(pad.get(), 0, k_RefDsList, DsLists());
    DsList_Destroy(index);
}

void ds_list_clear(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    DsLock lock;
    if (CDS_List* list = list_arg(pad.get())) list->Clear();
}

void ds_list_copy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    CDS_List* destination = list_arg(pad.get(), 0);
    CDS_List* source = destination ? list_arg(pad.get(), 1) : nullptr;
    if (source != nullptr) destination->CopyFrom(*source);
}

void ds_list_size(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    if (CDS_List* list = list_arg(pad.get())) SetNumber(result, list->m_count);
}

void ds_list_empty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    if (CDS_List* list = list_arg(pad.get())) SetNumber(result, list->m_count == 0 ? 1 : 0);
}

void ds_list_add(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    CDS_List* list = list_arg(pad.get());
    if (list == nullptr) return;
    for (int i = 1; i < argc; ++i)
        if (!list->Add(&args[i])) return;
}

void ds_list_insert(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 3);
    args = pad.get();
    CDS_List* list = list_arg(args);
    if (list == nullptr) return;
    int32_t position = QJGI32(args, 1);
    if (position < 0 || position > list->m_count) return;
    list->Insert(position, &args[2]);
}

void ds_list_replace(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 3);
    args = pad.get();
    CDS_List* list = list_arg(args);
    if (list == nullptr) return;
    int32_t position = QJGI32(args, 1);
    if (position < 0 || position >= list->m_count) {
        RaiseError("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", position);
        return;
    }
    list->Replace(position, &args[2]);
}

void ds_list_delete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    args = pad.get();
    CDS_List* list = list_arg(args);
    if (list == nullptr) return;
    int32_t position = QJGI32(args, 1);
    if (position >= 0 && position < list->m_count) list->Delete(position);
}

void ds_list_find_index(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    args = pad.get();
    if (CDS_List* list = list_arg(args)) SetNumber(result, list->Find(&args[1]));
}

// The element a position argument names, null outside the list (after a bad handle too).
RValue* element_arg(RValue* args) {
    CDS_List* list = list_arg(args);
    return list != nullptr ? list->Get(QJGI32(args, 1)) : nullptr;
}

void ds_list_find_value(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    if (RValue* e = element_arg(pad.get())) Ds_CopyOut(&result, e);
}

void ds_list_is_map(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    if (RValue* e = element_arg(pad.get())) SetBool(result, (e->kind & DS_MARK_MAP) != 0);
}

void ds_list_is_list(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    if (RValue* e = element_arg(pad.get())) SetBool(result, (e->kind & DS_MARK_LIST) != 0);
}

void mark_as(RValue& result, RValue* args, uint32_t mark) {
    if (list_arg(args) == nullptr) return;
    RValue* e = element_arg(args);
    if (e == nullptr) {
        SetNumber(result, -1);
        return;
    }
    e->kind |= mark;
    Ds_CopyOut(&result, e);
}

void ds_list_mark_as_list(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    mark_as(result, pad.get(), DS_MARK_LIST);
}

void ds_list_mark_as_map(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    mark_as(result, pad.get(), DS_MARK_MAP);
}

void ds_list_sort(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    args = pad.get();
    if (CDS_List* list = list_arg(args)) list->Sort(QJGB(args, 1));
}

void ds_list_shuffle(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    if (CDS_List* list = list_arg(pad.get())) list->Shuffle();
}

void ds_list_write(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    if (CDS_List* list = list_arg(pad.get())) DsText_WriteList(*list, &result);
}

void ds_list_read(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    RValue* a = pad.get();
    CDS_List* list = list_arg(a);
    if (list == nullptr) return;
    bool legacy = LegacyArg(argc, args, 2);
    DsText_ReadList(*list, QJGS(a, 1), legacy);
}

// The position of a set form; false (and nothing stored) when it is negative.
enum class SetForm { Plain, Post, Pre };

void list_set(RValue& result, int argc, RValue* args, SetForm form, const char* name) {
    PaddedArgs pad(argc, args, 3);
    args = pad.get();
    CDS_List* list = list_arg(args);
    if (list == nullptr) return;
    int32_t position = QJGI32(args, 1);
    if (position < 0) {
        if (form == SetForm::Plain) {
            DebugConsole().Output("LIST %d index is negative (%d)\n", Ref_Index(RValue_ToRefIndex(args, 0, k_RefDsList, true)),
                                  position);
        } else {
            RaiseError("DS_LIST index is negative (%d)\n", position);
        }
        return;
    }
    RValue old;
    if (!list->Set(position, &args[2], form == SetForm::Post ? &old : nullptr, name)) return;
    if (form == SetForm::Post) result = old;
    if (form == SetForm::Pre) value_copy_construct(&result, &args[2]);
}

void ds_list_set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    list_set(result, argc, args, SetForm::Plain, "ds_list_set");
}
void ds_list_set_post(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    list_set(result, argc, args, SetForm::Post, "ds_list_set_post");
}
void ds_list_set_pre(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    list_set(result, argc, args, SetForm::Pre, "ds_list_set_pre");
}

constexpr BuiltinSupply k_rows[] = {
    {"ds_list_create", ds_list_create},
    {"ds_list_destroy", ds_list_destroy},
    {"ds_list_clear", ds_list_clear},
    {"ds_list_copy", ds_list_copy},
    {"ds_list_size", ds_list_size},
    {"ds_list_empty", ds_list_empty},
    {"ds_list_add", ds_list_add},
    {"ds_list_insert", ds_list_insert},
    {"ds_list_replace", ds_list_replace},
    {"ds_list_delete", ds_list_delete},
    {"ds_list_find_index", ds_list_find_index},
    {"ds_list_find_value", ds_list_find_value},
    {"ds_list_is_map", ds_list_is_map},
    {"ds_list_is_list", ds_list_is_list},
    {"ds_list_mark_as_list", ds_list_mark_as_list},
    {"ds_list_mark_as_map", ds_list_mark_as_map},
    {"ds_list_sort", ds_list_sort},
    {"ds_list_shuffle", ds_list_shuffle},
    {"ds_list_write", ds_list_write},
    {"ds_list_read", ds_list_read},
    {"ds_list_set", ds_list_set},
    {"ds_list_set_post", ds_list_set_post},
    {"ds_list_set_pre", ds_list_set_pre},
};

}  // namespace

int32_t SupplyListRows() { return Builtin_SupplyAll(k_rows); }

}  // namespace ds_builtins

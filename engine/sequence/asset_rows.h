// The rows that sequences and animation curves share in shape: make an asset, get one, destroy
// one a script made (never one from the game data) and ask whether one exists. Each is a
// template over a table description, so the two resource files differ only in their tables
// and their texts. Included by those two files only.
#pragma once

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/sequence/sequence_base.h"

class CInstance;

// A table description T gives:
//   using Asset;                        the asset type
//   static constexpr SequenceObjectKind k_kind;  its object kind
//   static constexpr int32_t k_ref;     its reference type
//   static Asset* Create(); static void Destroy(Asset*); static bool Exists(const Asset*);
//   static Asset* At(int32_t index);    null for an empty or outside slot
//   static Asset* FromArg(RValue* args, int i);  the reading of an asset argument
//   static bool FromData(const Asset*); made by the game data (not destroyable)
//   static constexpr const char* k_create_failed, k_get_count, k_get_invalid, k_destroy_count,
//       k_destroy_invalid, k_destroy_from_data, k_exists_count;  the texts of the errors
namespace asset_rows {

inline void Preset(RValue& result)
{
    free_value(&result);
    value_from_real(&result, -1.0);
}

inline void AnswerObject(RValue& result, QJObjectBase* object)
{
    free_value(&result);
    value_from_object(&result, object);
}

template <typename T>
void Create(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Preset(result);
    typename T::Asset* asset = T::Create();
    if (asset == nullptr) {
        RaiseError("%s", T::k_create_failed);
        return;
    }
    AnswerObject(result, asset);
}

template <typename T>
void Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Preset(result);
    if (argc != 1) {
        RaiseError("%s", T::k_get_count);
        return;
    }
    typename T::Asset* asset = T::FromArg(args, 0);
    if (asset == nullptr) {
        RaiseError("%s", T::k_get_invalid);
        return;
    }
    AnswerObject(result, asset);
}

template <typename T>
void Destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Preset(result);
    if (argc != 1) {
        RaiseError("%s", T::k_destroy_count);
        return;
    }
    typename T::Asset* asset = T::FromArg(args, 0);
    if (asset == nullptr) {
        RaiseError("%s", T::k_destroy_invalid);
        return;
    }
    if (T::FromData(asset)) {
        RaiseError("%s", T::k_destroy_from_data);
        return;
    }
    T::Destroy(asset);
}

template <typename T>
void Exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Preset(result);
    if (argc != 1) {
        RaiseError("%s", T::k_exists_count);
        return;
    }
    bool exists;
    if (args[0].Is(RValueKind::Object)) {
        auto* asset = static_cast<typename T::Asset*>(SequenceObject_Of(&args[0], T::k_kind));
        exists = asset != nullptr && T::Exists(asset);
    } else {
        // The existence reading: wrong kinds give -1 silently and no range is checked.
        const int32_t index = GetArgRefIndex(args, 0, T::k_ref, 0, nullptr, true, true);
        exists = T::At(index) != nullptr;
    }
    value_from_real(&result, exists ? 1.0 : 0.0);
}

}  // namespace asset_rows

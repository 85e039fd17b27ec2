// Helpers the accessor properties of sequences, tracks, keyframes and keys share: the object
// behind self, the value and index a call carries, element reads of array properties and the
// whole-array writes of keyframe lists.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/sequence/keyframe_store.h"

class CInstance;

namespace seqprop {

// The sequence object behind self when it has the kind, else null.
template <class T>
T* self_as(CInstance* self, SequenceObjectKind kind)
{
    auto* obj = reinterpret_cast<QJObjectBase*>(self);
    if (obj == nullptr || obj->m_kind != int32_t(kind)) return nullptr;
    return static_cast<T*>(obj);
}

inline RValue* setter_value(int32_t argc, RValue** args) { return argc > 0 && args != nullptr ? args[0] : nullptr; }
inline int64_t getter_index(int32_t argc, RValue** args) { return Property_Index(argc, args, 0); }
inline int64_t setter_index(int32_t argc, RValue** args) { return Property_Index(argc, args, 1); }

// An array property read: the whole list as a new array, or one element (out of range raises
// "trying to access index %d from an array with %d elements").
template <class T>
void read_list(RValue* result, const std::vector<T*>& items, int64_t index)
{
    const int32_t count = int32_t(items.size());
    if (index == k_NoIndex) {
        std::vector<QJObjectBase*> objects(items.begin(), items.end());
        Property_ReturnObjectArray(result, objects.data(), count);
        return;
    }
    if (index < 0 || index >= count) {
        RaiseError("trying to access index %d from an array with %d elements", int32_t(index), count);
        return;
    }
    Property_ReturnObject(result, items[size_t(index)]);
}

// The array a whole-list setter was given: null (nothing to do) for a value that is not an
// array or has no record.
inline const RefArray* array_of(const RValue* value)
{
    if (value == nullptr || !value->Is(RValueKind::Array) || value->arr == nullptr) return nullptr;
    return value->arr;
}

// The keyframes of an array for a store of key_kind: every element must be a keyframe of that
// kind, else "Invalid value found in keyframe array passed to keyframes property" and false.
bool keyframes_of(const RefArray* array, int32_t key_kind, std::vector<Keyframe*>* out);

// The whole "keyframes" write of a sequence's event store, a track's effective store or a
// store's own member: refuses an index and a missing store (corrupt_text), ignores a value that
// is not an array, checks every element, then replaces the store's list.
void write_keyframes(CKeyFrameStore* store, RValue* value, int64_t index, const char* corrupt_text);

// The read of a store's keyframes: -1 without a store; element access when allowed.
void read_keyframes(RValue* result, const CKeyFrameStore* store, int64_t index, bool element_access);

}  // namespace seqprop

// Array records: creation, copying, the copy-on-write rule and the element reads and writes.
#include "engine/core/ref_array.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/gc_array_thing.h"
#include "engine/core/memory_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/write_barrier.h"

uint64_t g_ArrayCurrentOwner = 0;
bool g_ArrayCopyOnWrite = true;
QJObjectBase* g_IndexedAccessOwner = nullptr;
QJObjectBase* g_IndexedWriteOwner = nullptr;

namespace {
PendingIndexError g_pending{false, 0, 0, 0, -1};

void record_index_error(int32_t index, int32_t length) { g_pending = PendingIndexError{true, index, 0, length, -1}; }

void stamp_if_unset(RefArray* array) {
    if (array->m_owner == 0 && g_ArrayCopyOnWrite) array->m_owner = g_ArrayCurrentOwner;
}

QJObjectBase* owner_or_global() {
    QJObjectBase* owner = GetWriteBarrierOwner();
    return owner != nullptr ? owner : g_GlobalObject;
}

// Makes value a new empty array (its old counted payload released) and tells the barrier.
RefArray* make_new_array(RValue* value, QJObjectBase* barrier_owner, bool stamp) {
    free_value(value);
    RefArray* array = RefArray_Create();
    value->arr = array;
    value->kind = static_cast<uint32_t>(RValueKind::Array);
    if (stamp && g_ArrayCopyOnWrite) array->m_owner = g_ArrayCurrentOwner;
    GC_WriteBarrier(barrier_owner, array->m_proxy);
    return array;
}

// The copy step: a shared array whose stamp differs from the current owner is copied.
RefArray* copy_if_shared(RValue* value, QJObjectBase* barrier_owner) {
    RefArray* array = value->arr;
    if (!g_ArrayCopyOnWrite || array->m_owner == g_ArrayCurrentOwner || array->m_count == 1) return array;
    RefArray* copy = RefArray_CopyRange(array, g_ArrayCurrentOwner, 0, INT32_MAX);
    value->arr = copy;
    GC_WriteBarrier(barrier_owner, copy->m_proxy);
    return copy;
}

// Grows to index + 1 elements; a source value inside the moved block follows it.
void grow_for(RefArray* array, int32_t index, RValue** source) {
    if (index < array->m_length) return;
    RValue* old = array->m_items;
    int32_t old_length = array->m_length;
    RefArray_EnsureLength(array, index + 1);
    if (source != nullptr && *source != nullptr && old != nullptr && array->m_items != old && *source >= old &&
        *source < old + old_length) {
        *source = array->m_items + (*source - old);
    }
}

// Calls an accessor's getter (member 1) or setter (member 2) with its bound object.
bool call_accessor(QJObjectBase* accessor, int member, CInstance* self, RValue* result, RValue* value,
                   int32_t index) {
    RValue* bound_cell = accessor->GetOrCreateMember(0);
    QJObjectBase* bound = bound_cell->Kind() == RValueKind::Object && bound_cell->obj != nullptr
                              ? bound_cell->obj
                              : reinterpret_cast<QJObjectBase*>(self);
    if (bound == nullptr) {
        RaiseError("Dynamically bound property called with NULL self");
        return false;
    }
    RValue* method = accessor->GetOrCreateMember(member);
    if (method->Kind() != RValueKind::Object || method->obj == nullptr) {
        RaiseError(member == 1 ? "Unable to get property" : "Unable to set property");
        return false;
    }
    RValue index_value;
    index_value.flags = 0;
    value_from_int64(&index_value, index);
    if (member == 1) {
        if (bound->m_kind == static_cast<int32_t>(ObjectKind::NativePrototype)) return true;
        RValue* args[1] = {&index_value};
        Services().call_method(method, bound, bound, result, 1, args);
        RValueKind k = result->Kind();
        if (k == RValueKind::Array && result->arr != nullptr) {
            GC_WriteBarrierFromOwner(result->arr->m_proxy);
        } else if ((k == RValueKind::Object || k == RValueKind::Accessor) && result->obj != nullptr) {
            GC_WriteBarrierFromOwner(result->obj);
        }
        return true;
    }
    RValue scratch;
    value_init_unset(&scratch);
    scratch.flags = 0;
    RValue* args[2] = {value, &index_value};
    Services().call_method(method, bound, bound, &scratch, 2, args);
    free_value(&scratch);
    return true;
}

// The element rule: an accessor element is written through its setter, anything else takes
// a counted copy of value.
void write_element(RValue* element, RValue* value, CInstance* self, int32_t index) {
    if (QJObjectBase* accessor = Value_AccessorObject(element)) {
        call_accessor(accessor, 2, self, nullptr, value, index);
        return;
    }
    if (element != value) assign_value(element, value);
}

// Writes value at index of array, growing it to reach the index; a negative index is recorded
// as the pending index error instead, and an immutable array raises its error first.
void write_grown(RefArray* array, RValue* value, CInstance* self, int32_t index) {
    if (array->IsImmutable()) RaiseError("Unable to write to immutable array");
    if (index < 0) {
        record_index_error(index, array->m_length);
        return;
    }
    grow_for(array, index, &value);
    PushWriteBarrierOwner(array->m_proxy);
    write_element(&array->m_items[index], value, self, index);
    PopWriteBarrierOwners(1);
}

void read_accessor(QJObjectBase* accessor, CInstance* self, RValue* out, int32_t index) {
    free_value(out);
    value_from_undefined(out);
    call_accessor(accessor, 1, self, out, nullptr, index);
}
}  // namespace

PendingIndexError& PendingIndexErrorRecord() { return g_pending; }
void PendingIndexError_Clear() { g_pending = PendingIndexError{false, 0, 0, 0, -1}; }

// ---------------------------------------------------------------------------------------------
// Records

RefArray* RefArray_Create() {
    auto* proxy = new GCArrayThing();
    RefArray* array = proxy->m_array;
    array->m_count = g_ArrayCopyOnWrite ? 1 : 0;
    return array;
}

bool RefArray_EnsureLength(RefArray* array, int32_t length) {
    if (length <= array->m_length) return true;
    if (length > array->m_capacity) {
        // Doubling keeps a run of writes one past the end linear; an empty array's first
        // block is exactly the size asked for, so array_create and a write at the last index
        // first allocate once.
        int64_t capacity = array->m_capacity == 0 ? length : std::max<int64_t>(length, int64_t(array->m_capacity) * 2);
        capacity = std::min<int64_t>(capacity, INT32_MAX);
        // No clearing from the manager: the new elements are cleared below, and the spare
        // room past them is never read (its pages are first touched when the array grows
        // into them).
        void* items = MemoryManager_Grow(array->m_items, static_cast<uint64_t>(capacity) * sizeof(RValue), __FILE__, __LINE__);
        if (items == nullptr && capacity > length) {
            capacity = length;
            items = MemoryManager_Grow(array->m_items, static_cast<uint64_t>(capacity) * sizeof(RValue), __FILE__, __LINE__);
        }
        if (items == nullptr) return false;
        array->m_items = static_cast<RValue*>(items);
        array->m_capacity = static_cast<int32_t>(capacity);
    }
    // The room past the length holds no values: the new elements are cleared here.
    std::memset(array->m_items + array->m_length, 0, static_cast<size_t>(length - array->m_length) * sizeof(RValue));
    array->m_length = length;
    return true;
}

void RefArray_Shrink(RefArray* array, int32_t length) {
    if (length < 0) length = 0;
    if (length >= array->m_length) return;
    for (int32_t i = length; i < array->m_length; ++i) {
        free_value(&array->m_items[i]);
        value_init_unset(&array->m_items[i]);
    }
    array->m_length = length;
    if (length == 0) {
        MemoryManager_Free(array->m_items);
        array->m_items = nullptr;
        array->m_capacity = 0;
    } else if (length <= array->m_capacity / 4) {
        void* items = MemoryManager_Realloc(array->m_items, uint64_t(length) * sizeof(RValue), __FILE__, __LINE__);
        if (items != nullptr) {
            array->m_items = static_cast<RValue*>(items);
            array->m_capacity = length;
        }
    }
}

RefArray* RefArray_CopyRange(RefArray* source, uint64_t owner, int32_t start, int32_t n) {
    if (source == nullptr) return nullptr;
    if (start < 0) start = 0;
    if (n == INT32_MAX) n = source->m_length - start;
    if (n < 0) n = 0;
    RefArray* copy = RefArray_Create();
    if (g_ArrayCopyOnWrite) copy->m_owner = owner;
    if (n > 0 && RefArray_EnsureLength(copy, n)) {
        PushWriteBarrierOwner(copy->m_proxy);
        for (int32_t i = 0; i < n && start + i < source->m_length; ++i) {
            value_copy_construct(&copy->m_items[i], &source->m_items[start + i]);
        }
        PopWriteBarrierOwners(1);
    }
    if (g_ArrayCopyOnWrite) --source->m_count;
    return copy;
}

void RefArray_Destroy(RefArray* array) {
    if (array != nullptr && array->m_proxy != nullptr) array->m_proxy->DeleteThis(1);
}

// ---------------------------------------------------------------------------------------------
// Element writes

RValue* RValue_ArrayElementForWrite(RValue* value, int32_t index) {
    RefArray* array;
    if (value->Kind() != RValueKind::Array || value->arr == nullptr) {
        array = make_new_array(value, owner_or_global(), true);
    } else {
        array = copy_if_shared(value, owner_or_global());
    }
    if (array->IsImmutable()) RaiseError("Unable to write to immutable array");
    if (index < 0) return nullptr;
    grow_for(array, index, nullptr);
    return &array->m_items[index];
}

RValue* value_array_get_for_write(RValue* value, int32_t index) {
    RValue* element = RValue_ArrayElementForWrite(value, index);
    PushWriteBarrierOwner(value->arr->m_proxy);
    return element;
}

void SetIndexedValue(RValue* target, RValue* value, CInstance* self, int32_t index) {
    bool is_array = target->Kind() == RValueKind::Array;
    if ((!is_array && index == k_NoIndex) || Value_AccessorObject(target) != nullptr) {
        write_element(target, value, self, index);
        return;
    }
    if (is_array && index == k_NoIndex) {
        if (value->Kind() == RValueKind::Array && value->arr != nullptr) stamp_if_unset(value->arr);
        assign_value(target, value);
        return;
    }
    RefArray* array;
    if (is_array && target->arr != nullptr) {
        array = copy_if_shared(target, owner_or_global());
    } else {
        array = make_new_array(target, GetWriteBarrierOwner(), false);
    }
    stamp_if_unset(array);
    write_grown(array, value, self, index);
}

bool RefArray_StoreText(RValue* target, int32_t index, const RValue* text) {
    if (!text->Is(RValueKind::String)) return false;
    RValue* element;
    if (!RefArray_ElementForInlineStore(target, index, element)) return false;
    value_copy_construct(element, text);
    return true;
}

void RefArray_WriteGrow(RValue* array_value, RValue* value, CInstance* self, int32_t index) {
    if (array_value->Kind() != RValueKind::Array || array_value->arr == nullptr) return;
    write_grown(array_value->arr, value, self, index);
}

// ---------------------------------------------------------------------------------------------
// Element reads

RValue* value_array_get(RValue* value, int32_t index) {
    if (value->Kind() != RValueKind::Array || value->arr == nullptr) {
        RaiseError("trying to index variable that is not an array");
        return value;
    }
    RefArray* array = value->arr;
    if (index < 0 || index >= array->m_length) {
        RaiseError("index out of bounds request %d maximum size is %d", index, array->m_length);
        return nullptr;
    }
    return &array->m_items[index];
}

RValue* RValue_ArrayElementOrNull(RValue* value, int32_t index) {
    if (value->Kind() != RValueKind::Array) {
        if (value->Kind() == RValueKind::Unset) RaiseError("ARRAY argument is unset");
        return nullptr;
    }
    RefArray* array = value->arr;
    if (array == nullptr || index < 0 || index >= array->m_length) return nullptr;
    return &array->m_items[index];
}

bool GetIndexedValue(RValue* out, RValue* value, CInstance* self, int32_t index, bool for_write, bool grow) {
    if (index == k_NoIndex) {
        if (QJObjectBase* accessor = Value_AccessorObject(value)) {
            read_accessor(accessor, self, out, index);
            return true;
        }
        if (value->Kind() == RValueKind::Array && value->arr != nullptr) stamp_if_unset(value->arr);
        if (out != value) assign_value(out, value);
        return true;
    }
    QJObjectBase* access_owner = g_IndexedAccessOwner != nullptr ? g_IndexedAccessOwner : g_GlobalObject;
    if (value->Kind() != RValueKind::Array) {
        if (!for_write) {
            if (QJObjectBase* accessor = Value_AccessorObject(value)) {
                read_accessor(accessor, self, out, index);
                return true;
            }
            RaiseError("trying to index a variable which is not an array");
            if (out != value) assign_value(out, value);
            return false;
        }
        make_new_array(value, access_owner, false);
    } else if (value->arr == nullptr) {
        if (for_write) make_new_array(value, access_owner, false);
    }
    RefArray* array = value->arr;
    if (array != nullptr) {
        stamp_if_unset(array);
        if (for_write && grow && g_ArrayCopyOnWrite && array->m_owner != g_ArrayCurrentOwner) {
            RefArray* copy = RefArray_CopyRange(array, g_ArrayCurrentOwner, 0, INT32_MAX);
            value->arr = copy;
            GC_WriteBarrier(access_owner, copy->m_proxy);
            array = copy;
        }
        if (for_write && grow && index >= 0) grow_for(array, index, nullptr);
    }
    if (array != nullptr && index >= 0 && index < array->m_length) {
        RValue* element = &array->m_items[index];
        if (!for_write) {
            if (QJObjectBase* accessor = Value_AccessorObject(element)) {
                read_accessor(accessor, self, out, index);
            } else {
                assign_value(out, element);
            }
            return true;
        }
        if (element->Kind() != RValueKind::Array) make_new_array(element, array->m_proxy, false);
        free_value(out);
        value_from_ptr(out, element);
        g_IndexedWriteOwner = array->m_proxy;
        return true;
    }
    record_index_error(index, array != nullptr ? array->m_length : 0);
    free_value(out);
    value_from_real(out, 0.0);
    return false;
}

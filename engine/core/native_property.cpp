// Accessor property conventions shared by every engine-backed script object.
#include "engine/core/native_property.h"

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"

int64_t Property_Index(int32_t argc, RValue** args, int32_t pos)
{
    if (argc <= pos || args == nullptr || args[pos] == nullptr) return k_NoIndex;
    const RValue* v = args[pos];
    switch (v->Kind()) {
    case RValueKind::Int64: return v->v64;
    case RValueKind::Int32: return v->v32;
    case RValueKind::Number: return int64_t(v->real);
    default: return k_NoIndex;
    }
}

bool Property_CheckScalar(int64_t index)
{
    if (index == k_NoIndex) return true;
    RaiseError("trying to index a property which is not an array");
    return false;
}

void Property_ReturnReal(RValue* result, double value)
{
    free_value(result);
    value_from_real(result, value);
}

void Property_ReturnText(RValue* result, const char* text)
{
    free_value(result);
    RValue_InitString(result, text != nullptr ? text : "");
}

void Property_ReturnObject(RValue* result, QJObjectBase* object)
{
    free_value(result);
    if (object == nullptr) value_from_real(result, -1.0);
    else value_from_object(result, object);
}

void Property_ReturnObjectArray(RValue* result, QJObjectBase* const* items, int32_t count)
{
    RefArray* array = RefArray_Create();
    if (count > 0) RefArray_EnsureLength(array, count);
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] == nullptr) {
            value_from_real(&array->m_items[i], -1.0);
            continue;
        }
        value_from_object(&array->m_items[i], items[i]);
        GC_WriteBarrier(array->m_proxy, items[i]);
    }
    free_value(result);
    result->arr = array;
    result->kind = uint32_t(RValueKind::Array);
}

const char* Property_Text(RValue* value) { return QJGS(value, 0); }

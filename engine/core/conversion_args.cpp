// The argument readers of built-ins: each accepts its kinds and otherwise raises its own
// message naming the built-in, the argument and the argument's type.
#include <cstring>
#include <string>

#include "engine/core/compare.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/nursery.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/value_text.h"

namespace {

MakeMethodHook g_make_method = nullptr;

const char* fn_name() { return GetFunctionName(Builtin_Current()); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Texts that the numeric readers hand to the language's number conversion.
bool digit_led(const RValue* v, bool allow_minus) {
    if (!v->Is(RValueKind::String)) return false;
    const char* t = RValue_GetTextOrNull(v);
    if (t == nullptr) return false;
    return is_digit(t[0]) || (allow_minus && t[0] == '-' && is_digit(t[1]));
}

RValue to_number(const RValue* v, bool want_int64) {
    RValue n{};
    value_from_real(&n, 0.0);
    Value_ToNumber(&n, v, want_int64);
    return n;
}

void type_message(RValue* args, int i, const char* expecting) {
    RaiseError("%s argument %d incorrect type (%s) expecting a %s", fn_name(), i + 1, RValue_KindName(&args[i]),
               expecting);
}

}  // namespace

void Conversion_SetMakeMethodHook(MakeMethodHook hook) { g_make_method = hook; }
MakeMethodHook Conversion_MakeMethodHook() { return g_make_method; }

bool QJGB(RValue* args, int i) {
    const RValue* v = &args[i];
    switch (v->Kind()) {
        case RValueKind::Number:
            return v->real > 0.5;
        case RValueKind::Bool:
            return v->real != 0.0;
        case RValueKind::Ptr:
        case RValueKind::Object:
            return v->v64 != 0;
        case RValueKind::Int32:
        case RValueKind::Ref:
            return v->v32 > 0;
        case RValueKind::Int64:
            return v->v64 > 0;
        case RValueKind::Undefined:
            return false;
        default:
            type_message(args, i, "Boolean (QJGB)");
            return false;
    }
}

float QJGF(RValue* args, int i) {
    RValue* v = &args[i];
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            return static_cast<float>(v->real);
        case RValueKind::Int32:
        case RValueKind::Ref:
            return static_cast<float>(v->v32);
        case RValueKind::Int64:
            return static_cast<float>(v->v64);
        default:
            break;
    }
    if (v->Is(RValueKind::Object) || digit_led(v, true)) {
        RValue n = to_number(v, false);
        return QJGF(&n, 0);
    }
    type_message(args, i, "Number (QJGF)");
    return 0.0f;
}

int32_t QJGI32(RValue* args, int i) {
    RValue* v = &args[i];
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            return static_cast<int32_t>(TruncToInt64(v->real));
        case RValueKind::Int32:
        case RValueKind::Int64:
        case RValueKind::Ref:
            return v->v32;
        default:
            break;
    }
    if (v->Is(RValueKind::Object) || digit_led(v, false)) {
        RValue n = to_number(v, false);
        return QJGI32(&n, 0);
    }
    type_message(args, i, "Number (QJGI32)");
    return 0;
}

uint32_t QJGU32(RValue* args, int i) {
    RValue* v = &args[i];
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            if (v->real < 0) return static_cast<uint32_t>(TruncToInt32(v->real));
            return static_cast<uint32_t>(TruncToInt64(v->real));
        case RValueKind::Int32:
        case RValueKind::Int64:
        case RValueKind::Ref:
            return static_cast<uint32_t>(v->v32);
        default:
            break;
    }
    if (v->Is(RValueKind::Object) || digit_led(v, false)) {
        RValue n = to_number(v, false);
        return QJGU32(&n, 0);
    }
    type_message(args, i, "Number (QJGU32)");
    return 0;
}

int64_t GetArgInt64(RValue* args, int i) {
    RValue* v = &args[i];
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            return TruncToInt64(v->real);
        case RValueKind::Int32:
        case RValueKind::Ref:
            return v->v32;
        case RValueKind::Int64:
            return v->v64;
        default:
            break;
    }
    if (v->Is(RValueKind::Object) || digit_led(v, false)) {
        RValue n = to_number(v, true);
        return GetArgInt64(&n, 0);
    }
    type_message(args, i, "Number");
    return 0;
}

double QJGR(RValue* args, int i) {
    RValue* v = &args[i];
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            return v->real;
        case RValueKind::Int32:
        case RValueKind::Ref:
            return static_cast<double>(v->v32);
        case RValueKind::Int64:
            return static_cast<double>(v->v64);
        default:
            break;
    }
    if (v->Is(RValueKind::Object) || digit_led(v, false)) {
        RValue n = to_number(v, false);
        return QJGR(&n, 0);
    }
    type_message(args, i, "Number (QJGR)");
    return 0.0;
}

const char* QJGS(RValue* args, int i) {
    const RValue* v = &args[i];
    switch (v->Kind()) {
        case RValueKind::String:
            return RValue_GetTextOrEmpty(v);
        case RValueKind::Number:
        case RValueKind::Array:
        case RValueKind::Ptr:
        case RValueKind::Undefined:
        case RValueKind::Object:
        case RValueKind::Int32:
        case RValueKind::Int64:
        case RValueKind::Bool:
        case RValueKind::Ref: {
            std::string text = RValue_TextOf(v);
            auto* copy = static_cast<char*>(Nursery_Alloc(text.size() + 1));
            if (copy == nullptr) return "";
            std::memcpy(copy, text.c_str(), text.size() + 1);
            return copy;
        }
        default:
            type_message(args, i, "String (QJGS)");
            return "";
    }
}

void* GetArgPointer(RValue* args, int i) {
    if (args[i].Is(RValueKind::Ptr)) return args[i].ptr;
    type_message(args, i, "Pointer");
    return nullptr;
}

int64_t GetArgPtrOrNumber(RValue* args, int i) {
    const RValue* v = &args[i];
    switch (v->Kind()) {
        case RValueKind::Number:
            return TruncToInt64(v->real);
        case RValueKind::Ptr:
        case RValueKind::Int64:
            return v->v64;
        case RValueKind::Int32:
        case RValueKind::Ref:
            return v->v32;
        default:
            type_message(args, i, "Number or Pointer");
            return -1;
    }
}

QJObjectBase* GetArgStruct(RValue* args, int i) {
    const RValue* v = &args[i];
    if (v->Is(RValueKind::Object) && v->obj != nullptr && v->obj->Kind() != ObjectKind::Instance) return v->obj;
    RaiseError("%s argument %d incorrect type (%s) needs to be a struct", fn_name(), i + 1, RValue_KindName(v));
    return nullptr;
}

RefArray* GetArgArray(RValue* args, int i, bool refuse_immutable) {
    const RValue* v = &args[i];
    if (!v->Is(RValueKind::Array)) {
        RaiseError("%s :: argument %d is not an array", fn_name(), i);
        return nullptr;
    }
    if (refuse_immutable && v->arr != nullptr && v->arr->IsImmutable()) {
        RaiseError("%s :: argument %d cannot be an immutable array", fn_name(), i);
        return nullptr;
    }
    return v->arr;
}

RValue* GetArgMethod(RValue* args, int i, CInstance* self, CInstance* other) {
    RValue* v = &args[i];
    if (v->Is(RValueKind::Object) && v->obj != nullptr && v->obj->Kind() == ObjectKind::ScriptRef) return v;
    bool callable_id = v->Is(RValueKind::Number) || v->Is(RValueKind::Int32) || v->Is(RValueKind::Int64) ||
                       v->Is(RValueKind::Bool) || (v->Is(RValueKind::Ref) && Ref_Type(v->v64) == k_RefScript);
    if (callable_id) {
        double index = v->Is(RValueKind::Ref) ? static_cast<double>(Ref_Index(v->v64)) : RValue_ToReal(v);
        auto* method = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
        if (method == nullptr) return nullptr;
        method->flags = 0;
        value_from_real(method, index);
        // Without the method maker (before the language built-ins exist) the function's index
        // itself stands for the callable.
        if (g_make_method != nullptr) g_make_method(method, self, other, index);
        return method;
    }
    RaiseError("%s :: argument %d is neither a method or a function", fn_name(), i);
    return nullptr;
}

int64_t RValue_ToRefIndex(RValue* args, int i, int32_t expected_type, bool quiet) {
    const RValue* v = &args[i];
    switch (v->Kind()) {
        case RValueKind::Ref:
            if (Ref_Type(v->v64) == expected_type) return v->v64;
            if (!quiet) {
                RaiseError("%s argument %d incorrect type (%s) expecting a %s", fn_name(), i + 1,
                           RefType_Name(Ref_Type(v->v64)), RefType_Name(expected_type));
            }
            return -1;
        case RValueKind::Undefined:
        case RValueKind::Object:
            if (!quiet) {
                RaiseError("%s argument %d incorrect type (%s) expecting a %s", fn_name(), i + 1, RValue_KindName(v),
                           RefType_Name(expected_type));
            }
            return -1;
        default:
            return QJGI32(args, i);
    }
}

int32_t GetArgRefIndex(RValue* args, int i, int32_t type, int32_t max, void* const* table, bool skip_check,
                       bool quiet) {
    int32_t index = Ref_Index(RValue_ToRefIndex(args, i, type, quiet));
    if (skip_check) return index;
    if (index < 0 || index >= max || (table != nullptr && table[index] == nullptr)) {
        if (!quiet) {
            RaiseError("%s argument %d invalid reference to (%s) - requested %d max is %d", fn_name(), i + 1,
                       RefType_Name(type), index, max);
        }
    }
    return index;
}

int32_t GetArgRefIndexChecked(RValue* args, int i, int32_t type, RefValidator validator, bool skip_check, bool quiet) {
    int32_t index = Ref_Index(RValue_ToRefIndex(args, i, type, quiet));
    if (skip_check || validator == nullptr) return index;
    if (!validator(index) && !quiet) {
        RaiseError("%s argument %d invalid reference to (%s) - requested %d", fn_name(), i + 1, RefType_Name(type),
                   index);
    }
    return index;
}

bool RequireInstanceContext(const QJObjectBase* self) {
    if (self != nullptr && self->Kind() == ObjectKind::Instance) return true;
    RaiseError("%s() must be called in an instance context", fn_name());
    return false;
}

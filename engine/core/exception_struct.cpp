// The exception struct of runtime errors: its prototype and members, and reading them back.
#include <cstring>

#include "engine/core/exception.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"

namespace {
ExceptionPrototypeHook g_prototype_hook = nullptr;

constexpr uint32_t k_ExceptionMemberAttr = 0;

QJObjectBase* make_prototype() {
    QJObjectBase* proto = AllocObject(0, static_cast<uint32_t>(RValueKind::Unset), ObjectKind::NativePrototype, false);
    proto->m_class_name = k_ExceptionPrototypeClassName;
    proto->m_prototype = nullptr;
    // The language layer gives the prototype its toString function object.
    if (g_prototype_hook != nullptr) g_prototype_hook(proto);
    return proto;
}
}  // namespace

void Exception_SetPrototypeHook(ExceptionPrototypeHook hook) { g_prototype_hook = hook; }
ExceptionPrototypeHook Exception_PrototypeHook() { return g_prototype_hook; }

void QJKNLException::Build(RValue* out, const char* message, const char* long_message, const char* script,
                           int32_t line, char** texts, int32_t n) {
    free_value(out);
    value_from_undefined(out);
    RValue object{};
    RValue_NewStruct(&object);
    QJObjectBase* obj = object.obj;
    obj->m_class_name = k_ExceptionClassName;
    QJObjectBase* proto = make_prototype();
    PushWriteBarrierOwner(obj);
    obj->m_prototype = proto;
    GC_WriteBarrier(obj, proto);
    PopWriteBarrierOwners(1);

    obj->AddString("message", message, k_ExceptionMemberAttr);
    obj->AddString("longMessage", long_message, k_ExceptionMemberAttr);
    obj->AddString("script", script, k_ExceptionMemberAttr);
    obj->AddReal("line", line, k_ExceptionMemberAttr);

    RValue stack{};
    stack.arr = RefArray_Create();
    stack.flags = 0;
    stack.kind = static_cast<uint32_t>(RValueKind::Array);
    if (n > 0) RefArray_EnsureLength(stack.arr, n);
    // Filled from the last index down, as the array is sized once.
    for (int32_t i = n - 1; i >= 0; --i) {
        RValue_InitString(&stack.arr->m_items[i], texts[i]);
        stack.arr->m_items[i].flags = 0;
        MemoryManager_Free(texts[i]);
        texts[i] = nullptr;
    }
    obj->AddRValue("stacktrace", &stack, k_ExceptionMemberAttr);
    free_value(&stack);

    value_copy_construct(out, &object);
    free_value(&object);
}

bool QJKNLException::IsErrorStruct(const RValue& value) {
    return value.Is(RValueKind::Object) && value.obj != nullptr && value.obj->m_class_name != nullptr &&
           std::strcmp(value.obj->m_class_name, k_ExceptionClassName) == 0;
}

const RValue* QJKNLException::Member(const char* name) const {
    if (!m_value.Is(RValueKind::Object) || m_value.obj == nullptr) return nullptr;
    return m_value.obj->FindMemberByName(name);
}

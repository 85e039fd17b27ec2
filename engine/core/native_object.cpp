// Native objects: script-visible engine objects whose members are accessor properties kept on
// one shared prototype per class.
#include <vector>

#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/script_ref.h"
#include "engine/core/write_barrier.h"

namespace {

// Every holder a prototype was stored in, so that the end of a pass can empty them.
std::vector<QJObjectBase**>& holders()
{
    static std::vector<QJObjectBase**> list;
    return list;
}

// Accessor members are enumerable, configurable and writable, as the language's own are.
constexpr uint32_t k_accessor_attributes = 7;

QJObjectBase* make_prototype(const char* prototype_class_name, const QJObjectBase::NativeProperty* rows,
                             int32_t row_count)
{
    QJObjectBase* proto = AllocObject(0, static_cast<uint32_t>(RValueKind::Unset), ObjectKind::NativePrototype, false);
    Services().init_plain_struct(proto);
    proto->m_class_name = prototype_class_name;
    proto->m_flags |= k_ObjExtensible;
    for (int32_t i = 0; i < row_count; ++i) {
        RValue accessor;
        PropertyAccessor_Create(&accessor, nullptr, reinterpret_cast<ScriptFunction>(rows[i].getter),
                                reinterpret_cast<ScriptFunction>(rows[i].setter));
        accessor.flags = 0;
        proto->AddRValue(rows[i].name, &accessor, k_accessor_attributes);
        GC_WriteBarrier(proto, accessor.obj);
    }
    AddToGlobalContainer(proto);
    return proto;
}

}  // namespace

void QJObjectBase::InitNativeObject(QJObjectBase* obj, QJObjectBase** prototype_holder, const char* class_name,
                                    const char* prototype_class_name, const NativeProperty* rows, int32_t row_count)
{
    obj->m_flags |= k_ObjExtensible;
    Services().init_plain_struct(obj);
    obj->m_class_name = class_name;
    if (*prototype_holder == nullptr) {
        *prototype_holder = make_prototype(prototype_class_name, rows, row_count);
        bool known = false;
        for (QJObjectBase** h : holders()) known = known || h == prototype_holder;
        if (!known) holders().push_back(prototype_holder);
    }
    obj->m_prototype = *prototype_holder;
    GC_WriteBarrier(obj, *prototype_holder);
}

void NativeObject_ForgetPrototypes()
{
    for (QJObjectBase** h : holders()) *h = nullptr;
}

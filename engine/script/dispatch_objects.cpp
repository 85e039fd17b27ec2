// The table of object definitions by object index that dispatch and the with iterator use.
#include "engine/script/dispatch_objects.h"

#include <cstddef>
#include <vector>

namespace {

// Indexed by object index: every event dispatch looks its object up here, and object indices
// are small and dense.
std::vector<CObjectDef*>& table()
{
    static std::vector<CObjectDef*> objects;
    return objects;
}

} // namespace

void Object_Register(CObjectDef* object)
{
    if (object == nullptr || object->m_index < 0) return;
    std::vector<CObjectDef*>& t = table();
    if (size_t(object->m_index) >= t.size()) t.resize(size_t(object->m_index) + 1, nullptr);
    t[size_t(object->m_index)] = object;
}

void Object_Unregister(int32_t object_index)
{
    std::vector<CObjectDef*>& t = table();
    if (object_index >= 0 && size_t(object_index) < t.size()) t[size_t(object_index)] = nullptr;
}
void Object_ClearTable() { table().clear(); }

CObjectDef* Object_FindByIndex(int32_t object_index)
{
    const std::vector<CObjectDef*>& t = table();
    return object_index >= 0 && size_t(object_index) < t.size() ? t[size_t(object_index)] : nullptr;
}

// The table of object definitions by object index that dispatch and the with iterator use.
#include "engine/script/dispatch_objects.h"

namespace {

std::unordered_map<int32_t, CObjectDef*>& table()
{
    static std::unordered_map<int32_t, CObjectDef*> objects;
    return objects;
}

} // namespace

void Object_Register(CObjectDef* object)
{
    if (object != nullptr && object->m_index >= 0) table()[object->m_index] = object;
}

void Object_Unregister(int32_t object_index) { table().erase(object_index); }
void Object_ClearTable() { table().clear(); }

CObjectDef* Object_FindByIndex(int32_t object_index)
{
    if (object_index < 0) return nullptr;
    auto it = table().find(object_index);
    return it == table().end() ? nullptr : it->second;
}

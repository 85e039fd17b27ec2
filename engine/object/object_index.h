// Objects found by index inline: a view of the object table's direct array, which the table keeps
// up to date as objects are inserted and freed. The collision queries look their target up
// several times a query, some ten thousand times a frame on a crowded board.
#pragma once

#include <cstddef>
#include <cstdint>

class ObjectDef;
ObjectDef* ObjectDef_Find(int32_t index);

struct ObjectDirectView {
    ObjectDef* const* defs = nullptr;
    size_t count = 0;
};
extern ObjectDirectView g_ObjectDirect;

// ObjectDef_Find: an index the direct array covers is answered from it, as ObjectDef_Find answers
// it; any other is asked of ObjectDef_Find itself.
inline ObjectDef* ObjectDef_FindInline(int32_t index)
{
    if (index >= 0 && size_t(index) < g_ObjectDirect.count) return g_ObjectDirect.defs[index];
    return ObjectDef_Find(index);
}

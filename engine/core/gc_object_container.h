// GCObjectContainer: a set of objects kept alive while they are in it.
#pragma once

#include "engine/core/hash_map.h"
#include "engine/core/qj_object.h"

class GCObjectContainer : public QJObjectBase {
public:
    GCObjectContainer();
    void DeleteThis(int flag) override;
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

    PointerSet m_set;
};

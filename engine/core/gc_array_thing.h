// GCArrayThing: the collector-visible owner of an array record.
#pragma once

#include "engine/core/qj_object.h"

struct RefArray;

class GCArrayThing : public QJObjectBase {
public:
    GCArrayThing();
    // Releases every element, frees the element block and the record, then the base.
    void DeleteThis(int flag) override;
    // Base, then queues the object behind every element.
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

    RefArray* m_array;
};

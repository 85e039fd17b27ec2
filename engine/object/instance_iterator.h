// The walk over the instances that a target value names: self, other, all, the global
// object, an object with its descendants, or one instance id.
#pragma once

#include <cstdint>

#include "engine/object/object_def.h"

class CInstance;

class InstanceIterator {
public:
    void Init(int32_t target, CInstance* self, CInstance* other, bool include_deactivated);
    // The current instance, or null at the end (callers skip deleted and deactivated ones).
    CInstance* Get();
    void Next();

private:
    enum class Mode { None, Single, Room, Object };
    bool matches(CInstance* inst) const;

    int32_t m_target = 0;
    Mode m_mode = Mode::None;
    bool m_include_deactivated = false;
    int32_t m_stage = 0;  // object mode: 1 family list, 2 object changes, 3 activations, 4 deactivated
    InstanceList::Node* m_node = nullptr;
    CInstance* m_room = nullptr;
    CInstance* m_deactivated = nullptr;
    size_t m_index = 0;
    CInstance* m_single = nullptr;
};

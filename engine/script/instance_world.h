// What variable access needs of the instances of the running game: the instance-id map, the
// current room's list, each object's instance list and the lists of instances being created,
// and the object definitions' names and managed flag. The object subsystem implements it;
// tests use a small fake.
#pragma once

#include <cstdint>

class CInstance;

// Instance flags variable access tests (the instance record's flag word).
constexpr uint32_t k_InstDeletedFlag = 0x1;
constexpr uint32_t k_InstDeactivatedFlag = 0x2;
constexpr uint32_t k_InstScheduledDestroyFlag = 0x100000;

// Visits one instance; returns false to stop the walk.
using InstanceVisitor = bool (*)(CInstance* inst, void* user);

class IInstanceWorld {
public:
    virtual ~IInstanceWorld() = default;
    // The instance with this id in any state, or null.
    virtual CInstance* find_instance(int32_t id) = 0;
    virtual bool has_current_room() = 0;
    // The current room's instances, in list order.
    virtual void visit_room(InstanceVisitor visit, void* user) = 0;
    // The instance list of an object: its own instances and those of every descendant.
    virtual void visit_object(int32_t object_index, InstanceVisitor visit, void* user) = 0;
    // One of the two lists of instances that are being created and are not in the room yet.
    virtual void visit_creating(int32_t list, InstanceVisitor visit, void* user) = 0;
    // Whether an instance's object is object_index or descends from it.
    virtual bool object_is_or_inherits(int32_t instance_object, int32_t object_index) = 0;
    // The object's name, or null when no object has that index.
    virtual const char* object_name(int32_t object_index) = 0;
    // The object's managed (rollback) flag.
    virtual bool object_is_managed(int32_t object_index) { return false; }
};

// The world variable access consults; null means there are no instances.
void Variable_SetInstanceWorld(IInstanceWorld* world);
// Read inline: every event run asks whether a room is current.
extern IInstanceWorld* g_VariableInstanceWorld;
inline IInstanceWorld* Variable_InstanceWorld() { return g_VariableInstanceWorld; }

// Not deleted, not deactivated, not scheduled for destruction.
bool Instance_IsActive(const CInstance* inst);
// Not deleted and not scheduled for destruction (the test for instances named by id).
bool Instance_IsAlive(const CInstance* inst);

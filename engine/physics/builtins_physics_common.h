// What the physics built-ins share: results, the world checks with their messages, instance
// arguments and the walk over the instances a target names.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"
#include "engine/physics/physics_internal.h"

class CInstance;

namespace physics_builtins {

inline void set_real(RValue& r, double d)
{
    free_value(&r);
    value_from_real(&r, d);
}

constexpr const char* k_no_world = "The current room does not have a physics world representation";
constexpr const char* k_no_body = "The instance does not have an associated physics representation";

// The current room's world; null after raising "<prefix>The current room does not have a
// physics world representation" (prefix may be empty).
CPhysicsWorld* world_or_raise(const char* prefix = "");
// The calling instance's physics object; null after raising the no-physics message.
CPhysicsObject* body_or_raise(CInstance* self);
// -1 self, -2 other, below 100000 the earliest instance of an object's family, else an id.
CInstance* Physics_ResolveInstance(int32_t target, CInstance* self, CInstance* other);
// Calls visit for each live instance (not deleted, deactivated or awaiting destruction) that
// target names, until visit answers false.
template <class F>
void for_each_target(int32_t target, CInstance* self, CInstance* other, F visit);
bool visit_targets(int32_t target, CInstance* self, CInstance* other, bool (*visit)(CInstance*, void*), void* data);

template <class F>
void for_each_target(int32_t target, CInstance* self, CInstance* other, F visit)
{
    visit_targets(
        target, self, other, [](CInstance* inst, void* d) { return (*static_cast<F*>(d))(inst); }, &visit);
}

}  // namespace physics_builtins

int32_t Physics_SupplyWorldBuiltins();
int32_t Physics_SupplyJointBuiltins();
int32_t Physics_SupplyParticleBuiltins();

// The joint built-ins: the nine creators (two instance arguments, then the joint's settings in
// room pixels and degrees) and the four that act on a joint by its id.
#include <cstdio>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/physics/builtins_physics_common.h"
#include "engine/script/builtin_rows.h"

namespace {

using namespace physics_builtins;
using Args = RValue*;

// Steps 1 to 5 of every creator: both instances with physics objects, then the world.
struct Pair {
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
    CPhysicsWorld* world = nullptr;
};

bool resolve_pair(RValue& r, CInstance* self, CInstance* other, Args a, const char* name, Pair* out,
                  CPhysicsJoint** j1 = nullptr, CPhysicsJoint** j2 = nullptr)
{
    set_real(r, -1);
    CInstance* inst[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        const int32_t arg = QJGI32(a, i);
        inst[i] = Physics_ResolveInstance(arg, self, other);
        if (inst[i] == nullptr) {
            char message[256];
            std::snprintf(message, sizeof message, "Unable to find instance: %d", arg);
            RaiseErrorText(message);
            return false;
        }
    }
    out->a = Physics_ObjectOf(inst[0]);
    out->b = Physics_ObjectOf(inst[1]);
    if (out->a == nullptr || out->b == nullptr || out->a->body == nullptr || out->b->body == nullptr) {
        if (Physics_CurrentWorld() != nullptr)
            RaiseError("%s: An instance does not have an associated physics representation", name);
        else
            RaiseError("%s", k_no_world);
        return false;
    }
    // The kit cannot join a body to itself (it stops the program), and such a joint holds
    // nothing: two arguments that name one instance are refused.
    if (out->a == out->b) {
        RaiseError("%s: An instance cannot be joined to itself", name);
        return false;
    }
    if (j1 != nullptr) {
        *j1 = CPhysicsJoint::Find(QJGI32(a, 2));
        *j2 = CPhysicsJoint::Find(QJGI32(a, 3));
        if (*j1 == nullptr || *j2 == nullptr) {
            RaiseError("A joint does not exist");
            return false;
        }
    }
    out->world = world_or_raise();
    return out->world != nullptr;
}

constexpr float k_deg = k_PhysicsPi / 180.0f;

void F_Distance(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    Pair p;
    if (!resolve_pair(r, self, other, a, "physics_joint_distance_create", &p)) return;
    const bool cc = QJGB(a, 6);
    const float by = QJGF(a, 5), bx = QJGF(a, 4), ay = QJGF(a, 3), ax = QJGF(a, 2);
    set_real(r, p.world->CreateDistanceJoint(p.a, p.b, ax, ay, bx, by, cc));
}

void F_Rope(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    Pair p;
    if (!resolve_pair(r, self, other, a, "physics_rope_distance_create", &p)) return;
    const bool cc = QJGB(a, 7);
    const float len = QJGF(a, 6), by = QJGF(a, 5), bx = QJGF(a, 4), ay = QJGF(a, 3), ax = QJGF(a, 2);
    set_real(r, p.world->CreateRopeJoint(p.a, p.b, ax, ay, bx, by, len, cc));
}

void F_Revolute(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    Pair p;
    if (!resolve_pair(r, self, other, a, "physics_joint_revolute_create", &p)) return;
    const bool cc = QJGB(a, 10), motor = QJGB(a, 9);
    const float speed = QJGF(a, 8), torque = QJGF(a, 7);
    const bool limit = QJGB(a, 6);
    const float upper = QJGF(a, 5) * k_deg, lower = QJGF(a, 4) * k_deg, y = QJGF(a, 3), x = QJGF(a, 2);
    // The kit asserts lower <= upper.
    if (!Physics_Check(lower <= upper, "The lower angle limit must not be above the upper one")) return;
    set_real(r, p.world->CreateRevoluteJoint(p.a, p.b, x, y, lower, upper, limit, torque, speed, motor, cc));
}

void F_Prismatic(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    Pair p;
    if (!resolve_pair(r, self, other, a, "physics_joint_prismatic_create", &p)) return;
    const bool cc = QJGB(a, 12), motor = QJGB(a, 11);
    const float speed = QJGF(a, 10), force = QJGF(a, 9);
    const bool limit = QJGB(a, 8);
    const float upper = QJGF(a, 7), lower = QJGF(a, 6), axy = QJGF(a, 5), axx = QJGF(a, 4), y = QJGF(a, 3),
                x = QJGF(a, 2);
    if (!Physics_Check(lower <= upper, "The lower translation must not be above the upper one")) return;
    set_real(r, p.world->CreatePrismaticJoint(p.a, p.b, x, y, axx, axy, lower, upper, limit, force, speed, motor, cc));
}

void F_Pulley(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    Pair p;
    if (!resolve_pair(r, self, other, a, "physics_joint_pulley_create", &p)) return;
    const bool cc = QJGB(a, 11);
    const float ratio = QJGF(a, 10), lby = QJGF(a, 9), lbx = QJGF(a, 8), lay = QJGF(a, 7), lax = QJGF(a, 6),
                gby = QJGF(a, 5), gbx = QJGF(a, 4), gay = QJGF(a, 3), gax = QJGF(a, 2);
    set_real(r, p.world->CreatePulleyJoint(p.a, p.b, gax, gay, gbx, gby, lax, lay, lbx, lby, ratio, cc));
}

void F_Wheel(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    Pair p;
    if (!resolve_pair(r, self, other, a, "physics_joint_wheel_create", &p)) return;
    const bool cc = QJGB(a, 11);
    const float damping = QJGF(a, 10), freq = QJGF(a, 9), speed = QJGF(a, 8), torque = QJGF(a, 7);
    const bool motor = QJGB(a, 6);
    const float axy = QJGF(a, 5), axx = QJGF(a, 4), y = QJGF(a, 3), x = QJGF(a, 2);
    set_real(r, p.world->CreateWheelJoint(p.a, p.b, x, y, axx, axy, motor, torque, speed, freq, damping, cc));
}

void F_Gear(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    Pair p;
    CPhysicsJoint *j1 = nullptr, *j2 = nullptr;
    if (!resolve_pair(r, self, other, a, "physics_joint_gear_create", &p, &j1, &j2)) return;
    const float ratio = QJGF(a, 4);
    set_real(r, p.world->CreateGearJoint(p.a, p.b, j1, j2, ratio));
}

void F_Weld(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    Pair p;
    if (!resolve_pair(r, self, other, a, "physics_joint_weld_create", &p)) return;
    const bool cc = QJGB(a, 7);
    const float damping = QJGF(a, 6), freq = QJGF(a, 5), ref = QJGF(a, 4), y = QJGF(a, 3), x = QJGF(a, 2);
    set_real(r, p.world->CreateWeldJoint(p.a, p.b, x, y, ref, freq, damping, cc));
}

void F_Friction(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    Pair p;
    if (!resolve_pair(r, self, other, a, "physics_joint_friction_create", &p)) return;
    const bool cc = QJGB(a, 6);
    const float torque = QJGF(a, 5), force = QJGF(a, 4), y = QJGF(a, 3), x = QJGF(a, 2);
    set_real(r, p.world->CreateFrictionJoint(p.a, p.b, x, y, force, torque, cc));
}

CPhysicsJoint* joint_or_raise(Args a)
{
    CPhysicsJoint* j = CPhysicsJoint::Find(QJGI32(a, 0));
    if (j == nullptr) RaiseError("A joint does not exist");
    return j;
}

void F_EnableMotor(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsJoint* j = joint_or_raise(a)) j->EnableMotor(QJGB(a, 1));
}

void F_GetValue(RValue& r, CInstance*, CInstance*, int, Args a)
{
    CPhysicsJoint* j = joint_or_raise(a);
    if (j == nullptr) return;
    const int32_t selector = QJGI32(a, 1);
    set_real(r, selector < 0 || selector > 24 ? 0.0f : j->GetValue(uint32_t(selector)));
}

void F_SetValue(RValue&, CInstance*, CInstance*, int, Args a)
{
    CPhysicsJoint* j = joint_or_raise(a);
    if (j == nullptr) return;
    const float value = QJGF(a, 2);
    const int32_t selector = QJGI32(a, 1);
    if (selector >= 0 && selector <= 24) j->SetValue(uint32_t(selector), value);
}

void F_Delete(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t id = QJGI32(a, 0);
    if (CPhysicsWorld* w = world_or_raise()) w->DeleteJoint(id);
}

const BuiltinSupply k_rows[] = {
    {"physics_joint_distance_create", F_Distance},
    {"physics_joint_rope_create", F_Rope},
    {"physics_joint_revolute_create", F_Revolute},
    {"physics_joint_prismatic_create", F_Prismatic},
    {"physics_joint_pulley_create", F_Pulley},
    {"physics_joint_wheel_create", F_Wheel},
    {"physics_joint_gear_create", F_Gear},
    {"physics_joint_weld_create", F_Weld},
    {"physics_joint_friction_create", F_Friction},
    {"physics_joint_enable_motor", F_EnableMotor},
    {"physics_joint_get_value", F_GetValue},
    {"physics_joint_set_value", F_SetValue},
    {"physics_joint_delete", F_Delete},
};

}  // namespace

int32_t Physics_SupplyJointBuiltins() { return Builtin_SupplyAll(k_rows); }

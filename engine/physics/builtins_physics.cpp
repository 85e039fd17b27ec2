// The physics built-ins of the world, fixture definitions, forces and the bound fixtures of a
// body: each reads its arguments, makes its checks with their messages and calls one world
// or body operation. Results are preset before the checks.
#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/object/instance_iterator.h"
#include "engine/object/instance_state.h"
#include "engine/physics/builtins_physics_common.h"
#include "engine/physics/physics.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/with_iterator.h"

namespace physics_builtins {

CPhysicsWorld* world_or_raise(const char* prefix)
{
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (w == nullptr) RaiseError("%s%s", prefix, k_no_world);
    return w;
}

CPhysicsObject* body_or_raise(CInstance* self)
{
    CPhysicsObject* o = Physics_ObjectOf(Instance_OrNull(self));
    if (o == nullptr || o->body == nullptr) {
        RaiseError("%s", k_no_body);
        return nullptr;
    }
    return o;
}

CInstance* Physics_ResolveInstance(int32_t target, CInstance* self, CInstance* other)
{
    if (target == -1) return Instance_OrNull(self);
    if (target == -2) return Instance_OrNull(other);
    if (target < 100000) {
        ObjectDef* def = ObjectDef_Find(target);
        if (def == nullptr || def->m_family_instances.head == nullptr) return nullptr;
        return def->m_family_instances.head->inst;
    }
    return FindInstanceById(target);
}

bool visit_targets(int32_t target, CInstance* self, CInstance* other, bool (*visit)(CInstance*, void*), void* data)
{
    InstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* inst = it.Get(); inst != nullptr; it.Next(), inst = it.Get()) {
        // -1 and -2 name a struct inside methods and callbacks, -5 the global object: neither
        // has a body or the instance fields read below.
        if (!Instance_IsInstance(inst)) continue;
        if (inst->m_inst_flags & (k_IfDeleted | k_IfDeactivated | k_IfDestroyPending)) continue;
        if (!visit(inst, data)) return false;
    }
    return true;
}

}  // namespace physics_builtins

namespace {

using namespace physics_builtins;
using Args = RValue*;
constexpr float k_pi = k_PhysicsPi;

// ---- the world ----

void F_WorldCreate(RValue&, CInstance*, CInstance*, int, Args a)
{
    const float scale = QJGF(a, 0);
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) {
        RaiseError("No room is available to create a physics world for");
        return;
    }
    const int32_t speed = int32_t(GameSpeed_GetFPS());
    if (CPhysicsWorld* w = Physics_WorldOf(room)) {
        w->scale = scale;
        w->update_speed = speed;
        return;
    }
    room->physics_world = CPhysicsWorld::CreateFromRoom(scale, speed);
}

// The settings that need a room, then a world.
CPhysicsWorld* room_world()
{
    if (Runner_CurrentRoom() == nullptr) {
        RaiseError("No room is available to create a physics world for");
        return nullptr;
    }
    return world_or_raise();
}

void F_WorldGravity(RValue&, CInstance*, CInstance*, int, Args a)
{
    const float x = QJGF(a, 0), y = QJGF(a, 1);
    if (CPhysicsWorld* w = room_world()) w->SetGravity(x, y);
}

// Each world step runs update speed / game speed kit steps of the given iterations, so an
// unbounded value stalls the frame: values above the limit are held at it, with a line on the
// debug console.
int32_t bounded_setting(const char* name, int32_t v, int32_t limit)
{
    if (v <= limit) return v;
    DebugConsole().Output("%s: %d is above the limit of %d, %d is used\n", name, v, limit, limit);
    return limit;
}

void F_WorldUpdateSpeed(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t v = QJGI32(a, 0);
    if (CPhysicsWorld* w = room_world())
        w->update_speed = bounded_setting("physics_world_update_speed", v, k_PhysicsMaxUpdateSpeed);
}

void F_WorldUpdateIterations(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t v = QJGI32(a, 0);
    if (CPhysicsWorld* w = room_world())
        w->iterations = bounded_setting("physics_world_update_iterations", v, k_PhysicsMaxIterations);
}

void F_WorldDrawDebug(RValue&, CInstance*, CInstance*, int, Args a)
{
    const uint32_t flags = QJGU32(a, 0);
    if (CPhysicsWorld* w = world_or_raise()) w->DrawDebug(flags);
}

void F_PauseEnable(RValue&, CInstance*, CInstance*, int, Args a)
{
    const bool on = QJGB(a, 0);
    if (CPhysicsWorld* w = world_or_raise("physics_pause_enable() ")) w->paused = on;
}

void F_DrawDebug(RValue&, CInstance* self, CInstance*, int, Args)
{
    CPhysicsWorld* w = world_or_raise();
    if (w == nullptr) return;
    if (CPhysicsObject* o = Physics_ObjectOf(Instance_OrNull(self))) o->DrawDebug(1.0f / w->scale);
}

// ---- fixture definitions ----

CPhysicsFixture* fixture_or_raise(Args a)
{
    CPhysicsFixture* f = CPhysicsFixture::Find(QJGI32(a, 0));
    if (f == nullptr) RaiseError("The physics fixture does not exist");
    return f;
}

void F_FixtureCreate(RValue& r, CInstance*, CInstance*, int, Args) { set_real(r, CPhysicsFixture::Create()->id); }

void F_FixtureSetKinematic(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsFixture* f = fixture_or_raise(a)) f->kinematic = true;
}

template <class T, T CPhysicsFixture::*Field, T (*Read)(RValue*, int)>
void F_FixtureSet(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsFixture* f = fixture_or_raise(a)) f->*Field = Read(a, 1);
}

void F_FixtureSetFriction(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsFixture* f = fixture_or_raise(a)) f->friction = std::max(0.0f, QJGF(a, 1));
}

void F_FixtureSetGroup(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsFixture* f = fixture_or_raise(a)) f->group = int16_t(uint16_t(uint32_t(QJGI32(a, 1)) & 0xFFFF));
}

void F_FixtureCircle(RValue&, CInstance*, CInstance*, int, Args a)
{
    CPhysicsFixture* f = fixture_or_raise(a);
    if (f == nullptr) return;
    CPhysicsWorld* w = world_or_raise();
    if (w != nullptr) f->SetCircleShape(QJGF(a, 1) * w->scale);
}

void F_FixtureBox(RValue&, CInstance*, CInstance*, int, Args a)
{
    CPhysicsFixture* f = fixture_or_raise(a);
    if (f == nullptr) return;
    CPhysicsWorld* w = world_or_raise();
    if (w == nullptr) return;
    const float hw = QJGF(a, 1) * w->scale, hh = QJGF(a, 2) * w->scale;
    // The kit's box set-up asserts on extents that are not above 0.
    if (Physics_Check(hw > 0 && hh > 0, "A box fixture's half extents must be above 0")) f->SetBoxShape(hw, hh);
}

void F_FixtureEdge(RValue&, CInstance*, CInstance*, int, Args a)
{
    CPhysicsFixture* f = fixture_or_raise(a);
    if (f == nullptr) return;
    CPhysicsWorld* w = world_or_raise();
    if (w == nullptr) return;
    const float s = w->scale;
    f->SetEdgeShape(QJGF(a, 1) * s, QJGF(a, 2) * s, QJGF(a, 3) * s, QJGF(a, 4) * s);
}

void F_FixturePolygon(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsFixture* f = fixture_or_raise(a)) f->SetPolygonShape();
}

void F_FixtureChain(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsFixture* f = fixture_or_raise(a)) f->SetChainShape(QJGB(a, 1));
}

void F_FixtureAddPoint(RValue&, CInstance*, CInstance*, int, Args a)
{
    CPhysicsFixture* f = fixture_or_raise(a);
    if (f == nullptr) return;
    CPhysicsWorld* w = world_or_raise();
    if (w == nullptr) return;
    if (!f->AddPoint(QJGF(a, 1) * w->scale, QJGF(a, 2) * w->scale))
        RaiseError("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

int32_t bind_fixture(CInstance* self, CInstance* other, int32_t id, int32_t target, float ox, float oy)
{
    int32_t result = -1;
    CPhysicsFixture* f = CPhysicsFixture::Find(id);
    if (f == nullptr) {
        RaiseError("The physics fixture does not exist");
        return -1;
    }
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (w == nullptr) {
        RaiseError("Cannot bind a fixture if no physics world exists for the current room");
        return -1;
    }
    for_each_target(target, self, other, [&](CInstance* inst) {
        result = w->CreateBody(f, inst, ox, oy, false);
        return true;
    });
    return result;
}

void F_FixtureBind(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    set_real(r, -1);
    const int32_t id = QJGI32(a, 0), target = QJGI32(a, 1);
    set_real(r, bind_fixture(self, other, id, target, 0, 0));
}

void F_FixtureBindExt(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    set_real(r, -1);
    const int32_t id = QJGI32(a, 0), target = QJGI32(a, 1);
    const float ox = QJGF(a, 2), oy = QJGF(a, 3);
    set_real(r, bind_fixture(self, other, id, target, ox, oy));
}

void F_FixtureDelete(RValue&, CInstance*, CInstance*, int, Args a) { CPhysicsFixture::Delete(QJGI32(a, 0)); }

// ---- forces ----

enum class Push { Force, Impulse, LocalForce, LocalImpulse };

template <Push P>
void F_Apply(RValue&, CInstance* self, CInstance*, int, Args a)
{
    CPhysicsObject* o = body_or_raise(self);
    if (o == nullptr) return;
    CPhysicsWorld* w = world_or_raise();
    if (w == nullptr) return;
    const float x = QJGF(a, 0) * w->scale, y = QJGF(a, 1) * w->scale, vx = QJGF(a, 2), vy = QJGF(a, 3);
    switch (P) {
    case Push::Force: o->ApplyForce(x, y, vx, vy); break;
    case Push::Impulse: o->ApplyImpulse(x, y, vx, vy); break;
    case Push::LocalForce: o->ApplyLocalForce(x, y, vx, vy); break;
    case Push::LocalImpulse: o->ApplyLocalImpulse(x, y, vx, vy); break;
    }
}

void F_ApplyAngularImpulse(RValue&, CInstance* self, CInstance*, int, Args a)
{
    CPhysicsObject* o = body_or_raise(self);
    if (o == nullptr || world_or_raise() == nullptr) return;
    o->ApplyAngularImpulse(QJGF(a, 0));
}

void F_ApplyTorque(RValue&, CInstance* self, CInstance*, int, Args a)
{
    if (CPhysicsObject* o = body_or_raise(self)) o->ApplyTorque(QJGF(a, 0));
}

// ---- the body ----

void F_MassProperties(RValue&, CInstance* self, CInstance*, int, Args a)
{
    CPhysicsObject* o = body_or_raise(self);
    if (o == nullptr) return;
    CPhysicsWorld* w = world_or_raise();
    if (w == nullptr) return;
    o->SetMassProperties(QJGF(a, 0), QJGF(a, 1) * w->scale, QJGF(a, 2) * w->scale, QJGF(a, 3));
}

void F_TestOverlap(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    set_real(r, 0);
    if (body_or_raise(self) == nullptr) return;
    int32_t target = QJGI32(a, 3);
    if (target == -1) target = self->m_id;
    CPhysicsWorld* w = world_or_raise();
    if (w == nullptr) return;
    const float x = QJGF(a, 0) * w->scale, y = QJGF(a, 1) * w->scale, angle = QJGF(a, 2) * k_pi / 180.0f;
    for_each_target(target, self, other, [&](CInstance* inst) {
        if (!w->TestOverlap(self, inst, x, y, angle)) return true;
        set_real(r, 1);
        return false;
    });
}

void F_RemoveFixture(RValue& r, CInstance* self, CInstance* other, int, Args a)
{
    set_real(r, -1);
    if (Physics_CurrentWorld() == nullptr) {
        RaiseError("Cannot bind a fixture if no physics world exists for the current room");
        return;
    }
    const int32_t target = QJGI32(a, 0), index = QJGI32(a, 1);
    for_each_target(target, self, other, [&](CInstance* inst) {
        CPhysicsObject* o = Physics_ObjectOf(inst);
        if (o == nullptr) return true;
        set_real(r, o->RemoveFixture(index) ? 1 : 0);
        return true;
    });
}

template <float (CPhysicsObject::*Get)(int32_t) const>
void F_FixtureGet(RValue& r, CInstance* self, CInstance*, int, Args a)
{
    set_real(r, -1);
    CPhysicsObject* o = body_or_raise(self);
    if (o != nullptr) set_real(r, (o->*Get)(QJGI32(a, 0)));
}

template <void (CPhysicsObject::*Set)(int32_t, float), bool NotNegative>
void F_FixtureSetValue(RValue& r, CInstance* self, CInstance*, int, Args a)
{
    set_real(r, 0);
    CPhysicsObject* o = body_or_raise(self);
    if (o == nullptr) return;
    float v = QJGF(a, 1);
    if (NotNegative) v = std::max(0.0f, v);
    (o->*Set)(QJGI32(a, 0), v);
}

float read_float(RValue* a, int i) { return QJGF(a, i); }
bool read_bool(RValue* a, int i) { return QJGB(a, i); }

const BuiltinSupply k_rows[] = {
    {"physics_world_create", F_WorldCreate},
    {"physics_world_gravity", F_WorldGravity},
    {"physics_world_update_speed", F_WorldUpdateSpeed},
    {"physics_world_update_iterations", F_WorldUpdateIterations},
    {"physics_world_draw_debug", F_WorldDrawDebug},
    {"physics_pause_enable", F_PauseEnable},
    {"physics_fixture_create", F_FixtureCreate},
    {"physics_fixture_set_kinematic", F_FixtureSetKinematic},
    {"physics_fixture_set_awake", F_FixtureSet<bool, &CPhysicsFixture::awake, read_bool>},
    {"physics_fixture_set_density", F_FixtureSet<float, &CPhysicsFixture::density, read_float>},
    {"physics_fixture_set_restitution", F_FixtureSet<float, &CPhysicsFixture::restitution, read_float>},
    {"physics_fixture_set_friction", F_FixtureSetFriction},
    {"physics_fixture_set_collision_group", F_FixtureSetGroup},
    {"physics_fixture_set_sensor", F_FixtureSet<bool, &CPhysicsFixture::sensor, read_bool>},
    {"physics_fixture_set_linear_damping", F_FixtureSet<float, &CPhysicsFixture::linear_damping, read_float>},
    {"physics_fixture_set_angular_damping", F_FixtureSet<float, &CPhysicsFixture::angular_damping, read_float>},
    {"physics_fixture_set_circle_shape", F_FixtureCircle},
    {"physics_fixture_set_box_shape", F_FixtureBox},
    {"physics_fixture_set_edge_shape", F_FixtureEdge},
    {"physics_fixture_set_polygon_shape", F_FixturePolygon},
    {"physics_fixture_set_chain_shape", F_FixtureChain},
    {"physics_fixture_add_point", F_FixtureAddPoint},
    {"physics_fixture_bind", F_FixtureBind},
    {"physics_fixture_bind_ext", F_FixtureBindExt},
    {"physics_fixture_delete", F_FixtureDelete},
    {"physics_apply_force", F_Apply<Push::Force>},
    {"physics_apply_impulse", F_Apply<Push::Impulse>},
    {"physics_apply_angular_impulse", F_ApplyAngularImpulse},
    {"physics_apply_local_force", F_Apply<Push::LocalForce>},
    {"physics_apply_local_impulse", F_Apply<Push::LocalImpulse>},
    {"physics_apply_torque", F_ApplyTorque},
    {"physics_mass_properties", F_MassProperties},
    {"physics_draw_debug", F_DrawDebug},
    {"physics_test_overlap", F_TestOverlap},
    {"physics_remove_fixture", F_RemoveFixture},
    {"physics_get_friction", F_FixtureGet<&CPhysicsObject::GetFriction>},
    {"physics_get_density", F_FixtureGet<&CPhysicsObject::GetDensity>},
    {"physics_get_restitution", F_FixtureGet<&CPhysicsObject::GetRestitution>},
    {"physics_set_friction", F_FixtureSetValue<&CPhysicsObject::SetFriction, true>},
    {"physics_set_density", F_FixtureSetValue<&CPhysicsObject::SetDensity, false>},
    {"physics_set_restitution", F_FixtureSetValue<&CPhysicsObject::SetRestitution, false>},
};

}  // namespace

int32_t Physics_SupplyWorldBuiltins() { return Builtin_SupplyAll(k_rows); }

int32_t Physics_SupplyBuiltins()
{
    return Physics_SupplyWorldBuiltins() + Physics_SupplyJointBuiltins() + Physics_SupplyParticleBuiltins();
}

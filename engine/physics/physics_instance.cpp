// Where instances and rooms meet the physics world: the room's world, the body an object's
// physics settings give an instance, freeing and object changes, and the phy_* variables.
#include <cmath>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/rvalue.h"
#include "engine/object/object_def.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/sprite/sprite_table.h"

void Physics_RoomWorldCreate(CRoom* room)
{
    Physics_RoomWorldFree(room);
    CPhysicsWorld* w = CPhysicsWorld::CreateFromRoom(room->pixels_to_metres, Frame_GameSpeedInt());
    w->SetGravity(float(room->gravity_x), float(room->gravity_y));
    room->physics_world = w;
}

void Physics_RoomWorldClone(CRoom* room, CRoom* source)
{
    const CPhysicsWorld* from = Physics_WorldOf(source);
    if (from == nullptr) return;
    Physics_RoomWorldFree(room);
    room->physics_world = CPhysicsWorld::CreateForInstance(*from);
}

void Physics_RoomWorldFree(CRoom* room)
{
    delete Physics_WorldOf(room);
    room->physics_world = nullptr;
}

void Physics_Step(CRoom* room, int32_t game_speed, bool any_path)
{
    if (CPhysicsWorld* w = Physics_WorldOf(room)) w->Step(game_speed, any_path);
}

void Physics_FreeInstance(CInstance* inst)
{
    CPhysicsObject* o = Physics_ObjectOf(inst);
    if (o == nullptr) return;
    o->Free();
    delete o;
    inst->m_physics = nullptr;
}

void Physics_CreateInstanceBody(CInstance* inst, CRoom* room)
{
    ObjectDef* def = ObjectDef_Find(inst->m_object_index);
    CPhysicsWorld* world = Physics_WorldOf(room);
    if (def == nullptr || !def->m_uses_physics || world == nullptr || Sprite_AtIndex(inst->m_sprite_index) == nullptr)
        return;
    const std::vector<float>& pts = def->m_shape_points;
    if (pts.empty()) {
        DebugConsole().Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    CPhysicsFixture* f = CPhysicsFixture::Create();
    // The temporary definition goes however this ends (errors raised below throw).
    struct Temporary {
        int32_t id;
        ~Temporary() { CPhysicsFixture::Delete(id); }
    } temporary{f->id};
    const float scale = world->scale;
    const float sx = inst->m_image_xscale, sy = inst->m_image_yscale;
    float ox = 0, oy = 0;
    bool ok = true;
    switch (def->m_shape_kind) {
    case 0:
        if (pts.size() < 4) {
            RaiseError("Corrupt shape data for %s\n", def->m_name_text.c_str());
            ok = false;
        } else if (std::fabs(sx - sy) < 1e-4f) {
            ox = -pts[0] * sx;
            oy = -pts[1] * sx;
            f->SetCircleShape(scale * pts[2] * sx);
        } else {
            RaiseError("Image scale for physics object using circle collision should not vary across axes: %s\n",
                       def->m_name_text.c_str());
            ok = false;
        }
        break;
    case 1:
    case 2: {
        f->SetPolygonShape();
        const size_t n = pts.size() / 2;
        const bool mirrored = sx * sy < 0;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = mirrored ? n - 1 - k : k;
            f->AddPoint(scale * pts[2 * i] * sx, scale * pts[2 * i + 1] * sy);
        }
        break;
    }
    default: break;
    }
    if (ok) {
        f->linear_damping = def->m_linear_damping;
        f->angular_damping = def->m_angular_damping;
        f->sensor = def->m_sensor;
        f->group = int16_t(def->m_group);
        f->density = def->m_density;
        f->restitution = def->m_restitution;
        f->friction = def->m_friction;
        f->awake = def->m_awake;
        if (def->m_kinematic) f->kinematic = true;
        world->CreateBody(f, inst, ox, oy, true);
    }
}

void Physics_RecreateInstanceBody(CInstance* inst)
{
    Physics_FreeInstance(inst);
    Physics_CreateInstanceBody(inst, Runner_CurrentRoom());
}

void Physics_SwitchObject(CInstance* inst)
{
    Physics_FreeInstance(inst);
    ObjectDef* def = ObjectDef_Find(inst->m_object_index);
    if (def != nullptr && def->m_uses_physics) Physics_CreateInstanceBody(inst, Runner_CurrentRoom());
}

void Physics_Shutdown() { CPhysicsFixture::DeleteAll(); }

// ---- the phy_* variables ----

bool Physics_HasBody(CInstance* inst)
{
    CPhysicsObject* o = Physics_ObjectOf(inst);
    return o != nullptr && o->body != nullptr;
}

bool Physics_HasWorld() { return Physics_CurrentWorld() != nullptr; }

namespace {

float world_scale()
{
    const CPhysicsWorld* w = Physics_CurrentWorld();
    return w != nullptr ? w->scale : 1.0f;
}

bool put(RValue* out, double d)
{
    free_value(out);
    value_from_real(out, d);
    return true;
}

}  // namespace

bool Physics_GetVar(CInstance* inst, PhyVar field, int32_t index, RValue* out)
{
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (field == PhyVar::CollisionPoints) return put(out, w != nullptr ? w->ContactPointCount(inst) : 0);
    if (field >= PhyVar::CollisionX) {
        if (w == nullptr) return true;
        float x = 0, y = 0;
        const bool normal = field == PhyVar::NormalX || field == PhyVar::NormalY;
        const bool found = normal ? w->GetContactNormal(inst, index, &x, &y) : w->GetContactPoint(inst, index, &x, &y);
        if (!found) return true;
        return put(out, (field == PhyVar::CollisionX || field == PhyVar::NormalX) ? x : y);
    }
    CPhysicsObject* o = Physics_ObjectOf(inst);
    if (o == nullptr || o->body == nullptr) return true;
    const b2Body* b = o->body;
    const float scale = world_scale();
    const float fps = float(Frame_GameSpeedInt());
    switch (field) {
    case PhyVar::Rotation: return put(out, b->GetAngle() * 180.0f / k_PhysicsPi);
    case PhyVar::PositionX: return put(out, b->GetPosition().x / scale);
    case PhyVar::PositionY: return put(out, b->GetPosition().y / scale);
    case PhyVar::AngularVelocity: return put(out, b->GetAngularVelocity() * 180.0f / k_PhysicsPi);
    case PhyVar::LinearVelocityX: return put(out, b->GetLinearVelocity().x / scale);
    case PhyVar::LinearVelocityY: return put(out, b->GetLinearVelocity().y / scale);
    case PhyVar::SpeedX: return put(out, b->GetLinearVelocity().x / scale / fps);
    case PhyVar::SpeedY: return put(out, b->GetLinearVelocity().y / scale / fps);
    case PhyVar::AngularDamping: return put(out, b->GetAngularDamping());
    case PhyVar::LinearDamping: return put(out, b->GetLinearDamping());
    case PhyVar::Bullet: return put(out, b->IsBullet() ? 1 : 0);
    case PhyVar::FixedRotation: return put(out, b->IsFixedRotation() ? 1 : 0);
    case PhyVar::Active: return put(out, b->IsEnabled() ? 1 : 0);
    case PhyVar::Mass: return put(out, b->GetMass());
    case PhyVar::Inertia: return put(out, b->GetInertia());
    case PhyVar::ComX: return put(out, b->GetWorldCenter().x / scale);
    case PhyVar::ComY: return put(out, b->GetWorldCenter().y / scale);
    case PhyVar::Speed: {
        const float sx = b->GetLinearVelocity().x / scale / fps, sy = b->GetLinearVelocity().y / scale / fps;
        return put(out, std::sqrt(sx * sx + sy * sy));
    }
    case PhyVar::Dynamic: return put(out, b->GetType() == b2_dynamicBody ? 1 : 0);
    case PhyVar::Kinematic: return put(out, b->GetType() == b2_kinematicBody ? 1 : 0);
    case PhyVar::Sleeping: return put(out, b->IsAwake() ? 0 : 1);
    case PhyVar::PositionXPrevious: return put(out, o->prev_x / scale);
    case PhyVar::PositionYPrevious: return put(out, o->prev_y / scale);
    default: return true;
    }
}

void Physics_SetVar(CInstance* inst, PhyVar field, double value)
{
    CPhysicsObject* o = Physics_ObjectOf(inst);
    if (o == nullptr || o->body == nullptr) return;
    b2Body* b = o->body;
    const float v = float(value);
    const float scale = world_scale();
    const float fps = float(Frame_GameSpeedInt());
    const b2Vec2 lv = b->GetLinearVelocity();
    switch (field) {
    case PhyVar::Rotation: o->SetAngle(v); break;
    case PhyVar::PositionX: o->SetPosition(v * scale, b->GetPosition().y); break;
    case PhyVar::PositionY: o->SetPosition(b->GetPosition().x, v * scale); break;
    case PhyVar::AngularVelocity: o->SetAngularVelocity(v); break;
    case PhyVar::LinearVelocityX: o->SetLinearVelocity(v * scale, lv.y); break;
    case PhyVar::LinearVelocityY: o->SetLinearVelocity(lv.x, v * scale); break;
    case PhyVar::SpeedX: o->SetLinearVelocity(v * scale * fps, lv.y); break;
    case PhyVar::SpeedY: o->SetLinearVelocity(lv.x, v * scale * fps); break;
    case PhyVar::AngularDamping: b->SetAngularDamping(v); break;
    case PhyVar::LinearDamping: b->SetLinearDamping(v); break;
    case PhyVar::Bullet: b->SetBullet(v > 0.5f); break;
    case PhyVar::FixedRotation: b->SetFixedRotation(v > 0.5f); break;
    case PhyVar::Active: b->SetEnabled(v > 0.5f); break;
    default: break;
    }
}

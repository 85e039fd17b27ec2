// The liquid-particle built-ins: making, deleting, flagging, drawing, counting and reading
// back particles, building and querying groups, and the world-wide particle settings. Each
// first needs the current room's world and names itself in the message when there is none.
#include <cstring>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_list.h"
#include "engine/physics/builtins_physics_common.h"
#include "engine/script/builtin_rows.h"
#include "engine/sprite/sprite_table.h"

namespace {

using namespace physics_builtins;
using Args = RValue*;

// The name the no-world message carries: the built-in's own, except for a few.
std::string message_name()
{
    std::string name = GetFunctionName(Builtin_Current());
    if (name == "physics_particle_draw" || name == "physics_particle_draw_ext") return "physics_particles_draw";
    if (name == "physics_particle_get_data") return "physics_particle_data";
    static const char* const k_getters[] = {"max_count", "radius", "density", "damping", "gravity_scale"};
    for (const char* g : k_getters)
        if (name == std::string("physics_particle_get_") + g) return std::string("physics_particle_") + g;
    return name;
}

CPhysicsWorld* world_named()
{
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (w == nullptr) RaiseError("%s() %s", message_name().c_str(), k_no_world);
    return w;
}

void F_Create(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_real(r, -1);
    CPhysicsWorld* w = world_named();
    if (w == nullptr) return;
    const uint32_t flags = QJGU32(a, 0);
    const float x = QJGF(a, 1), y = QJGF(a, 2), vx = QJGF(a, 3), vy = QJGF(a, 4);
    const int32_t colour = QJGI32(a, 5);
    const float alpha = QJGF(a, 6);
    const int32_t category = QJGI32(a, 7);
    set_real(r, w->CreateParticle(flags, x, y, vx, vy, colour, alpha, category));
}

void F_Delete(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->DeleteParticle(QJGI32(a, 0));
}

void F_DeleteCircle(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->DeleteParticlesInCircle(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2));
}

void F_DeleteBox(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->DeleteParticlesInBox(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3));
}

void F_DeletePoly(RValue&, CInstance*, CInstance*, int, Args a)
{
    CPhysicsWorld* w = world_named();
    if (w == nullptr) return;
    CDS_List* list = DsList_Get(QJGI32(a, 0));
    if (list == nullptr) return;
    const int32_t n = list->Size();
    if (n == 0) return;
    std::vector<b2Vec2> points;
    for (int32_t i = 0; i < n / 2; ++i)
        points.emplace_back(float(list->Get(2 * i)->real), float(list->Get(2 * i + 1)->real));
    w->DeleteParticlesInPolygon(points.data(), int32_t(points.size()));
}

void F_SetFlags(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->SetParticleFlags(QJGI32(a, 0), QJGU32(a, 1));
}

void F_SetCategoryFlags(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->SetParticleCategoryFlags(QJGI32(a, 0), QJGU32(a, 1));
}

int32_t sprite_arg(Args a, int i)
{
    return GetArgRefIndex(a, i, k_RefSprite, Sprite_Count(), nullptr, true, false);
}

void F_Draw(RValue&, CInstance*, CInstance*, int, Args a)
{
    CPhysicsWorld* w = world_named();
    if (w == nullptr) return;
    const uint32_t mask = QJGU32(a, 0);
    const int32_t category = QJGI32(a, 1);
    const int32_t sprite = sprite_arg(a, 2);
    if (Sprite_AtIndex(sprite) == nullptr) return;
    w->DrawParticles(mask, category, sprite, QJGI32(a, 3));
}

void F_DrawExt(RValue&, CInstance*, CInstance*, int, Args a)
{
    CPhysicsWorld* w = world_named();
    if (w == nullptr) return;
    const uint32_t mask = QJGU32(a, 0);
    const int32_t category = QJGI32(a, 1);
    const int32_t sprite = sprite_arg(a, 2);
    if (Sprite_AtIndex(sprite) == nullptr) return;
    const int32_t frame = QJGI32(a, 3);
    const float xs = QJGF(a, 4), ys = QJGF(a, 5), angle = QJGF(a, 6) * k_PhysicsPi / 180.0f;
    w->DrawParticlesExt(mask, category, sprite, frame, xs, ys, angle, QJGI32(a, 7), QJGF(a, 8));
}

void F_Count(RValue& r, CInstance*, CInstance*, int, Args)
{
    set_real(r, -1);
    if (CPhysicsWorld* w = world_named()) set_real(r, w->liquid.Count());
}

IBuffer* buffer_arg(Args a, int i)
{
    IBuffer* b = Buffer_Get(GetArgRefIndexChecked(a, i, k_RefBuffer, nullptr, true, false));
    if (b == nullptr) RaiseError("Illegal Buffer Index");
    return b;
}

void F_GetData(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_real(r, -1);
    CPhysicsWorld* w = world_named();
    if (w == nullptr) return;
    IBuffer* b = buffer_arg(a, 0);
    if (b != nullptr) w->GetParticleData(b, QJGU32(a, 1));
}

// The data of one particle or of one group: an index, a buffer and the data flags.
template <void (CPhysicsWorld::*Write)(int32_t, IBuffer*, uint32_t)>
void F_GetDataOf(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_real(r, -1);
    CPhysicsWorld* w = world_named();
    if (w == nullptr) return;
    const int32_t index = QJGI32(a, 0);
    IBuffer* b = buffer_arg(a, 1);
    if (b != nullptr) (w->*Write)(index, b, QJGU32(a, 2));
}

void F_GroupBegin(RValue&, CInstance*, CInstance*, int, Args a)
{
    CPhysicsWorld* w = world_named();
    if (w == nullptr) return;
    w->BeginParticleGroup(QJGU32(a, 0), QJGU32(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5), QJGF(a, 6),
                          QJGF(a, 7), QJGI32(a, 8), QJGF(a, 9), QJGF(a, 10), QJGI32(a, 11));
}

void F_GroupCircle(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->SetParticleGroupCircle(QJGF(a, 0));
}

void F_GroupBox(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->SetParticleGroupBox(QJGF(a, 0), QJGF(a, 1));
}

void F_GroupPolygon(RValue&, CInstance*, CInstance*, int, Args)
{
    if (CPhysicsWorld* w = world_named()) w->SetParticleGroupPolygon();
}

void F_GroupAddPoint(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->AddParticleGroupPoint(QJGF(a, 0), QJGF(a, 1));
}

void F_GroupEnd(RValue& r, CInstance*, CInstance*, int, Args)
{
    set_real(r, -1);
    if (CPhysicsWorld* w = world_named()) set_real(r, w->EndParticleGroup());
}

void F_GroupJoin(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->JoinParticleGroups(QJGI32(a, 0), QJGI32(a, 1));
}

void F_GroupDelete(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->DeleteParticleGroup(QJGI32(a, 0));
}

void F_SetGroupFlags(RValue&, CInstance*, CInstance*, int, Args a)
{
    if (CPhysicsWorld* w = world_named()) w->SetParticleGroupFlags(QJGI32(a, 0), QJGU32(a, 1));
}

enum class GroupQuery { Count, Flags, Mass, Inertia, CentreX, CentreY, VelX, VelY, AngVel, X, Y, Angle };

template <GroupQuery Q>
void F_GroupQuery(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_real(r, -1);
    CPhysicsWorld* w = world_named();
    if (w == nullptr) return;
    const int32_t slot = QJGI32(a, 0);
    const LiquidGroup* g = w->ParticleGroup(slot);
    if (g == nullptr) {
        set_real(r, 0);
        return;
    }
    const int32_t id = w->group_slots[size_t(slot)];
    const LiquidSystem& l = w->liquid;
    const float s = w->scale;
    double v = 0;
    switch (Q) {
    case GroupQuery::Count: v = g->last - g->first; break;
    case GroupQuery::Flags: v = int32_t(g->group_flags); break;
    case GroupQuery::Mass: v = l.GroupMass(id); break;
    case GroupQuery::Inertia: v = l.GroupInertia(id); break;
    case GroupQuery::CentreX: v = l.GroupCentre(id).x / s; break;
    case GroupQuery::CentreY: v = l.GroupCentre(id).y / s; break;
    case GroupQuery::VelX: v = l.GroupVelocity(id).x / s; break;
    case GroupQuery::VelY: v = l.GroupVelocity(id).y / s; break;
    case GroupQuery::AngVel: v = l.GroupAngularVelocity(id) * 180.0f / k_PhysicsPi; break;
    case GroupQuery::X: v = g->transform.p.x / s; break;
    case GroupQuery::Y: v = g->transform.p.y / s; break;
    case GroupQuery::Angle: v = g->transform.q.GetAngle() * 180.0f / k_PhysicsPi; break;
    }
    set_real(r, v);
}

enum class Setting { MaxCount, Radius, Density, Damping, GravityScale };

template <Setting S>
void F_Get(RValue& r, CInstance*, CInstance*, int, Args)
{
    set_real(r, -1);
    CPhysicsWorld* w = world_named();
    if (w == nullptr) return;
    const LiquidSystem& l = w->liquid;
    switch (S) {
    case Setting::MaxCount: set_real(r, l.max_count); break;
    case Setting::Radius: set_real(r, l.radius / w->scale); break;
    case Setting::Density: set_real(r, l.density); break;
    case Setting::Damping: set_real(r, l.damping); break;
    case Setting::GravityScale: set_real(r, l.gravity_scale); break;
    }
}

template <Setting S>
void F_Set(RValue&, CInstance*, CInstance*, int, Args a)
{
    CPhysicsWorld* w = world_named();
    if (w == nullptr) return;
    LiquidSystem& l = w->liquid;
    switch (S) {
    case Setting::MaxCount: l.max_count = std::max(0, QJGI32(a, 0)); break;
    case Setting::Radius: {
        const float radius = QJGF(a, 0) * w->scale;
        // A radius of nothing would make every cell of the neighbour hash infinitely small.
        if (Physics_Check(radius > 0, "A particle radius must be above 0")) l.radius = radius;
        break;
    }
    case Setting::Density: l.density = QJGF(a, 0); break;
    case Setting::Damping: l.damping = QJGF(a, 0); break;
    case Setting::GravityScale: l.gravity_scale = QJGF(a, 0); break;
    }
}

const BuiltinSupply k_rows[] = {
    {"physics_particle_create", F_Create},
    {"physics_particle_delete", F_Delete},
    {"physics_particle_delete_region_circle", F_DeleteCircle},
    {"physics_particle_delete_region_box", F_DeleteBox},
    {"physics_particle_delete_region_poly", F_DeletePoly},
    {"physics_particle_set_flags", F_SetFlags},
    {"physics_particle_set_category_flags", F_SetCategoryFlags},
    {"physics_particle_draw", F_Draw},
    {"physics_particle_draw_ext", F_DrawExt},
    {"physics_particle_count", F_Count},
    {"physics_particle_get_data", F_GetData},
    {"physics_particle_get_data_particle", F_GetDataOf<&CPhysicsWorld::GetParticleDataParticle>},
    {"physics_particle_group_begin", F_GroupBegin},
    {"physics_particle_group_circle", F_GroupCircle},
    {"physics_particle_group_box", F_GroupBox},
    {"physics_particle_group_polygon", F_GroupPolygon},
    {"physics_particle_group_add_point", F_GroupAddPoint},
    {"physics_particle_group_end", F_GroupEnd},
    {"physics_particle_group_join", F_GroupJoin},
    {"physics_particle_group_delete", F_GroupDelete},
    {"physics_particle_group_count", F_GroupQuery<GroupQuery::Count>},
    {"physics_particle_group_get_data", F_GetDataOf<&CPhysicsWorld::GetParticleGroupData>},
    {"physics_particle_group_get_mass", F_GroupQuery<GroupQuery::Mass>},
    {"physics_particle_group_get_inertia", F_GroupQuery<GroupQuery::Inertia>},
    {"physics_particle_group_get_centre_x", F_GroupQuery<GroupQuery::CentreX>},
    {"physics_particle_group_get_centre_y", F_GroupQuery<GroupQuery::CentreY>},
    {"physics_particle_group_get_vel_x", F_GroupQuery<GroupQuery::VelX>},
    {"physics_particle_group_get_vel_y", F_GroupQuery<GroupQuery::VelY>},
    {"physics_particle_group_get_ang_vel", F_GroupQuery<GroupQuery::AngVel>},
    {"physics_particle_group_get_x", F_GroupQuery<GroupQuery::X>},
    {"physics_particle_group_get_y", F_GroupQuery<GroupQuery::Y>},
    {"physics_particle_group_get_angle", F_GroupQuery<GroupQuery::Angle>},
    {"physics_particle_set_group_flags", F_SetGroupFlags},
    {"physics_particle_get_group_flags", F_GroupQuery<GroupQuery::Flags>},
    {"physics_particle_get_max_count", F_Get<Setting::MaxCount>},
    {"physics_particle_get_radius", F_Get<Setting::Radius>},
    {"physics_particle_get_density", F_Get<Setting::Density>},
    {"physics_particle_get_damping", F_Get<Setting::Damping>},
    {"physics_particle_get_gravity_scale", F_Get<Setting::GravityScale>},
    {"physics_particle_set_max_count", F_Set<Setting::MaxCount>},
    {"physics_particle_set_radius", F_Set<Setting::Radius>},
    {"physics_particle_set_density", F_Set<Setting::Density>},
    {"physics_particle_set_damping", F_Set<Setting::Damping>},
    {"physics_particle_set_gravity_scale", F_Set<Setting::GravityScale>},
};

}  // namespace

int32_t Physics_SupplyParticleBuiltins() { return Builtin_SupplyAll(k_rows); }

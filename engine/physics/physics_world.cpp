// The physics world of a room: creation and copying, gravity, the per-frame step with its path
// pass, sub-steps, copy-back and collision events, the collision categories, the contact stack
// and its queries, and the fixture filter with 32-bit masks.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/object/instance_state.h"
#include "engine/object/motion.h"
#include "engine/object/object_def.h"
#include "engine/physics/physics_internal.h"
#include "engine/runner/room.h"
#include "engine/script/dispatch.h"

namespace {

std::string g_assert_context;

}  // namespace

bool Physics_Check(bool condition, const char* text)
{
    if (condition) return true;
    RaiseError("%s %s", text, g_assert_context.c_str());
    return false;
}

void Physics_InstallAssertHandler() { g_assert_context.clear(); }

bool Physics_PolygonPointsValid(const b2Vec2* points, int32_t count)
{
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    // The kit welds points closer than half the linear slop and needs a hull of three points
    // that is not flat.
    std::vector<b2Vec2> unique;
    for (int32_t i = 0; i < count; ++i) {
        bool close = false;
        for (const b2Vec2& u : unique)
            if (b2DistanceSquared(points[i], u) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)) close = true;
        if (!close) unique.push_back(points[i]);
    }
    if (unique.size() < 3) return false;
    float area2 = 0;
    for (size_t i = 1; i + 1 < unique.size(); ++i)
        area2 = std::max(area2, std::fabs(b2Cross(unique[i] - unique[0], unique[i + 1] - unique[0])));
    for (size_t i = 0; i < unique.size(); ++i)
        for (size_t j = i + 1; j < unique.size(); ++j)
            for (size_t k = j + 1; k < unique.size(); ++k)
                area2 = std::max(area2, std::fabs(b2Cross(unique[j] - unique[i], unique[k] - unique[i])));
    return area2 > b2_epsilon * 100;
}

FixtureFilter* Physics_FixtureFilter(b2Fixture* fixture)
{
    return reinterpret_cast<FixtureFilter*>(fixture->GetUserData().pointer);
}

CInstance* Physics_InstanceOf(const b2Body* body)
{
    return body != nullptr ? reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

CPhysicsObject* Physics_ObjectOf(CInstance* inst)
{
    return inst != nullptr ? static_cast<CPhysicsObject*>(inst->m_physics) : nullptr;
}

CPhysicsWorld* Physics_WorldOf(CRoom* room)
{
    return room != nullptr ? static_cast<CPhysicsWorld*>(room->physics_world) : nullptr;
}

CPhysicsWorld* Physics_CurrentWorld() { return Physics_WorldOf(Runner_CurrentRoom()); }

// ---- creation and destruction ----

CPhysicsWorld* CPhysicsWorld::CreateFromRoom(float scale, int32_t update_speed)
{
    CPhysicsWorld* w = new CPhysicsWorld();
    w->contacts.resize(10);
    w->update_speed = update_speed;
    w->scale = scale;
    w->iterations = 10;
    w->Init(b2Vec2(0, 10));
    return w;
}

CPhysicsWorld* CPhysicsWorld::CreateForInstance(const CPhysicsWorld& source)
{
    CPhysicsWorld* w = new CPhysicsWorld();
    w->contacts.resize(10);
    w->update_speed = source.update_speed;
    w->scale = source.scale;
    w->iterations = source.iterations;
    w->liquid.radius = source.liquid.radius;
    w->Init(source.world->GetGravity());
    return w;
}

void CPhysicsWorld::Init(b2Vec2 gravity)
{
    world = std::make_unique<b2World>(gravity);
    paused = false;
    current_contact = -1;
    group_slots.clear();
    world->SetContactListener(this);
    world->SetContactFilter(this);
    world->SetDestructionListener(this);
    for (Slot& s : slots) s = Slot{};
    SetFlags(0);
    world->SetDebugDraw(this);
}

CPhysicsWorld::~CPhysicsWorld()
{
    liquid.Clear();
    group_slots.clear();
    world->SetContactListener(nullptr);
    // Every instance whose body lives here loses its physics object, active or not, so none
    // keeps a pointer into the kit world that goes next.
    for (b2Body* b = world->GetBodyList(); b != nullptr;) {
        b2Body* next = b->GetNext();
        if (CInstance* inst = Physics_InstanceOf(b)) {
            if (CPhysicsObject* o = Physics_ObjectOf(inst); o != nullptr && o->body == b) {
                o->Free();
                delete o;
                inst->m_physics = nullptr;
            }
        }
        b = next;
    }
    for (b2Joint* j = world->GetJointList(); j != nullptr;) {
        b2Joint* next = j->GetNext();
        DeleteRecordOf(j, false);
        j = next;
    }
    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            delete Physics_FixtureFilter(f);
            f->GetUserData().pointer = 0;
        }
    world->SetDestructionListener(nullptr);
    world.reset();
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    world->SetGravity(b2Vec2(x, y));
    if (x == 0 && y == 0) return;
    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
}

// ---- the step ----

void CPhysicsWorld::Step(int32_t game_speed, bool any_path)
{
    last_substeps.clear();
    if (game_speed <= 0) return;
    CRoom* room = Runner_CurrentRoom();
    if (any_path && room != nullptr) {
        for (CInstance* inst : room->active.Snapshot()) {
            if (Instance_PathRecord(inst) == nullptr) continue;
            if (Instance_AdvancePath(inst)) TryPerformEvent(inst, inst, 7, 8);
            CPhysicsObject* o = Physics_ObjectOf(inst);
            if (o != nullptr && o->body != nullptr && o->body->GetType() != b2_dynamicBody) {
                o->SetPosition(inst->m_x * scale, inst->m_y * scale);
                o->body->SetAwake(true);
            }
        }
    }
    if (paused) return;

    for (b2Body* b = world->GetBodyList(); b != nullptr;) {
        b2Body* next = b->GetNext();
        CInstance* inst = Physics_InstanceOf(b);
        CPhysicsObject* o = Physics_ObjectOf(inst);
        if (inst != nullptr && o != nullptr && o->body == b) {
            if (inst->m_inst_flags & k_IfDeleted) {
                o->Free();
                delete o;
                inst->m_physics = nullptr;
            } else {
                o->prev_x = b->GetPosition().x;
                o->prev_y = b->GetPosition().y;
            }
        }
        b = next;
    }

    contact_count = 0;
    const float h = 1.0f / float(update_speed);
    float e = float(update_speed) / float(game_speed);
    if (update_speed > 0) {
        while (e > 0) {
            const float dt = e > 1 ? h : e * h;
            world->Step(dt, iterations, iterations);
            liquid.Step(world.get(), dt);
            last_substeps.push_back(dt);
            e -= 1;
        }
    }
    world->ClearForces();

    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* inst = Physics_InstanceOf(b);
        CPhysicsObject* o = Physics_ObjectOf(inst);
        if (inst == nullptr || o == nullptr) continue;
        const float a = b->GetAngle();
        float ox = o->offset_x, oy = o->offset_y;
        if (ox != 0 || oy != 0) {
            const float c = std::cos(a), s = std::sin(a);
            const float rx = ox * c - oy * s, ry = ox * s + oy * c;
            ox = rx;
            oy = ry;
        }
        inst->m_x = b->GetPosition().x / scale + ox;
        inst->m_y = b->GetPosition().y / scale + oy;
        Instance_SetImageAngle(inst, -a * 180.0f / k_PhysicsPi);
        inst->m_inst_flags |= k_IfBoxDirty;
        Instance_UpdateCollisionTree(inst);
    }

    while (contact_count > 0) {
        const int32_t index = --contact_count;
        ContactRecord& r = contacts[size_t(index)];
        if (r.a == nullptr || r.b == nullptr) continue;
        CInstance* a = Physics_InstanceOf(r.a->GetBody());
        CInstance* b = Physics_InstanceOf(r.b->GetBody());
        current_contact = index;
        constexpr uint32_t k_skip = k_IfDeleted | k_IfDestroyPending;
        if (a != nullptr && b != nullptr && (a->m_inst_flags & k_skip) == 0 && (b->m_inst_flags & k_skip) == 0) {
            const int32_t a_object = a->m_object_index, b_object = b->m_object_index;
            TryPerformEvent(a, b, 4, b_object);
            TryPerformEvent(b, a, 4, a_object);
        }
        current_contact = -1;
    }
}

// ---- collision categories ----

namespace {

void partners_of(int32_t object, std::vector<int32_t>& out)
{
    out.clear();
    for (uint64_t pair : CollisionPairs()) {
        const int32_t hi = int32_t(uint32_t(pair >> 32)), lo = int32_t(uint32_t(pair));
        int32_t other = -1;
        if (hi == object) other = lo;
        else if (lo == object) other = hi;
        else continue;
        if (other != -1) out.push_back(other);
    }
}

}  // namespace

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t object_index)
{
    std::vector<int32_t> partners, parent_partners;
    partners_of(object_index, partners);
    if (partners.empty()) return -1;
    int32_t current = object_index;
    for (;;) {
        ObjectDef* def = ObjectDef_Find(current);
        const int32_t parent = def != nullptr ? def->m_parent_index : -1;
        if (parent < 0 || !Object_Exists(parent)) break;
        partners_of(parent, parent_partners);
        if (parent_partners.size() != partners.size()) break;
        current = parent;
    }
    int32_t chosen = -1;
    for (int32_t i = 0; i < 32; ++i)
        if (slots[i].object == current) chosen = i;
    if (chosen < 0) {
        for (int32_t i = 0; i < 32 && chosen < 0; ++i)
            if (slots[i].object == -1) {
                chosen = i;
                slots[i] = Slot{current, 1u << i, 0};
            }
        if (chosen < 0) {
            const char* name = Object_GetName(current);
            RaiseError("Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                       "collision overheads where possible.",
                       name != nullptr ? name : "<undefined>");
            return -1;
        }
    }
    for (int32_t p : partners)
        for (Slot& s : slots)
            if (s.object == p) {
                slots[chosen].mask |= s.category;
                s.mask |= slots[chosen].category;
            }
    return chosen;
}

void CPhysicsWorld::RefreshFilters()
{
    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CPhysicsObject* o = Physics_ObjectOf(Physics_InstanceOf(b));
        if (o == nullptr || o->body != b || o->slot < 0) continue;
        for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            FixtureFilter* filter = Physics_FixtureFilter(f);
            if (filter == nullptr) continue;
            filter->category = slots[o->slot].category;
            filter->mask = slots[o->slot].mask;
            f->Refilter();
        }
    }
}

bool CPhysicsWorld::ShouldCollide(b2Fixture* fa, b2Fixture* fb)
{
    const FixtureFilter* a = Physics_FixtureFilter(fa);
    const FixtureFilter* b = Physics_FixtureFilter(fb);
    if (a == nullptr || b == nullptr) return false;
    if (a->group == b->group && a->group != 0) return a->group > 0;
    return (a->mask & b->category) != 0 && (b->mask & a->category) != 0;
}

// ---- contacts ----

void CPhysicsWorld::BeginContact(b2Contact* contact)
{
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) RecordContact(contact);
}

void CPhysicsWorld::PostSolve(b2Contact* contact, const b2ContactImpulse*) { RecordContact(contact); }

void CPhysicsWorld::RecordContact(b2Contact* contact)
{
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    const b2Manifold* m = contact->GetManifold();
    WorldManifold w{wm.normal.x, wm.normal.y, wm.points[0].x, wm.points[0].y, wm.points[1].x, wm.points[1].y};
    for (int32_t i = 0; i < contact_count; ++i) {
        ContactRecord& r = contacts[size_t(i)];
        if (!((r.a == fa && r.b == fb) || (r.a == fb && r.b == fa))) continue;
        if (r.count >= 8) {
            DebugConsole().Output("WARNING: Too many manifolds in collision\n");
            return;
        }
        r.manifolds[r.count] = *m;
        r.world[r.count] = w;
        ++r.count;
        return;
    }
    if (size_t(contact_count) >= contacts.size()) contacts.resize(contacts.size() + 10);
    ContactRecord& r = contacts[size_t(contact_count++)];
    r.count = 1;
    r.a = fa;
    r.b = fb;
    r.manifolds[0] = *m;
    r.world[0] = w;
}

void CPhysicsWorld::ForgetFixtureContacts(const b2Fixture* fixture)
{
    for (int32_t i = 0; i < contact_count; ++i) {
        ContactRecord& r = contacts[size_t(i)];
        if (r.a == fixture) r.a = nullptr;
        if (r.b == fixture) r.b = nullptr;
    }
}

ContactRecord* CPhysicsWorld::CurrentFor(CInstance* inst) const
{
    if (current_contact < 0 || size_t(current_contact) >= contacts.size()) return nullptr;
    ContactRecord* r = const_cast<ContactRecord*>(&contacts[size_t(current_contact)]);
    if (r->a == nullptr || r->b == nullptr) return nullptr;
    if (Physics_InstanceOf(r->a->GetBody()) != inst && Physics_InstanceOf(r->b->GetBody()) != inst) return nullptr;
    return r;
}

int32_t CPhysicsWorld::ContactPointCount(CInstance* inst) const
{
    const ContactRecord* r = CurrentFor(inst);
    if (r == nullptr) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < r->count; ++i) n += r->manifolds[i].pointCount;
    return n;
}

namespace {

// The manifold holding point index, and the point within it; false past the last point.
bool locate(const ContactRecord& r, int32_t index, int32_t* manifold, int32_t* point)
{
    int32_t before = 0;
    for (int32_t i = 0; i < r.count; ++i) {
        const int32_t n = r.manifolds[i].pointCount;
        if (before + n > index) {
            *manifold = i;
            *point = index - before;
            return true;
        }
        before += n;
    }
    return false;
}

}  // namespace

bool CPhysicsWorld::GetContactPoint(CInstance* inst, int32_t index, float* x, float* y) const
{
    const ContactRecord* r = CurrentFor(inst);
    int32_t m = 0, k = 0;
    if (r == nullptr || !locate(*r, index, &m, &k)) return false;
    *x = (k == 0 ? r->world[m].p0x : r->world[m].p1x) / scale;
    *y = (k == 0 ? r->world[m].p0y : r->world[m].p1y) / scale;
    return true;
}

bool CPhysicsWorld::GetContactNormal(CInstance* inst, int32_t index, float* x, float* y) const
{
    const ContactRecord* r = CurrentFor(inst);
    int32_t m = 0, k = 0;
    if (r == nullptr || !locate(*r, index, &m, &k)) return false;
    *x = r->world[m].nx;
    *y = r->world[m].ny;
    return true;
}

// ---- what the kit destroys with a body ----

void CPhysicsWorld::SayGoodbye(b2Joint* joint) { DeleteRecordOf(joint, false); }

void CPhysicsWorld::SayGoodbye(b2Fixture* fixture)
{
    ForgetFixtureContacts(fixture);
    delete Physics_FixtureFilter(fixture);
    fixture->GetUserData().pointer = 0;
}

void CPhysicsWorld::DeleteRecordOf(b2Joint* joint, bool destroy_kit_joint)
{
    CPhysicsJoint* record = CPhysicsJoint::FindByKitJoint(joint);
    if (record != nullptr) {
        Physics_JointTable().erase(record->id);
        delete record;
    }
    if (destroy_kit_joint) world->DestroyJoint(joint);
}

void CPhysicsWorld::RemoveGearsOver(const b2Joint* joint)
{
    // A gear must go before the joints it couples: the kit keeps pointers to them.
    for (bool again = true; again;) {
        again = false;
        for (b2Joint* j = world->GetJointList(); j != nullptr; j = j->GetNext()) {
            if (j->GetType() != e_gearJoint) continue;
            auto* gear = static_cast<b2GearJoint*>(j);
            if (gear->GetJoint1() != joint && gear->GetJoint2() != joint) continue;
            DeleteRecordOf(j, true);
            again = true;
            break;
        }
    }
}

void CPhysicsWorld::DestroyKitBody(b2Body* body)
{
    for (b2JointEdge* e = body->GetJointList(); e != nullptr; e = e->next)
        if (e->joint->GetType() != e_gearJoint) RemoveGearsOver(e->joint);
    world->DestroyBody(body);
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object)
{
    if (object == nullptr || object->body == nullptr) return;
    DestroyKitBody(object->body);
    object->body = nullptr;
    object->fixtures.clear();
}

bool CPhysicsWorld::RemoveJoint(int32_t id)
{
    CPhysicsJoint* record = CPhysicsJoint::Find(id);
    if (record == nullptr) return false;
    b2Joint* joint = record->joint;
    CPhysicsWorld* owner = record->world;
    if (joint != nullptr && joint->GetType() != e_gearJoint) owner->RemoveGearsOver(joint);
    Physics_JointTable().erase(id);
    delete record;
    if (joint != nullptr) owner->world->DestroyJoint(joint);
    return true;
}

const LiquidGroup* CPhysicsWorld::ParticleGroup(int32_t group) const
{
    if (group < 0 || size_t(group) >= group_slots.size() || group_slots[size_t(group)] < 0) return nullptr;
    return liquid.Group(group_slots[size_t(group)]);
}

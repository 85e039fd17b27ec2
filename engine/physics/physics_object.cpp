// Fixture definitions, the making of bodies from them, the physics object of an instance with
// its fixtures, forces and settings, the overlap test and the debug drawing of one body.
#include <cmath>
#include <map>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/draw/draw_state.h"
#include "engine/object/object_def.h"
#include "engine/physics/physics_internal.h"

namespace {

// The global table of fixture definitions, emptied at program exit.
struct FixtureTable : std::map<int32_t, CPhysicsFixture*> {
    ~FixtureTable()
    {
        for (auto& entry : *this) delete entry.second;
    }
} g_fixtures;
int32_t g_fixture_counter = 0;

const char* object_name(CInstance* inst)
{
    const char* name = inst != nullptr ? Object_GetName(inst->m_object_index) : nullptr;
    return name != nullptr ? name : "<undefined>";
}

b2Vec2 rotate(b2Vec2 v, float theta)
{
    if (v.x == 0 && v.y == 0) return v;
    const float c = std::cos(theta), s = std::sin(theta);
    return b2Vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

void translate_shape(b2Shape* shape, b2Vec2 d)
{
    switch (shape->GetType()) {
    case b2Shape::e_circle: static_cast<b2CircleShape*>(shape)->m_p += d; break;
    case b2Shape::e_edge: {
        auto* e = static_cast<b2EdgeShape*>(shape);
        e->m_vertex1 += d;
        e->m_vertex2 += d;
        e->m_vertex0 += d;
        e->m_vertex3 += d;
        break;
    }
    case b2Shape::e_polygon: {
        auto* p = static_cast<b2PolygonShape*>(shape);
        for (int32_t i = 0; i < p->m_count; ++i) p->m_vertices[i] += d;
        p->m_centroid += d;
        break;
    }
    case b2Shape::e_chain: {
        auto* c = static_cast<b2ChainShape*>(shape);
        for (int32_t i = 0; i < c->m_count; ++i) c->m_vertices[i] += d;
        c->m_prevVertex += d;
        c->m_nextVertex += d;
        break;
    }
    default: break;
    }
}

}  // namespace

// ---- fixture definitions ----

CPhysicsFixture* CPhysicsFixture::Create()
{
    auto* f = new CPhysicsFixture();
    f->id = ++g_fixture_counter;
    g_fixtures[f->id] = f;
    return f;
}

CPhysicsFixture* CPhysicsFixture::Find(int32_t id)
{
    auto it = g_fixtures.find(id);
    return it != g_fixtures.end() ? it->second : nullptr;
}

bool CPhysicsFixture::Delete(int32_t id)
{
    auto it = g_fixtures.find(id);
    if (it == g_fixtures.end()) return false;
    delete it->second;
    g_fixtures.erase(it);
    return true;
}

void CPhysicsFixture::DeleteAll()
{
    for (auto& [id, f] : g_fixtures) delete f;
    g_fixtures.clear();
}

void CPhysicsFixture::SetCircleShape(float radius)
{
    points.clear();
    auto c = std::make_unique<b2CircleShape>();
    c->m_radius = radius;
    shape = std::move(c);
    kind = FixtureShape::Circle;
}

void CPhysicsFixture::SetBoxShape(float hw, float hh)
{
    points.clear();
    auto p = std::make_unique<b2PolygonShape>();
    p->SetAsBox(hw, hh);
    shape = std::move(p);
    kind = FixtureShape::Box;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    auto e = std::make_unique<b2EdgeShape>();
    e->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    shape = std::move(e);
    points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
    kind = FixtureShape::Edge;
}

void CPhysicsFixture::SetPolygonShape()
{
    points.clear();
    points.reserve(8);
    shape = std::make_unique<b2PolygonShape>();
    kind = FixtureShape::Polygon;
}

void CPhysicsFixture::SetChainShape(bool closed)
{
    points.clear();
    points.reserve(8);
    shape = std::make_unique<b2ChainShape>();
    chain_closed = closed;
    kind = FixtureShape::Chain;
}

bool CPhysicsFixture::AddPoint(float x, float y)
{
    if (kind == FixtureShape::None) {
        RaiseError("physics_fixture_add_point called without shape having been set");
        return false;
    }
    if (kind == FixtureShape::Polygon) {
        if (points.size() >= 8) return false;
        points.emplace_back(x, y);
        const size_t n = points.size();
        if (n < 3) return true;
        for (size_t i = 0; i < n; ++i) {
            const b2Vec2 a = points[i], b = points[(i + 1) % n];
            for (size_t j = 0; j < n; ++j) {
                if (j == i || j == (i + 1) % n) continue;
                const b2Vec2 p = points[j];
                const float cross = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
                if (!(cross > -0.00001f)) {
                    RaiseError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                    return false;
                }
            }
        }
        return true;
    }
    if (kind == FixtureShape::Chain) {
        points.emplace_back(x, y);
        return true;
    }
    return false;
}

bool CPhysicsFixture::FinishShape(CInstance* inst)
{
    if (kind == FixtureShape::Polygon) {
        if (points.size() < 3) {
            RaiseError("Too few vertices in polygon shape fixture for %s", object_name(inst));
            return false;
        }
        if (!Physics_Check(Physics_PolygonPointsValid(points.data(), int32_t(points.size())),
                           "The polygon's points do not make a polygon"))
            return false;
        static_cast<b2PolygonShape*>(shape.get())->Set(points.data(), int32_t(points.size()));
        return true;
    }
    if (kind == FixtureShape::Chain) {
        const size_t n = points.size();
        bool spaced = n >= 2 && !(chain_closed && n < 3);
        for (size_t i = 1; i < n && spaced; ++i)
            if (b2DistanceSquared(points[i - 1], points[i]) <= b2_linearSlop * b2_linearSlop) spaced = false;
        if (chain_closed && n >= 3 && b2DistanceSquared(points[n - 1], points[0]) <= b2_linearSlop * b2_linearSlop)
            spaced = false;
        if (!Physics_Check(spaced, "A chain needs 2 or more points (3 for a loop) spaced apart"))
            return false;
        auto chain = std::make_unique<b2ChainShape>();
        if (chain_closed) chain->CreateLoop(points.data(), int32_t(n));
        else chain->CreateChain(points.data(), int32_t(n), points[0], points[n - 1]);
        shape = std::move(chain);
        return true;
    }
    if (kind == FixtureShape::Circle &&
        !Physics_Check(static_cast<b2CircleShape*>(shape.get())->m_radius > 0, "A circle's radius must be above 0"))
        return false;
    return true;
}

// ---- bodies ----

int32_t CPhysicsWorld::CreateBody(CPhysicsFixture* f, CInstance* inst, float ox, float oy, bool moves_body)
{
    if (f->shape == nullptr) {
        RaiseError("No fixture shape data present for %s\n", object_name(inst));
        return -1;
    }
    if (!f->FinishShape(inst)) return -1;
    const int32_t slot = AssignCollisionCategory(inst->m_object_index);
    b2FixtureDef def;
    def.shape = f->shape.get();
    def.friction = f->friction;
    def.restitution = f->restitution;
    def.density = f->density;
    def.isSensor = f->sensor;
    auto make_filter = [&]() {
        auto* filter = new FixtureFilter();
        filter->category = slot >= 0 ? slots[slot].category : 0;
        filter->mask = slot >= 0 ? slots[slot].mask : 0;
        filter->group = f->group;
        return filter;
    };
    const b2BodyType type = f->density > 0 ? b2_dynamicBody : f->kinematic ? b2_kinematicBody : b2_staticBody;
    const float theta = -inst->m_image_angle * k_PhysicsPi / 180.0f;

    if (CPhysicsObject* o = Physics_ObjectOf(inst); o != nullptr && o->body != nullptr) {
        if (o->body->GetFixtureList() == nullptr) o->body->SetType(type);
        const b2Vec2 shift = rotate(b2Vec2(ox * scale, oy * scale), theta);
        translate_shape(f->shape.get(), shift);
        def.userData.pointer = reinterpret_cast<uintptr_t>(make_filter());
        b2Fixture* fixture = o->body->CreateFixture(&def);
        translate_shape(f->shape.get(), -shift);
        return o->AddFixture(fixture);
    }

    b2BodyDef bd;
    bd.type = type;
    bd.angle = theta;
    bd.linearDamping = f->linear_damping;
    bd.angularDamping = f->angular_damping;
    bd.allowSleep = true;
    bd.awake = f->awake;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(inst);
    const b2Vec2 b = moves_body ? rotate(b2Vec2(ox, oy), theta) : b2Vec2(0, 0);
    bd.position.Set((inst->m_x - b.x) * scale, (inst->m_y - b.y) * scale);
    b2Body* body = world->CreateBody(&bd);

    const b2Vec2 shift = moves_body ? b2Vec2(0, 0) : rotate(b2Vec2(ox * scale, oy * scale), theta);
    translate_shape(f->shape.get(), shift);
    def.userData.pointer = reinterpret_cast<uintptr_t>(make_filter());
    b2Fixture* fixture = body->CreateFixture(&def);
    translate_shape(f->shape.get(), -shift);

    auto* o = new CPhysicsObject();
    o->body = body;
    o->world = this;
    o->offset_x = moves_body ? ox : 0;
    o->offset_y = moves_body ? oy : 0;
    o->prev_x = body->GetPosition().x;
    o->prev_y = body->GetPosition().y;
    o->slot = slot;
    if (CPhysicsObject* stale = Physics_ObjectOf(inst)) delete stale;  // a body already gone
    inst->m_physics = o;
    const int32_t index = o->AddFixture(fixture);
    RefreshFilters();
    return index;
}

void CPhysicsObject::Free()
{
    if (body != nullptr && world != nullptr) {
        for (b2JointEdge* e = body->GetJointList(); e != nullptr;) {
            b2JointEdge* next = e->next;
            if (CPhysicsJoint* record = CPhysicsJoint::FindByKitJoint(e->joint)) {
                world->DeleteJoint(record->id);
                next = body->GetJointList();  // deleting may take gears off the list too
            }
            e = next;
        }
        world->DestroyBody(this);
    }
    body = nullptr;
    fixtures.clear();
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    const int32_t index = next_index++;
    bool on_body = fixture == nullptr;
    if (body != nullptr)
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
            if (f == fixture) on_body = true;
    if (on_body) fixtures[index] = fixture;
    return index;
}

b2Fixture* CPhysicsObject::FixtureAt(int32_t index) const
{
    auto it = fixtures.find(index);
    return it != fixtures.end() ? it->second : nullptr;
}

bool CPhysicsObject::RemoveFixture(int32_t index)
{
    b2Fixture* f = FixtureAt(index);
    if (f == nullptr || body == nullptr) return false;
    if (world != nullptr) world->ForgetFixtureContacts(f);
    delete Physics_FixtureFilter(f);
    f->GetUserData().pointer = 0;
    body->DestroyFixture(f);
    fixtures.erase(index);
    return true;
}

float CPhysicsObject::GetDensity(int32_t index) const
{
    const b2Fixture* f = FixtureAt(index);
    return f != nullptr ? f->GetDensity() : 0;
}
float CPhysicsObject::GetFriction(int32_t index) const
{
    const b2Fixture* f = FixtureAt(index);
    return f != nullptr ? f->GetFriction() : 0;
}
float CPhysicsObject::GetRestitution(int32_t index) const
{
    const b2Fixture* f = FixtureAt(index);
    return f != nullptr ? f->GetRestitution() : 0;
}
void CPhysicsObject::SetDensity(int32_t index, float v)
{
    if (b2Fixture* f = FixtureAt(index)) {
        f->SetDensity(v);
        body->ResetMassData();
    }
}
void CPhysicsObject::SetFriction(int32_t index, float v)
{
    if (b2Fixture* f = FixtureAt(index)) f->SetFriction(v);
}
void CPhysicsObject::SetRestitution(int32_t index, float v)
{
    if (b2Fixture* f = FixtureAt(index)) f->SetRestitution(v);
}

// ---- forces and settings ----

namespace {
bool dynamic(const b2Body* b) { return b != nullptr && b->GetType() == b2_dynamicBody; }
}  // namespace

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy)
{
    if (dynamic(body)) body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy)
{
    if (dynamic(body)) body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy)
{
    if (dynamic(body))
        body->ApplyForce(body->GetWorldVector(b2Vec2(fx, fy)), body->GetWorldPoint(b2Vec2(px, py)), true);
}
void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy)
{
    if (dynamic(body))
        body->ApplyLinearImpulse(body->GetWorldVector(b2Vec2(ix, iy)), body->GetWorldPoint(b2Vec2(px, py)), true);
}
void CPhysicsObject::ApplyTorque(float torque)
{
    if (dynamic(body)) body->ApplyTorque(torque, true);
}
void CPhysicsObject::ApplyAngularImpulse(float impulse)
{
    if (dynamic(body)) body->ApplyAngularImpulse(impulse, true);
}

void CPhysicsObject::SetLinearVelocity(float x, float y)
{
    if (body == nullptr) return;
    const bool moving = x != 0 || y != 0;
    if (moving && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(x, y));
    body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degrees)
{
    if (body == nullptr) return;
    if (body->GetType() != b2_staticBody) body->SetAngularVelocity(degrees * k_PhysicsPi / 180.0f);
    body->SetAwake(true);
}

void CPhysicsObject::SetPosition(float x, float y)
{
    if (body == nullptr) return;
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    body->SetAwake(true);
}

void CPhysicsObject::SetAngle(float degrees)
{
    if (body == nullptr) return;
    body->SetTransform(body->GetPosition(), degrees * k_PhysicsPi / 180.0f);
    body->SetAwake(true);
}

void CPhysicsObject::SetMassProperties(float mass, float cx, float cy, float inertia)
{
    if (body == nullptr) return;
    b2MassData m;
    m.mass = mass;
    m.center.Set(cx, cy);
    m.I = inertia;
    body->SetMassData(&m);
}

bool CPhysicsWorld::TestOverlap(CInstance* self, CInstance* target, float x, float y, float angle)
{
    CPhysicsObject* s = Physics_ObjectOf(self);
    CPhysicsObject* t = Physics_ObjectOf(target);
    if (s == nullptr || t == nullptr || s->body == nullptr || t->body == nullptr) return false;
    b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    for (b2Fixture* fa = s->body->GetFixtureList(); fa != nullptr; fa = fa->GetNext())
        for (b2Fixture* fb = t->body->GetFixtureList(); fb != nullptr; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, t->body->GetTransform())) return true;
    return false;
}

void CPhysicsObject::DrawDebug(float k) const
{
    if (body == nullptr) return;
    const b2Transform& xf = body->GetTransform();
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const auto* c = static_cast<const b2CircleShape*>(shape);
            const b2Vec2 p = b2Mul(xf, c->m_p);
            Draw_Ellipse((p.x - c->m_radius) * k, (p.y - c->m_radius) * k, (p.x + c->m_radius) * k,
                         (p.y + c->m_radius) * k, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* poly = static_cast<const b2PolygonShape*>(shape);
            for (int32_t i = 0; i < poly->m_count; ++i) {
                const b2Vec2 a = b2Mul(xf, poly->m_vertices[i]);
                const b2Vec2 b = b2Mul(xf, poly->m_vertices[(i + 1) % poly->m_count]);
                Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
            }
        }
    }
    for (const b2JointEdge* e = body->GetJointList(); e != nullptr; e = e->next) {
        const b2Joint* j = e->joint;
        const b2Vec2 a = j->GetAnchorA();
        switch (j->GetType()) {
        case e_revoluteJoint:
            Draw_Line((a.x - 2 / k) * k, (a.y - 2 / k) * k, (a.x + 2 / k) * k, (a.y + 2 / k) * k);
            Draw_Line((a.x - 2 / k) * k, (a.y + 2 / k) * k, (a.x + 2 / k) * k, (a.y - 2 / k) * k);
            break;
        case e_prismaticJoint: {
            const b2Vec2 o = body->GetPosition();
            Draw_Line(a.x * k, a.y * k, o.x * k, o.y * k);
            break;
        }
        case e_distanceJoint: {
            const b2Vec2 b = j->GetAnchorB();
            Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
            break;
        }
        case e_pulleyJoint: {
            auto* p = static_cast<b2PulleyJoint*>(const_cast<b2Joint*>(j));
            const bool side_a = p->GetBodyA() == body;
            const b2Vec2 anchor = side_a ? p->GetAnchorA() : p->GetAnchorB();
            const b2Vec2 ground = side_a ? p->GetGroundAnchorA() : p->GetGroundAnchorB();
            Draw_Line(anchor.x * k, anchor.y * k, ground.x * k, ground.y * k);
            const b2Vec2 ga = p->GetGroundAnchorA(), gb = p->GetGroundAnchorB();
            Draw_Line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
            break;
        }
        default: break;
        }
    }
}

// ---- the world's debug view ----

namespace {

uint32_t engine_colour(const b2Color& c)
{
    return Colour_FromRGBBytes(uint8_t(int32_t(c.r * 256.0f)), uint8_t(int32_t(c.g * 256.0f)),
                               uint8_t(int32_t(c.b * 256.0f)));
}

// Draws in a colour of its own and gives the draw colour back afterwards.
struct ColourScope {
    uint32_t saved;
    explicit ColourScope(uint32_t colour) : saved(Draw_GetColour()) { Draw_SetColour(colour); }
    ~ColourScope() { Draw_SetColour(saved & 0xFFFFFF); }
};

}  // namespace

void CPhysicsWorld::DrawDebug(uint32_t f)
{
    uint32 kit = 0;
    if (f & 1) kit |= b2Draw::e_shapeBit;
    if (f & 2) kit |= b2Draw::e_jointBit;
    if (f & 4) kit |= b2Draw::e_centerOfMassBit;
    if (f & 8) kit |= b2Draw::e_aabbBit;
    if (f & 64) kit |= b2Draw::e_pairBit;
    SetFlags(kit);
    world->DebugDraw();
    if (kit & b2Draw::e_shapeBit) DebugParticles();
    SetFlags(0);
}

void CPhysicsWorld::DebugParticles()
{
    const float r = liquid.radius / scale;
    const uint32_t saved = Draw_GetColour();
    for (int32_t i = 0; i < liquid.Count(); ++i) {
        const uint8_t* c = &liquid.colour[size_t(i) * 4];
        Draw_SetColour(Colour_FromRGBBytes(c[0], c[1], c[2]));
        const b2Vec2 p = liquid.position[size_t(i)];
        Draw_Ellipse(p.x / scale - r, p.y / scale - r, p.x / scale + r, p.y / scale + r, true);
    }
    Draw_SetColour(saved & 0xFFFFFF);
}

void CPhysicsWorld::DrawPolygon(const b2Vec2* v, int32 n, const b2Color& colour)
{
    ColourScope scope(engine_colour(colour));
    for (int32 i = 0; i < n; ++i) {
        const b2Vec2 a = v[i], b = v[(i + 1) % n];
        Draw_Line(a.x / scale, a.y / scale, b.x / scale, b.y / scale);
    }
}

void CPhysicsWorld::DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& colour)
{
    if (n < 3) return;
    ColourScope scope(engine_colour(colour));
    for (int32 i = 1; i + 1 < n; ++i)
        Draw_Triangle(v[0].x / scale, v[0].y / scale, v[i].x / scale, v[i].y / scale, v[i + 1].x / scale,
                      v[i + 1].y / scale, false);
}

void CPhysicsWorld::DrawCircle(const b2Vec2& c, float radius, const b2Color& colour)
{
    ColourScope scope(engine_colour(colour));
    Draw_Ellipse((c.x - radius) / scale, (c.y - radius) / scale, (c.x + radius) / scale, (c.y + radius) / scale, true);
}

void CPhysicsWorld::DrawSolidCircle(const b2Vec2& c, float radius, const b2Vec2&, const b2Color& colour)
{
    ColourScope scope(engine_colour(colour));
    Draw_Ellipse((c.x - radius) / scale, (c.y - radius) / scale, (c.x + radius) / scale, (c.y + radius) / scale,
                 false);
}

void CPhysicsWorld::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    ColourScope scope(engine_colour(colour));
    Draw_Line(p1.x / scale, p1.y / scale, p2.x / scale, p2.y / scale);
}

void CPhysicsWorld::DrawTransform(const b2Transform& xf)
{
    const b2Vec2 o = xf.p;
    const b2Vec2 ax = o + 0.4f * xf.q.GetXAxis();
    const b2Vec2 ay = o + 0.4f * xf.q.GetYAxis();
    {
        ColourScope scope(0x0000FF);
        Draw_Line(o.x / scale, o.y / scale, ax.x / scale, ax.y / scale);
    }
    ColourScope scope(0xFF0000);
    Draw_Line(o.x / scale, o.y / scale, ay.x / scale, ay.y / scale);
}

void CPhysicsWorld::DrawPoint(const b2Vec2& p, float, const b2Color& colour)
{
    ColourScope scope(engine_colour(colour));
    Draw_Point(p.x / scale, p.y / scale);
}

// The world's liquid particles in engine units: making and deleting particles, the group
// table and the pending group, particle data written into buffers, and drawing particles as
// sprite frames.
#include <algorithm>
#include <cmath>

#include "engine/core/conversion.h"
#include "engine/core/ibuffer.h"
#include "engine/core/rvalue.h"
#include "engine/physics/physics_internal.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

void colour_bytes(int32_t colour, float alpha, uint8_t out[4])
{
    out[0] = uint8_t(colour & 0xFF);
    out[1] = uint8_t((colour >> 8) & 0xFF);
    out[2] = uint8_t((colour >> 16) & 0xFF);
    out[3] = uint8_t(TruncToInt32(alpha * 255.0f) & 0xFF);
}

bool in_range(const LiquidSystem& l, int32_t index) { return index >= 0 && index < l.Count(); }

}  // namespace

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, int32_t colour,
                                      float alpha, int32_t category)
{
    uint8_t rgba[4];
    colour_bytes(colour, alpha, rgba);
    return liquid.Create(flags, b2Vec2(x * scale, y * scale), b2Vec2(vx * scale, vy * scale), rgba,
                         intptr_t(category));
}

void CPhysicsWorld::DeleteParticle(int32_t index)
{
    if (in_range(liquid, index)) liquid.flags[size_t(index)] |= k_LiquidZombie;
}

int32_t CPhysicsWorld::DeleteParticlesInBox(float x, float y, float hw, float hh)
{
    if (!Physics_Check(hw * scale > 0 && hh * scale > 0, "A box's half extents must be above 0")) return 0;
    b2PolygonShape box;
    box.SetAsBox(hw * scale, hh * scale);
    return liquid.DestroyInShape(box, b2Transform(b2Vec2(x * scale, y * scale), b2Rot(0)));
}

int32_t CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float r)
{
    b2CircleShape circle;
    circle.m_radius = r * scale;
    return liquid.DestroyInShape(circle, b2Transform(b2Vec2(x * scale, y * scale), b2Rot(0)));
}

int32_t CPhysicsWorld::DeleteParticlesInPolygon(const b2Vec2* points, int32_t count)
{
    const int32_t n = std::min(count, int32_t(b2_maxPolygonVertices));
    std::vector<b2Vec2> scaled;
    for (int32_t i = 0; i < n; ++i) scaled.emplace_back(points[i].x * scale, points[i].y * scale);
    // Fewer than 3 points (or points that make no area) would trip the kit's polygon set-up.
    if (!Physics_Check(Physics_PolygonPointsValid(scaled.data(), n),
                       "A particle region polygon needs 3 to 8 points that enclose an area"))
        return 0;
    b2PolygonShape polygon;
    polygon.Set(scaled.data(), n);
    return liquid.DestroyInShape(polygon, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags)
{
    if (in_range(liquid, index)) liquid.flags[size_t(index)] = flags;
}

void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags)
{
    for (int32_t i = 0; i < liquid.Count(); ++i)
        if (category == 0 || int32_t(liquid.user[size_t(i)]) == category) liquid.flags[size_t(i)] = flags;
}

// ---- data into buffers ----

void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t s, int32_t first, int32_t end)
{
    if (buffer == nullptr || first < 0 || first >= liquid.Count() || end < first || end > liquid.Count()) return;
    const int32_t at = buffer->m_position;
    RValue v;
    auto put = [&](BufferDataType type, double d) {
        value_from_real(&v, d);
        buffer->Write(type, &v);
    };
    for (int32_t i = first; i < end; ++i) {
        const size_t k = size_t(i);
        if (s & 1) put(BufferDataType::U32, double(liquid.flags[k]));
        if (s & 2) {
            put(BufferDataType::F32, double(liquid.position[k].x / scale));
            put(BufferDataType::F32, double(liquid.position[k].y / scale));
        }
        if (s & 4) {
            put(BufferDataType::F32, double(liquid.velocity[k].x / scale));
            put(BufferDataType::F32, double(liquid.velocity[k].y / scale));
        }
        if (s & 8) {
            const uint8_t* c = &liquid.colour[k * 4];
            put(BufferDataType::U32, double((uint32_t(c[3]) << 24) | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) |
                                            uint32_t(c[2])));
        }
        if (s & 16) put(BufferDataType::S32, double(int32_t(liquid.user[k])));
    }
    buffer->Seek(int32_t(BufferSeekBase::Start), at);
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t s) { WriteParticleData(buffer, s, 0, liquid.Count()); }

void CPhysicsWorld::GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t s)
{
    WriteParticleData(buffer, s, index, index + 1);
}

void CPhysicsWorld::GetParticleGroupData(int32_t group, IBuffer* buffer, uint32_t s)
{
    if (const LiquidGroup* g = ParticleGroup(group)) WriteParticleData(buffer, s, g->first, g->last);
}

// ---- drawing ----

namespace {

bool selected(const LiquidSystem& l, size_t i, uint32_t mask, int32_t category)
{
    const uint32_t f = l.flags[i];
    return (f == 0 || (f & mask) != 0) && (category == 0 || int32_t(l.user[i]) == category);
}

}  // namespace

void CPhysicsWorld::DrawParticles(uint32_t mask, int32_t category, int32_t sprite, int32_t frame)
{
    CSprite* s = Sprite_AtIndex(sprite);
    if (s == nullptr || s->frameCount <= 0) return;
    const float f = float(s->WrapFrame(frame));
    for (size_t i = 0; i < size_t(liquid.Count()); ++i) {
        if (!selected(liquid, i, mask, category)) continue;
        const uint8_t* c = &liquid.colour[i * 4];
        const uint32_t colour = uint32_t(c[0]) | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16);
        s->Draw(f, liquid.position[i].x / scale, liquid.position[i].y / scale, 1, 1, 0, colour, float(c[3]) / 255.0f);
    }
}

void CPhysicsWorld::DrawParticlesExt(uint32_t mask, int32_t category, int32_t sprite, int32_t frame, float xs,
                                     float ys, float angle, int32_t colour, float alpha)
{
    CSprite* s = Sprite_AtIndex(sprite);
    if (s == nullptr || s->frameCount <= 0) return;
    const float f = float(s->WrapFrame(frame));
    const float degrees = std::fabs(angle) >= 0.001f ? angle * 180.0f / k_PhysicsPi : 0.0f;
    for (size_t i = 0; i < size_t(liquid.Count()); ++i) {
        if (!selected(liquid, i, mask, category)) continue;
        s->Draw(f, liquid.position[i].x / scale, liquid.position[i].y / scale, xs, ys, degrees, uint32_t(colour),
                alpha);
    }
}

// ---- groups ----

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t group_flags, float x, float y, float angle, float vx,
                                       float vy, float angular_velocity, int32_t colour, float alpha, float strength,
                                       int32_t category)
{
    LiquidGroupDef& d = pending.def;
    d.flags = flags;
    d.group_flags = group_flags;
    d.position.Set(x * scale, y * scale);
    d.angle = -(angle * k_PhysicsPi / 180.0f);
    d.velocity.Set(vx * scale, vy * scale);
    d.angular_velocity = angular_velocity * k_PhysicsPi / 180.0f;
    colour_bytes(colour, alpha, d.colour);
    d.strength = strength;
    d.user = intptr_t(category);
}

void CPhysicsWorld::SetParticleGroupCircle(float radius)
{
    auto c = std::make_unique<b2CircleShape>();
    c->m_radius = std::fabs(radius * scale);
    pending.shape = std::move(c);
    pending.is_polygon = false;
}

void CPhysicsWorld::SetParticleGroupBox(float hw, float hh)
{
    if (hw == 0) hw = 1;
    if (hh == 0) hh = 1;
    auto p = std::make_unique<b2PolygonShape>();
    p->SetAsBox(std::fabs(hw * scale), std::fabs(hh * scale));
    pending.shape = std::move(p);
    pending.is_polygon = false;
}

void CPhysicsWorld::SetParticleGroupPolygon()
{
    pending.shape = std::make_unique<b2PolygonShape>();
    pending.polygon.clear();
    pending.is_polygon = true;
}

void CPhysicsWorld::AddParticleGroupPoint(float x, float y)
{
    if (!pending.is_polygon || pending.polygon.size() >= 8) return;
    pending.polygon.emplace_back(x * scale, y * scale);
}

int32_t CPhysicsWorld::EndParticleGroup()
{
    if (pending.is_polygon) {
        if (!Physics_Check(Physics_PolygonPointsValid(pending.polygon.data(), int32_t(pending.polygon.size())),
                           "A particle group polygon needs 3 to 8 points that enclose an area"))
            return -1;
        static_cast<b2PolygonShape*>(pending.shape.get())->Set(pending.polygon.data(), int32_t(pending.polygon.size()));
    }
    LiquidGroupDef def = pending.def;
    def.shape = pending.shape.get();
    const int32_t id = liquid.CreateGroup(def);
    for (size_t i = 0; i < group_slots.size(); ++i)
        if (group_slots[i] < 0) {
            group_slots[i] = id;
            return int32_t(i);
        }
    const size_t old = group_slots.size();
    group_slots.resize(((old + 1) * 3) / 2, -1);
    group_slots[old] = id;
    return int32_t(old);
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b)
{
    if (a == b || ParticleGroup(a) == nullptr || ParticleGroup(b) == nullptr) return;
    liquid.JoinGroups(group_slots[size_t(a)], group_slots[size_t(b)]);
    group_slots[size_t(b)] = -1;
}

void CPhysicsWorld::DeleteParticleGroup(int32_t group)
{
    if (ParticleGroup(group) == nullptr) return;
    liquid.DestroyGroup(group_slots[size_t(group)]);
    group_slots[size_t(group)] = -1;
}

void CPhysicsWorld::SetParticleGroupFlags(int32_t group, uint32_t flags)
{
    if (ParticleGroup(group) == nullptr) return;
    liquid.groups[size_t(group_slots[size_t(group)])].group_flags = flags;
}

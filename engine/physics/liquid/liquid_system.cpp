// The liquid particle layer: creation, groups, deletion and the per-sub-step simulation.
#include "engine/physics/liquid/liquid_system.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr float k_stride = 0.75f;          // lattice spacing in diameters
constexpr float k_push = 0.5f;             // share of an overlap undone per step

template <class T>
void rotate_vec(std::vector<T>& v, size_t first, size_t middle, size_t last)
{
    std::rotate(v.begin() + first, v.begin() + middle, v.begin() + last);
}

template <class T>
void erase_vec(std::vector<T>& v, size_t first, size_t last)
{
    v.erase(v.begin() + first, v.begin() + last);
}

}  // namespace

int32_t LiquidSystem::Create(uint32_t flag_word, b2Vec2 p, b2Vec2 v, const uint8_t rgba[4], intptr_t u)
{
    if (max_count > 0 && Count() >= max_count) return -1;
    flags.push_back(flag_word);
    position.push_back(p);
    velocity.push_back(v);
    colour.insert(colour.end(), rgba, rgba + 4);
    user.push_back(u);
    return Count() - 1;
}

int32_t LiquidSystem::CreateGroup(const LiquidGroupDef& def)
{
    LiquidGroup g;
    g.first = Count();
    g.group_flags = def.group_flags;
    g.transform.Set(def.position, def.angle);
    g.strength = def.strength;
    g.alive = true;
    if (def.shape != nullptr) {
        const float step = 2 * radius * k_stride;
        b2AABB box;
        def.shape->ComputeAABB(&box, g.transform, 0);
        for (float y = std::floor(box.lowerBound.y / step) * step; y < box.upperBound.y; y += step)
            for (float x = std::floor(box.lowerBound.x / step) * step; x < box.upperBound.x; x += step) {
                const b2Vec2 p(x, y);
                if (!def.shape->TestPoint(g.transform, p)) continue;
                const b2Vec2 v = def.velocity + b2Cross(def.angular_velocity, p - def.position);
                if (Create(def.flags, p, v, def.colour, def.user) < 0) break;
            }
    }
    g.last = Count();
    groups.push_back(g);
    return int32_t(groups.size()) - 1;
}

void LiquidSystem::DestroyGroup(int32_t id)
{
    if (Group(id) == nullptr) return;
    LiquidGroup& g = groups[size_t(id)];
    for (int32_t i = g.first; i < g.last; ++i) flags[size_t(i)] |= k_LiquidZombie;
    g.alive = false;
}

void LiquidSystem::Rotate(int32_t first, int32_t middle, int32_t last)
{
    rotate_vec(flags, size_t(first), size_t(middle), size_t(last));
    rotate_vec(position, size_t(first), size_t(middle), size_t(last));
    rotate_vec(velocity, size_t(first), size_t(middle), size_t(last));
    rotate_vec(user, size_t(first), size_t(middle), size_t(last));
    rotate_vec(colour, size_t(first) * 4, size_t(middle) * 4, size_t(last) * 4);
}

void LiquidSystem::JoinGroups(int32_t a, int32_t b)
{
    if (a == b || Group(a) == nullptr || Group(b) == nullptr) return;
    LiquidGroup& ga = groups[size_t(a)];
    LiquidGroup& gb = groups[size_t(b)];
    const int32_t n = gb.last - gb.first;
    if (gb.first >= ga.last) {
        // b lies after a: the particles between them move up past b's.
        const int32_t from = ga.last;
        Rotate(from, gb.first, gb.last);
        for (LiquidGroup& g : groups)
            if (g.alive && &g != &gb && g.first >= from && g.last <= gb.first) {
                g.first += n;
                g.last += n;
            }
        ga.last += n;
    } else {
        // b lies before a: the particles between them move down below b's.
        const int32_t to = ga.first;
        Rotate(gb.first, gb.last, to);
        for (LiquidGroup& g : groups)
            if (g.alive && &g != &gb && g.first >= gb.last && g.last <= to) {
                g.first -= n;
                g.last -= n;
            }
        ga.first -= n;
    }
    gb.alive = false;
}

int32_t LiquidSystem::DestroyInShape(const b2Shape& shape, const b2Transform& xf)
{
    int32_t n = 0;
    for (int32_t i = 0; i < Count(); ++i)
        if (shape.TestPoint(xf, position[size_t(i)])) {
            flags[size_t(i)] |= k_LiquidZombie;
            ++n;
        }
    return n;
}

void LiquidSystem::Erase(int32_t from, int32_t to)
{
    erase_vec(flags, size_t(from), size_t(to));
    erase_vec(position, size_t(from), size_t(to));
    erase_vec(velocity, size_t(from), size_t(to));
    erase_vec(user, size_t(from), size_t(to));
    erase_vec(colour, size_t(from) * 4, size_t(to) * 4);
}

void LiquidSystem::RemoveZombies()
{
    // new_index[i] = survivors before i, so a range [first, last) becomes [new[first], new[last]).
    const int32_t n = Count();
    std::vector<int32_t> new_index(size_t(n) + 1, 0);
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        new_index[size_t(i)] = kept;
        if ((flags[size_t(i)] & k_LiquidZombie) == 0) ++kept;
    }
    new_index[size_t(n)] = kept;
    if (kept == n) return;
    int32_t out = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (flags[size_t(i)] & k_LiquidZombie) continue;
        if (out != i) {
            flags[size_t(out)] = flags[size_t(i)];
            position[size_t(out)] = position[size_t(i)];
            velocity[size_t(out)] = velocity[size_t(i)];
            user[size_t(out)] = user[size_t(i)];
            std::copy_n(&colour[size_t(i) * 4], 4, &colour[size_t(out) * 4]);
        }
        ++out;
    }
    Erase(kept, n);
    for (LiquidGroup& g : groups) {
        if (!g.alive) continue;
        g.first = new_index[size_t(g.first)];
        g.last = new_index[size_t(g.last)];
    }
}

void LiquidSystem::Clear()
{
    flags.clear();
    position.clear();
    velocity.clear();
    colour.clear();
    user.clear();
    groups.clear();
}

namespace {

struct FixtureGather : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override
    {
        if (!f->IsSensor()) found.push_back(f);
        return true;
    }
};

// Pushes p out of a segment's reach of r; the outward normal in *normal. False when clear.
bool push_from_segment(b2Vec2 a, b2Vec2 b, float r, b2Vec2* p, b2Vec2* normal)
{
    const b2Vec2 ab = b - a;
    const float len2 = ab.LengthSquared();
    float t = len2 > 0 ? b2Dot(*p - a, ab) / len2 : 0;
    t = b2Clamp(t, 0.0f, 1.0f);
    const b2Vec2 closest = a + t * ab;
    b2Vec2 d = *p - closest;
    const float dist = d.Length();
    if (dist >= r) return false;
    if (dist > b2_epsilon) d *= 1.0f / dist;
    else d = b2Cross(ab, 1.0f), d.Normalize();
    *p = closest + r * d;
    *normal = d;
    return true;
}

// Pushes p (world) out of the fixture's shape grown by r; the outward normal in *normal.
bool push_out(const b2Fixture* f, float r, b2Vec2* p, b2Vec2* normal)
{
    const b2Transform& xf = f->GetBody()->GetTransform();
    const b2Shape* shape = f->GetShape();
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const auto* c = static_cast<const b2CircleShape*>(shape);
        const b2Vec2 centre = b2Mul(xf, c->m_p);
        b2Vec2 d = *p - centre;
        const float reach = c->m_radius + r;
        const float dist = d.Length();
        if (dist >= reach) return false;
        if (dist > b2_epsilon) d *= 1.0f / dist;
        else d.Set(0, -1);
        *p = centre + reach * d;
        *normal = d;
        return true;
    }
    case b2Shape::e_polygon: {
        const auto* poly = static_cast<const b2PolygonShape*>(shape);
        const b2Vec2 local = b2MulT(xf, *p);
        const float reach = poly->m_radius + r;
        int32_t best = 0;
        float separation = -b2_maxFloat;
        for (int32_t i = 0; i < poly->m_count; ++i) {
            const float s = b2Dot(poly->m_normals[i], local - poly->m_vertices[i]);
            if (s > separation) {
                separation = s;
                best = i;
            }
        }
        if (separation >= reach) return false;
        const b2Vec2 moved = local + (reach - separation) * poly->m_normals[best];
        *p = b2Mul(xf, moved);
        *normal = b2Mul(xf.q, poly->m_normals[best]);
        return true;
    }
    case b2Shape::e_edge: {
        const auto* e = static_cast<const b2EdgeShape*>(shape);
        return push_from_segment(b2Mul(xf, e->m_vertex1), b2Mul(xf, e->m_vertex2), r + e->m_radius, p, normal);
    }
    case b2Shape::e_chain: {
        const auto* c = static_cast<const b2ChainShape*>(shape);
        bool pushed = false;
        for (int32_t i = 0; i + 1 < c->m_count; ++i)
            pushed |= push_from_segment(b2Mul(xf, c->m_vertices[i]), b2Mul(xf, c->m_vertices[i + 1]),
                                        r + c->m_radius, p, normal);
        return pushed;
    }
    default: return false;
    }
}

}  // namespace

void LiquidSystem::Collide(b2World* world, int32_t i, b2Vec2 old)
{
    b2Vec2& p = position[size_t(i)];
    const b2Vec2 motion = p - old;
    const float length = motion.Length();
    FixtureGather gather;
    b2AABB box;
    box.lowerBound = b2Min(old, p) - b2Vec2(2 * radius, 2 * radius);
    box.upperBound = b2Max(old, p) + b2Vec2(2 * radius, 2 * radius);
    world->QueryAABB(&gather, box);
    if (gather.found.empty()) return;

    // A fast particle stops where its path first meets a surface.
    if (length > radius) {
        b2RayCastInput in;
        in.p1 = old;
        in.p2 = p;
        in.maxFraction = 1;
        float best = 2;
        b2Vec2 normal(0, 0);
        for (b2Fixture* f : gather.found)
            for (int32_t c = 0; c < f->GetShape()->GetChildCount(); ++c) {
                b2RayCastOutput out;
                if (f->RayCast(&out, in, c) && out.fraction < best) {
                    best = out.fraction;
                    normal = out.normal;
                }
            }
        if (best <= 1) p = old + best * motion + radius * normal;
    }
    // Then it is pushed out of every surface it lies within a radius of.
    for (b2Fixture* f : gather.found) {
        b2Vec2 normal;
        push_out(f, radius, &p, &normal);
    }
}

void LiquidSystem::Step(b2World* world, float dt)
{
    RemoveZombies();
    const int32_t n = Count();
    if (n == 0 || dt <= 0) return;
    const b2Vec2 g = gravity_scale * world->GetGravity();
    auto is_wall = [this](int32_t i) { return (flags[size_t(i)] & k_LiquidWall) != 0; };

    // Move by velocity; the new velocity is what the constraints below leave of the motion.
    std::vector<b2Vec2> old(position);
    for (int32_t i = 0; i < n; ++i) {
        if (is_wall(i)) continue;
        velocity[size_t(i)] += dt * g;
        position[size_t(i)] += dt * velocity[size_t(i)];
    }

    // Neighbours closer than the rest spacing move apart, each pair once (lower index first),
    // found through a hash of one-diameter cells.
    const float diameter = 2 * radius;
    const float rest = diameter * k_stride;
    auto cell_of = [diameter](b2Vec2 p) {
        return std::pair<int64_t, int64_t>(int64_t(std::floor(p.x / diameter)), int64_t(std::floor(p.y / diameter)));
    };
    auto key = [](int64_t cx, int64_t cy) { return uint64_t(cx) * 0x9E3779B97F4A7C15ull ^ uint64_t(cy); };
    std::unordered_map<uint64_t, std::vector<int32_t>> cells;
    cells.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        auto [cx, cy] = cell_of(position[size_t(i)]);
        cells[key(cx, cy)].push_back(i);
    }
    for (int32_t i = 0; i < n; ++i) {
        auto [cx, cy] = cell_of(position[size_t(i)]);
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                auto it = cells.find(key(cx + dx, cy + dy));
                if (it == cells.end()) continue;
                for (int32_t j : it->second) {
                    if (j <= i || (is_wall(i) && is_wall(j))) continue;
                    const b2Vec2 d = position[size_t(j)] - position[size_t(i)];
                    const float dist = d.Length();
                    if (dist >= rest) continue;
                    const b2Vec2 nrm = dist > 1e-6f ? (1.0f / dist) * d : b2Vec2(0, 1);
                    const float share_i = is_wall(i) ? 0.0f : is_wall(j) ? 1.0f : 0.5f;
                    const float correction = k_push * (rest - dist);
                    position[size_t(i)] -= (share_i * correction) * nrm;
                    position[size_t(j)] += ((1 - share_i) * correction) * nrm;
                }
            }
    }

    // Surfaces, then the velocity the step left, damped and kept below a diameter a step.
    const float damp = b2Clamp(1.0f - damping * dt, 0.0f, 1.0f);
    for (int32_t i = 0; i < n; ++i) {
        if (is_wall(i)) {
            velocity[size_t(i)].SetZero();
            position[size_t(i)] = old[size_t(i)];
            continue;
        }
        Collide(world, i, old[size_t(i)]);
        b2Vec2 v = (1.0f / dt) * (position[size_t(i)] - old[size_t(i)]);
        v *= damp;
        const float speed = v.Length();
        if (speed * dt > diameter) v *= diameter / (speed * dt);
        velocity[size_t(i)] = v;
    }
}

const LiquidGroup* LiquidSystem::Group(int32_t id) const
{
    if (id < 0 || size_t(id) >= groups.size() || !groups[size_t(id)].alive) return nullptr;
    return &groups[size_t(id)];
}

float LiquidSystem::ParticleMass() const
{
    const float stride = 2 * radius * k_stride;
    return density * stride * stride;
}

float LiquidSystem::GroupMass(int32_t id) const
{
    const LiquidGroup* g = Group(id);
    return g != nullptr ? ParticleMass() * float(g->last - g->first) : 0;
}

b2Vec2 LiquidSystem::GroupCentre(int32_t id) const
{
    const LiquidGroup* g = Group(id);
    if (g == nullptr || g->last <= g->first) return b2Vec2(0, 0);
    b2Vec2 sum(0, 0);
    for (int32_t i = g->first; i < g->last; ++i) sum += position[size_t(i)];
    return (1.0f / float(g->last - g->first)) * sum;
}

b2Vec2 LiquidSystem::GroupVelocity(int32_t id) const
{
    const LiquidGroup* g = Group(id);
    if (g == nullptr || g->last <= g->first) return b2Vec2(0, 0);
    b2Vec2 sum(0, 0);
    for (int32_t i = g->first; i < g->last; ++i) sum += velocity[size_t(i)];
    return (1.0f / float(g->last - g->first)) * sum;
}

float LiquidSystem::GroupInertia(int32_t id) const
{
    const LiquidGroup* g = Group(id);
    if (g == nullptr) return 0;
    const b2Vec2 c = GroupCentre(id);
    float sum = 0;
    for (int32_t i = g->first; i < g->last; ++i) sum += (position[size_t(i)] - c).LengthSquared();
    return ParticleMass() * sum;
}

float LiquidSystem::GroupAngularVelocity(int32_t id) const
{
    const LiquidGroup* g = Group(id);
    if (g == nullptr) return 0;
    const float inertia = GroupInertia(id);
    if (inertia <= 0) return 0;
    const b2Vec2 c = GroupCentre(id), vc = GroupVelocity(id);
    float sum = 0;
    for (int32_t i = g->first; i < g->last; ++i)
        sum += b2Cross(position[size_t(i)] - c, velocity[size_t(i)] - vc);
    return ParticleMass() * sum / inertia;
}

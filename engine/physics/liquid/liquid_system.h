// Liquid particles that live beside the rigid bodies of a physics world: per-particle flags,
// position and velocity (metres), RGBA8 colour and user data, particle groups as contiguous
// index ranges, and a step that runs after every kit sub-step.
//
// The step, in order: particles flagged for deletion (flag bit 2) are removed, the survivors
// keep their order and every group's range is moved to match; every particle that is not a
// wall particle (flag bit 4, which never moves) gains gravity times the gravity scale and
// moves by its velocity; neighbours closer than the rest spacing (0.75 diameters), found
// through a spatial hash of one-diameter cells, move half their overlap apart; each particle
// is stopped where its path meets a solid fixture (ray cast) and pushed out to a radius from
// every surface it lies within (point tests against circles, polygons, edges and chains);
// last, its velocity becomes the distance it moved over the step, reduced by the damping
// strength per second and kept below one diameter a step. Other flag bits are kept and
// handed back but change nothing. Everything is deterministic and runs on the caller's
// thread; particles raise no contact events.
//
// A group is filled on a square lattice of spacing 0.75 diameters aligned with the world's
// axes: every lattice point inside the group's shape (placed by the group's transform) gets a
// particle whose velocity is v + w x r (r from the group's position). The group's transform
// stays as it was made.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

constexpr uint32_t k_LiquidZombie = 1u << 1;
constexpr uint32_t k_LiquidWall = 1u << 2;

struct LiquidGroup {
    int32_t first = 0, last = 0;  // [first, last)
    uint32_t group_flags = 0;
    b2Transform transform;
    float strength = 1;
    bool alive = false;
};

struct LiquidGroupDef {
    uint32_t flags = 0, group_flags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 velocity{0, 0};
    float angular_velocity = 0;
    uint8_t colour[4] = {0, 0, 0, 0};
    float strength = 1;
    intptr_t user = 0;
    const b2Shape* shape = nullptr;
};

class LiquidSystem {
public:
    int32_t Count() const { return int32_t(flags.size()); }
    // A new particle at the end; -1 when the maximum count is reached.
    int32_t Create(uint32_t flag_word, b2Vec2 position, b2Vec2 velocity, const uint8_t colour[4], intptr_t user);
    // A new group filled from the definition; its id (an index of groups).
    int32_t CreateGroup(const LiquidGroupDef& def);
    // Flags the group's particles for deletion and forgets the group.
    void DestroyGroup(int32_t id);
    // Moves b's particles next to a's and makes them one group; b is forgotten.
    void JoinGroups(int32_t a, int32_t b);
    // Flags every particle inside the placed shape for deletion; the number flagged.
    int32_t DestroyInShape(const b2Shape& shape, const b2Transform& xf);
    void Step(b2World* world, float dt);
    // Removes the particles flagged for deletion and fixes the groups' ranges.
    void RemoveZombies();
    void Clear();

    float ParticleMass() const;
    float GroupMass(int32_t id) const;
    float GroupInertia(int32_t id) const;
    b2Vec2 GroupCentre(int32_t id) const;
    b2Vec2 GroupVelocity(int32_t id) const;
    float GroupAngularVelocity(int32_t id) const;
    const LiquidGroup* Group(int32_t id) const;

    std::vector<uint32_t> flags;
    std::vector<b2Vec2> position;
    std::vector<b2Vec2> velocity;
    std::vector<uint8_t> colour;  // 4 bytes a particle: r, g, b, a
    std::vector<intptr_t> user;
    std::vector<LiquidGroup> groups;

    float radius = 1.0f;
    float density = 1.0f;
    float damping = 1.0f;
    float gravity_scale = 1.0f;
    int32_t max_count = 0;  // 0: no limit

private:
    void Erase(int32_t from, int32_t to);
    void Rotate(int32_t first, int32_t middle, int32_t last);
    void Collide(b2World* world, int32_t i, b2Vec2 old);
};

// The physics world of a room and what lives in it: the world wrapper around the rigid-body
// kit, the physics object of an instance, fixture definitions, joint records and the contact
// records of one step. Only engine/physics includes this header (and through it the kit's).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/physics/liquid/liquid_system.h"

class CInstance;
class CRoom;
class IBuffer;
class CPhysicsWorld;

constexpr float k_PhysicsPi = 3.1415927f;
// The most world steps a second and solver iterations a step that scripts may ask for: more
// would make one frame's world step run for seconds.
constexpr int32_t k_PhysicsMaxUpdateSpeed = 10000;
constexpr int32_t k_PhysicsMaxIterations = 1000;

// What every fixture carries in its user data: the 32-bit category and collide-with masks and
// the group, which the kit's own 16-bit filter cannot hold.
struct FixtureFilter {
    uint32_t category = 0;
    uint32_t mask = 0;
    int16_t group = 0;
};
FixtureFilter* Physics_FixtureFilter(b2Fixture* fixture);

// ---- fixture definitions ----
enum class FixtureShape { None, Circle, Box, Edge, Polygon, Chain };

class CPhysicsFixture {
public:
    static CPhysicsFixture* Create();
    static CPhysicsFixture* Find(int32_t id);
    static bool Delete(int32_t id);
    static void DeleteAll();

    void SetCircleShape(float radius);
    void SetBoxShape(float half_width, float half_height);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool closed);
    bool AddPoint(float x, float y);
    // Builds the polygon or chain from its points; false (after the error) when they cannot make one.
    bool FinishShape(CInstance* inst);

    float linear_damping = 0, angular_damping = 0;
    bool awake = true;
    bool kinematic = false;
    bool chain_closed = false;
    int32_t id = 0;
    FixtureShape kind = FixtureShape::None;
    std::vector<b2Vec2> points;
    std::unique_ptr<b2Shape> shape;  // built shape (null: none yet)
    float friction = 0.2f, restitution = 0, density = 0;
    bool sensor = false;
    int16_t group = 0;
};

// ---- the physics object of an instance ----
class CPhysicsObject {
public:
    b2Body* body = nullptr;
    CPhysicsWorld* world = nullptr;
    float offset_x = 0, offset_y = 0;  // pixels, body frame at angle 0
    float prev_x = 0, prev_y = 0;      // metres
    int32_t slot = -1;
    int32_t next_index = 0;
    std::map<int32_t, b2Fixture*> fixtures;

    // Deletes the joints of the body, destroys the body and forgets the fixtures.
    void Free();
    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t index);
    b2Fixture* FixtureAt(int32_t index) const;
    float GetDensity(int32_t index) const;
    float GetFriction(int32_t index) const;
    float GetRestitution(int32_t index) const;
    void SetDensity(int32_t index, float v);
    void SetFriction(int32_t index, float v);
    void SetRestitution(int32_t index, float v);

    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    void SetLinearVelocity(float x, float y);
    void SetAngularVelocity(float degrees);
    void SetPosition(float x, float y);
    void SetAngle(float degrees);
    void SetMassProperties(float mass, float cx, float cy, float inertia);
    void DrawDebug(float factor) const;
};

CPhysicsObject* Physics_ObjectOf(CInstance* inst);
CInstance* Physics_InstanceOf(const b2Body* body);

// ---- joints ----
enum class JointKind : int32_t {
    Revolute = 1, Prismatic = 2, Distance = 3, Pulley = 4, Gear = 6, Wheel = 7, Weld = 8, Friction = 9, Rope = 10,
};

class CPhysicsJoint {
public:
    CPhysicsWorld* world = nullptr;
    b2Joint* joint = nullptr;
    int32_t id = 0;
    JointKind kind = JointKind::Distance;
    // Springs kept in the units scripts use: hertz and damping ratio.
    float frequency = 0, damping_ratio = 0;

    static CPhysicsJoint* Find(int32_t id);
    static CPhysicsJoint* FindByKitJoint(const b2Joint* joint);
    void EnableMotor(bool on);
    float GetValue(uint32_t selector) const;
    void SetValue(uint32_t selector, float value);
    // Re-applies frequency and damping ratio to the kit joint.
    void ApplySpring();
};
// Every joint record, by id (tests and the world's clean-up).
std::map<int32_t, CPhysicsJoint*>& Physics_JointTable();

// ---- contact records ----
struct WorldManifold {
    float nx, ny, p0x, p0y, p1x, p1y;
};
struct ContactRecord {
    int32_t count = 0;
    b2Fixture* a = nullptr;
    b2Fixture* b = nullptr;
    b2Manifold manifolds[8];
    WorldManifold world[8];
};

// ---- liquid particle groups: the settings of the next group ----
struct PendingGroup {
    LiquidGroupDef def;  // its shape is the one below; its user data the category
    std::unique_ptr<b2Shape> shape;
    std::vector<b2Vec2> polygon;  // a polygon's collected vertices (shape kind polygon)
    bool is_polygon = false;
};

class CPhysicsWorld : public b2ContactListener, public b2ContactFilter, public b2DestructionListener, public b2Draw {
public:
    static CPhysicsWorld* CreateFromRoom(float scale, int32_t update_speed);
    static CPhysicsWorld* CreateForInstance(const CPhysicsWorld& source);
    ~CPhysicsWorld() override;

    void SetGravity(float x, float y);
    void Step(int32_t game_speed, bool any_path);
    int32_t AssignCollisionCategory(int32_t object_index);
    void RecordContact(b2Contact* contact);
    void ForgetFixtureContacts(const b2Fixture* fixture);
    int32_t ContactPointCount(CInstance* inst) const;
    bool GetContactPoint(CInstance* inst, int32_t index, float* x, float* y) const;
    bool GetContactNormal(CInstance* inst, int32_t index, float* x, float* y) const;
    void DrawDebug(uint32_t flags);

    int32_t CreateBody(CPhysicsFixture* fixture, CInstance* inst, float ox, float oy, bool offset_moves_body);
    // Destroys a body with its fixtures and joints; the joint records and pending contacts of
    // them go too.
    void DestroyBody(CPhysicsObject* object);
    bool TestOverlap(CInstance* self, CInstance* target, float x, float y, float angle);

    // Joints (anchors in pixels unless said otherwise; angles in radians).
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by, bool cc);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                            float max_length, bool cc);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower, float upper,
                                bool limit, float max_torque, float speed, bool motor, bool cc);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axis_x, float axis_y,
                                 float lower, float upper, bool limit, float max_force, float speed, bool motor,
                                 bool cc);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx, float gby,
                              float lax, float lay, float lbx, float lby, float ratio, bool cc);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axis_x, float axis_y,
                             bool motor, float max_torque, float speed, float frequency, float damping, bool cc);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float ref_degrees,
                            float frequency, float damping, bool cc);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float max_force,
                                float max_torque, bool cc);
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* j1, CPhysicsJoint* j2, float ratio);
    CPhysicsJoint* AddJoint(const b2JointDef& def, JointKind kind);
    bool DeleteJoint(int32_t id) { return RemoveJoint(id); }
    bool RemoveJoint(int32_t id);

    // Liquid particles (pixels, degrees and engine colours in; see liquid_system.h).
    int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, int32_t colour, float alpha,
                           int32_t category);
    void DeleteParticle(int32_t index);
    int32_t DeleteParticlesInBox(float x, float y, float hw, float hh);
    int32_t DeleteParticlesInCircle(float x, float y, float r);
    int32_t DeleteParticlesInPolygon(const b2Vec2* points, int32_t count);
    void SetParticleFlags(int32_t index, uint32_t flags);
    void SetParticleCategoryFlags(int32_t category, uint32_t flags);
    void WriteParticleData(IBuffer* buffer, uint32_t selection, int32_t first, int32_t end);
    void GetParticleData(IBuffer* buffer, uint32_t selection);
    void GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t selection);
    void GetParticleGroupData(int32_t group, IBuffer* buffer, uint32_t selection);
    void DrawParticles(uint32_t mask, int32_t category, int32_t sprite, int32_t frame);
    void DrawParticlesExt(uint32_t mask, int32_t category, int32_t sprite, int32_t frame, float xs, float ys,
                          float angle, int32_t colour, float alpha);
    void BeginParticleGroup(uint32_t flags, uint32_t group_flags, float x, float y, float angle, float vx, float vy,
                            float angular_velocity, int32_t colour, float alpha, float strength, int32_t category);
    void SetParticleGroupCircle(float radius);
    void SetParticleGroupBox(float hw, float hh);
    void SetParticleGroupPolygon();
    void AddParticleGroupPoint(float x, float y);
    int32_t EndParticleGroup();
    void JoinParticleGroups(int32_t a, int32_t b);
    void DeleteParticleGroup(int32_t group);
    void SetParticleGroupFlags(int32_t group, uint32_t flags);
    const LiquidGroup* ParticleGroup(int32_t group) const;

    // The kit's callbacks.
    void BeginContact(b2Contact* contact) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

    std::unique_ptr<b2World> world;
    LiquidSystem liquid;
    PendingGroup pending;
    std::vector<int32_t> group_slots;  // slot -> liquid group id, -1 empty
    std::vector<ContactRecord> contacts;
    int32_t contact_count = 0;
    int32_t current_contact = -1;
    int32_t update_speed = 60;
    int32_t iterations = 10;
    float scale = 0.1f;
    bool paused = false;
    struct Slot {
        int32_t object = -1;
        uint32_t category = 0, mask = 0;
    } slots[32];
    // Kit sub-steps of the last world step, in seconds (tests read them).
    std::vector<float> last_substeps;

private:
    CPhysicsWorld() = default;
    void Init(b2Vec2 gravity);
    void DestroyKitBody(b2Body* body);
    void RemoveGearsOver(const b2Joint* joint);
    void DeleteRecordOf(b2Joint* joint, bool destroy_kit_joint);
    void RefreshFilters();
    ContactRecord* CurrentFor(CInstance* inst) const;
    void DebugParticles();
};

// The current room's world, null without a room or a world.
CPhysicsWorld* Physics_CurrentWorld();
CPhysicsWorld* Physics_WorldOf(CRoom* room);

// The checks that stand in for the kit's assertions: they raise "<text> " (the kit's text and
// the empty context) and answer false when the condition fails.
bool Physics_Check(bool condition, const char* text);
// Whether points can make a kit polygon: 3 to 8 of them, spread out, with a convex hull of 3 or more.
bool Physics_PolygonPointsValid(const b2Vec2* points, int32_t count);

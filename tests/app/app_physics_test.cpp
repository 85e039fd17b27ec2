// Whole-app check of physics: a datapack-built room with a physics world runs through the real
// start-up, headless. A box with a fixture falls through a sensor onto a static floor and comes
// to rest; their collision events arrive A's then B's, with contact points; a box hung on a
// revolute joint swings at a fixed distance from its pivot; liquid particles poured above the
// floor are counted and come to rest on it; the box falls asleep there, a gravity of (0, 0)
// leaves it so and one of (0, 0.5) wakes it. Scripts' built-ins are called by name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/layer/audio_layer.h"
#include "engine/core/console.h"
#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/core/gc.h"
#include "engine/core/qj_object.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "engine/physics/physics_internal.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppPhysicsTest = ProbeTest;

// Objects: 0 probe, 1 falling box (events with the floor and the sensor), 2 static floor,
// 3 sensor, 4 pendulum bob, 5 pendulum anchor, 6 a plain object for binding by script.
constexpr const char* k_objects = R"(
    {"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]},
    {"index": 1, "name": "oBox", "sprite": 0,
     "physics": {"shape": "box", "points": [-8, -8, 8, -8, 8, 8, -8, 8], "density": 1, "restitution": 0,
                 "friction": 0.5, "linear_damping": 0, "angular_damping": 0},
     "events": [{"event": "Collision", "number": 2}, {"event": "Collision", "number": 3}]},
    {"index": 2, "name": "oFloor", "sprite": 0,
     "physics": {"shape": "box", "points": [-50, -8, 50, -8, 50, 8, -50, 8], "density": 0, "friction": 0.5},
     "events": [{"event": "Collision", "number": 1}]},
    {"index": 3, "name": "oSensor", "sprite": 0,
     "physics": {"shape": "box", "points": [-20, -2, 20, -2, 20, 2, -20, 2], "density": 0, "sensor": true},
     "events": [{"event": "Collision", "number": 1}]},
    {"index": 4, "name": "oBob", "sprite": 0,
     "physics": {"shape": "box", "points": [-4, -4, 4, -4, 4, 4, -4, 4], "density": 1}},
    {"index": 5, "name": "oAnchor", "sprite": 0,
     "physics": {"shape": "box", "points": [-2, -2, 2, -2, 2, 2, -2, 2], "density": 0}},
    {"index": 6, "name": "oThing"})";

std::string manifest()
{
    return std::string(R"({"game": {"name": "physics", "display_name": "Physics Fixture", "game_id": 4331,
                        "window_width": 200, "window_height": 200, "speed": 60},
  "textures": {"pages": [{"width": 32, "height": 32, "encoding": "png", "colour": [0, 255, 0, 255]}],
               "entries": [[0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0]]},
  "sprites": [{"index": 0, "name": "sprBox", "frames": [0], "origin": [16, 16]}],
  "objects": [)") + k_objects + R"(],
  "rooms": [{"index": 0, "name": "rmPhysics", "width": 200, "height": 200, "speed": 60, "colour": 0,
             "physics": {"gravity": [0, 10], "scale": 0.1},
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
                           {"object": "oBox", "x": 100, "y": 100, "layer": "Instances"},
                           {"object": "oFloor", "x": 100, "y": 150, "layer": "Instances"},
                           {"object": "oSensor", "x": 100, "y": 125, "layer": "Instances"},
                           {"object": "oAnchor", "x": 30, "y": 40, "layer": "Instances"},
                           {"object": "oBob", "x": 50, "y": 40, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Background", "type": "background", "depth": 1000,
                         "colour": 4278190080}]}]})";
}

struct Hit {
    int frame;
    int32_t self, other;
    double points, x, y;
};
std::vector<Hit> g_hits;

void on_collision(CInstance* self, CInstance* other)
{
    Hit h{TheProbe().frame, self->m_object_index, other->m_object_index, VarReal(self, "phy_collision_points"), 0, 0};
    if (h.points > 0) {
        h.x = VarReal(self, "phy_collision_x", 0);
        h.y = VarReal(self, "phy_collision_y", 0);
    }
    g_hits.push_back(h);
}

// The probe's step and the collision events of the box, the floor and the sensor.
std::map<std::string, KnlFunction> functions()
{
    return {{"knl_Object_oProbe_Step_0", Event(ProbeStep)},
            {"knl_Object_oBox_Collision_2", Event(on_collision)},
            {"knl_Object_oBox_Collision_3", Event(on_collision)},
            {"knl_Object_oFloor_Collision_1", Event(on_collision)},
            {"knl_Object_oSensor_Collision_1", Event(on_collision)}};
}

CInstance* first_of(CInstance* self, int32_t object)
{
    RValue found = Call("instance_find", self, {Real(object), Real(0)});
    CInstance* inst = found.Is(RValueKind::Ref) ? FindInstanceByIdObject(Ref_Index(found.v64)) : nullptr;
    free_value(&found);
    return inst;
}

TEST_F(AppPhysicsTest, BodiesFallCollideJoinAndPourThroughTheWholeApp)
{
    g_hits.clear();
    FixtureGame game;
    Build(game, manifest(), functions());

    CInstance *box = nullptr, *bob = nullptr;
    double gravity_y = 0, world_scale = 0, dynamic = -1, floor_static = -1;
    std::vector<float> box_y, bob_distance;
    double joint = -1, count_before = -1, count_after_delete = -1, count_after_step = -1, poured = 0;
    double created_index = -1;
    std::vector<float> substeps_60, substeps_90;
    std::vector<std::pair<float, float>> particles_at_150, particles_at_end;
    float max_particle_speed = -1;
    bool awake_at_rest = true, awake_after_zero = true, awake_after_half = false;
    const float pivot_x = 30, pivot_y = 40;

    TheProbe().step = [&](CInstance* self, int frame) {
        CPhysicsWorld* w = Physics_CurrentWorld();
        ASSERT_NE(w, nullptr);
        if (frame == 1) {
            box = first_of(self, 1);
            bob = first_of(self, 4);
            CInstance* anchor = first_of(self, 5);
            ASSERT_TRUE(box && bob && anchor);
            gravity_y = w->world->GetGravity().y;
            world_scale = w->scale;
            dynamic = VarReal(box, "phy_dynamic");
            floor_static = VarReal(first_of(self, 2), "phy_dynamic");
            // The bob hangs from the anchor's centre on a revolute joint.
            joint = CallReal("physics_joint_revolute_create", self,
                             {Real(5), Real(4), Real(pivot_x), Real(pivot_y), Real(0), Real(0), Real(0), Real(0),
                              Real(0), Real(0), Real(0)});
            // Particles of radius 2 pixels poured over the floor's left end.
            Call("physics_particle_set_radius", self, {Real(2)});
            Call("physics_particle_group_begin", self,
                 {Real(0), Real(0), Real(70), Real(120), Real(0), Real(0), Real(0), Real(0), Real(0xFF0000), Real(1),
                  Real(1), Real(5)});
            Call("physics_particle_group_box", self, {Real(8), Real(4)});
            RValue group = Call("physics_particle_group_end", self);
            poured = CallReal("physics_particle_group_count", self, {group});
            created_index = CallReal("physics_particle_create", self,
                                     {Real(0), Real(62), Real(100), Real(0), Real(0), Real(0xFF), Real(1), Real(3)});
            count_before = CallReal("physics_particle_count", self);
            Call("physics_particle_delete", self, {Real(created_index)});
            count_after_delete = CallReal("physics_particle_count", self);
        }
        if (frame == 2) {
            count_after_step = CallReal("physics_particle_count", self);
            substeps_60 = w->last_substeps;
            Call("physics_world_update_speed", self, {Real(90)});
        }
        if (frame == 3) {
            substeps_90 = w->last_substeps;
            Call("physics_world_update_speed", self, {Real(60)});
        }
        box_y.push_back(box->m_y);
        const b2Vec2 p = static_cast<CPhysicsObject*>(bob->m_physics)->body->GetPosition();
        bob_distance.push_back(std::hypot(p.x / w->scale - pivot_x, p.y / w->scale - pivot_y));
        if (frame == 150 || frame == 180) {
            auto& at = frame == 150 ? particles_at_150 : particles_at_end;
            for (int32_t i = 0; i < w->liquid.Count(); ++i) {
                at.emplace_back(w->liquid.position[size_t(i)].x / w->scale, w->liquid.position[size_t(i)].y / w->scale);
                if (frame == 180)
                    max_particle_speed = std::max(max_particle_speed, w->liquid.velocity[size_t(i)].Length() / w->scale);
            }
        }
        // The resting box has fallen asleep; gravity (0, 0) wakes nothing, (0, 0.5) wakes it
        // before this frame's step, whose contacts raise events again.
        const b2Body* box_body = static_cast<CPhysicsObject*>(box->m_physics)->body;
        if (frame == 180) {
            awake_at_rest = box_body->IsAwake();
            Call("physics_world_gravity", self, {Real(0), Real(0)});
            awake_after_zero = box_body->IsAwake();
        }
        if (frame == 181) {
            Call("physics_world_gravity", self, {Real(0), Real(0.5)});
            awake_after_half = box_body->IsAwake();
        }
        if (frame == 182) Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(TheProbe().frame, 182);

    // The room's world: its gravity and scale, a dynamic box and a static floor.
    EXPECT_FLOAT_EQ(gravity_y, 10.0f);
    EXPECT_FLOAT_EQ(world_scale, 0.1f);
    EXPECT_EQ(dynamic, 1.0);
    EXPECT_EQ(floor_static, 0.0);

    // One kit step of 1/60 s a frame at update speed 60; 1/90 and 1/180 s at 90.
    ASSERT_EQ(substeps_60.size(), 1u);
    EXPECT_NEAR(substeps_60[0], 1.0f / 60, 1e-6);
    ASSERT_EQ(substeps_90.size(), 2u);
    EXPECT_NEAR(substeps_90[0], 1.0f / 90, 1e-6);
    EXPECT_NEAR(substeps_90[1], 1.0f / 180, 1e-6);

    // The box falls (it is lower after 20 frames) and rests on the floor's top (142) with its
    // bottom: its centre at 134, give or take the shapes' skins.
    ASSERT_GE(box_y.size(), 180u);
    EXPECT_GT(box_y[20], box_y[0] + 1);
    EXPECT_NEAR(box_y[179], 134.0f, 0.6f);
    EXPECT_NEAR(box_y[150], box_y[179], 0.05f);

    // The sensor: once, with no points. The floor: a pair of events every frame while the box
    // touches and is awake, the box's (A, B's partner) first, then the floor's, with the
    // contact on the floor's top.
    int sensor_box = 0, sensor_self = 0;
    std::vector<Hit> floor_hits;
    for (const Hit& h : g_hits) {
        if (h.self == 3 || h.other == 3) {
            (h.self == 3 ? sensor_self : sensor_box)++;
            EXPECT_EQ(h.points, 0.0);
        } else {
            floor_hits.push_back(h);
        }
    }
    EXPECT_EQ(sensor_box, 1);
    EXPECT_EQ(sensor_self, 1);
    ASSERT_GE(floor_hits.size(), 4u);
    for (size_t i = 0; i + 1 < floor_hits.size(); i += 2) {
        SCOPED_TRACE(i);
        EXPECT_EQ(floor_hits[i].frame, floor_hits[i + 1].frame);
        EXPECT_EQ(floor_hits[i].other, floor_hits[i + 1].self);
        EXPECT_EQ(floor_hits[i].self, floor_hits[i + 1].other);
        EXPECT_GT(floor_hits[i].points, 0.0);
        EXPECT_NEAR(floor_hits[i].y, 142.0, 0.5);
        EXPECT_GE(floor_hits[i].x, 91.0);
        EXPECT_LE(floor_hits[i].x, 109.0);
    }
    for (size_t i = 2; i < floor_hits.size(); i += 2) EXPECT_NE(floor_hits[i].frame, floor_hits[i - 2].frame);

    // Asleep on the floor, the box raises no events until gravity (0, 0.5) wakes it.
    EXPECT_FALSE(awake_at_rest);
    EXPECT_FALSE(awake_after_zero);
    EXPECT_TRUE(awake_after_half);
    int quiet = 0, woken = 0;
    for (const Hit& h : floor_hits) {
        if (h.frame >= 170 && h.frame <= 180) ++quiet;
        if (h.frame == 181) ++woken;
    }
    EXPECT_EQ(quiet, 0);
    EXPECT_EQ(woken, 2);

    // The revolute joint holds the bob 20 pixels from the pivot while it swings down.
    EXPECT_GE(joint, 1.0);
    for (size_t i = 0; i < bob_distance.size(); i += 10) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(bob_distance[i], 20.0f, 0.3f);
    }

    // Particles: the group's, plus one made and deleted by index, which counts until the step.
    EXPECT_GT(poured, 6.0);
    EXPECT_EQ(created_index, poured);
    EXPECT_EQ(count_before, poured + 1);
    EXPECT_EQ(count_after_delete, poured + 1);
    EXPECT_EQ(count_after_step, poured);
    // They end at rest on the floor: above its top by about a radius, within its width, and
    // where they were half a second before.
    ASSERT_EQ(particles_at_end.size(), size_t(poured));
    ASSERT_EQ(particles_at_150.size(), size_t(poured));
    for (size_t i = 0; i < particles_at_end.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [x, y] = particles_at_end[i];
        EXPECT_LE(y, 140.5f);
        EXPECT_GT(y, 120.0f);
        EXPECT_GE(x, 50.0f);
        EXPECT_LE(x, 150.0f);
        EXPECT_NEAR(x, particles_at_150[i].first, 0.5f);
        EXPECT_NEAR(y, particles_at_150[i].second, 0.5f);
    }
    EXPECT_LT(max_particle_speed, 5.0f);
}

}  // namespace

namespace {

double real_of(RValue v)
{
    const double d = v.real;
    free_value(&v);
    return d;
}

struct ByName {
    double group_70000 = 0, group_minus_1 = 0, fixture_friction = -1, body_friction = -1;
    b2Vec2 bound_centre{99, 99};
    std::string two_points, concave, no_shape, no_fixture;
    double lower = 0, upper = 0, rope_read = 0, rope_metres = 0, gear_distance = 0, gear_revolute = 0;
    double delete_first = -1, delete_second = -1;
    std::string deleted_joint, no_instance;
    uint8_t colour[4] = {0, 0, 0, 0};
    double data_result = 0, tell_before = -1, tell_after = -2, x = 0, y = 0;
    uint8_t packed[4] = {0, 0, 0, 0};
    std::vector<double> groups;
    double group_reused = -1;
    std::vector<float> substeps_at_zero{1.0f};
    double new_world_gravity = 0, new_world_iterations = 0;
};

TEST_F(AppPhysicsTest, BuiltInsByNameKeepTheirUnitsAndMessages)
{
    g_hits.clear();
    FixtureGame game;
    Build(game, manifest(), functions());
    ByName seen;
    TheProbe().step = [&](CInstance* self, int frame) {
        CPhysicsWorld* w = Physics_CurrentWorld();
        ASSERT_NE(w, nullptr);
        if (frame == 1) {
            CInstance* box = first_of(self, 1);
            // Fixture definitions.
            const double f = CallReal("physics_fixture_create", self);
            Call("physics_fixture_set_collision_group", self, {Real(f), Real(70000)});
            seen.group_70000 = CPhysicsFixture::Find(int32_t(f))->group;
            Call("physics_fixture_set_collision_group", self, {Real(f), Real(-1)});
            seen.group_minus_1 = CPhysicsFixture::Find(int32_t(f))->group;
            Call("physics_fixture_set_friction", self, {Real(f), Real(-0.5)});
            seen.fixture_friction = CPhysicsFixture::Find(int32_t(f))->friction;
            Call("physics_set_friction", box, {Real(0), Real(-0.5)});
            seen.body_friction = CallReal("physics_get_friction", box, {Real(0)});
            seen.no_fixture = ErrorOf([&] { Call("physics_fixture_set_density", self, {Real(9999), Real(1)}); });
            seen.no_shape = ErrorOf([&] {
                RValue thing = Call("instance_create_depth", self, {Real(10), Real(10), Real(0), Real(6)});
                Call("physics_fixture_bind", self, {Real(f), thing});
            });

            // An offset fixture on an instance turned by 90 degrees lies at (0, -10) x scale.
            RValue thing = Call("instance_create_depth", self, {Real(160), Real(60), Real(0), Real(6)});
            CInstance* t = FindInstanceByIdObject(Ref_Index(thing.v64));
            SetVar(t, "image_angle", 90);
            const double circle = CallReal("physics_fixture_create", self);
            Call("physics_fixture_set_circle_shape", self, {Real(circle), Real(4)});
            Call("physics_fixture_bind_ext", self, {Real(circle), thing, Real(10), Real(0)});
            const b2Body* body = static_cast<CPhysicsObject*>(t->m_physics)->body;
            seen.bound_centre = static_cast<const b2CircleShape*>(body->GetFixtureList()->GetShape())->m_p;

            // Polygons of two points, and concave ones, are refused with their messages.
            const double poly = CallReal("physics_fixture_create", self);
            Call("physics_fixture_set_polygon_shape", self, {Real(poly)});
            Call("physics_fixture_add_point", self, {Real(poly), Real(0), Real(0)});
            Call("physics_fixture_add_point", self, {Real(poly), Real(10), Real(0)});
            seen.two_points = ErrorOf([&] { Call("physics_fixture_bind", self, {Real(poly), thing}); });
            seen.concave = ErrorOf([&] { Call("physics_fixture_add_point", self, {Real(poly), Real(-5), Real(-5)}); });
            free_value(&thing);

            // Joints: limits in degrees, a rope's length in pixels, gears over revolute joints only.
            const double revolute = CallReal("physics_joint_revolute_create", self,
                                             {Real(5), Real(4), Real(30), Real(40), Real(-45), Real(45), Real(1), Real(0),
                                              Real(0), Real(0), Real(0)});
            seen.lower = CallReal("physics_joint_get_value", self, {Real(revolute), Real(19)});
            seen.upper = CallReal("physics_joint_get_value", self, {Real(revolute), Real(20)});
            const double rope = CallReal("physics_joint_rope_create", self,
                                         {Real(5), Real(4), Real(30), Real(40), Real(50), Real(40), Real(30), Real(0)});
            Call("physics_joint_set_value", self, {Real(rope), Real(22), Real(100)});
            seen.rope_read = CallReal("physics_joint_get_value", self, {Real(rope), Real(22)});
            seen.rope_metres = static_cast<b2DistanceJoint*>(CPhysicsJoint::Find(int32_t(rope))->joint)->GetMaxLength();
            const double distance = CallReal("physics_joint_distance_create", self,
                                             {Real(5), Real(4), Real(30), Real(40), Real(50), Real(40), Real(0)});
            seen.gear_distance = CallReal("physics_joint_gear_create", self,
                                          {Real(5), Real(4), Real(revolute), Real(distance), Real(1)});
            const double revolute2 = CallReal("physics_joint_revolute_create", self,
                                              {Real(5), Real(4), Real(50), Real(40), Real(0), Real(0), Real(0), Real(0),
                                               Real(0), Real(0), Real(0)});
            seen.gear_revolute = CallReal("physics_joint_gear_create", self,
                                          {Real(5), Real(4), Real(revolute), Real(revolute2), Real(1)});
            // Deleting a geared joint takes the gear with it; a second delete does nothing.
            Call("physics_joint_delete", self, {Real(revolute)});
            seen.delete_first = CPhysicsJoint::Find(int32_t(seen.gear_revolute)) == nullptr ? 1 : 0;
            Call("physics_joint_delete", self, {Real(revolute)});
            seen.deleted_joint = ErrorOf([&] { Call("physics_joint_get_value", self, {Real(revolute), Real(19)}); });
            for (double id : {rope, distance, revolute2}) Call("physics_joint_delete", self, {Real(id)});
            seen.no_instance = ErrorOf([&] {
                Call("physics_joint_distance_create", self,
                     {Real(-4), Real(4), Real(0), Real(0), Real(1), Real(1), Real(0)});
            });

            // Particles: the colour bytes, and a record of position and colour in a buffer.
            const double red = CallReal("physics_particle_create", self,
                                        {Real(0), Real(15), Real(25), Real(0), Real(0), Real(0x0000FF), Real(0.5), Real(0)});
            std::memcpy(seen.colour, &w->liquid.colour[size_t(red) * 4], 4);
            Call("physics_particle_delete", self, {Real(red)});
            const double one = CallReal("physics_particle_create", self,
                                        {Real(0), Real(15), Real(25), Real(0), Real(0), Real(0x0000FF), Real(1), Real(0)});
            RValue buffer = Call("buffer_create", self, {Real(64), Real(1), Real(1)});
            Call("buffer_write", self, {buffer, Real(1), Real(7)});  // a byte before the record
            seen.tell_before = CallReal("buffer_tell", self, {buffer});
            seen.data_result = real_of(Call("physics_particle_get_data_particle", self, {Real(one), buffer, Real(2 + 8)}));
            seen.tell_after = CallReal("buffer_tell", self, {buffer});
            seen.x = CallReal("buffer_peek", self, {buffer, Real(1), Real(8)});
            seen.y = CallReal("buffer_peek", self, {buffer, Real(5), Real(8)});
            for (int i = 0; i < 4; ++i) seen.packed[i] = uint8_t(CallReal("buffer_peek", self, {buffer, Real(9 + i), Real(1)}));
            Call("buffer_delete", self, {buffer});
            free_value(&buffer);

            // Group ids 0, 1, 2; a deleted one's id is used again.
            Call("physics_particle_group_circle", self, {Real(3)});
            for (int i = 0; i < 3; ++i) seen.groups.push_back(CallReal("physics_particle_group_end", self));
            Call("physics_particle_group_delete", self, {Real(1)});
            seen.group_reused = CallReal("physics_particle_group_end", self);

            // A world made afresh has gravity (0, 10) and 10 iterations.
            std::unique_ptr<CPhysicsWorld> fresh(CPhysicsWorld::CreateFromRoom(0.1f, 60));
            seen.new_world_gravity = fresh->world->GetGravity().y;
            seen.new_world_iterations = fresh->iterations;
            Call("physics_world_update_speed", self, {Real(0)});
        }
        if (frame == 2) {
            seen.substeps_at_zero = w->last_substeps;
            Game_RequestEnd();
        }
    };
    const std::string dump = game.Scratch("profile.txt");
    ASSERT_EQ(game.Run({"-noerrors", "-profiledump", dump, "0"}), 0);
    // The profiler times the world's step in place of the movement of a room without physics.
    const std::string profile = ReadFile(dump);
    EXPECT_NE(profile.find("\n[PhysicsWorldUpdate] "), std::string::npos) << profile;
    EXPECT_EQ(profile.find("[HandleInstanceMovement]"), std::string::npos) << profile;

    EXPECT_EQ(seen.group_70000, 4464);
    EXPECT_EQ(seen.group_minus_1, -1);
    EXPECT_EQ(seen.fixture_friction, 0.0);
    EXPECT_EQ(seen.body_friction, 0.0);
    EXPECT_EQ(seen.no_fixture, "The physics fixture does not exist");
    EXPECT_EQ(seen.no_shape, "No fixture shape data present for oThing\n");
    EXPECT_NEAR(seen.bound_centre.x, 0.0f, 1e-5);
    EXPECT_NEAR(seen.bound_centre.y, -1.0f, 1e-5);
    EXPECT_EQ(seen.two_points, "Too few vertices in polygon shape fixture for oThing");
    EXPECT_NE(seen.concave.find("is concave or ordered anti-clockwise"), std::string::npos) << seen.concave;
    EXPECT_NEAR(seen.lower, -45.0, 1e-4);
    EXPECT_NEAR(seen.upper, 45.0, 1e-4);
    EXPECT_NEAR(seen.rope_read, 100.0, 1e-3);
    EXPECT_NEAR(seen.rope_metres, 10.0, 1e-5);
    EXPECT_EQ(seen.gear_distance, -1.0);
    EXPECT_GT(seen.gear_revolute, 0.0);
    EXPECT_EQ(seen.delete_first, 1.0);
    EXPECT_EQ(seen.deleted_joint, "A joint does not exist");
    EXPECT_EQ(seen.no_instance, "Unable to find instance: -4");
    EXPECT_EQ(seen.colour[0], 255);
    EXPECT_EQ(seen.colour[1], 0);
    EXPECT_EQ(seen.colour[2], 0);
    EXPECT_EQ(seen.colour[3], 127);
    EXPECT_EQ(seen.data_result, -1.0);
    EXPECT_EQ(seen.tell_before, 1.0);
    EXPECT_EQ(seen.tell_after, 1.0);
    EXPECT_NEAR(seen.x, 15.0, 1e-4);
    EXPECT_NEAR(seen.y, 25.0, 1e-4);
    EXPECT_EQ(seen.packed[0], 0x00);
    EXPECT_EQ(seen.packed[1], 0x00);
    EXPECT_EQ(seen.packed[2], 0xFF);
    EXPECT_EQ(seen.packed[3], 0xFF);
    EXPECT_EQ(seen.groups, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(seen.group_reused, 1.0);
    EXPECT_TRUE(seen.substeps_at_zero.empty());
    EXPECT_EQ(seen.new_world_gravity, 10.0);
    EXPECT_EQ(seen.new_world_iterations, 10.0);
}

}  // namespace

namespace {

// 34 object types that each collide with themselves, with no instances in the room.
std::string many_categories_manifest()
{
    std::string objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]})";
    for (int i = 1; i <= 34; ++i)
        objects += R"(, {"index": )" + std::to_string(i) + R"(, "name": "oC)" + std::to_string(i) +
                   R"(", "sprite": 0, "physics": {"shape": "circle", "points": [0, 0, 4, 0], "density": 0},
                     "events": [{"event": "Collision", "number": )" + std::to_string(i) + "}]}";
    return std::string(R"({"game": {"name": "categories", "display_name": "Categories", "game_id": 4332,
                        "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {"pages": [{"width": 32, "height": 32, "encoding": "png", "colour": [0, 255, 0, 255]}],
               "entries": [[0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0]]},
  "sprites": [{"index": 0, "name": "sprBox", "frames": [0], "origin": [16, 16]}],
  "objects": [)") + objects + R"(],
  "rooms": [{"index": 0, "name": "rmMany", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "physics": {"gravity": [0, 10], "scale": 0.1},
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100}]}]})";
}

TEST_F(AppPhysicsTest, TheThirtyThirdCollisionCategoryIsRefused)
{
    FixtureGame game;
    std::map<std::string, KnlFunction> functions = {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}};
    Build(game, many_categories_manifest(), functions);
    std::vector<std::string> errors;
    std::vector<int32_t> slots;
    TheProbe().step = [&](CInstance* self, int) {
        for (int i = 1; i <= 33; ++i) {
            std::string e = ErrorOf([&] {
                RValue made = Call("instance_create_depth", self, {Real(i), Real(10), Real(0), Real(i)});
                CInstance* inst = FindInstanceByIdObject(Ref_Index(made.v64));
                slots.push_back(inst != nullptr && inst->m_physics ? static_cast<CPhysicsObject*>(inst->m_physics)->slot : -9);
                free_value(&made);
            });
            errors.push_back(e);
        }
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(errors.size(), 33u);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(errors[size_t(i)], "");
        EXPECT_EQ(slots[size_t(i)], i);
    }
    EXPECT_EQ(errors[32], "Unable to assign a collision category for object oC33.\nConsider using parenting to reduce "
                          "collision overheads where possible.");
}

// Bodies that go in the middle of collision events: a bomb destroys itself, a swapper turns
// into an object without physics, the floor turns the other swapper; a body with a joint to
// the bomb is deactivated, and the room ends with it so.
constexpr const char* k_fault_objects = R"(
    {"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]},
    {"index": 1, "name": "oFloor", "sprite": 0,
     "physics": {"shape": "box", "points": [-90, -8, 90, -8, 90, 8, -90, 8], "density": 0},
     "events": [{"event": "Collision", "number": 2}, {"event": "Collision", "number": 3},
                {"event": "Collision", "number": 4}]},
    {"index": 2, "name": "oBomb", "sprite": 0,
     "physics": {"shape": "box", "points": [-4, -4, 4, -4, 4, 4, -4, 4], "density": 1},
     "events": [{"event": "Collision", "number": 1}]},
    {"index": 3, "name": "oSwap", "sprite": 0,
     "physics": {"shape": "box", "points": [-4, -4, 4, -4, 4, 4, -4, 4], "density": 1},
     "events": [{"event": "Collision", "number": 1}]},
    {"index": 4, "name": "oTurned", "sprite": 0,
     "physics": {"shape": "box", "points": [-4, -4, 4, -4, 4, 4, -4, 4], "density": 1}},
    {"index": 5, "name": "oThing"},
    {"index": 6, "name": "oSleeper", "sprite": 0,
     "physics": {"shape": "box", "points": [-4, -4, 4, -4, 4, 4, -4, 4], "density": 1}})";

void bomb_hits(CInstance* self, CInstance*) { Call("instance_destroy", self); }
void swap_hits(CInstance* self, CInstance*) { Call("instance_change", self, {Real(5), Real(0)}); }
void floor_hits(CInstance* self, CInstance* other)
{
    if (other->m_object_index == 4) Call("instance_change", other, {Real(5), Real(0)});
    g_hits.push_back(Hit{TheProbe().frame, self->m_object_index, other->m_object_index,
                         VarReal(self, "phy_collision_points"), 0, 0});
}

TEST_F(AppPhysicsTest, BodiesThatGoInsideCollisionEventsLeaveNothingBehind)
{
    g_hits.clear();
    const std::string base = manifest();
    std::string m = base;
    const size_t objects_at = m.find("\"objects\": [") + 12;
    m.replace(objects_at, m.find("],\n  \"rooms\"") - objects_at, k_fault_objects);
    const size_t instances_at = m.find("\"instances\": [") + 14;
    m.replace(instances_at, m.find("],\n             \"layers\"") - instances_at,
              R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
                 {"object": "oFloor", "x": 100, "y": 150, "layer": "Instances"},
                 {"object": "oBomb", "x": 40, "y": 120, "layer": "Instances"},
                 {"object": "oSwap", "x": 80, "y": 120, "layer": "Instances"},
                 {"object": "oTurned", "x": 120, "y": 120, "layer": "Instances"},
                 {"object": "oSleeper", "x": 160, "y": 40, "layer": "Instances"})");
    FixtureGame game;
    Build(game, m,
          {{"knl_Object_oProbe_Step_0", Event(ProbeStep)},
           {"knl_Object_oFloor_Collision_2", Event(floor_hits)},
           {"knl_Object_oFloor_Collision_3", Event(floor_hits)},
           {"knl_Object_oFloor_Collision_4", Event(floor_hits)},
           {"knl_Object_oBomb_Collision_1", Event(bomb_hits)},
           {"knl_Object_oSwap_Collision_1", Event(swap_hits)}});
    double joint = -1;
    bool joint_gone = false;
    int changed_without_body = 0, bombs_left = -1;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            joint = CallReal("physics_joint_distance_create", self,
                             {Real(2), Real(6), Real(40), Real(120), Real(160), Real(40), Real(0)});
            Call("instance_deactivate_object", self, {Real(6)});
        }
        if (frame == 60) {
            joint_gone = CPhysicsJoint::Find(int32_t(joint)) == nullptr;
            bombs_left = int(CallReal("instance_number", self, {Real(2)}));
            for (int i = 0; i < 2; ++i) {
                RValue found = Call("instance_find", self, {Real(5), Real(i)});
                CInstance* inst = found.Is(RValueKind::Ref) ? FindInstanceByIdObject(Ref_Index(found.v64)) : nullptr;
                if (inst != nullptr && inst->m_physics == nullptr) ++changed_without_body;
                free_value(&found);
            }
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(TheProbe().frame, 60);
    EXPECT_GE(joint, 1.0);
    EXPECT_TRUE(joint_gone);
    EXPECT_EQ(bombs_left, 0);
    EXPECT_EQ(changed_without_body, 2);
    EXPECT_FALSE(g_hits.empty());
}

}  // namespace

namespace {

// Every physics built-in is called with the targets -1, -2 and -5 in each of its arguments
// (and once more after a bound fixture's id, for the binding rows), from a struct as self (as
// method code and call_later callbacks run), from the global object as self, and from an
// instance with a body, each with a struct, the global object and the instance as other. The
// rows that take a target check each instance they visit; the others check self; a joint
// whose two instances are one is refused. Script errors are expected; a crash, a sanitizer
// report or another C++ exception is a fault.
struct Sweep {
    int rows = 0;
    int64_t calls = 0, script_errors = 0;
    std::vector<std::string> faults;
    double bind_from_struct = 0, bind_ext_from_global = 0, remove_anywhere = 0;
    std::string joined_to_itself;
};

void sweep_call(Sweep& seen, int32_t index, CInstance* self, CInstance* other, const std::vector<double>& args)
{
    std::vector<RValue> values(args.size());
    std::vector<RValue*> pointers;
    for (size_t i = 0; i < args.size(); ++i) {
        value_from_real(&values[i], args[i]);
        pointers.push_back(&values[i]);
    }
    RValue result{};
    value_from_undefined(&result);
    ++seen.calls;
    try {
        Builtin_Call(self, other, result, int(args.size()), index, pointers.data());
    } catch (const QJKNLException&) {
        ++seen.script_errors;
    } catch (const std::exception& e) {
        seen.faults.push_back(std::string(Builtin_Entry(index)->name) + ": " + e.what());
    }
    free_value(&result);
}

TEST_F(AppPhysicsTest, EveryPhysicsRowTakesTargetsThatAreNoInstance)
{
    FixtureGame game;
    Build(game, manifest(), functions());
    Sweep seen;
    TheProbe().step = [&](CInstance* probe, int frame) {
        if (frame != 2) return;
        CInstance* box = first_of(probe, 1);
        ASSERT_NE(box, nullptr);
        RValue holder{};
        RValue_NewStruct(&holder);
        AddToGlobalContainer(holder.obj);
        auto* a_struct = reinterpret_cast<CInstance*>(holder.obj);
        auto* global_self = reinterpret_cast<CInstance*>(g_GlobalObject);
        const double fixture = CallReal("physics_fixture_create", probe);
        Call("physics_fixture_set_box_shape", probe, {Real(fixture), Real(4), Real(4)});

        // The faults of before, one by one: each answers -1 and binds nothing.
        const std::vector<RValue> bind_args = {Real(fixture), Real(-1)};
        seen.bind_from_struct = real_of(Call("physics_fixture_bind", a_struct, bind_args));
        seen.bind_ext_from_global =
            real_of(Call("physics_fixture_bind_ext", global_self, {Real(fixture), Real(-2), Real(0), Real(0)}));
        seen.remove_anywhere = real_of(Call("physics_remove_fixture", box, {Real(-5), Real(0)}));
        // Self and self name one body, which the kit cannot join to itself.
        seen.joined_to_itself = ErrorOf([&] {
            Call("physics_joint_weld_create", box,
                 {Real(-1), Real(-1), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
        });

        // The world's own settings go back after every call, so that a row that set the
        // scale or the particles' size to -5 does not leave later rows a world of that kind.
        CPhysicsWorld* w = Physics_CurrentWorld();
        const float scale = w->scale;
        const int32_t speed = w->update_speed, iterations = w->iterations;
        std::vector<std::pair<std::string, double>> particle_settings;
        for (const char* name : {"max_count", "radius", "density", "damping", "gravity_scale"})
            particle_settings.emplace_back(name, CallReal((std::string("physics_particle_get_") + name).c_str(), probe));
        const auto restore = [&] {
            w->scale = scale;
            w->update_speed = speed;
            w->iterations = iterations;
            for (const auto& [name, value] : particle_settings)
                Call(("physics_particle_set_" + name).c_str(), probe, {Real(value)});
        };

        const std::vector<CInstance*> selves = {a_struct, global_self, box};
        const bool live = Error_ScriptExceptionsLive();
        Error_SetScriptExceptionsLive(true);
        for (int32_t index = 0; index < Builtin_Count(); ++index) {
            const BuiltinFunction* row = Builtin_Entry(index);
            if (std::strncmp(row->name, "physics_", 8) != 0) continue;
            ++seen.rows;
            const int argc = row->argc > 0 ? row->argc : 0;
            for (CInstance* self : selves)
                for (CInstance* other : selves)
                    for (double target : {-1.0, -2.0, -5.0}) {
                        sweep_call(seen, index, self, other, std::vector<double>(size_t(argc), target));
                        restore();
                        if (argc < 2) continue;
                        std::vector<double> after_fixture(size_t(argc), target);
                        after_fixture[0] = fixture;
                        sweep_call(seen, index, self, other, after_fixture);
                        restore();
                    }
        }
        Error_SetScriptExceptionsLive(live);
        GC_UnregisterObject(holder.obj);
        free_value(&holder);
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(seen.bind_from_struct, -1.0);
    EXPECT_EQ(seen.bind_ext_from_global, -1.0);
    EXPECT_EQ(seen.remove_anywhere, -1.0);
    EXPECT_EQ(seen.joined_to_itself, "physics_joint_weld_create: An instance cannot be joined to itself");
    EXPECT_EQ(seen.rows, 98);
    EXPECT_GT(seen.script_errors, 0);
    EXPECT_TRUE(seen.faults.empty()) << seen.faults.front();
}

}  // namespace

namespace {

// Sizes a script may ask for without bound are held at their limits with a line on the debug
// console: a billion mixing channels would allocate gigabytes, a billion world steps a second
// would take half a minute a frame, and so would a billion solver iterations a step.
TEST_F(AppPhysicsTest, SizesWithoutBoundAreHeldAtTheirLimits)
{
    FixtureGame game;
    Build(game, manifest(), functions());
    double channels = -1, speed = -1, iterations = -1;
    size_t substeps = 0;
    TheProbe().step = [&](CInstance* self, int frame) {
        CPhysicsWorld* w = Physics_CurrentWorld();
        ASSERT_NE(w, nullptr);
        if (frame == 1) {
            Call("audio_channel_num", self, {Real(1e9)});
            channels = Audio_ChannelCount();
            Call("physics_world_update_speed", self, {Real(1e9)});
            Call("physics_world_update_iterations", self, {Real(1e9)});
            speed = w->update_speed;
            iterations = w->iterations;
        }
        if (frame == 2) {
            substeps = w->last_substeps.size();
            Game_RequestEnd();
        }
    };
    std::string captured;
    DebugConsole().SetCapture(&captured);
    ASSERT_EQ(game.Run(), 0);
    DebugConsole().SetCapture(nullptr);
    EXPECT_EQ(channels, 1024);
    EXPECT_EQ(speed, 10000);
    EXPECT_EQ(iterations, 1000);
    // 10,000 steps a second at 60 frames a second.
    EXPECT_EQ(substeps, 167u);
    for (const char* line : {"audio_channel_num: 1000000000 channels is above the limit of 1024, 1024 are used\n",
                             "physics_world_update_speed: 1000000000 is above the limit of 10000, 10000 is used\n",
                             "physics_world_update_iterations: 1000000000 is above the limit of 1000, 1000 is used\n"})
        EXPECT_NE(captured.find(line), std::string::npos) << line << captured;
}

}  // namespace

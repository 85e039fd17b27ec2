// Whole-app check of physics: a datapack-built room with a physics world runs through the real
// start-up, headless. A box with a fixture falls through a sensor onto a static floor and comes
// to rest; their collision events arrive A's then B's, with contact points; a box hung on a
// revolute joint swings at a fixed distance from its pivot; liquid particles poured above the
// floor are counted and come to rest on it. Scripts' built-ins are called by name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "engine/physics/physics_internal.h"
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
                        {"name": "Background", "type": "background", "depth": -1000,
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

CInstance* first_of(CInstance* self, int32_t object)
{
    RValue found = Call("instance_find", self, {Real(object), Real(0)});
    CInstance* inst = found.Is(RValueKind::Ref) ? FindInstanceByIdObject(Ref_Index(found.v64)) : nullptr;
    free_value(&found);
    return inst;
}

std::string error_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const QJKNLException& e) {
        return e.Message();
    }
    return "";
}

TEST_F(AppPhysicsTest, BodiesFallCollideJoinAndPourThroughTheWholeApp)
{
    g_hits.clear();
    FixtureGame game;
    Build(game, manifest(),
          {{"knl_Object_oProbe_Step_0", Event(ProbeStep)},
           {"knl_Object_oBox_Collision_2", Event(on_collision)},
           {"knl_Object_oBox_Collision_3", Event(on_collision)},
           {"knl_Object_oFloor_Collision_1", Event(on_collision)},
           {"knl_Object_oSensor_Collision_1", Event(on_collision)}});

    CInstance *box = nullptr, *bob = nullptr;
    double gravity_y = 0, world_scale = 0, dynamic = -1, floor_static = -1;
    std::vector<float> box_y, bob_distance;
    double joint = -1, count_before = -1, count_after_delete = -1, count_after_step = -1, poured = 0;
    double created_index = -1;
    std::vector<float> substeps_60, substeps_90;
    std::vector<std::pair<float, float>> particles_at_end;
    float max_particle_speed = -1;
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
        if (frame == 180) {
            for (int32_t i = 0; i < w->liquid.Count(); ++i) {
                particles_at_end.emplace_back(w->liquid.position[size_t(i)].x / w->scale,
                                              w->liquid.position[size_t(i)].y / w->scale);
                max_particle_speed = std::max(max_particle_speed, w->liquid.velocity[size_t(i)].Length() / w->scale);
            }
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(TheProbe().frame, 180);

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
    // They end at rest on the floor: above its top by about a radius, within its width.
    ASSERT_EQ(particles_at_end.size(), size_t(poured));
    for (const auto& [x, y] : particles_at_end) {
        EXPECT_LE(y, 140.5f);
        EXPECT_GT(y, 120.0f);
        EXPECT_GE(x, 50.0f);
        EXPECT_LE(x, 150.0f);
    }
    EXPECT_LT(max_particle_speed, 5.0f);
}

}  // namespace

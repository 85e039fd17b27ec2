// Whole-app check of particles: a datapack-built game with six particle emitters and two
// particle-system assets, one placed on a named assets layer of the first room, runs through
// the real start-up. Scripts make systems, types and emitters by name, stream and create
// particles, make a built-in effect, and move a global-space and a local-space system; the
// test reads counts, positions and drawn pixels, and follows a persistent system into the
// second room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "engine/core/reference.h"
#include "engine/object/room_commands.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_effects.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;

using AppParticlesTest = ProbeTest;

constexpr uint32_t k_black = 0xFF000000u;

// Emitters 0-5; the asset "psRoom" lists [3, 5]: 5 bursts 40 particles at once into the
// region centred on (100, 50), 3 is a disabled stream. Its start colour is blue with alpha
// byte 128. The page of particle shapes gives the data file its "pt_shape_*" images.
const char k_manifest[] = R"({"game": {"name": "particles", "display_name": "Particle Fixture", "game_id": 4325,
                   "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {"particle_shapes": true},
  "particle_emitters": [
    {"index": 0, "name": "e0"}, {"index": 1, "name": "e1"}, {"index": 2, "name": "e2"},
    {"index": 3, "name": "quiet", "enabled": false, "mode": "stream", "number": 5},
    {"index": 4, "name": "e4"},
    {"index": 5, "name": "puff", "mode": "burst", "number": 40, "region": [100, 50, 40, 20],
     "colours": [2164195328, 4294967295, 4294967295], "life": [1000, 1000], "shape": 2}],
  "particle_systems": [{"index": 0, "name": "psRoom", "emitters": [3, 5], "draw_order": 1},
                       {"index": 1, "name": "psSpare", "emitters": [0]}],
  "objects": [{"index": 0, "name": "oProbe", "persistent": true, "events": [{"event": "Step", "number": 1}]}],
  "rooms": [{"index": 0, "name": "rmFirst", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Sparks", "type": "assets", "id": 8, "depth": 150,
                         "particles": [{"system": 0, "x": 0, "y": 0}]},
                        {"name": "Background", "type": "background", "depth": 1000,
                         "colour": 4278190080}]},
            {"index": 1, "name": "rmSecond", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "layers": [{"name": "Other", "type": "instances", "id": 3, "depth": 10},
                        {"name": "Sparks", "type": "assets", "id": 4, "depth": 0},
                        {"name": "Background", "type": "background", "depth": 1000,
                         "colour": 4278190080}]}]})";

RValue ref(int32_t type, int32_t index)
{
    RValue v;
    value_from_ref(&v, type, index);
    return v;
}

// A built-in called as compiled code calls it (through the table, which names the function
// being called in its error messages).
RValue call_by_table(const char* name, CInstance* self, std::vector<RValue> args)
{
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result{};
    value_from_undefined(&result);
    Builtin_Call(self, self, result, int(args.size()), Builtin_IndexOf(name), pointers.data());
    return result;
}

double member(const RValue& s, const char* name)
{
    RValue* v = s.obj->FindMemberByName(name);
    return v != nullptr ? v->real : -12345;
}

struct Seen {
    double first_type = -1;
    double room_system_exists = 0, room_count = 0, room_alpha1 = 0;
    std::string room_emitter0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, oldtonew = -1;
    double stream_count = 0, green_x = 0;
    double above_count = 0, above_depth = 0;
    std::string delay_error;
    uint32_t red = 0, green = 0, global_left = 0, global_right = 0, local_left = 0, local_right = 0;
    double persistent_layer = -2, sparks_layer = -3, room_system_after = -1;
};

// The fixture with or without the data file's own shape images: without them the shapes are
// drawn from the runner's textures as raw triangles, with them through their texture entries.
std::string manifest(bool own_shapes)
{
    std::string text = k_manifest;
    if (!own_shapes) text.replace(text.find(R"("textures": {"particle_shapes": true},)"), 39, "");
    return text;
}

void run_particle_game(AppParticlesTest* test, bool own_shapes);

TEST_F(AppParticlesTest, SystemsTypesEmittersAndEffectsRunThroughTheWholeApp) { run_particle_game(this, true); }
TEST_F(AppParticlesTest, TheRunnersOwnShapesDrawTheSameSquares) { run_particle_game(this, false); }

void run_particle_game(AppParticlesTest*, bool own_shapes)
{
    FixtureGame game;
    std::string error;
    ASSERT_TRUE(game.Build(manifest(own_shapes).c_str(), {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}}, &error))
        << error;

    Seen seen;
    RValue ps, green_type, global_ps, local_ps, kept;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            RValue t = Call("part_type_create", self);
            seen.first_type = Ref_Index(t.v64);
            // The room's system, made from the asset when the room started.
            seen.room_system_exists = CallReal("part_system_exists", self, {ref(k_RefParticleSystemInstance, 0)});
            seen.room_count = CallReal("part_particles_count", self, {ref(k_RefParticleSystemInstance, 0)});
            RValue info = Call("part_system_get_info", self, {ref(k_RefParticleSystemInstance, 0)});
            seen.oldtonew = member(info, "oldtonew");
            RValue emitters = *info.obj->FindMemberByName("emitters");
            const RValue& e0 = emitters.arr->m_items[0];
            seen.room_emitter0 = TextOf(*e0.obj->FindMemberByName("name"));
            seen.xmin = member(e0, "xmin");
            seen.xmax = member(e0, "xmax");
            seen.ymin = member(e0, "ymin");
            seen.ymax = member(e0, "ymax");
            seen.room_alpha1 = member(*e0.obj->FindMemberByName("parttype"), "alpha1");

            // A stream of red squares at (10, 10), two at a time from 2.7.
            ps = Call("part_system_create", self);
            RValue red = Call("part_type_create", self);
            Call("part_type_shape", self, {red, Real(2)});
            Call("part_type_size", self, {red, Real(0.125), Real(0.125), Real(0), Real(0)});
            Call("part_type_life", self, {red, Real(100), Real(100)});
            Call("part_type_colour1", self, {red, Real(0x0000FF)});
            RValue em = Call("part_emitter_create", self, {ps});
            Call("part_emitter_region", self, {ps, em, Real(10), Real(10), Real(10), Real(10), Real(0), Real(0)});
            Call("part_emitter_stream", self, {ps, em, red, Real(2.7)});
            // One green square moving right by one pixel a step from (40, 30).
            green_type = Call("part_type_create", self);
            Call("part_type_shape", self, {green_type, Real(2)});
            Call("part_type_size", self, {green_type, Real(0.125), Real(0.125), Real(0), Real(0)});
            Call("part_type_speed", self, {green_type, Real(1), Real(1), Real(0), Real(0)});
            Call("part_type_life", self, {green_type, Real(100), Real(100)});
            Call("part_type_colour1", self, {green_type, Real(0x00FF00)});
            Call("part_particles_create", self, {ps, Real(40), Real(30), green_type, Real(1)});
            try {
                call_by_table("part_emitter_delay", self, {ps, em, Real(1), Real(2), Real(2)});
            } catch (const QJKNLException& e) {
                seen.delay_error = e.Message();
            }
            Call("effect_create_above", self, {Real(3), Real(-500), Real(-500), Real(2), Real(0xFFFFFF)});
            seen.above_count = ParticleSystem_CountParticles(Effects_AboveSystem());
            seen.above_depth = ParticleSystem_Get(Effects_AboveSystem())->depth;

            // A global-space (blue) system bursting one square at (20, 40) and a local-space
            // (yellow) one bursting one at (20, 20), both then moved 10 to the right.
            const uint32_t colours[2] = {0xFF0000, 0x00FFFF};
            RValue* systems[2] = {&global_ps, &local_ps};
            for (int i = 0; i < 2; ++i) {
                *systems[i] = Call("part_system_create", self);
                Call("part_system_global_space", self, {*systems[i], Real(i == 0)});
                RValue type = Call("part_type_create", self);
                Call("part_type_shape", self, {type, Real(2)});
                Call("part_type_size", self, {type, Real(0.125), Real(0.125), Real(0), Real(0)});
                Call("part_type_colour1", self, {type, Real(colours[i])});
                RValue e = Call("part_emitter_create", self, {*systems[i]});
                const double y = i == 0 ? 40 : 20;
                Call("part_emitter_region", self, {*systems[i], e, Real(20), Real(20), Real(y), Real(y), Real(0), Real(0)});
                Call("part_emitter_burst", self, {*systems[i], e, type, Real(1)});
                Call("part_system_position", self, {*systems[i], Real(10), Real(0)});
            }
            // A persistent system on the named layer, to follow into the next room.
            kept = Call("part_system_create_layer", self, {Text("Sparks"), Real(1)});
        }
        if (frame == 5) {
            seen.stream_count = CallReal("part_particles_count", self, {ps});
            const ParticleSystem* s = ParticleSystem_Get(Ref_Index(ps.v64));
            for (const ParticleEmitter* e : s->emitters)
                for (int32_t i = 0; i < e->count; ++i)
                    if (e->particles[i].type == Ref_Index(green_type.v64)) seen.green_x = e->particles[i].x;
        }
        if (frame == 6) {
            seen.red = AppSurfacePixel(10, 10);
            seen.green = AppSurfacePixel(44, 30);
            seen.global_left = AppSurfacePixel(20, 40);
            seen.global_right = AppSurfacePixel(30, 40);
            seen.local_left = AppSurfacePixel(20, 20);
            seen.local_right = AppSurfacePixel(30, 20);
            Call("room_goto", self, {Real(1)});
        }
        if (frame == 8) {
            seen.persistent_layer = CallReal("part_system_get_layer", self, {kept});
            seen.sparks_layer = Ref_Index(Call("layer_get_id", self, {Text("Sparks")}).v64);
            seen.room_system_after = CallReal("part_system_exists", self, {ref(k_RefParticleSystemInstance, 0)});
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);

    EXPECT_EQ(seen.first_type, 6) << "every emitter entry made a particle type";
    EXPECT_EQ(seen.room_system_exists, 1);
    EXPECT_EQ(seen.room_count, 40) << "the burst emitter emitted while the asset was placed";
    EXPECT_EQ(seen.oldtonew, 0);
    EXPECT_EQ(seen.room_emitter0, "puff") << "the asset's last emitter comes first";
    EXPECT_EQ(seen.xmin, 80);
    EXPECT_EQ(seen.xmax, 120);
    EXPECT_EQ(seen.ymin, 40);
    EXPECT_EQ(seen.ymax, 60);
    EXPECT_DOUBLE_EQ(seen.room_alpha1, double(128.0f / 255.0f));
    EXPECT_EQ(seen.stream_count, 9) << "two a step for four steps, and the created one";
    EXPECT_FLOAT_EQ(seen.green_x, 44);
    EXPECT_NE(seen.delay_error.find("part_emitter_delay invalid argument 5 expecting a time source unit"),
              std::string::npos)
        << seen.delay_error;
    EXPECT_EQ(seen.above_count, 250);
    EXPECT_EQ(seen.above_depth, -15000);
    EXPECT_EQ(seen.red, 0xFF0000FFu);
    EXPECT_EQ(seen.green, 0xFF00FF00u);
    EXPECT_EQ(seen.global_left, 0xFFFF0000u) << "the global system's particle stayed where it was emitted";
    EXPECT_EQ(seen.global_right, k_black);
    EXPECT_EQ(seen.local_left, k_black);
    EXPECT_EQ(seen.local_right, 0xFF00FFFFu) << "the local system carries its particle along";
    EXPECT_EQ(seen.room_system_after, 0) << "the room's own system went with its room";
    EXPECT_EQ(seen.persistent_layer, seen.sparks_layer) << "the persistent system is back on \"Sparks\"";
}

}  // namespace

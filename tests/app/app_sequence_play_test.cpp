// Whole-app check of playing sequences: a datapack-built game whose room places sequence
// elements on an assets layer runs through the real start-up. The heads advance every step,
// graphic tracks draw where their keys say (read back from the application surface), an
// instance track creates and moves instances, message and moment keys reach the object's
// broadcast event and the bound function, and the layer built-ins read and change elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/audio/structs/audio_structs.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/exception.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/draw/surface.h"
#include "engine/layer/layer_world.h"
#include "engine/object/room_commands.h"
#include "engine/particle/particle.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instance.h"
#include "engine/sequence/sequence_track.h"
#include "engine/text/builtin_font.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;

using AppSequencePlayTest = ProbeTest;

constexpr uint32_t k_black = 0xFF000000u, k_red = 0xFF0000FFu, k_blue = 0xFFFF0000u;

// Sequences (game speed 60):
//  0 seqLoop: 10 frames, loop, 30 a second (0.5 a step); an 8 x 8 red sprite at (10, 20), a
//    message "ping" at frame 5, a moment at frame 2, a step event function.
//  1 seqInst: 40 frames, play once, 1 a step; an instance track with keys at 0 and 30 (object
//    oDriven) moved by a position track from (0, 0) at frame 0 to (40, 20) at frame 40.
//  2 seqOrigin: origin (32, 16), 10 frames; the red sprite at its (0, 0).
//  3 seqTen: 20 frames, 30 a second; a 10-frame sprite (image 4 blue, the rest red) at 15 a second.
//  4 seqFast: 100 frames, play once, 30 a step (made by a script).
//  5 seqClip: a clip mask whose mask is the 8 x 8 sprite at (0, 0) and whose subject is the
//    32 x 32 blue sprite at (0, 0).
const char k_manifest[] = R"({"game": {"name": "seqplay", "window_width": 64, "window_height": 64, "speed": 60},
  "textures": {"pages": [{"width": 8, "height": 8, "encoding": "png", "colour": [255, 0, 0, 255]},
                         {"width": 8, "height": 8, "encoding": "png", "colour": [0, 0, 255, 255]},
                         {"width": 32, "height": 32, "encoding": "png", "colour": [0, 0, 255, 255]}],
               "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0], [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 1],
                           [0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 2]]},
  "sprites": [{"index": 0, "name": "sprRed", "frames": [0]},
              {"index": 1, "name": "sprTen", "frames": [0, 0, 0, 0, 1, 0, 0, 0, 0, 0], "speed": 15, "speed_type": 0},
              {"index": 2, "name": "sprBig", "frames": [2]}],
  "scripts": [{"index": 0, "name": "scr_moment"}, {"index": 1, "name": "scr_seq_step"}],
  "sequences": [
    {"index": 0, "name": "seqLoop", "length": 10, "loopmode": 1, "playback_speed": 30,
     "messages": [{"frame": 5, "channels": [{"channel": 0, "events": ["ping"]}]}],
     "moments": [{"frame": 2, "channels": [{"channel": 0, "function": "knl_Script_scr_moment"}]}],
     "events": [{"event": 3, "function": "knl_Script_scr_seq_step"}],
     "tracks": [{"type": "GraphicTrack", "name": "box",
                 "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "sprite": 0}]}],
                 "tracks": [{"type": "RealTrack", "name": "position", "parameter": 14,
                             "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "value": 10},
                                                                                  {"channel": 1, "value": 20}]}]}]}]},
    {"index": 1, "name": "seqInst", "length": 40, "loopmode": 0, "playback_speed": 1, "playback_speed_type": 1,
     "tracks": [{"type": "InstanceTrack", "name": "driven",
                 "keyframes": [{"frame": 0, "length": 30, "channels": [{"channel": 0, "object": 1}]},
                               {"frame": 30, "length": 10, "channels": [{"channel": 0, "object": 1}]}],
                 "tracks": [{"type": "RealTrack", "name": "position", "parameter": 14, "interpolation": 1,
                             "keyframes": [{"frame": 0, "channels": [{"channel": 0, "value": 0}, {"channel": 1, "value": 0}]},
                                           {"frame": 40, "channels": [{"channel": 0, "value": 40}, {"channel": 1, "value": 20}]}]}]}]},
    {"index": 2, "name": "seqOrigin", "length": 10, "loopmode": 1, "xorigin": 32, "yorigin": 16,
     "tracks": [{"type": "GraphicTrack", "name": "box",
                 "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "sprite": 0}]}]}]},
    {"index": 3, "name": "seqTen", "length": 20, "loopmode": 1, "playback_speed": 30,
     "tracks": [{"type": "GraphicTrack", "name": "ten",
                 "keyframes": [{"frame": 0, "length": 20, "channels": [{"channel": 0, "sprite": 1}]}]}]},
    {"index": 4, "name": "seqFast", "length": 100, "loopmode": 0, "playback_speed": 30, "playback_speed_type": 1},
    {"index": 5, "name": "seqClip", "length": 10, "loopmode": 1,
     "tracks": [{"type": "ClipMaskTrack", "name": "clip",
                 "tracks": [{"type": "ClipMask_Mask", "name": "mask",
                             "tracks": [{"type": "GraphicTrack", "name": "hole",
                                         "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "sprite": 0}]}]}]},
                            {"type": "ClipMask_Subject", "name": "subject",
                             "tracks": [{"type": "GraphicTrack", "name": "fill",
                                         "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "sprite": 2}]}]}]}]}]}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}, {"event": "Other", "number": 76}]},
              {"index": 1, "name": "oDriven"}],
  "rooms": [{"index": 0, "name": "rmSeq", "width": 64, "height": 64, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Loop", "type": "assets", "id": 8, "depth": 150,
                         "sequences": [{"sequence": 0, "x": 0, "y": 0}]},
                        {"name": "Driven", "type": "assets", "id": 9, "depth": 140,
                         "sequences": [{"sequence": 1, "x": 0, "y": 0}]},
                        {"name": "Origin", "type": "assets", "id": 10, "depth": 160,
                         "sequences": [{"sequence": 2, "x": 40, "y": 30}]},
                        {"name": "Ten", "type": "assets", "id": 11, "depth": 170,
                         "sequences": [{"sequence": 3, "x": 50, "y": 50}]},
                        {"name": "Clip", "type": "assets", "id": 12, "depth": 180,
                         "sequences": [{"sequence": 5, "x": 20, "y": 40}]},
                        {"name": "Background", "type": "background", "depth": 1200, "colour": 4278190080}]}]})";

// The sequence placement setters and the sprite getters of the same value.
const std::pair<const char*, const char*> k_sprite_pairs[] = {
    {"layer_sequence_x", "layer_sprite_get_x"},           {"layer_sequence_y", "layer_sprite_get_y"},
    {"layer_sequence_angle", "layer_sprite_get_angle"},   {"layer_sequence_xscale", "layer_sprite_get_xscale"},
    {"layer_sequence_yscale", "layer_sprite_get_yscale"},
};

struct Seen {
    std::vector<double> loop_heads;
    double loop_length = 0, inst_head_1 = -1, fast_head = -1;
    int moments = 0, seq_steps = 0;
    std::vector<std::string> messages;
    std::vector<double> message_elements;
    std::vector<double> event_data_after;
    double loop_element = -1;
    double driven_count = 0, driven_visible_first = -1, driven_visible_second = -1;
    double driven_x_10 = -1, driven_y_10 = -1;
    double driven_visible_first_31 = -1, driven_visible_second_31 = -1;
    double finished_40 = -1, head_after_play = -1, finished_after_play = -1;
    double headpos_negative = -1, headdir_zero = 0, headdir_small = 0, headdir_negative = 0;
    std::string wrong_element, wrong_case;
    // Per placement setter on a sprite element: what it said, and whether the sprite kept its value.
    std::vector<std::pair<std::string, bool>> on_sprite;
    double exists_loop = -1, exists_missing = -1, get_x_miss = 0, get_headdir_miss = 0;
    uint32_t red_at_loop = 0, black_left_of_loop = 0, origin_red = 0, origin_black = 0;
    uint32_t ten_image = 0, clip_inside = 0, clip_outside = 0;
    double ten_head = -1;
    double instance_struct_head = -1, instance_struct_elementid = -2;
    double driven_after_override = -1, adopted_kept = -1, driven_after_destroy = -1;
    uint32_t adopted_flags = 1;
};
Seen* g_seen = nullptr;

RValue& knl_Script_scr_moment(CInstance*, CInstance*, RValue& result, int, RValue**)
{
    if (g_seen != nullptr) ++g_seen->moments;
    return result;
}
RValue& knl_Script_scr_seq_step(CInstance*, CInstance*, RValue& result, int, RValue**)
{
    if (g_seen != nullptr) ++g_seen->seq_steps;
    return result;
}

// The sequence element of a layer by name (instances the sequence drives share the layer).
double element_of(CInstance* self, const char* layer)
{
    RValue elements = Call("layer_get_all_elements", self, {Text(layer)});
    if (!elements.Is(RValueKind::Array) || elements.arr == nullptr) return -1;
    for (int32_t i = 0; i < elements.arr->m_length; ++i) {
        const double id = elements.arr->m_items[i].real;
        if (CallReal("layer_get_element_type", self, {Real(id)}) == 8) return id;
    }
    return -1;
}

// The n-th instance of oDriven (in creation order).
CInstance* driven_instance(CInstance* self, int n)
{
    RValue id = Call("instance_find", self, {Real(1), Real(n)});
    return Layer_FindInstance(int32_t(Ref_Index(id.v64)));
}
double driven_visible(CInstance* self, int n)
{
    CInstance* inst = driven_instance(self, n);
    return inst != nullptr ? VarReal(inst, "visible") : -1;
}

void on_broadcast(CInstance* self)
{
    RValue map = Var(self, "event_data");
    const double id = Ref_Index(map.v64);
    g_seen->messages.push_back(TextOf(Call("ds_map_find_value", self, {Real(id), Text("message")})) + "/" +
                               TextOf(Call("ds_map_find_value", self, {Real(id), Text("event_type")})));
    g_seen->message_elements.push_back(CallReal("ds_map_find_value", self, {Real(id), Text("element_id")}));
}

TEST_F(AppSequencePlayTest, ASequenceElementPlaysMovesDrawsAndTalksToTheGame)
{
    FixtureGame game;
    std::string error;
    Build(game, k_manifest,
          {{"knl_Object_oProbe_Step_0", Event(ProbeStep)},
           {"knl_Object_oProbe_Other_76", Event(ProbeOther)},
           {"knl_Script_scr_moment", reinterpret_cast<KnlFunction>(knl_Script_scr_moment)},
           {"knl_Script_scr_seq_step", reinterpret_cast<KnlFunction>(knl_Script_scr_seq_step)}});
    Seen seen;
    g_seen = &seen;
    double loop = -1, driven = -1, fast = -1, ten = -1;
    TheProbe().other = on_broadcast;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            loop = element_of(self, "Loop");
            seen.loop_element = loop;
            driven = element_of(self, "Driven");
            ten = element_of(self, "Ten");
            seen.loop_length = CallReal("layer_sequence_get_length", self, {Real(loop)});
            seen.inst_head_1 = CallReal("layer_sequence_get_headpos", self, {Real(driven)});
            seen.driven_count = CallReal("instance_number", self, {Real(1)});
            seen.driven_visible_first = driven_visible(self, 0);
            seen.driven_visible_second = driven_visible(self, 1);
            fast = CallReal("layer_sequence_create", self, {Text("Instances"), Real(0), Real(0), Real(4)});
            seen.exists_loop = CallReal("layer_sequence_exists", self, {Text("Loop"), Real(loop)});
            seen.exists_missing = CallReal("layer_sequence_exists", self, {Text("Loop"), Real(driven)});
            seen.get_x_miss = CallReal("layer_sequence_get_x", self, {Real(12345)});
            seen.get_headdir_miss = CallReal("layer_sequence_get_headdir", self, {Real(12345)});
            try {
                Call("layer_sequence_create", self, {Text("Instances"), Real(0), Real(0), Text("SEQLOOP")});
            } catch (const QJKNLException& e) {
                seen.wrong_case = e.Message();
            }
            RValue inst = Call("layer_sequence_get_instance", self, {Real(loop)});
            seen.instance_struct_elementid = CallReal("variable_struct_get", self, {inst, Text("elementID")});
        }
        if (frame == 2) seen.fast_head = CallReal("layer_sequence_get_headpos", self, {Real(fast)});
        if (frame <= 60) seen.loop_heads.push_back(CallReal("layer_sequence_get_headpos", self, {Real(loop)}));
        seen.event_data_after.push_back(Ref_Index(Var(self, "event_data").v64));
        if (frame == 10) {
            if (CInstance* d = driven_instance(self, 0)) {
                seen.driven_x_10 = VarReal(d, "x");
                seen.driven_y_10 = VarReal(d, "y");
            }
        }
        if (frame == 17) {
            // Drawn in frame 16 with the head of frame 16 (8.0).
            seen.ten_head = CallReal("layer_sequence_get_headpos", self, {Real(ten)});
        }
        if (frame == 18) seen.ten_image = AppSurfacePixel(52, 52);
        if (frame == 20) {
            seen.red_at_loop = AppSurfacePixel(12, 22);
            seen.black_left_of_loop = AppSurfacePixel(8, 22);
            seen.origin_red = AppSurfacePixel(9, 15);
            seen.origin_black = AppSurfacePixel(17, 15);
            seen.clip_inside = AppSurfacePixel(22, 42);
            seen.clip_outside = AppSurfacePixel(32, 50);
        }
        if (frame == 31) {
            seen.driven_visible_first_31 = driven_visible(self, 0);
            seen.driven_visible_second_31 = driven_visible(self, 1);
        }
        if (frame == 41) {
            seen.finished_40 = CallReal("layer_sequence_is_finished", self, {Real(driven)});
            Call("layer_sequence_play", self, {Real(driven)});
            seen.head_after_play = CallReal("layer_sequence_get_headpos", self, {Real(driven)});
            seen.finished_after_play = CallReal("layer_sequence_is_finished", self, {Real(driven)});
            Call("layer_sequence_headpos", self, {Real(loop), Real(-5)});
            seen.headpos_negative = CallReal("layer_sequence_get_headpos", self, {Real(loop)});
            Call("layer_sequence_headdir", self, {Real(loop), Real(-3)});
            Call("layer_sequence_headdir", self, {Real(loop), Real(0)});
            seen.headdir_zero = CallReal("layer_sequence_get_headdir", self, {Real(loop)});
            Call("layer_sequence_headdir", self, {Real(loop), Real(0.01)});
            seen.headdir_small = CallReal("layer_sequence_get_headdir", self, {Real(loop)});
            Call("layer_sequence_headdir", self, {Real(loop), Real(-3)});
            seen.headdir_negative = CallReal("layer_sequence_get_headdir", self, {Real(loop)});
            Call("layer_sequence_headdir", self, {Real(loop), Real(1)});
            DebugConsole().SetCapture(&seen.wrong_element);
            Call("layer_sequence_x", self, {Real(12345), Real(3)});
            DebugConsole().SetCapture(nullptr);
            // The placement setters on a sprite element: a console line each, the sprite unchanged.
            const double sprite = CallReal("layer_sprite_create", self, {Text("Instances"), Real(5), Real(6), Real(0)});
            for (const auto& [setter, getter] : k_sprite_pairs) {
                const double before = CallReal(getter, self, {Real(sprite)});
                std::string said;
                DebugConsole().SetCapture(&said);
                Call(setter, self, {Real(sprite), Real(3)});
                DebugConsole().SetCapture(nullptr);
                seen.on_sprite.emplace_back(said, CallReal(getter, self, {Real(sprite)}) == before);
            }
        }
        if (frame == 42) {
            // An existing instance handed to the instance track replaces the two the sequence
            // made (destroyed at once) and outlives the element, without its sequence flags.
            RValue inst = Call("layer_sequence_get_instance", self, {Real(driven)});
            RValue adopted = Call("instance_create_depth", self, {Real(5), Real(5), Real(0), Real(1)});
            const double id = Ref_Index(adopted.v64);
            Call("sequence_instance_override_object", self, {inst, Real(1), Real(id)});
            seen.driven_after_override = CallReal("instance_number", self, {Real(1)});
            Call("layer_sequence_destroy", self, {Real(driven)});
            CInstance* kept = Layer_FindInstance(int32_t(id));
            seen.adopted_kept = kept != nullptr ? 1 : 0;
            seen.adopted_flags = kept != nullptr ? kept->m_inst_flags & 0x820000u : 1;
            seen.driven_after_destroy = CallReal("instance_number", self, {Real(1)});
            Game_RequestEnd();
        }
    };
    const int code = game.Run();
    g_seen = nullptr;
    ASSERT_EQ(code, 0);

    // 30 frames a second at 60 steps a second: half a frame a step, looping at 10.
    ASSERT_GE(seen.loop_heads.size(), 41u);
    EXPECT_DOUBLE_EQ(seen.loop_heads[0], 0.5);
    EXPECT_DOUBLE_EQ(seen.loop_heads[18], 9.5);
    EXPECT_DOUBLE_EQ(seen.loop_heads[19], 0.0);
    EXPECT_DOUBLE_EQ(seen.loop_heads[20], 0.5);
    EXPECT_EQ(seen.loop_length, 10);
    // 1 frame a step; 30 frames a step.
    EXPECT_EQ(seen.inst_head_1, 1);
    EXPECT_EQ(seen.fast_head, 30);

    // The message at frame 5 once a lap (frames 10, 30), during its delivery event_data holds
    // the map; the moment at frame 2 once a lap (frames 4, 24), the step function every step.
    EXPECT_EQ(seen.messages, (std::vector<std::string>{"ping/sequence event", "ping/sequence event"}));
    ASSERT_EQ(seen.message_elements.size(), 2u);
    EXPECT_EQ(seen.message_elements[0], seen.loop_element);
    for (double map : seen.event_data_after) EXPECT_EQ(map, -1);
    EXPECT_EQ(seen.moments, 2);
    EXPECT_GE(seen.seq_steps, 40);

    // Two driven instances, the second hidden until frame 30; the position track moves them.
    EXPECT_EQ(seen.driven_count, 2);
    EXPECT_EQ(seen.driven_visible_first, 1);
    EXPECT_EQ(seen.driven_visible_second, 0);
    EXPECT_EQ(seen.driven_x_10, 10);
    EXPECT_EQ(seen.driven_y_10, 5);
    EXPECT_EQ(seen.driven_visible_first_31, 0);
    EXPECT_EQ(seen.driven_visible_second_31, 1);
    // Play once ends at 40; play restarts a finished forward instance at 0.
    EXPECT_EQ(seen.finished_40, 1);
    EXPECT_EQ(seen.head_after_play, 0);
    EXPECT_EQ(seen.finished_after_play, 0);

    EXPECT_EQ(seen.driven_after_override, 1);
    EXPECT_EQ(seen.adopted_kept, 1);
    EXPECT_EQ(seen.adopted_flags, 0u);
    EXPECT_EQ(seen.driven_after_destroy, 1);

    // The layer rows.
    EXPECT_EQ(seen.headpos_negative, 0);
    EXPECT_EQ(seen.headdir_zero, -1);
    EXPECT_EQ(seen.headdir_small, 1);
    EXPECT_EQ(seen.headdir_negative, -1);
    EXPECT_EQ(seen.exists_loop, 1);
    EXPECT_EQ(seen.exists_missing, 0);
    EXPECT_EQ(seen.get_x_miss, -1);
    EXPECT_EQ(seen.get_headdir_miss, 1);
    EXPECT_NE(seen.wrong_element.find("layer_sequence_x() - invalid sequence element specified"), std::string::npos)
        << seen.wrong_element;
    ASSERT_EQ(seen.on_sprite.size(), std::size(k_sprite_pairs));
    for (size_t i = 0; i < seen.on_sprite.size(); ++i) {
        SCOPED_TRACE(k_sprite_pairs[i].first);
        EXPECT_EQ(seen.on_sprite[i].first, std::string(k_sprite_pairs[i].first) + "() - invalid sequence element specified");
        EXPECT_TRUE(seen.on_sprite[i].second);
    }
    EXPECT_EQ(seen.wrong_case, "layer_sequence_create() - couldn't find specified sequence\n");
    EXPECT_EQ(seen.instance_struct_elementid, seen.loop_element);

    // Drawing: the red box at (10, 20) of the element at (0, 0); the origin (32, 16) shifts
    // the element at (40, 30) to (8, 14); image 4 of the ten-frame sprite at head 8; the
    // subject only inside the mask.
    EXPECT_EQ(seen.red_at_loop, k_red);
    EXPECT_EQ(seen.black_left_of_loop, k_black);
    EXPECT_EQ(seen.origin_red, k_red);
    EXPECT_EQ(seen.origin_black, k_black);
    EXPECT_EQ(seen.ten_head, 8.5);  // drawn in frame 17, read back in frame 18
    EXPECT_EQ(seen.ten_image, k_blue);
    EXPECT_EQ(seen.clip_inside, k_blue);
    EXPECT_EQ(seen.clip_outside, k_black);
}

}  // namespace

namespace {

// An audio track with three keys far apart, and (when effects is set) nine reverb sub-tracks
// under a second audio track.
std::string audio_manifest(bool effects)
{
    std::string effect_tracks;
    for (int i = 0; i < 9 && effects; ++i)
        effect_tracks += std::string(i ? "," : "") + R"({"type": "AudioEffectTrack", "name": "audioEffect_reverb1",
            "parameter": 44, "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "value": 1}]}]})";
    return std::string(R"({"game": {"name": "seqaudio", "window_width": 32, "window_height": 32, "speed": 60},
  "sounds": [{"index": 0, "name": "sndBeep", "kind": 101, "tone": {"hz": 440, "seconds": 0.5, "rate": 22050}}],
  "sequences": [{"index": 0, "name": "seqSound", "length": 60, "loopmode": 1, "playback_speed": 30,
     "tracks": [{"type": "AudioTrack", "name": "beeps",
                 "keyframes": [{"frame": 0, "length": 5, "channels": [{"channel": 0, "sound": 0}]},
                               {"frame": 20, "length": 5, "channels": [{"channel": 0, "sound": 0}]},
                               {"frame": 40, "length": 5, "channels": [{"channel": 0, "sound": 0}]}]},
                {"type": "AudioTrack", "name": "wet",
                 "keyframes": [{"frame": 50, "length": 5, "channels": [{"channel": 0, "sound": 0}]}],
                 "tracks": [)") + effect_tracks + R"(]}]}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmAudio", "width": 32, "height": 32, "speed": 60,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Sound", "type": "assets", "id": 8, "depth": 150,
                         "sequences": [{"sequence": 0}]}]}]})";
}

TEST_F(AppSequencePlayTest, EveryAudioKeyGetsItsEmitterAtTheStartAndNoneWithoutAudio)
{
    for (bool noaudio : {false, true}) {
        SCOPED_TRACE(noaudio);
        TheProbe() = Probe{};
        FixtureGame game;
        Build(game, audio_manifest(false), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
        int32_t emitters = -1, highest = 0, slots = 0;
        double sound_node = -2;
        TheProbe().step = [&](CInstance* self, int frame) {
            if (frame != 2) return;
            emitters = AudioInterface_GetEmitterCounts(&highest, &slots);
            RValue elements = Call("layer_get_all_elements", self, {Text("Sound")});
            RValue inst = Call("layer_sequence_get_instance", self, {elements.arr->m_items[0]});
            RValue nodes = Call("variable_struct_get", self, {inst, Text("activeTracks")});
            // Tracks read back in reverse record order: "beeps" is the last node.
            const RValue& beeps = nodes.arr->m_items[nodes.arr->m_length - 1];
            sound_node = CallReal("variable_struct_get", self, {beeps, Text("soundIndex")});
            Game_RequestEnd();
        };
        std::vector<std::string> options = {"-noerrors"};
        if (noaudio) options.push_back("-noaudio");
        ASSERT_EQ(game.Run(options), 0);
        // Three keys on one track, one on the other.
        EXPECT_EQ(emitters, noaudio ? 0 : 4);
        if (noaudio) EXPECT_EQ(sound_node, -1);
        else EXPECT_GE(sound_node, 0);
    }
}

TEST_F(AppSequencePlayTest, ANinthEffectTrackStopsTheGameWithItsMessage)
{
    FixtureGame game;
    Build(game, audio_manifest(true), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    TheProbe().step = [](CInstance*, int frame) {
        if (frame == 5) Game_RequestEnd();
    };
    testing::internal::CaptureStderr();
    const int code = game.Run();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(code, 0);
    EXPECT_NE(said.find("Failed to push effect to bus. Audio tracks cannot hold more than 8 audio effect tracks"),
              std::string::npos)
        << said;
}

// An audio track whose one key covers the whole looping sequence, with nine reverb sub-tracks of
// which the last starts disabled: eight effects fill the bus.
const char k_wet_manifest[] = R"({"game": {"name": "seqwet", "window_width": 32, "window_height": 32, "speed": 60},
  "sounds": [{"index": 0, "name": "sndBeep", "kind": 101, "tone": {"hz": 440, "seconds": 0.5, "rate": 22050}}],
  "sequences": [{"index": 0, "name": "seqWet", "length": 60, "loopmode": 1, "playback_speed": 30,
     "tracks": [{"type": "AudioTrack", "name": "wet",
                 "keyframes": [{"frame": 0, "length": 60, "channels": [{"channel": 0, "sound": 0}]}],
                 "tracks": [EFFECTS]}]}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmWet", "width": 32, "height": 32, "speed": 60,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Sound", "type": "assets", "id": 8, "depth": 150,
                         "sequences": [{"sequence": 0}]}]}]})";

std::string wet_manifest()
{
    std::string effects;
    for (int i = 0; i < 9; ++i)
        effects += std::string(i ? "," : "") +
                   R"({"type": "AudioEffectTrack", "name": "audioEffect_reverb1", "parameter": 44)" +
                   (i == 8 ? R"(, "disabled": true)" : "") +
                   R"(, "keyframes": [{"frame": 0, "length": 60, "channels": [{"channel": 0, "value": 1}]}]})";
    std::string text = k_wet_manifest;
    text.replace(text.find("EFFECTS"), 7, effects);
    return text;
}

// A game that makes room on the bus (as `bus.effects[0] = undefined` does) and enables the ninth
// effect track: the ninth effect finds the free slot, and the playing key's routing of the nine
// effects to the eight slots stops the game with its message.
TEST_F(AppSequencePlayTest, ANinthEffectThatFoundRoomCannotBeRoutedToTheBus)
{
    FixtureGame game;
    Build(game, wet_manifest(), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    int full_slots = -1, effects_made = -1, frames = 0;
    bool emitter_on_track_bus = false, ninth_enabled = false;
    int enabled_by_script = -1;
    TheProbe().step = [&](CInstance* self, int frame) {
        frames = frame;
        if (frame != 3) return;
        CSequenceBaseTrack* wet = SequenceManager::GetSequence(0)->m_first_track;
        auto* bus = static_cast<AudioBusStruct*>(wet->m_audio_bus);
        full_slots = effects_made = 0;
        for (int32_t slot = 0; slot < 8 && bus != nullptr; ++slot) full_slots += bus->GetEffect(slot) != nullptr;
        CSequenceBaseTrack* ninth = nullptr;
        for (CSequenceBaseTrack* t = wet->m_first_sub; t != nullptr; t = t->m_next) {
            effects_made += t->m_audio_effect != nullptr;
            ninth = t;
        }
        // The playing key's emitter is on the track's bus.
        RValue elements = Call("layer_get_all_elements", self, {Text("Sound")});
        RValue inst = Call("layer_sequence_get_instance", self, {elements.arr->m_items[0]});
        RValue nodes = Call("variable_struct_get", self, {inst, Text("activeTracks")});
        const double emitter = CallReal("variable_struct_get", self, {nodes.arr->m_items[0], Text("emitterIndex")});
        RValue emitter_bus = Call("audio_emitter_get_bus", self, {Real(emitter)});
        emitter_on_track_bus = emitter_bus.Is(RValueKind::Object) && emitter_bus.obj == bus;
        if (bus != nullptr) bus->SetEffect(0, nullptr);
        // The disabled track enabled through its script property.
        RValue track = Call("variable_struct_get", self, {nodes.arr->m_items[0], Text("track")});
        RValue subs = Call("variable_struct_get", self, {track, Text("tracks")});
        enabled_by_script = 0;
        for (int32_t i = 0; subs.Is(RValueKind::Array) && i < subs.arr->m_length; ++i) {
            if (CallReal("variable_struct_get", self, {subs.arr->m_items[i], Text("enabled")}) != 0) continue;
            Call("variable_struct_set", self, {subs.arr->m_items[i], Text("enabled"), Real(1)});
            ++enabled_by_script;
        }
        ninth_enabled = ninth != nullptr && ninth->IsEnabled();
    };
    testing::internal::CaptureStderr();
    const int code = game.Run();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(full_slots, 8);
    EXPECT_EQ(effects_made, 8) << "the disabled track made no effect";
    EXPECT_TRUE(emitter_on_track_bus);
    EXPECT_EQ(enabled_by_script, 1);
    EXPECT_TRUE(ninth_enabled);
    EXPECT_NE(code, 0);
    EXPECT_EQ(frames, 3) << "the game ended in the next step";
    EXPECT_NE(said.find("Failed to assign effect to bus. Audio tracks cannot hold more than 8 audio effect tracks"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Failed to push effect to bus"), std::string::npos) << said;
}

}  // namespace

namespace {

// Two text tracks of the built-in font: two long words wrapped in a 40 x 40 frame at (0, 0),
// each wider than the frame and the second below it, and the same text unwrapped at (0, 56).
// (The built-in font has no ascender: a line's glyphs sit one line height below its top.)
const char k_text_manifest[] = R"({"game": {"name": "seqtext", "window_width": 64, "window_height": 96, "speed": 60},
  "sequences": [
    {"index": 0, "name": "seqWrapped", "length": 10, "loopmode": 1,
     "tracks": [{"type": "TextTrack", "name": "caption",
                 "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "text": "WWWWWWWW WWWWWWWW", "wrap": true}]}],
                 "tracks": [{"type": "RealTrack", "name": "frameSize", "parameter": 20,
                             "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "value": 40},
                                                                                  {"channel": 1, "value": 40}]}]}]}]},
    {"index": 1, "name": "seqPlain", "length": 10, "loopmode": 1,
     "tracks": [{"type": "TextTrack", "name": "caption",
                 "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "text": "WWWWWWWW WWWWWWWW"}]}]}]}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmText", "width": 64, "height": 96, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Text", "type": "assets", "id": 8, "depth": 150,
                         "sequences": [{"sequence": 0, "x": 0, "y": 0}, {"sequence": 1, "x": 0, "y": 56}]},
                        {"name": "Background", "type": "background", "depth": 1200, "colour": 4278190080}]}]})";

// Pixels of the rectangle that are not the black background.
int lit(int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += AppSurfacePixel(x, y) != k_black ? 1 : 0;
    return n;
}

TEST_F(AppSequencePlayTest, WrappedTextThatOverflowsItsFrameIsClippedToIt)
{
    FixtureGame game;
    Build(game, k_text_manifest, {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    int inside = -1, outside = -1, unwrapped_beyond = -1;
    TheProbe().step = [&](CInstance*, int frame) {
        if (frame != 3) return;
        inside = lit(0, 0, 41, 41);
        outside = lit(42, 0, 64, 41) + lit(0, 42, 64, 56);
        unwrapped_beyond = lit(42, 56, 64, 96);
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(unwrapped_beyond, 0);
}

}  // namespace

namespace {

// Sequences that scripts place at run time on the empty assets layer "Seq" (id 8):
//  0 seqWalk: 10 frames, loop, 30 a second; a graphic track showing sprWalk, whose own
//    sequence (10 frames, two sprite-frame keys) carries the message "step" at frame 3.
//  1 seqDriven: 40 frames, play once, 1 a step; an instance track of oDriven moved by a
//    position track from (0, 0) at frame 0 to (40, 20) at frame 40.
//  2 seqPuff: 10 frames, loop; a particle track of psPuff (one burst of 20 small squares
//    around its origin) placed at (20, 20) by its position track.
const char k_tracks_manifest[] = R"({"game": {"name": "seqtracks", "window_width": 64, "window_height": 64, "speed": 60},
  "textures": {"pages": [{"width": 8, "height": 8, "encoding": "png", "colour": [255, 0, 0, 255]},
                         {"width": 8, "height": 8, "encoding": "png", "colour": [0, 0, 255, 255]}],
               "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0], [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 1]]},
  "sprites": [{"index": 0, "name": "sprWalk", "frames": [0, 1],
               "sequence": {"length": 10, "loopmode": 1, "playback_speed": 30,
                            "messages": [{"frame": 3, "channels": [{"channel": 0, "events": ["step"]}]}],
                            "tracks": [{"type": "SpriteFramesTrack", "name": "frames",
                                        "keyframes": [{"frame": 0, "length": 5, "channels": [{"channel": 0, "image": 0}]},
                                                      {"frame": 5, "length": 5, "channels": [{"channel": 0, "image": 1}]}]}]}}],
  "particle_emitters": [{"index": 0, "name": "puff", "mode": "burst", "number": 20, "region": [0, 0, 4, 4],
                         "life": [1000, 1000], "shape": 2, "size": [0.125, 0.125, 0.125, 0.125, 0, 0, 0, 0],
                         "speed": [0, 0, 0, 0], "colours": [4294967295, 4294967295, 4294967295]}],
  "particle_systems": [{"index": 0, "name": "psPuff", "emitters": [0]}],
  "sequences": [
    {"index": 0, "name": "seqWalk", "length": 10, "loopmode": 1, "playback_speed": 30,
     "tracks": [{"type": "GraphicTrack", "name": "walker",
                 "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "sprite": 0}]}]}]},
    {"index": 1, "name": "seqDriven", "length": 40, "loopmode": 0, "playback_speed": 1, "playback_speed_type": 1,
     "tracks": [{"type": "InstanceTrack", "name": "driven",
                 "keyframes": [{"frame": 0, "length": 40, "channels": [{"channel": 0, "object": 1}]}],
                 "tracks": [{"type": "RealTrack", "name": "position", "parameter": 14, "interpolation": 1,
                             "keyframes": [{"frame": 0, "channels": [{"channel": 0, "value": 0}, {"channel": 1, "value": 0}]},
                                           {"frame": 40, "channels": [{"channel": 0, "value": 40}, {"channel": 1, "value": 20}]}]}]}]},
    {"index": 2, "name": "seqPuff", "length": 10, "loopmode": 1, "playback_speed": 30,
     "tracks": [{"type": "ParticleTrack", "name": "sparks",
                 "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "particle_system": 0}]}],
                 "tracks": [{"type": "RealTrack", "name": "position", "parameter": 14,
                             "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "value": 20},
                                                                                  {"channel": 1, "value": 20}]}]}]}]}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}, {"event": "Other", "number": 76}]},
              {"index": 1, "name": "oDriven"}],
  "rooms": [{"index": 0, "name": "rmTracks", "width": 64, "height": 64, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Seq", "type": "assets", "id": 8, "depth": 150},
                        {"name": "Background", "type": "background", "depth": 1200, "colour": 4278190080}]}]})";

class AppSequenceTracksTest : public ProbeTest {
protected:
    void BuildTracks(FixtureGame& game)
    {
        Build(game, k_tracks_manifest,
              {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}, {"knl_Object_oProbe_Other_76", Event(ProbeOther)}});
    }
};

double create_on_seq(CInstance* self, double x, double y, double sequence)
{
    return CallReal("layer_sequence_create", self, {Text("Seq"), Real(x), Real(y), Real(sequence)});
}

// Where the one oDriven instance stands, or (-1, -1).
std::pair<double, double> driven_at(CInstance* self)
{
    CInstance* d = driven_instance(self, 0);
    if (d == nullptr) return {-1, -1};
    return {VarReal(d, "x"), VarReal(d, "y")};
}

// A paused element is still evaluated once when it starts, and again whenever a script changes
// its placement or head; a finished one plays on once its head is moved off the end.
TEST_F(AppSequenceTracksTest, APausedSequenceIsEvaluatedWhenItStartsAndWhenScriptsChangeIt)
{
    FixtureGame game;
    BuildTracks(game);
    double element = -1;
    std::map<int, std::pair<double, double>> at;
    std::map<int, double> head, paused, finished;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            element = create_on_seq(self, 5, 5, 1);
            Call("layer_sequence_pause", self, {Real(element)});
            return;
        }
        at[frame] = driven_at(self);
        head[frame] = CallReal("layer_sequence_get_headpos", self, {Real(element)});
        paused[frame] = CallReal("layer_sequence_is_paused", self, {Real(element)});
        finished[frame] = CallReal("layer_sequence_is_finished", self, {Real(element)});
        if (frame == 4) Call("layer_sequence_x", self, {Real(element), Real(15)});
        if (frame == 5) Call("layer_sequence_headpos", self, {Real(element), Real(20)});
        if (frame == 8) Call("layer_sequence_play", self, {Real(element)});
        if (frame == 32) Call("layer_sequence_headpos", self, {Real(element), Real(5)});
        if (frame == 34) Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);

    // Started paused: its instance made and placed by the element's position, the head kept.
    EXPECT_EQ(at[2], std::make_pair(5.0, 5.0));
    EXPECT_EQ(head[2], 0);
    EXPECT_EQ(paused[2], 1);
    EXPECT_EQ(head[4], 0);
    // Moving the paused element re-evaluates it (the instance follows), the head stays.
    EXPECT_EQ(at[5], std::make_pair(15.0, 5.0));
    EXPECT_EQ(head[5], 0);
    // Moving its head re-evaluates it at the new head, still paused.
    EXPECT_EQ(at[6], std::make_pair(35.0, 15.0));
    EXPECT_EQ(head[6], 20);
    EXPECT_EQ(paused[6], 1);
    EXPECT_EQ(at[8], std::make_pair(35.0, 15.0));
    // Played: one frame a step to the end at 40, where it finishes.
    EXPECT_EQ(head[9], 21);
    EXPECT_EQ(finished[32], 1);
    EXPECT_EQ(head[32], 40);
    // The head moved off the end: the drawing's forced update of that frame clears finished,
    // so the next step plays on from there.
    EXPECT_EQ(finished[33], 0);
    EXPECT_EQ(head[33], 6);
    EXPECT_EQ(head[34], 7);
}

// The message keys of a sprite's own sequence reach the game as "sprite event" broadcasts when a
// graphic track's head crosses them: once a lap.
TEST_F(AppSequenceTracksTest, AGraphicTrackDeliversItsSpritesMessagesOnceALap)
{
    FixtureGame game;
    BuildTracks(game);
    std::vector<std::string> messages;
    std::vector<int> frames;
    int frame_now = 0;
    TheProbe().other = [&](CInstance* self) {
        const double id = Ref_Index(Var(self, "event_data").v64);
        messages.push_back(TextOf(Call("ds_map_find_value", self, {Real(id), Text("message")})) + "/" +
                           TextOf(Call("ds_map_find_value", self, {Real(id), Text("event_type")})));
        frames.push_back(frame_now);
    };
    TheProbe().step = [&](CInstance* self, int frame) {
        frame_now = frame + 1;  // sprite events are delivered after this step event
        if (frame == 1) create_on_seq(self, 0, 0, 0);
        if (frame == 45) Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(messages, (std::vector<std::string>{"step/sprite event", "step/sprite event"}));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1] - frames[0], 20) << "one lap of 10 frames at half a frame a step";
}

int live_particle_systems()
{
    int n = 0;
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i) n += ParticleSystem_Exists(i) ? 1 : 0;
    return n;
}

// A particle track's system appears where the track and the element put it, follows the
// element, and goes with it.
TEST_F(AppSequenceTracksTest, AParticleTrackDrawsItsSystemWhereTheTrackPutsIt)
{
    FixtureGame game;
    BuildTracks(game);
    double element = -1;
    uint32_t first_at = 0, first_away = 0, moved_at = 0, moved_old = 0, gone_at = 0;
    int systems = -1, systems_after = -1;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) element = create_on_seq(self, 10, 10, 2);
        if (frame == 4) {
            // The element at (10, 10), the track at (20, 20): the squares around (30, 30).
            first_at = AppSurfacePixel(30, 30);
            first_away = AppSurfacePixel(50, 30);
            systems = live_particle_systems();
            Call("layer_sequence_x", self, {Real(element), Real(30)});
        }
        if (frame == 6) {
            moved_at = AppSurfacePixel(50, 30);
            moved_old = AppSurfacePixel(30, 30);
            Call("layer_sequence_destroy", self, {Real(element)});
            systems_after = live_particle_systems();
        }
        if (frame == 8) {
            gone_at = AppSurfacePixel(50, 30);
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_NE(first_at, k_black);
    EXPECT_EQ(first_away, k_black);
    EXPECT_EQ(systems, 1);
    EXPECT_NE(moved_at, k_black);
    EXPECT_EQ(moved_old, k_black);
    EXPECT_EQ(systems_after, 0);
    EXPECT_EQ(gone_at, k_black);
}

}  // namespace

namespace {

// An exception thrown by a sequence's own code reaches the game's unhandled-exception handler,
// whose result ends the game, with the stack of sequence objects unwound. One sequence binds
// the throwing script in one place per case; a script creates its element in frame 1.
struct ThrowCase {
    const char* name;
    const char* sequence_json;
};
const ThrowCase k_throw_cases[] = {
    {"moment key", R"("moments": [{"frame": 1, "channels": [{"channel": 0, "function": "knl_Script_scr_throw"}]}])"},
    {"step function", R"("events": [{"event": 3, "function": "knl_Script_scr_throw"}])"},
    {"create function", R"("events": [{"event": 0, "function": "knl_Script_scr_throw"}])"},
    {"driven instance's create event",
     R"("tracks": [{"type": "InstanceTrack", "name": "boom",
                    "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "object": 1}]}]}])"},
};

std::string throwing_manifest(const ThrowCase& c)
{
    return std::string(R"({"game": {"name": "seqthrow", "window_width": 32, "window_height": 32, "speed": 60},
  "scripts": [{"index": 0, "name": "scr_throw"}, {"index": 1, "name": "scr_handler"}],
  "sequences": [{"index": 0, "name": "seqBoom", "length": 10, "loopmode": 1, "playback_speed": 1,
                 "playback_speed_type": 1, )") +
           c.sequence_json + R"(}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]},
              {"index": 1, "name": "oBoom", "events": [{"event": "Create"}]}],
  "rooms": [{"index": 0, "name": "rmThrow", "width": 32, "height": 32, "speed": 60,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Seq", "type": "assets", "id": 8, "depth": 150}]}]})";
}

std::vector<std::string>* g_handled = nullptr;

[[noreturn]] void throw_boom()
{
    RValue value = Text("boom");
    QJKNLException e(value);
    free_value(&value);
    throw e;
}
RValue& knl_Script_scr_throw(CInstance*, CInstance*, RValue&, int, RValue**) { throw_boom(); }
void knl_Object_oBoom_Create_0(CInstance*, CInstance*) { throw_boom(); }
RValue& knl_Script_scr_handler(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    if (g_handled != nullptr && argc > 0) g_handled->push_back(TextOf(*args[0]));
    value_assign_real(&result, 7);
    return result;
}

TEST_F(AppSequencePlayTest, AnExceptionFromASequencesCodeReachesTheUnhandledHandler)
{
    for (const ThrowCase& c : k_throw_cases) {
        SCOPED_TRACE(c.name);
        TheProbe() = Probe{};
        FixtureGame game;
        Build(game, throwing_manifest(c),
              {{"knl_Object_oProbe_Step_0", Event(ProbeStep)},
               {"knl_Object_oBoom_Create_0", Event(knl_Object_oBoom_Create_0)},
               {"knl_Script_scr_throw", Script(knl_Script_scr_throw)},
               {"knl_Script_scr_handler", Script(knl_Script_scr_handler)}});
        std::vector<std::string> handled;
        g_handled = &handled;
        int last_frame = 0;
        TheProbe().step = [&](CInstance* self, int frame) {
            last_frame = frame;
            if (frame == 1) {
                RValue handler;
                MakeMethodValue(&handler, k_ScriptIdBase + 1, nullptr);
                Call("exception_unhandled_handler", self, {handler});
                free_value(&handler);
                create_on_seq(self, 0, 0, 0);
            }
            if (frame == 20) Game_RequestEnd();
        };
        const int code = game.Run();
        g_handled = nullptr;
        EXPECT_EQ(code, 7) << "the handler's result is the exit code";
        EXPECT_EQ(handled, std::vector<std::string>{"boom"});
        EXPECT_LE(last_frame, 2) << "the game ended at the exception";
        EXPECT_EQ(SeqEvalStack_Depth(), 0);
        EXPECT_FALSE(Error_IgnoreErrors()) << "the next game starts with errors shown";
    }
}

}  // namespace

namespace {

// Text boxes of the built-in font (monospaced) laid out by text tracks, each beside a twin that
// differs only in what is under test, read back together from the application surface.
struct TextBox {
    const char* name;
    std::string text;
    bool wrap;
    int alignment, width, height, spacing, y;
};

std::string text_box_sequence(int index, const TextBox& b)
{
    const std::string n = std::to_string(index);
    return R"({"index": )" + n + R"(, "name": "seqBox)" + n + R"(", "length": 10, "loopmode": 1,
     "tracks": [{"type": "TextTrack", "name": "box",
                 "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "text": ")" + b.text +
           R"(", "wrap": )" + (b.wrap ? "true" : "false") + R"(, "alignment": )" + std::to_string(b.alignment) + R"(}]}],
                 "tracks": [{"type": "RealTrack", "name": "frameSize", "parameter": 20,
                             "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "value": )" +
           std::to_string(b.width) + R"(}, {"channel": 1, "value": )" + std::to_string(b.height) + R"(}]}]},
                            {"type": "RealTrack", "name": "characterSpacing", "parameter": 21,
                             "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "value": )" +
           std::to_string(b.spacing) + R"(}]}]}]}]})";
}

std::string text_boxes_manifest(const std::vector<TextBox>& boxes, int width, int height)
{
    std::string sequences, elements;
    for (size_t i = 0; i < boxes.size(); ++i) {
        sequences += (i ? ",\n    " : "") + text_box_sequence(int(i), boxes[i]);
        elements += std::string(i ? ", " : "") + R"({"sequence": )" + std::to_string(i) + R"(, "x": 0, "y": )" +
                    std::to_string(boxes[i].y) + "}";
    }
    const std::string w = std::to_string(width), h = std::to_string(height);
    return R"({"game": {"name": "seqboxes", "window_width": )" + w + R"(, "window_height": )" + h + R"(, "speed": 60},
  "sequences": [)" + sequences + R"(],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmBoxes", "width": )" + w + R"(, "height": )" + h + R"(, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Text", "type": "assets", "id": 8, "depth": 150, "sequences": [)" + elements + R"(]},
                        {"name": "Background", "type": "background", "depth": 1200, "colour": 4278190080}]}]})";
}

// The application surface read once.
struct Surface {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint32_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return k_black;
        const uint8_t* p = &rgba[size_t(y * width + x) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    bool lit(int x, int y) const { return at(x, y) != k_black; }
};

Surface read_surface(int width, int height)
{
    return {width, height, Surface_ReadPixels(Surface_GetApplicationSurface(), 0, 0, width, height)};
}

// Runs the boxes and reads the surface after they have drawn.
Surface run_text_boxes(AppSequencePlayTest* test, const std::vector<TextBox>& boxes, int width, int height)
{
    FixtureGame game;
    std::string error;
    EXPECT_TRUE(game.Build(text_boxes_manifest(boxes, width, height).c_str(),
                           {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}}, &error))
        << error;
    (void)test;
    Surface s;
    TheProbe().step = [&](CInstance*, int frame) {
        if (frame != 3) return;
        s = read_surface(width, height);
        Game_RequestEnd();
    };
    EXPECT_EQ(game.Run(), 0);
    return s;
}

int glyph_advance(uint16_t character)
{
    const BuiltinFontDescription& d = BuiltinFont_Description();
    for (int32_t i = 0; i < d.glyph_count; ++i)
        if (d.glyphs[i].character == character) return d.glyphs[i].advance;
    return -1;
}
int line_height()
{
    const BuiltinFontDescription& d = BuiltinFont_Description();
    int tallest = 0;
    for (int32_t i = 0; i < d.glyph_count; ++i) tallest = std::max<int>(tallest, d.glyphs[i].height);
    return tallest;
}

// Wrapped boxes holding "WW" spread by letter spacing to 101 or 103 pixels (the second W's ink
// ends at the text's width): 101 is within the two pixels of slack and is drawn whole, also in a
// box 25 high whose box would cut the glyphs; 103 is clipped to the box plus one (columns 0-100
// and, 40 or 25 high, rows 0-40 or 0-25). The unwrapped twins are never clipped.
TEST_F(AppSequencePlayTest, WrappedTextIsClippedToItsBoxPlusOneOnlyBeyondTwoPixelsOfSlack)
{
    const int a = glyph_advance('W');
    ASSERT_GT(a, 0);
    const std::vector<TextBox> boxes = {
        {"101 in 100 x 40", "WW", true, 0, 100, 40, 101 - 2 * a, 0},
        {"101 unwrapped", "WW", false, 0, 100, 40, 101 - 2 * a, 48},
        {"103 in 100 x 40", "WW", true, 0, 100, 40, 103 - 2 * a, 96},
        {"103 unwrapped", "WW", false, 0, 100, 40, 103 - 2 * a, 144},
        {"101 in 100 x 25", "WW", true, 0, 100, 25, 101 - 2 * a, 192},
        {"103 in 100 x 25", "WW", true, 0, 100, 25, 103 - 2 * a, 240},
    };
    const Surface s = run_text_boxes(this, boxes, 128, 288);
    ASSERT_EQ(s.rgba.size(), size_t(128 * 288 * 4));
    // Pixels of a box's band (48 rows from its top) against the same pixels of its twin's.
    auto differ = [&](int y_box, int y_twin, int x0, int x1, int r0, int r1) {
        int n = 0;
        for (int y = r0; y < r1; ++y)
            for (int x = x0; x < x1; ++x) n += s.at(x, y_box + y) != s.at(x, y_twin + y);
        return n;
    };
    auto lit = [&](int y_box, int x0, int x1, int r0, int r1) {
        int n = 0;
        for (int y = r0; y < r1; ++y)
            for (int x = x0; x < x1; ++x) n += s.lit(x, y_box + y);
        return n;
    };
    // The twins have ink on both sides of the edges under test: column 100 | 101, row 25 | 26.
    ASSERT_GT(lit(48, 100, 101, 0, 48), 0);
    ASSERT_GT(lit(144, 100, 101, 0, 48), 0);
    ASSERT_GT(lit(144, 101, 128, 0, 48), 0);
    ASSERT_GT(lit(48, 0, 128, 25, 26), 0);
    ASSERT_GT(lit(48, 0, 128, 26, 48), 0);

    EXPECT_EQ(differ(0, 48, 0, 128, 0, 48), 0) << "101 in 100 x 40: drawn whole";
    EXPECT_EQ(differ(192, 48, 0, 128, 0, 48), 0) << "101 in 100 x 25: drawn whole";
    EXPECT_EQ(differ(96, 144, 0, 101, 0, 48), 0) << "103 in 100 x 40: whole inside the box";
    EXPECT_EQ(lit(96, 101, 128, 0, 48), 0) << "103 in 100 x 40: nothing right of column 100";
    EXPECT_EQ(differ(240, 144, 0, 101, 0, 26), 0) << "103 in 100 x 25: whole inside the box";
    EXPECT_EQ(lit(240, 101, 128, 0, 48), 0) << "103 in 100 x 25: nothing right of column 100";
    EXPECT_EQ(lit(240, 0, 128, 26, 48), 0) << "103 in 100 x 25: nothing below row 25";
}

// Paragraph layout in the running game: two words of six letters in a wrapped box 40 wider than
// one word make two lines centred at x 20; a justified line of three words 8 advances wide in a
// box 20 wider spreads its two gaps by 10 each, while the paragraph's last line stays as it is.
// (The words are measured without letter spacing: a line cut before a space counts one spacing
// after its last letter.)
TEST_F(AppSequencePlayTest, CentredAndJustifiedLinesStandWhereTheLayoutPutsThem)
{
    const int a = glyph_advance('W'), h = line_height();
    ASSERT_EQ(glyph_advance(' '), a) << "a monospaced font";
    const int band = 3 * h + 8;
    const std::vector<TextBox> boxes = {
        {"centred", "WWWWWW WWWWWW", true, 1, 6 * a + 40, 80, 0, 0},
        {"left", "WWWWWW WWWWWW", true, 0, 6 * a + 40, 80, 0, band},
        // Three words of 2a with two gaps of a: 8a wide.
        {"justified", "WW WW WW WWWW", true, 3, 8 * a + 20, 80, 0, 2 * band},
        {"left too", "WW WW WW WWWW", true, 0, 8 * a + 20, 80, 0, 3 * band},
    };
    const Surface s = run_text_boxes(this, boxes, 128, 4 * band);
    ASSERT_EQ(s.rgba.size(), size_t(128 * 4 * band * 4));
    int ink = 0, centred_off = 0, justified_off = 0, last_line_off = 0;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < 128; ++x) {
            ink += s.lit(x, band + y);
            // Both centred lines: the left-aligned ones moved right by 20.
            centred_off += s.at(x + 20, y) != s.at(x, band + y);
            if (x < 20 && s.lit(x, y)) ++centred_off;
            // The justified first line (glyphs above row 2h): words moved by 0, 10 and 20,
            // split in the gaps of the left-aligned line (words at 0, 3a and 6a).
            if (y < 2 * h) {
                const int shift = x < 3 * a - a / 2 ? 0 : x < 6 * a - a / 2 ? 10 : 20;
                justified_off += s.at(x + shift, 2 * band + y) != s.at(x, 3 * band + y);
            } else {
                last_line_off += s.at(x, 2 * band + y) != s.at(x, 3 * band + y);
            }
        }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(centred_off, 0);
    EXPECT_EQ(justified_off, 0);
    EXPECT_EQ(last_line_off, 0);
}

}  // namespace


namespace {

// Three text tracks draw "H" in a distance-field font side by side: the middle one with an
// outline 3 pixels out in red set by its effect tracks, the two beside it without effects (the
// effects stay with their track). (The font records no ascender, so a line's glyphs sit one
// line height below the top of its box.)
const char k_effects_manifest[] = R"({"game": {"name": "seqeffects", "window_width": 144, "window_height": 96, "speed": 60},
  "fonts": [{"index": 0, "name": "fntSdf", "source": "DejaVuSans-Bold.ttf", "size": 26, "first": 72, "last": 72,
             "spread": 8}],
  "sequences": [
    {"index": 0, "name": "seqOutlined", "length": 10, "loopmode": 1,
     "tracks": [{"type": "TextTrack", "name": "caption",
                 "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "text": "H", "font": 0}]}],
                 "tracks": [{"type": "RealTrack", "name": "texteffect_outlineDist", "parameter": 29,
                             "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "value": 3}]}]},
                            {"type": "ColourTrack", "name": "texteffect_outlineColour", "parameter": 30,
                             "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "colour": 4278190335}]}]}]}]},
    {"index": 1, "name": "seqPlain", "length": 10, "loopmode": 1,
     "tracks": [{"type": "TextTrack", "name": "caption",
                 "keyframes": [{"frame": 0, "length": 10, "channels": [{"channel": 0, "text": "H", "font": 0}]}]}]}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmEffects", "width": 144, "height": 96, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Text", "type": "assets", "id": 8, "depth": 150,
                         "sequences": [{"sequence": 1, "x": 6, "y": 0}, {"sequence": 0, "x": 54, "y": 0},
                                       {"sequence": 1, "x": 102, "y": 0}]},
                        {"name": "Background", "type": "background", "depth": 1200, "colour": 4278190080}]}]})";

struct Tally {
    int red = 0, white = 0;
};
Tally tally(const Surface& s, int x0, int x1)
{
    Tally t;
    for (int y = 0; y < s.height; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t c = s.at(x, y);
            const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
            t.red += r > 180 && g < 90 && b < 90;
            t.white += r > 200 && g > 200 && b > 200;
        }
    return t;
}

TEST_F(AppSequencePlayTest, ATextTracksEffectTracksOutlineItsGlyphs)
{
    FixtureGame game;
    Build(game, k_effects_manifest, {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    Surface s;
    TheProbe().step = [&](CInstance*, int frame) {
        if (frame != 3) return;
        s = read_surface(144, 96);
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(s.rgba.size(), size_t(144 * 96 * 4));
    const Tally before = tally(s, 0, 48), outlined = tally(s, 48, 96), after = tally(s, 96, 144);
    EXPECT_GT(outlined.white, 10) << "the core in the draw colour";
    EXPECT_GT(outlined.red, 5) << "the outline rings the letter";
    for (const Tally& plain : {before, after}) {
        EXPECT_GT(plain.white, 10);
        EXPECT_EQ(plain.red, 0);
    }
}

}  // namespace


// Sequences in the running game: a datapack-built game with a sequence asset (graphic, real,
// colour, text and bool tracks, a linked track, message and moment keys, an event function,
// tags), a sprite that carries a sequence of its own and a room whose record lists sequences,
// started through the real start-up.
// The object's Create event reads the sequence through the sequence rows and its properties,
// edits it and records what it saw. A copy of the file with a damaged track record does not
// start and says which sequence is at fault.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/exception.h"
#include "engine/core/reference.h"
#include "engine/object/room_commands.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_track.h"
#include "tests/app/app_fixture.h"

namespace {

using app_test::CallBuiltin;
using builtintest::Val;

constexpr const char* k_manifest = R"({
  "game": {"name": "seqgame", "speed": 60, "window_width": 32, "window_height": 32},
  "textures": {"pages": [{"width": 16, "height": 8, "colour": [255, 0, 0, 255]}],
               "entries": [[0, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0]]},
  "sprites": [{"index": 0, "name": "sprHero", "frames": [0],
               "sequence": {"xorigin": 12, "yorigin": 5, "length": 8,
                            "tracks": [{"type": "SpriteFramesTrack", "name": "frames",
                                        "keyframes": [{"frame": 0, "length": 8, "channels": [{"channel": 0, "image": 0}]}]}]}}],
  "scripts": [{"index": 0, "name": "scr_moment"}, {"index": 1, "name": "scr_step"}],
  "sequences": [
    {"index": 0, "name": "seqIntro", "length": 60, "loopmode": 1, "playback_speed": 15,
     "messages": [{"frame": 59.9999, "channels": [{"channel": 0, "events": ["go", "now"]}]}],
     "moments": [{"frame": 10, "channels": [{"channel": 0, "function": "knl_Script_scr_moment"}]}],
     "events": [{"event": 3, "function": "knl_Script_scr_step"}],
     "tracks": [
       {"type": "GraphicTrack", "name": "hero", "label": "hero",
        "keyframes": [{"frame": 0, "length": 30, "channels": [{"channel": 0, "sprite": 0}]}],
        "tracks": [{"type": "RealTrack", "name": "rotation", "parameter": 8, "interpolation": 1,
                    "keyframes": [{"frame": 0, "channels": [{"channel": 0, "value": 0}]},
                                  {"frame": 10, "channels": [{"channel": 0, "value": 90}]}]},
                   {"type": "ColourTrack", "name": "image_blend", "parameter": 10,
                    "keyframes": [{"frame": 0, "channels": [{"channel": 0, "colour": 4278190335}]}]}]},
       {"type": "GraphicTrack", "name": "shadow", "link": "hero"},
       {"type": "TextTrack", "name": "caption",
        "keyframes": [{"frame": 5, "channels": [{"channel": 0, "text": "hi", "wrap": true, "alignment": 258}]}]},
       {"type": "BoolTrack", "name": "flag", "keyframes": [{"frame": 0, "channels": [{"channel": 0, "value": 256}]}]}
     ]},
    {"index": 1, "name": "seqEmpty"}],
  "tags": [{"kind": "sequence", "index": 0, "tags": ["intro", "story"]}],
  "objects": [{"index": 0, "name": "oReader", "events": [{"event": "Create"}]}],
  "rooms": [{"index": 0, "name": "rmSeq", "width": 32, "height": 32, "sequences": [1, 7],
             "instances": [{"object": "oReader", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

struct SequenceRun {
    bool ran = false;
    std::string name_by_index;
    double length = 0, loopmode = -1, speed = 0, index_of_name = -1;
    std::vector<std::string> track_names;
    double hero_type = 0, rotation_subtype = 0, rotation_value = 0, rotation_interpolation = -1;
    std::vector<std::string> hero_subtracks;
    float rotation_at_5 = -1;
    uint32_t blend_at_20 = 0;
    double shadow_linked = 0, shadow_keyframes = 0;
    bool shadow_links_hero = false;
    std::string caption_text;
    double caption_h = -1, caption_v = -1, caption_wrap = -1;
    double flag_value = -1;
    double message_frame = 0;
    std::vector<std::string> message_events;
    bool moment_bound = false, step_bound = false;
    double create_member = 0;
    std::vector<std::pair<int32_t, int32_t>> tagged;
    double has_tags = -1, has_any = -1, has_missing = -1, asset_type = -1;
    int32_t asset_index_type = 0;
    double sprite_xoffset = -1;
    bool sprite_has_sequence = false;
    std::vector<std::string> edited_names;
    double edited_length = -1;
    double made_exists = -1, made_exists_after = -1;
    std::vector<double> sequence_layer_types;  // element types on the room's "Sequence" layer
    std::vector<std::string> errors;
};
SequenceRun g_run;

std::string g_message;
std::string raised(const std::function<void()>& call)
{
    g_message.clear();
    SetRaiseErrorHandler([](const char* message) { g_message = message; });
    try {
        call();
    } catch (const QJKNLException& e) {
        g_message = e.Message();
    }
    SetRaiseErrorHandler(nullptr);
    return g_message;
}

RValue& knl_Script_scr_moment(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }
RValue& knl_Script_scr_step(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

// A member read as a script reads it (accessors run), through variable_struct_get.
Val member(CInstance* self, const Val& object, const char* name)
{
    return CallBuiltin(self, "variable_struct_get", {object, name});
}
void set_member(CInstance* self, const Val& object, const char* name, const Val& value)
{
    CallBuiltin(self, "variable_struct_set", {object, name, value});
}
// A number of either kind a getter answers (alignments are int32 values).
double number_of(const Val& v) { return v.v.Is(RValueKind::Int32) ? double(v.v.v32) : v.Num(); }
std::vector<std::string> names_of(CInstance* self, const Val& tracks)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < tracks.Length(); ++i) out.push_back(member(self, tracks.At(i), "name").Text());
    return out;
}
Val find_track(CInstance* self, const Val& tracks, const std::string& name)
{
    for (int32_t i = 0; i < tracks.Length(); ++i)
        if (member(self, tracks.At(i), "name").Text() == name) return tracks.At(i);
    return Val();
}
// keyframes[k].channels[0] of a track.
Val first_key(CInstance* self, const Val& track, int32_t k = 0)
{
    Val keyframes = member(self, track, "keyframes");
    if (keyframes.Length() <= k) return Val();
    Val channels = member(self, keyframes.At(k), "channels");
    return channels.Length() > 0 ? channels.At(0) : Val();
}

void read_sequences(CInstance* self, CInstance*)
{
    SequenceRun& r = g_run;
    r.ran = true;
    auto call = [self](const char* name, std::vector<Val> args = {}) { return CallBuiltin(self, name, std::move(args)); };

    Val s = call("sequence_get", {"seqIntro"});
    r.name_by_index = member(self, call("sequence_get", {0}), "name").Text();
    r.length = member(self, s, "length").Num();
    r.loopmode = member(self, s, "loopmode").Num();
    r.speed = member(self, s, "playbackSpeed").Num();
    Val index = call("asset_get_index", {"seqIntro"});
    r.index_of_name = index.v.Is(RValueKind::Ref) ? Ref_Index(index.v.v64) : -1;
    r.asset_index_type = index.v.Is(RValueKind::Ref) ? Ref_Type(index.v.v64) : -1;
    r.asset_type = call("asset_get_type", {"seqIntro"}).Num();

    Val tracks = member(self, s, "tracks");
    r.track_names = names_of(self, tracks);
    Val hero = find_track(self, tracks, "hero");
    r.hero_type = member(self, hero, "type").Num();
    Val subs = member(self, hero, "tracks");
    r.hero_subtracks = names_of(self, subs);
    Val rotation = find_track(self, subs, "rotation");
    r.rotation_subtype = member(self, rotation, "subType").Num();
    r.rotation_interpolation = member(self, rotation, "interpolation").Num();
    r.rotation_value = member(self, first_key(self, rotation, 1), "value").Num();
    // The parameter rows of the tracks as loaded.
    auto* real = static_cast<CSequenceParameterTrack*>(SequenceObject_Of(&rotation.v, SequenceObjectKind::Track));
    if (real != nullptr) real->Evaluate(0, 5, 60, &r.rotation_at_5);
    Val blend = find_track(self, subs, "image_blend");
    auto* colour = static_cast<CSequenceParameterTrack*>(SequenceObject_Of(&blend.v, SequenceObjectKind::Track));
    if (colour != nullptr) colour->EvaluateColour(20, 60, &r.blend_at_20);

    Val shadow = find_track(self, tracks, "shadow");
    r.shadow_linked = member(self, shadow, "linked").Num();
    r.shadow_links_hero = member(self, shadow, "linkedTrack").v.obj == hero.v.obj;
    r.shadow_keyframes = member(self, shadow, "keyframes").Length();

    Val caption = first_key(self, find_track(self, tracks, "caption"));
    r.caption_text = member(self, caption, "text").Text();
    r.caption_h = number_of(member(self, caption, "alignmentH"));
    r.caption_v = number_of(member(self, caption, "alignmentV"));
    r.caption_wrap = member(self, caption, "wrap").Num();
    r.flag_value = member(self, first_key(self, find_track(self, tracks, "flag")), "value").Num();

    Val messages = member(self, s, "messageEventKeyframes");
    if (messages.Length() > 0) {
        r.message_frame = member(self, messages.At(0), "frame").Num();
        Val events = member(self, member(self, messages.At(0), "channels").At(0), "events");
        for (int32_t i = 0; i < events.Length(); ++i) r.message_events.push_back(events.At(i).Text());
    }
    Val moments = member(self, s, "momentKeyframes");
    if (moments.Length() > 0) {
        Val moment = member(self, moments.At(0), "channels").At(0);
        r.moment_bound = member(self, moment, "event").v.Is(RValueKind::Object);
    }
    r.step_bound = member(self, s, "event_step").v.Is(RValueKind::Object);
    r.create_member = member(self, s, "event_create").Num();

    // The asset tag query on the sequence.
    Val tagged = call("tag_get_asset_ids", {"intro", 9});
    for (int32_t i = 0; i < tagged.Length(); ++i)
        r.tagged.push_back({Ref_Type(tagged.v.arr->m_items[i].v64), Ref_Index(tagged.v.arr->m_items[i].v64)});
    r.has_tags = call("asset_has_tags", {"seqIntro", Val::Array({"intro", "story"})}).Num();
    r.has_any = call("asset_has_any_tag", {0, Val::Array({"nope", 7, "story"}), 9}).Num();
    r.has_missing = call("asset_has_tags", {"seqIntro", Val::Array({"intro", "nope"})}).Num();

    // The room record's sequence list: one element for the live index, none for index 7.
    Val layer = call("layer_get_id", {"Sequence"});
    Val elements = call("layer_get_all_elements", {layer});
    for (int32_t i = 0; i < elements.Length(); ++i)
        r.sequence_layer_types.push_back(call("layer_get_element_type", {elements.At(i)}).Num());

    // The sprite took the origin of the sequence it carries.
    r.sprite_xoffset = call("sprite_get_xoffset", {0}).Num();

    // Edits: a name, a length and a new track in front.
    set_member(self, s, "length", 90);
    r.edited_length = member(self, s, "length").Num();
    Val added = call("sequence_track_new", {3});
    set_member(self, added, "name", "scale");
    std::vector<Val> list = {added};
    for (int32_t i = tracks.Length() - 1; i >= 0; --i) list.push_back(tracks.At(i));
    Val array = Val::Array({});
    for (size_t i = 0; i < list.size(); ++i) CallBuiltin(self, "array_push", {array, list[i]});
    set_member(self, s, "tracks", array);
    r.edited_names = names_of(self, member(self, s, "tracks"));

    Val made = call("sequence_create");
    r.made_exists = call("sequence_exists", {made}).Num();
    call("sequence_destroy", {made});
    r.made_exists_after = call("sequence_exists", {made}).Num();

    r.errors.push_back(raised([&] { call("sequence_track_new", {12}); }));
    r.errors.push_back(raised([&] { call("sequence_destroy", {0}); }));
    r.errors.push_back(raised([&] { set_member(self, rotation, "keyframes", Val::Array({call("sequence_keyframe_new", {1})})); }));
    Game_RequestEnd();
}

std::string temp_file(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".win")).string();
}

class AppSequences : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
    const std::map<std::string, KnlFunction> functions = {
        {"knl_Object_oReader_Create_0", app_test::Event(read_sequences)},
        {"knl_Script_scr_moment", reinterpret_cast<KnlFunction>(knl_Script_scr_moment)},
        {"knl_Script_scr_step", reinterpret_cast<KnlFunction>(knl_Script_scr_step)},
    };
};

TEST_F(AppSequences, ScriptsReadAndEditTheSequencesOfTheDataFile)
{
    app_test::FixtureGame game;
    const std::string path = temp_file("kilnary_seq_");
    std::string error;
    ASSERT_TRUE(game.Build(k_manifest, path, functions, &error)) << error;
    g_run = SequenceRun{};
    const int code = game.Run();
    std::filesystem::remove(path);
    ASSERT_EQ(code, 0);
    const SequenceRun& r = g_run;
    ASSERT_TRUE(r.ran);

    EXPECT_EQ(r.name_by_index, "seqIntro");
    EXPECT_EQ(r.length, 60);
    EXPECT_EQ(r.loopmode, 1);
    EXPECT_EQ(r.speed, 15);
    EXPECT_EQ(r.index_of_name, 0);
    EXPECT_EQ(r.asset_index_type, k_RefSequence);
    EXPECT_EQ(r.asset_type, 9);
    // Tracks and sub-tracks come back in reverse record order.
    EXPECT_EQ(r.track_names, (std::vector<std::string>{"flag", "caption", "shadow", "hero"}));
    EXPECT_EQ(r.hero_type, 1);
    EXPECT_EQ(r.hero_subtracks, (std::vector<std::string>{"image_blend", "rotation"}));
    EXPECT_EQ(r.rotation_subtype, 8);
    EXPECT_EQ(r.rotation_interpolation, 1);
    EXPECT_EQ(r.rotation_value, 90);
    EXPECT_FLOAT_EQ(r.rotation_at_5, 45.0f);
    EXPECT_EQ(r.blend_at_20, 0xFF0000FFu);
    // The link names the hero track by the id the runner gave it, counted after the sprite's
    // sequence's track: the shadow reads the hero's keys.
    EXPECT_EQ(r.shadow_linked, 1);
    EXPECT_TRUE(r.shadow_links_hero);
    EXPECT_EQ(r.shadow_keyframes, 1);
    EXPECT_EQ(r.caption_text, "hi");
    EXPECT_EQ(r.caption_h, 2);
    EXPECT_EQ(r.caption_v, 1);
    EXPECT_EQ(r.caption_wrap, 1);
    EXPECT_EQ(r.flag_value, 0);  // 256: only the low byte counts
    EXPECT_EQ(r.message_frame, 60);
    EXPECT_EQ(r.message_events, (std::vector<std::string>{"go", "now"}));
    // Event functions bound before the first room.
    EXPECT_TRUE(r.moment_bound);
    EXPECT_TRUE(r.step_bound);
    EXPECT_EQ(r.create_member, -1);
    EXPECT_EQ(r.tagged, (std::vector<std::pair<int32_t, int32_t>>{{k_RefSequence, 0}}));
    EXPECT_EQ(r.has_tags, 1);
    EXPECT_EQ(r.has_any, 1);
    EXPECT_EQ(r.has_missing, 0);
    EXPECT_EQ(r.sprite_xoffset, 12);
    EXPECT_EQ(r.sequence_layer_types, (std::vector<double>{8}));
    EXPECT_EQ(r.edited_length, 90);
    // Written as [scale, hero, shadow, caption, flag]: a sequence's tracks read back reversed.
    EXPECT_EQ(r.edited_names, (std::vector<std::string>{"flag", "caption", "shadow", "hero", "scale"}));
    EXPECT_EQ(r.made_exists, 1);
    EXPECT_EQ(r.made_exists_after, 0);
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[0], "Unsupported track type");
    EXPECT_EQ(r.errors[1], "sequence_destroy() - can't delete a sequence created in the IDE");
    EXPECT_EQ(r.errors[2], "Invalid value found in keyframe array passed to keyframes property");
}

TEST_F(AppSequences, ADamagedTrackRecordStopsTheStartWithItsSequencesName)
{
    app_test::FixtureGame game;
    const std::string path = temp_file("kilnary_seqbad_");
    std::string error;
    ASSERT_TRUE(game.Build(k_manifest, path, functions, &error)) << error;
    // The bool track's type name becomes one no kind has (same length, so nothing moves).
    std::string bytes = app_test::ReadFile(path);
    const size_t at = bytes.find("KNBoolTrack");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 11, "KNBoolTrakk");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    g_run = SequenceRun{};
    testing::internal::CaptureStderr();
    const int code = game.Run();
    const std::string said = testing::internal::GetCapturedStderr();
    std::filesystem::remove(path);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(g_run.ran);
    EXPECT_NE(said.find("sequence 0 (\"seqIntro\")"), std::string::npos) << said;
    EXPECT_NE(said.find("KNBoolTrakk"), std::string::npos) << said;
}

}  // namespace

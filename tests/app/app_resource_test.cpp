// The resource rows in the running game: a datapack-built game (three script entries, one
// empty; a sprite and a room both named "dup"; a tilemap whose cells are coded as one run; a
// tileset with animated tiles; tags and a language table) started through App_Install and the
// restart loop. Its room code calls the resource built-ins by name and records what it saw.
// Also the registration of the whole resource group in its order.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/exception.h"
#include "engine/core/qj_object.h"
#include "engine/core/reference.h"
#include "engine/io/file_sandbox.h"
#include "engine/object/room_commands.h"
#include "engine/runner/language.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "tests/app/app_fixture.h"

namespace {

using builtintest::Val;
using app_test::CallBuiltin;

constexpr const char* k_manifest = R"({
  "game": {"name": "resgame", "speed": 60, "window_width": 64, "window_height": 48},
  "textures": {
    "pages": [{"width": 48, "height": 8, "checker": {"cell": 16, "colour": [0, 0, 255, 255]},
               "colour": [255, 0, 0, 255]}],
    "entries": [[0, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0], [16, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0],
                [32, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0]]
  },
  "sprites": [{"index": 0, "name": "dup", "frames": [0, 1, 2]}],
  "objects": [{"index": 0, "name": "oBase"}, {"index": 1, "name": "oChild", "parent": "oBase", "solid": true}],
  "scripts": [{"index": 0, "name": "scr_args"}, {"index": 2, "name": "scr_twice"}],
  "backgrounds": [{"index": 0, "name": "tsA", "entry": 1, "tile_width": 8, "tile_height": 8, "columns": 2, "tiles": 6,
                   "frames": 4,
                   "tile_frames": [0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 4, 0, 0, 5, 6, 7, 0]}],
  "rooms": [{"index": 0, "name": "dup", "width": 64, "height": 48, "creation_code": true,
             "layers": [{"name": "Tiles", "type": "tilemap", "depth": 100, "tileset": 0, "width": 2,
                         "height": 2, "cells": [7, 7, 7, 7]}]}],
  "tags": [{"kind": "sprite", "asset": "dup", "tags": ["red", "round"]},
           {"kind": "room", "asset": "dup", "tags": ["round"]},
           {"kind": "script", "asset": "scr_args", "tags": ["tool"]}],
  "languages": {"entries": ["k1", "k2", "k3"],
                "list": [{"name": "English", "region": "en", "texts": ["e1", "e2", "e3"]},
                         {"name": "Deutsch", "region": "de", "texts": ["d1", "d2", "d3"]}]}
})";

// What the room code saw.
struct ResourceRun {
    bool ran = false;
    std::vector<std::pair<int32_t, int32_t>> script_ids;  // (type, index) of asset_get_ids(5)
    int32_t kind12_length = -1, kind99_length = -1;
    double dup_type = -2;
    int32_t dup_index_type = 0;
    double instance_ref_type = -2, tileset_name_type = -2;
    std::vector<double> tiles;
    std::string room_name_of_ref;
    std::vector<std::vector<double>> passed;  // the arguments scr_args saw, per call
    std::vector<std::string> errors;          // the messages the checked calls raised, in order
    std::vector<std::string> tags_of_dup, tags_after_add, tags_after_remove;
    double add_first = -1, add_again = -1;
    std::vector<std::string> tagged_round;
    std::vector<std::pair<int32_t, int32_t>> round_ids;
    std::string language_text;
    int32_t language_count = -1;
    std::string strip_path;
    double width_a = -1, width_abc = -1;
    std::vector<double> tile5;
    std::vector<double> tileset_uvs, tileset_texture_uvs;
    bool tileset_texture_is_entry = false;
    std::string tileset_missing;
    bool tile4_listed = true;
    std::string name_of_script, name_of_missing;
    double ancestor = -1, own_ancestor = -1;
    double solid_child = -1;
};
ResourceRun g_run;

// Runs call and returns the message it raised ("" when none): thrown as a script exception,
// or handed to the error display, which the handler stands in for during the call.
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

std::vector<std::string> texts(const Val& array)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < array.Length(); ++i) out.push_back(array.At(i).Text());
    return out;
}

RValue* member(const Val& s, const char* name)
{
    return s.v.Is(RValueKind::Object) && s.v.obj ? s.v.obj->FindMemberByName(name) : nullptr;
}

RValue& knl_Script_scr_args(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    std::vector<double> seen;
    for (int i = 0; i < argc; ++i) seen.push_back(args[i]->real);
    g_run.passed.push_back(seen);
    value_from_real(&result, argc);
    return result;
}

RValue& knl_Script_scr_twice(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    value_from_real(&result, argc > 0 ? args[0]->real * 2 : 0);
    return result;
}

void room_code(CInstance* self, CInstance*)
{
    ResourceRun& r = g_run;
    r.ran = true;
    auto call = [self](const char* name, std::vector<Val> args = {}) { return CallBuiltin(self, name, std::move(args)); };

    // Asset look-up.
    Val ids = call("asset_get_ids", {5});
    for (int32_t i = 0; i < ids.Length(); ++i) {
        const RValue& e = ids.v.arr->m_items[i];
        r.script_ids.push_back({e.Is(RValueKind::Ref) ? Ref_Type(e.v64) : -1, Ref_Index(e.v64)});
    }
    r.kind12_length = call("asset_get_ids", {12}).Length();
    r.kind99_length = call("asset_get_ids", {99}).Length();
    r.dup_type = call("asset_get_type", {"dup"}).Num();
    Val dup = call("asset_get_index", {"dup"});
    r.dup_index_type = dup.v.Is(RValueKind::Ref) ? Ref_Type(dup.v.v64) : -1;
    Val instance;
    value_from_ref(&instance.v, k_RefInstance, 100001);
    r.instance_ref_type = call("asset_get_type", {instance}).Num();
    r.tileset_name_type = call("asset_get_type", {"tsA"}).Num();
    Val room_ref;
    value_from_ref(&room_ref.v, k_RefRoom, 0);
    r.room_name_of_ref = call("room_get_name", {room_ref}).Text();

    // The room's tilemap, decoded from its run.
    Val info = call("room_get_info", {0});
    if (RValue* layers = member(info, "layers")) {
        for (int32_t i = 0; layers->arr && i < layers->arr->m_length; ++i) {
            Val layer = Val::Of(layers->arr->m_items[i]);
            RValue* elements = member(layer, "elements");
            if (!elements || !elements->arr || elements->arr->m_length == 0) continue;
            if (RValue* tiles = member(Val::Of(elements->arr->m_items[0]), "tiles"))
                for (int32_t k = 0; tiles->arr && k < tiles->arr->m_length; ++k)
                    r.tiles.push_back(double(tiles->arr->m_items[k].v64));
        }
    }

    // Scripts by id, with arrays of arguments.
    const int32_t s = 100000;
    const Val list = Val::Array({1, 2, 3});
    call("script_execute_ext", {s, list, 1});
    call("script_execute_ext", {s, list, 1, 1});
    call("script_execute_ext", {s, list, 0, -1});
    call("script_execute", {s, 9, 8});
    r.errors.push_back(raised([&] { call("script_execute_ext", {s, list, 4}); }));
    r.errors.push_back(raised([&] { call("script_execute_ext", {s, 5}); }));
    r.errors.push_back(raised([&] { call("script_execute", {100001}); }));
    r.name_of_script = call("script_get_name", {100002}).Text();
    r.name_of_missing = call("script_get_name", {-1}).Text();

    // Objects.
    r.ancestor = call("object_is_ancestor", {1, 0}).Num();
    r.own_ancestor = call("object_is_ancestor", {0, 0}).Num();
    r.solid_child = call("object_get_solid", {1}).Num();

    // Tags from the data file and changed at run time.
    r.tags_of_dup = texts(call("asset_get_tags", {"dup"}));
    r.add_first = call("asset_add_tags", {0, Val::Array({"a", "a", "b"}), 3}).Num();
    r.add_again = call("asset_add_tags", {0, Val::Array({"a", "a", "b"}), 3}).Num();
    r.tags_after_add = texts(call("asset_get_tags", {0, 3}));
    call("asset_add_tags", {0, "c", 3});
    call("asset_remove_tags", {0, "round", 3});
    call("asset_remove_tags", {0, "a", 3});
    r.tags_after_remove = texts(call("asset_get_tags", {0, 3}));
    r.errors.push_back(raised([&] { call("asset_get_tags", {0}); }));
    r.tagged_round = texts(call("tag_get_assets", {"round"}));
    Val round_ids = call("tag_get_asset_ids", {Val::Array({"round", "tool"}), -1});
    for (int32_t i = 0; i < round_ids.Length(); ++i) {
        const RValue& e = round_ids.v.arr->m_items[i];
        r.round_ids.push_back({Ref_Type(e.v64), Ref_Index(e.v64)});
    }

    // The language table.
    r.language_count = LanguageTable_Count();
    const char* text = LanguageTable_Text(1, 1);
    r.language_text = text ? text : "";

    // Sprites: a strip of the three frames, and a font made of them.
    call("sprite_save_strip", {0, "strip.png"});
    SaveArea_ResolvePath("strip.png", &r.strip_path);
    Val font = call("font_add_sprite", {0, 65, Val::Bool(false), 0});
    call("draw_set_font", {font});
    r.width_a = call("string_width", {"A"}).Num();
    r.width_abc = call("string_width", {"ABC"}).Num();

    // Tilesets.
    Val tileset = call("tileset_get_info", {0});
    if (RValue* frames = member(tileset, "frames")) {
        Val f = Val::Of(*frames);
        if (RValue* five = member(f, "5"))
            for (int32_t k = 0; five->arr && k < five->arr->m_length; ++k) r.tile5.push_back(five->arr->m_items[k].real);
        r.tile4_listed = member(f, "4") != nullptr;
    }
    // The tileset's texture names its page entry, whose coordinates the tileset's own agree with.
    auto reals = [](const Val& array) {
        std::vector<double> out;
        for (int32_t k = 0; array.v.arr && k < array.v.arr->m_length; ++k) out.push_back(array.v.arr->m_items[k].real);
        return out;
    };
    Val tileset_texture = call("tileset_get_texture", {0});
    r.tileset_texture_is_entry = tileset_texture.v.Kind() == RValueKind::Ptr;
    r.tileset_texture_uvs = reals(call("texture_get_uvs", {tileset_texture}));
    r.tileset_uvs = reals(call("tileset_get_uvs", {0}));
    r.tileset_missing = raised([&] { call("tileset_get_uvs", {99}); });
    Game_RequestEnd();
}

// Reads a PNG's size and the colour of a pixel.
bool read_png(const std::string& path, int* width, int* height, std::vector<uint32_t>* pixels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    pixels->assign(size_t(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) return false;
    *width = int(image.width);
    *height = int(image.height);
    return true;
}

TEST(AppResources, TheGameLooksUpAssetsCallsScriptsAndReadsTagsAndLanguages)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("kilnary_res_" + std::to_string(::getpid()));
    fs::create_directories(root);
    setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    app_test::InstallHeadless();
    g_run = ResourceRun{};
    app_test::FixtureGame game;
    std::string error;
    ASSERT_TRUE(game.Build(k_manifest, (root / "res.win").string(),
                           {{"knl_RoomCC_dup_0_Create", app_test::Event(room_code)},
                            {"knl_Script_scr_args", reinterpret_cast<KnlFunction>(knl_Script_scr_args)},
                            {"knl_Script_scr_twice", reinterpret_cast<KnlFunction>(knl_Script_scr_twice)}},
                           &error))
        << error;
    ASSERT_EQ(game.Run(), 0);
    ASSERT_TRUE(g_run.ran);
    const ResourceRun& r = g_run;

    // Every script entry by id, the empty one too, as script references.
    const std::vector<std::pair<int32_t, int32_t>> scripts = {
        {k_RefScript, 100000}, {k_RefScript, 100001}, {k_RefScript, 100002}};
    EXPECT_EQ(r.script_ids, scripts);
    EXPECT_EQ(r.kind12_length, 0);
    EXPECT_EQ(r.kind99_length, 0);
    EXPECT_EQ(r.dup_type, 1) << "a sprite and a room share the name: the sprite wins";
    EXPECT_EQ(r.dup_index_type, k_RefSprite);
    EXPECT_EQ(r.instance_ref_type, -1);
    EXPECT_EQ(r.tileset_name_type, 13);
    EXPECT_EQ(r.room_name_of_ref, "dup");
    EXPECT_EQ(r.tiles, (std::vector<double>{7, 7, 7, 7}));

    const std::vector<std::vector<double>> passed = {{2, 3}, {2}, {}, {9, 8}};
    EXPECT_EQ(r.passed, passed);
    ASSERT_EQ(r.errors.size(), 4u);
    EXPECT_EQ(r.errors[0], "array base offset 4 is out of range 0..3");
    EXPECT_EQ(r.errors[1], "script_execute_ext : argument 2 is not an array");
    EXPECT_EQ(r.errors[2], "Trying to execute non-existing script.");
    EXPECT_EQ(r.errors[3], "asset_get_tags() - asset type argument is required");
    EXPECT_EQ(r.name_of_script, "scr_twice");
    EXPECT_EQ(r.name_of_missing, "<undefined>");

    EXPECT_EQ(r.ancestor, 1);
    EXPECT_EQ(r.own_ancestor, 0);
    EXPECT_EQ(r.solid_child, 1);

    EXPECT_EQ(r.tags_of_dup, (std::vector<std::string>{"red", "round"}));
    EXPECT_EQ(r.add_first, 1);
    EXPECT_EQ(r.add_again, 0);
    EXPECT_EQ(r.tags_after_add, (std::vector<std::string>{"round", "a", "b"}));
    // [round, a, b, c]: removing round moves c into its place, then removing a moves b.
    EXPECT_EQ(r.tags_after_remove, (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(r.tagged_round, (std::vector<std::string>{"dup"})) << "the room no longer carries round";
    // Each reference of kind -1 carries its own asset's kind.
    const std::vector<std::pair<int32_t, int32_t>> round_ids = {{k_RefSprite, 0}, {k_RefScript, 100000}};
    EXPECT_EQ(r.round_ids, round_ids);

    EXPECT_EQ(r.language_count, 2);
    EXPECT_EQ(r.language_text, "d2");

    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_FALSE(r.strip_path.empty());
    ASSERT_TRUE(read_png(r.strip_path, &width, &height, &pixels)) << r.strip_path;
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 8);
    // The checker's frames side by side: red, blue, red (RGBA bytes, red in the low byte).
    EXPECT_EQ(pixels[2], 0xFF0000FFu);
    EXPECT_EQ(pixels[18], 0xFFFF0000u);
    EXPECT_EQ(pixels[34], 0xFF0000FFu);

    // A, B and C each draw one frame of the sprite, 16 pixels wide.
    EXPECT_EQ(r.width_a, 16);
    EXPECT_EQ(r.width_abc, 3 * r.width_a);

    EXPECT_EQ(r.tile5, (std::vector<double>{5, 6, 7}));
    EXPECT_TRUE(r.tileset_texture_is_entry);
    ASSERT_EQ(r.tileset_uvs.size(), 8u);
    EXPECT_EQ(r.tileset_uvs, r.tileset_texture_uvs);
    // Entry 1 is the middle third of the 48 x 8 page.
    EXPECT_NEAR(r.tileset_uvs[0], 16.0 / 48, 1e-6);
    EXPECT_NEAR(r.tileset_uvs[2], 32.0 / 48, 1e-6);
    EXPECT_EQ(r.tileset_missing, "Trying to get texture from non-existing background.");
    EXPECT_FALSE(r.tile4_listed);
    fs::remove_all(root);
    unsetenv("XDG_DATA_HOME");
}

// Sets the 32-bit word at word of the payload of the first chunk called tag in the file.
bool patch_chunk_word(const std::string& path, const char* tag, uint32_t word, uint32_t value)
{
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Chunks follow the 8-byte container header: a tag, a length, the payload.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        uint32_t length = 0;
        std::memcpy(&length, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], tag, 4) == 0) {
            if (at + 8 + 4 * size_t(word) + 4 > bytes.size()) return false;
            std::memcpy(&bytes[at + 8 + 4 * size_t(word)], &value, 4);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            return bool(out);
        }
        at += 8 + length;
    }
    return false;
}

struct DamagedRun {
    bool ran = false;
    int32_t tags_of_dup = -1;
    int32_t languages = -1;
};
DamagedRun g_damaged;

void damaged_room_code(CInstance* self, CInstance*)
{
    g_damaged.ran = true;
    g_damaged.tags_of_dup = CallBuiltin(self, "asset_get_tags", {"dup"}).Length();
    g_damaged.languages = LanguageTable_Count();
    Game_RequestEnd();
}

// Counts that run past their chunk load nothing, and the game starts all the same.
TEST(AppResources, DamagedTagAndLanguageChunksLoadNothingAndTheGameStarts)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("kilnary_res_bad_" + std::to_string(::getpid()));
    fs::create_directories(root);
    app_test::InstallHeadless();
    const struct {
        const char* tag;
        uint32_t word, value;
    } cases[] = {
        {"TAGS", 1, 0x7FFFFFFF},  // the tag count
        {"LANG", 1, 0x10000000},  // the language count: languages x entries words would be asked for
        {"LANG", 2, 0x40000000},  // the entry count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " word " + std::to_string(c.word));
        g_damaged = DamagedRun{};
        app_test::FixtureGame game;
        std::string error;
        const std::string path = (root / "bad.win").string();
        ASSERT_TRUE(game.Build(k_manifest, path,
                               {{"knl_RoomCC_dup_0_Create", app_test::Event(damaged_room_code)},
                                {"knl_Script_scr_args", reinterpret_cast<KnlFunction>(knl_Script_scr_args)},
                                {"knl_Script_scr_twice", reinterpret_cast<KnlFunction>(knl_Script_scr_twice)}},
                               &error))
            << error;
        ASSERT_TRUE(patch_chunk_word(path, c.tag, c.word, c.value));
        ASSERT_EQ(game.Run(), 0);
        EXPECT_TRUE(g_damaged.ran);
        if (std::string(c.tag) == "TAGS") {
            EXPECT_EQ(g_damaged.tags_of_dup, 0);
            EXPECT_EQ(g_damaged.languages, 2) << "the other chunk still loads";
        } else {
            EXPECT_EQ(g_damaged.languages, 0);
            EXPECT_EQ(g_damaged.tags_of_dup, 2) << "the other chunk still loads";
        }
    }
    fs::remove_all(root);
}

// The resource group registers all of its rows, each at its place in the group's order: the
// first row of every part of the group at its order number.
TEST(AppResources, TheGroupRegistersEveryRowInItsOrder)
{
    app_test::InstallHeadless();
    Builtin_FreeTable();
    DummyConsole quiet;
    InitKNLFunctions(&quiet);
    const BuiltinRowList rows = BuiltinRows_Of(BuiltinRegistrar::Resource);
    ASSERT_EQ(rows.count, 192);
    const int32_t first = Builtin_IndexOf("sprite_exists");
    ASSERT_GE(first, 0);
    for (int32_t i = 0; i < rows.count; ++i) {
        SCOPED_TRACE(rows.rows[i].name);
        EXPECT_EQ(Builtin_IndexOf(rows.rows[i].name), first + i);
    }
    const std::map<int32_t, const char*> anchors = {
        {1, "sprite_exists"},     {16, "font_set_cache_size"},  {43, "texture_is_ready"},
        {56, "font_exists"},      {72, "script_exists"},        {76, "path_exists"},
        {108, "timeline_exists"}, {117, "object_exists"},       {132, "room_exists"},
        {150, "asset_get_index"}, {153, "animcurve_get"},       {171, "fx_create"},
        {185, "tag_get_asset_ids"}, {192, "asset_clear_tags"}};
    for (const auto& [order, name] : anchors) EXPECT_EQ(Builtin_IndexOf(name), first + order - 1) << name;
    // The rows of the areas built here are callable, not place-holders.
    for (const char* name : {"asset_get_ids", "script_execute_ext", "room_get_info", "object_is_ancestor",
                             "timeline_add", "asset_has_any_tag", "sprite_save_strip", "tileset_get_info"})
        EXPECT_FALSE(Builtin_IsPending(Builtin_IndexOf(name))) << name;
}

}  // namespace

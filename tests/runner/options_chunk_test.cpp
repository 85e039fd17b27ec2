// The options chunk in both layouts, its constants, and its round trip through datapack.
#include "engine/core/ref_array.h"
#include "engine/core/timing.h"
#include "engine/datafile/data_reader.h"
#include "engine/datafile/game_data.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "runner_test_support.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/general_writer.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/optn_writer.h"

namespace {

using datapack::OptionsInfo;
using runner_test::Capture;

std::vector<uint8_t> options_file(const OptionsInfo& info) {
    datapack::DataFileWriter file;
    datapack::GeneralInfo general;
    general.project_name = "options";
    datapack::write_general_chunk(file, general);
    datapack::write_options_chunk(file, info);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(file.finish(&bytes, &error)) << error;
    return bytes;
}

class OptionsChunkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Launch_ResetProcessState();
        Options_ResetProcessValues();
        Options_Reset();
    }
    void TearDown() override {
        Code_End();
        Launch_ResetProcessState();
        Options_ResetProcessValues();
    }

    // Loads bytes as the game data and runs the options reader over its OPTN payload.
    bool load(const std::vector<uint8_t>& bytes, uint8_t bytecode_version = 17, int32_t cut = 0) {
        uint32_t length = 0;
        int64_t at = runner_test::find_chunk(bytes, "OPTN", &length);
        EXPECT_GE(at, 0);
        EXPECT_TRUE(DataFile_SetData(bytes.data(), uint32_t(bytes.size())));
        GameData().header.version = bytecode_version;
        errors.clear();
        DataReader reader(GameData().data, GameData().size, uint32_t(at), length - uint32_t(cut), &errors);
        return Options_Load(reader);
    }

    ReadErrors errors;
};

TEST_F(OptionsChunkTest, NewerLayoutSwitchesAndValues) {
    OptionsInfo info;
    info.flags = (1ull << 0) | (1ull << 1) | (1ull << 15) | (1ull << 21) | (1ull << 23) | (1ull << 27) |
                 (1ull << 28) | (1ull << 7) | (1ull << 40);
    info.window_colour = 0x00123456;
    info.value_10 = 55;
    info.value_24 = 24;
    info.value_28 = 28;
    info.value_38 = 0;
    ASSERT_TRUE(load(options_file(info)));
    EXPECT_FALSE(errors.failed()) << errors.message();
    const GameOptions& o = Game_Options();
    EXPECT_TRUE(o.fullscreen);
    EXPECT_FALSE(o.show_cursor);
    EXPECT_FALSE(o.alt_enter_fullscreen);
    EXPECT_TRUE(o.freeze_when_inactive);
    EXPECT_TRUE(o.always_offer_ignore);
    EXPECT_TRUE(o.collision_compatibility);
    EXPECT_TRUE(o.file_sandbox_off);
    EXPECT_FALSE(g_ArrayCopyOnWrite);
    EXPECT_EQ(o.window_colour, 0xFF123456u);
    EXPECT_EQ(o.window_colour_raw, 0x00123456u);
    EXPECT_EQ(o.value_10, 55);
    EXPECT_EQ(o.value_24, 24);
    EXPECT_EQ(o.value_28, 28);
    EXPECT_FALSE(o.value_38);
    // Stored bits come through; bits that are not read (7, 40) do not.
    EXPECT_EQ(o.stored_flags, (1ull << 1) | (1ull << 23));
}

TEST_F(OptionsChunkTest, NewerLayoutOfAnotherVersionChangesNothing) {
    OptionsInfo info;
    info.layout_version = 3;
    info.flags = 0;
    info.window_colour = 0x00FF00;
    info.constants = {{"@@DrawColour", "0xFF"}};
    EXPECT_FALSE(load(options_file(info)));
    const GameOptions& o = Game_Options();
    EXPECT_TRUE(o.show_cursor);
    EXPECT_TRUE(o.alt_enter_fullscreen);
    EXPECT_EQ(o.window_colour, 0xFF000000u);
    EXPECT_EQ(o.draw_colour, 0xFF000000u);
    EXPECT_TRUE(g_ArrayCopyOnWrite);
}

TEST_F(OptionsChunkTest, CommandLineAndModeLimitTheSwitches) {
    OptionsInfo info;
    info.flags = (1ull << 0) | (1ull << 28);
    Launch_Options().in_a_window = true;
    Launch_Options().wallpaper = true;
    ASSERT_TRUE(load(options_file(info)));
    EXPECT_FALSE(Game_Options().fullscreen);
    EXPECT_FALSE(Game_Options().file_sandbox_off);
}

TEST_F(OptionsChunkTest, Bit23IsReadOnlyFromBytecodeVersionFive) {
    OptionsInfo info;
    info.flags = 1ull << 23;
    ASSERT_TRUE(load(options_file(info), 4));
    EXPECT_EQ(Game_Options().stored_flags & (1ull << 23), 0u);
    ASSERT_TRUE(load(options_file(info), 5));
    EXPECT_NE(Game_Options().stored_flags & (1ull << 23), 0u);
}

TEST_F(OptionsChunkTest, OlderLayoutFields) {
    OptionsInfo info;
    info.new_layout = false;
    info.flags = (1ull << 0) | (1ull << 9) | (1ull << 15) | (1ull << 21) | (1ull << 3) | (1ull << 22) |
                 (1ull << 27) | (1ull << 28);
    info.window_colour = 0x804020;
    info.value_10 = 77;
    info.value_24 = 5;
    info.value_28 = 6;
    info.constants = {{"@@VersionMajor", "1"}, {"@@VersionRevision", "42"}};
    // Collision compatibility, the sandbox and copy-on-write are not in the older layout: the
    // values they had stay.
    g_ArrayCopyOnWrite = false;
    Game_Options().stored_flags = (1ull << 24) | (1ull << 25);
    ASSERT_TRUE(load(options_file(info)));
    EXPECT_FALSE(errors.failed()) << errors.message();
    const GameOptions& o = Game_Options();
    EXPECT_TRUE(o.fullscreen);
    EXPECT_FALSE(o.show_cursor);
    EXPECT_TRUE(o.alt_enter_fullscreen);
    EXPECT_TRUE(o.freeze_when_inactive);
    EXPECT_TRUE(o.always_offer_ignore);
    EXPECT_EQ(o.window_colour, 0xFF804020u);
    EXPECT_EQ(o.value_10, 77);
    EXPECT_EQ(o.value_24, 5);
    EXPECT_EQ(o.value_28, 6);
    EXPECT_TRUE(o.value_38);
    EXPECT_EQ(o.stored_flags, (1ull << 3) | (1ull << 22));  // 24 and 25 were cleared
    EXPECT_FALSE(o.collision_compatibility);
    EXPECT_FALSE(o.file_sandbox_off);
    EXPECT_FALSE(g_ArrayCopyOnWrite);
    EXPECT_EQ(o.version_major, 1);
    EXPECT_EQ(o.version_revision, 42);
}

TEST_F(OptionsChunkTest, ConstantsSetTheirValues) {
    struct Case {
        const char* text;
        uint32_t colour;
    };
    const Case colours[] = {{"0xFF00", 0x0000FF00u}, {"255", 0xFFu}, {"010", 8u},
                            {"0XffFFffFF", 0xFFFFFFFFu}, {"-1", 0xFFFFFFFFu}, {"", 0u}, {"junk", 0u}};
    for (const Case& c : colours) {
        SCOPED_TRACE(c.text);
        OptionsInfo info;
        info.constants = {{"@@DrawColour", c.text}, {"@@Unknown", "9"}};
        ASSERT_TRUE(load(options_file(info)));
        EXPECT_EQ(Game_Options().draw_colour, c.colour);
        EXPECT_EQ(Game_Options().start_draw_colour, c.colour);
    }

    OptionsInfo info;
    info.constants = {{"@@SleepMargin", "2"}, {"@@VersionMajor", "3"}, {"@@VersionMinor", "4x"},
                      {"@@VersionBuild", "x"}, {"@@VersionRevision", "0010"}};
    ASSERT_TRUE(load(options_file(info)));
    EXPECT_EQ(Timing_GetSleepMargin(), 2);
    EXPECT_EQ(Game_Options().version_major, 3);
    EXPECT_EQ(Game_Options().version_minor, 4);
    EXPECT_EQ(Game_Options().version_build, 0);
    EXPECT_EQ(Game_Options().version_revision, 10);
}

TEST_F(OptionsChunkTest, ShortOrLyingChunksFailTheReadInsteadOfOverreading) {
    OptionsInfo old_layout;
    old_layout.new_layout = false;
    load(options_file(old_layout), 17, 0x20);  // cut into the fields
    EXPECT_TRUE(errors.failed());

    // A constant count far beyond the payload.
    std::vector<uint8_t> bytes = options_file(OptionsInfo{});
    int64_t at = runner_test::find_chunk(bytes, "OPTN");
    bytes[size_t(at) + 0x3C + 3] = 0x10;
    load(bytes);
    EXPECT_TRUE(errors.failed());

    // A constant whose name offset lies outside the file.
    OptionsInfo one;
    one.constants = {{"@@SleepMargin", "4"}};
    bytes = options_file(one);
    at = runner_test::find_chunk(bytes, "OPTN");
    bytes[size_t(at) + 0x40 + 3] = 0x7F;
    Timing_SetSleepMargin(10);
    load(bytes);
    EXPECT_TRUE(errors.failed());
    EXPECT_EQ(Timing_GetSleepMargin(), 10);
}

TEST_F(OptionsChunkTest, ResetAndProcessValues) {
    GameOptions& o = Game_Options();
    o.show_cursor = false;
    o.always_offer_ignore = true;
    o.window_colour = 0xFF112233;
    o.collision_compatibility = true;
    Options_SetShowErrorDialogs(false);
    Options_Reset();
    EXPECT_TRUE(o.show_cursor);
    EXPECT_FALSE(o.always_offer_ignore);
    EXPECT_TRUE(o.show_error_dialogs);
    // The reset of a load leaves the process values alone...
    EXPECT_EQ(o.window_colour, 0xFF112233u);
    EXPECT_TRUE(o.collision_compatibility);
    // ...which go back at the top of each pass of the restart loop.
    g_ArrayCopyOnWrite = false;
    Timing_SetSleepMargin(3);
    Options_ResetProcessValues();
    EXPECT_EQ(o.window_colour, 0xFF000000u);
    EXPECT_FALSE(o.collision_compatibility);
    EXPECT_EQ(o.draw_colour, 0xFF000000u);
    EXPECT_EQ(o.start_draw_colour, 0xFFFFFFFFu);
    EXPECT_TRUE(g_ArrayCopyOnWrite);
    EXPECT_EQ(Timing_GetSleepMargin(), 10);
}

TEST_F(OptionsChunkTest, RoundTripThroughTheDatapackWriterTable) {
    const char* manifest_text = R"({
      "game": {"name": "optn", "window_width": 320, "window_height": 240},
      "options": {"layout": "new", "show_cursor": false, "freeze_when_inactive": true,
                  "collision_compatibility": true, "window_colour": 4210752,
                  "constants": {"@@DrawColour": "0x00FF00", "@@VersionBuild": "12"}}
    })";
    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(manifest_text, manifest, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datapack::build_data_file(manifest, &bytes, &error)) << error;

    Capture capture;
    Options_RegisterReader();
    ASSERT_TRUE(DataFile_SetData(bytes.data(), uint32_t(bytes.size())));
    ASSERT_TRUE(Code_Load(GameData().data, GameData().size));
    Options_Reset();
    LoadGameData();
    EXPECT_TRUE(Capture::errors().empty());
    const GameOptions& o = Game_Options();
    EXPECT_FALSE(o.show_cursor);
    EXPECT_TRUE(o.alt_enter_fullscreen);  // the writer's default
    EXPECT_TRUE(o.freeze_when_inactive);
    EXPECT_TRUE(o.collision_compatibility);
    EXPECT_EQ(o.window_colour, 0xFF404040u);
    EXPECT_EQ(o.draw_colour, 0x0000FF00u);
    EXPECT_EQ(o.version_build, 12);
}

TEST_F(OptionsChunkTest, ManifestWithoutOptionsWritesNoChunk) {
    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(R"({"game": {"name": "none"}})", manifest, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datapack::build_data_file(manifest, &bytes, &error)) << error;
    EXPECT_LT(runner_test::find_chunk(bytes, "OPTN"), 0);

    ASSERT_TRUE(datapack::parse_manifest(R"({"options": {"layout": "sideways"}})", manifest, &error));
    EXPECT_FALSE(datapack::build_data_file(manifest, &bytes, &error));
    EXPECT_NE(error.find("options.layout"), std::string::npos) << error;
}

TEST(OptionsNumbersTest, DecimalAndPrefixedTexts) {
    EXPECT_EQ(Options_ParseDecimal("12"), 12);
    EXPECT_EQ(Options_ParseDecimal("  -7x"), -7);
    EXPECT_EQ(Options_ParseDecimal("x7"), 0);
    EXPECT_EQ(Options_ParseDecimal(nullptr), 0);
    EXPECT_EQ(Options_ParseDecimal("99999999999"), INT32_MAX);
    EXPECT_EQ(Options_ParsePrefixed("0x1g"), 1u);
    EXPECT_EQ(Options_ParsePrefixed("019"), 1u);  // octal stops at 9
    EXPECT_EQ(Options_ParsePrefixed("0x1FFFFFFFF"), 0xFFFFFFFFu);
}

} // namespace

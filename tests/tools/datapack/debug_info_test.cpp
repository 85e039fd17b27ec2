// The debug-info file beside a data file: datapack writes the line maps of its bytecode listings
// and the names of instance creation code, the engine reads them back, and a damaged file
// gives no line map rather than reads past its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/bytecode/vm_buffer.h"
#include "engine/datafile/debug_info.h"
#include "tools/datapack/lib/debug_info_writer.h"
#include "tools/datapack/lib/manifest.h"

namespace {

const char* const k_manifest = R"({
  "game": {"name": "lines", "window_width": 32, "window_height": 32},
  "objects": [{"index": 0, "name": "oThing", "events": [{"event": "Create", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmA", "creation_code": ["inst_a"],
             "instances": [{"object": "oThing", "x": 0, "y": 0}, {"object": "oThing", "x": 1, "y": 0, "creation_code": "inst_a"}]}],
  "bytecode": {
    "knl_Object_oThing_Create_0": ["# two lines of code", "push.i.e 1", "", "popz.i", "exit.i"],
    "knl_RoomCC_inst_a": ["exit.i"]
  }
})";

struct DebugInfoFile : testing::Test {
    void TearDown() override { DebugInfo_Free(); }
};

TEST_F(DebugInfoFile, LineMapsAndInstanceNamesRoundTrip)
{
    datapack::Manifest m;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(k_manifest, m, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datapack::build_debug_info_file(m, &bytes, &error)) << error;
    ASSERT_TRUE(DebugInfo_SetData(bytes.data(), uint32_t(bytes.size())));

    const int row = m.function_row("knl_Object_oThing_Create_0");
    const uint8_t* pairs = nullptr;
    uint32_t count = 0;
    const char* source = nullptr;
    ASSERT_TRUE(DebugInfo_LineMap(row, &pairs, &count, &source));
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::string(source), m.bytecode.at("knl_Object_oThing_Create_0"));
    // Each instruction maps to its listing line: the comment and the empty line count.
    std::vector<uint8_t> copy(pairs, pairs + 8 * count);
    VMBuffer map(copy.data(), int32_t(copy.size()), false);
    const int32_t lines[] = {2, 4, 5};
    const int32_t offsets[] = {0, 4, 8};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LineMapEntry* entry = LineMap_FindEntry(&map, offsets[i]);
        EXPECT_EQ(LineMap_MapToSourceLine(entry, source), lines[i]);
    }
    EXPECT_EQ(LineMap_GetSourceLine(LineMap_FindEntry(&map, 4), source), "popz.i");
    // Only the instance that has creation code is named.
    EXPECT_STREQ(DebugInfo_InstanceName(0), "knl_RoomCC_inst_a");
    EXPECT_EQ(DebugInfo_InstanceName(1), nullptr);
    // A row without bytecode has no record.
    EXPECT_FALSE(DebugInfo_LineMap(row + 100, &pairs, &count, &source));
}

// A file: "FORM", size, "DBGI" {1 slot, 1 record at 32}, the record's words.
std::vector<uint8_t> file_with_record(const std::vector<uint32_t>& record, const std::string& tail)
{
    std::vector<uint32_t> words = {0, 0, 0, 0, 1, 0, 1, 32};
    std::memcpy(&words[0], "FORM", 4);
    std::memcpy(&words[2], "DBGI", 4);
    words.insert(words.end(), record.begin(), record.end());
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const uint32_t payload = uint32_t(bytes.size() - 8), chunk = uint32_t(bytes.size() - 16);
    std::memcpy(&bytes[4], &payload, 4);
    std::memcpy(&bytes[12], &chunk, 4);
    return bytes;
}

TEST_F(DebugInfoFile, ADamagedRecordGivesNoLineMap)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> record;
        std::string tail;
        bool ok;
    };
    const Case cases[] = {
        {"whole", {2, 0, 0, 3}, std::string("abc\0", 4), true},
        {"an odd word count", {1, 0, 3}, std::string("abc\0", 4), false},
        {"pairs past the end", {1000, 0, 0, 3}, std::string("abc\0", 4), false},
        {"text past the end", {2, 0, 0, 300}, std::string("abc\0", 4), false},
        {"text without its zero", {2, 0, 0, 4}, "abcd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = file_with_record(c.record, c.tail);
        ASSERT_TRUE(DebugInfo_SetData(bytes.data(), uint32_t(bytes.size())));
        const uint8_t* pairs = nullptr;
        uint32_t count = 0;
        const char* source = nullptr;
        EXPECT_EQ(DebugInfo_LineMap(0, &pairs, &count, &source), c.ok);
    }
}

TEST_F(DebugInfoFile, TheFileLiesBesideTheGameWhateverItsDirectoriesAreCalled)
{
    EXPECT_EQ(DebugInfo_PathFor("/games/cards.win"), "/games/cards.qjdebug");
    EXPECT_EQ(DebugInfo_PathFor("/games.v2/cards"), "/games.v2/cards.qjdebug");
    EXPECT_EQ(DebugInfo_PathFor("cards"), "cards.qjdebug");
}

// A character cut short at the end of the text ends the count there: the bytes after the
// terminator are never read as more lines.
TEST(LineMapText, ACutCharacterStopsAtTheTerminator)
{
    const char text[] = "a\n\xF0\0\n\n\n";
    const LineMapEntry entry{0, 10};
    EXPECT_EQ(LineMap_MapToSourceLine(&entry, text), 2);
    EXPECT_EQ(LineMap_GetSourceLine(&entry, text), "\xF0");
}

} // namespace

namespace {

// A game rebuilt without bytecode keeps no debug-info file from its earlier build: the runner
// would read the old line maps and instance names beside the new data.
TEST(DebugInfoRebuild, ABuildWithoutBytecodeRemovesTheFileAnEarlierBuildLeft)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kilnary_qjdebug_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path data = dir / "game.win", debug = dir / "game.qjdebug";
    const auto build = [&](const char* manifest_text) {
        const fs::path manifest = dir / "manifest.json";
        std::ofstream(manifest) << manifest_text;
        const std::string command = std::string("\"") + KILNARY_DATAPACK_EXE + "\" build \"" + manifest.string() +
                                    "\" \"" + data.string() + "\"";
        return std::system(command.c_str());
    };
    ASSERT_EQ(build(k_manifest), 0);
    ASSERT_TRUE(fs::exists(debug));
    const char* const without_bytecode = R"({
      "game": {"name": "lines", "window_width": 32, "window_height": 32},
      "objects": [{"index": 0, "name": "oThing", "events": [{"event": "Create", "number": 0}]}],
      "rooms": [{"index": 0, "name": "rmA", "instances": [{"object": "oThing", "x": 0, "y": 0}]}]
    })";
    ASSERT_EQ(build(without_bytecode), 0);
    EXPECT_TRUE(fs::exists(data));
    EXPECT_FALSE(fs::exists(debug));
    // A second build without bytecode has nothing to remove and succeeds.
    EXPECT_EQ(build(without_bytecode), 0);
    // A path that cannot be removed (a directory with something in it) is an error, not a
    // silent leftover.
    fs::create_directories(debug / "inner");
    EXPECT_NE(build(without_bytecode), 0);
    EXPECT_TRUE(fs::exists(debug / "inner"));
    fs::remove_all(dir);
}

}  // namespace

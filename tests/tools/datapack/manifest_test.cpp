// The content manifest: pinned indices with placeholders in the gaps, the compiled function
// table's rows, and the errors a bad manifest gives.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/room_writer.h"
#include "tests/support/source_tree.h"

namespace {

using datapack::FunctionKind;
using datapack::Manifest;
using datapack::ManifestKind;

std::string fixture_path()
{
    return kilnary_test::SourceDir() + "/tests/fixtures/datafile/fixture_manifest.json";
}

TEST(Manifest, GapsBecomeNamedPlaceholders)
{
    Manifest m;
    std::string error;
    ASSERT_TRUE(datapack::load_manifest(fixture_path(), m, &error)) << error;
    const auto& objects = m.list(ManifestKind::Object);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].name, "oGame");
    EXPECT_TRUE(objects[1].placeholder);
    EXPECT_EQ(objects[1].name, "object_placeholder_1");
    EXPECT_EQ(objects[2].name, "oCard");
    EXPECT_EQ(objects[2].index, 2);
    ASSERT_EQ(m.list(ManifestKind::Sprite).size(), 2u);
    EXPECT_EQ(m.list(ManifestKind::Sprite)[0].name, "sprite_placeholder_0");
    EXPECT_EQ(m.list(ManifestKind::Script)[1].name, "script_placeholder_1");
    EXPECT_EQ(m.general.room_order, (std::vector<int32_t>{1, 0}));
}

TEST(Manifest, CompiledFunctionTableKeepsPinsAndAppendsTheRest)
{
    Manifest m;
    std::string error;
    ASSERT_TRUE(datapack::load_manifest(fixture_path(), m, &error)) << error;
    const std::vector<std::pair<std::string, FunctionKind>> expected = {
        {"knl_Placeholder_0", FunctionKind::Placeholder},
        {"knl_Script_find_recipe_for_stack", FunctionKind::Script},
        {"knl_Script_card_lists", FunctionKind::Script},
        {"knl_Object_oGame_Create_0", FunctionKind::ObjectEvent},
        {"knl_Object_oGame_Step_0", FunctionKind::ObjectEvent},
        {"knl_Object_oCard_Draw_0", FunctionKind::ObjectEvent},
        {"knl_GlobalScript_card_helpers", FunctionKind::GlobalScript},
        {"knl_RoomCC_rmBoard_0_Create", FunctionKind::RoomCreation},
        {"knl_RoomCC_rmBoard_1_PreCreate", FunctionKind::RoomCreation},
        {"knl_RoomCC_rmTitle_0_Create", FunctionKind::RoomCreation},
    };
    ASSERT_EQ(m.functions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.functions[i].name, expected[i].first);
        EXPECT_EQ(m.functions[i].kind, expected[i].second);
    }
    EXPECT_EQ(m.function_row("knl_GlobalScript_card_helpers"), 6);
    EXPECT_EQ(m.function_row("knl_Placeholder_0"), -1);
}

TEST(Manifest, BadManifestsAreRejectedWithAMessage)
{
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"{\"sprites\": [", "not valid JSON"},
        {"{} {}", "text after its JSON object"},
        {"[]", "must be a JSON object"},
        {"{\"sprites\": [{\"index\": 0, \"name\": \"a\"}, {\"index\": 0, \"name\": \"b\"}]}", "pinned twice"},
        {"{\"sprites\": [{\"index\": 0, \"name\": \"a\"}, {\"index\": 1, \"name\": \"a\"}]}", "used twice"},
        {"{\"sprites\": [{\"index\": -1, \"name\": \"a\"}]}", "outside 0-99999"},
        {"{\"sprites\": [{\"index\": 100000, \"name\": \"a\"}]}", "outside 0-99999"},
        {"{\"sprites\": [{\"index\": 0, \"name\": \"not ok\"}]}", "not an identifier"},
        {"{\"sprites\": [{\"index\": 0}]}", "missing \"name\""},
        {"{\"sprites\": [{\"index\": \"0\", \"name\": \"a\"}]}", "must be an integer"},
        {"{\"sprites\": [{\"index\": 1, \"name\": \"sprite_placeholder_0\"}]}", "placeholder"},
        {"{\"game\": {\"room_order\": [\"nowhere\"]}}", "not a room"},
        {"{\"game\": {\"speed\": -1}}", "must be 0 (not set) or above"},
        {"{\"game\": {\"window_width\": -5}}", "out of range"},
        {"{\"functions\": [{\"index\": 0, \"name\": \"helper\"}]}", "is not a knl_Script_"},
        {"{\"scripts\": [{\"index\": 0, \"name\": \"a\"}], \"functions\": [{\"index\": 0, \"name\": "
         "\"knl_Script_a\"}, {\"index\": 1, \"name\": \"knl_Script_a\"}]}",
         "pinned twice"},
        {"{\"global_scripts\": [\"g\", \"g\"]}", "listed twice"},
        {"{\"rooms\": [{\"index\": 0, \"name\": \"r\", \"creation_code\": 3}]}", "creation_code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Manifest m;
        std::string error;
        EXPECT_FALSE(datapack::parse_manifest(c.json, m, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(Manifest, GameSpeedZeroMeansNotSet)
{
    Manifest m;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest("{\"game\": {\"speed\": 0}}", m, &error)) << error;
    EXPECT_EQ(m.general.game_speed, 0.0f);
    ASSERT_TRUE(datapack::parse_manifest("{\"game\": {}}", m, &error)) << error;
    EXPECT_EQ(m.general.game_speed, 60.0f);
}

TEST(Manifest, ARoomsOwnCodeIsItsCodeKeyOrItsOneCreationCode)
{
    struct Case {
        const char* keys;
        const char* function;  // the room's code, or null for none
    };
    const Case cases[] = {
        {R"("creation_code": true)", "knl_RoomCC_r_0_Create"},
        {R"("creation_code": "solo")", "knl_RoomCC_solo"},
        {R"("creation_code": ["solo"])", nullptr},  // a list says which with "code"
        {R"("creation_code": ["a", "b"], "code": "b")", "knl_RoomCC_b"},
        {R"("creation_code": ["a", "b"])", nullptr},
        {R"("creation_code": false)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Manifest m;
        std::string error;
        ASSERT_TRUE(datapack::parse_manifest(std::string(R"({"rooms": [{"index": 0, "name": "r", )") + c.keys + "}]}", m,
                                             &error))
            << error;
        std::vector<datapack::RoomSpec> rooms;
        ASSERT_TRUE(datapack::rooms_from_manifest(m, &rooms, &error)) << error;
        ASSERT_EQ(rooms.size(), 1u);
        EXPECT_EQ(rooms[0].creation_code, c.function ? m.function_row(c.function) : -1);
        if (c.function) { EXPECT_GE(rooms[0].creation_code, 0); }
    }
}

TEST(Manifest, BuildWritesTheGlobalScriptRows)
{
    Manifest m;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(
        "{\"global_scripts\": [\"a\", \"b\"], \"functions\": [{\"index\": 4, \"name\": \"knl_GlobalScript_b\"}]}",
        m, &error))
        << error;
    EXPECT_EQ(m.function_row("knl_GlobalScript_b"), 4);
    EXPECT_EQ(m.function_row("knl_GlobalScript_a"), 5);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datapack::build_data_file(m, &bytes, &error)) << error;
    // Find GLOB and read its list.
    auto word = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    size_t glob = 0;
    for (size_t pos = 8; pos + 8 <= bytes.size(); pos += 8 + word(pos + 4))
        if (std::string(reinterpret_cast<const char*>(&bytes[pos]), 4) == "GLOB") glob = pos + 8;
    ASSERT_NE(glob, 0u);
    EXPECT_EQ(word(glob), 2u);
    EXPECT_EQ(word(glob + 4), 5u);
    EXPECT_EQ(word(glob + 8), 4u);
    EXPECT_EQ(word(4), bytes.size() - 8);
}

} // namespace

namespace {

TEST(Manifest, ABackgroundsImageMustBeATextureEntry)
{
    Manifest m;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(R"({"backgrounds": [{"index": 0, "name": "bgX", "entry": 2}]})", m, &error))
        << error;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(datapack::build_data_file(m, &bytes, &error));
    EXPECT_EQ(error, "BGND: background bgX names texture entry 2, which does not exist");
}

} // namespace

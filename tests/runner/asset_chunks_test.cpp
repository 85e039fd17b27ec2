// Timelines, backgrounds and rooms written by datapack from a manifest and read back by the
// runner's chunk readers; the timeline table's run-time additions and deletions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/datafile/game_data.h"
#include "engine/object/object_def.h"
#include "engine/object/timeline.h"
#include "engine/runner/background.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/timeline_load.h"
#include "engine/script/code_entries.h"
#include "runner_test_support.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/room_writer.h"

namespace {

constexpr const char* k_manifest = R"({
  "game": {"name": "assets", "instance_id_counter": 100000},
  "objects": [{"index": 0, "name": "oA", "events": [{"event": "Step"}]}, {"index": 2, "name": "oB"}],
  "rooms": [
    {"index": 1, "name": "rmMain", "width": 320, "height": 200, "speed": 45, "persistent": true,
     "views_enabled": true, "creation_code": ["main_code", "b_code", "b_pre"], "code": "main_code",
     "views": [{"visible": true, "view": [10, 20, 160, 100], "port": [0, 0, 320, 200], "object": "oB"}],
     "instances": [{"object": "oA", "x": 4, "y": 8},
                   {"object": "oB", "x": 16, "y": 32, "id": 100050, "creation_code": "b_code", "pre_create_code": "b_pre",
                    "xscale": 2, "colour": 2164260863, "angle": 90},
                   {"object": "oA"}]}
  ],
  "timelines": [
    {"index": 0, "name": "tlFirst", "moments": [{"step": 30, "function": "knl_Object_oA_Step_0"}, {"step": 5}]},
    {"index": 2, "name": "tlThird", "moments": []}
  ],
  "backgrounds": [
    {"index": 1, "name": "bgTiles", "smooth": true, "tile_width": 16, "tile_height": 8, "columns": 4, "tiles": 3,
     "frames": 2, "frame_length": 250000, "tile_frames": [0, 1, 1, 2, 2, 0], "collision_sprite": 7}
  ]
})";

class AssetChunksTest : public ::testing::Test {
protected:
    void SetUp() override {
        Thread_MarkMain();
        RoomHooks_Reset();
        Room_ClearAll();
        TimeLine_Init();
        Background_Init();
        std::string error;
        ASSERT_TRUE(datapack::parse_manifest(k_manifest, m_manifest, &error)) << error;
        ASSERT_TRUE(datapack::build_data_file(m_manifest, &m_file, &error)) << error;
    }
    void TearDown() override {
        Room_ClearAll();
        TimeLine_FreeAll();
        Background_Init();
        RoomHooks_Reset();
    }

    // Runs a chunk reader over the chunk of that tag in the built file.
    void read(const char* tag, ChunkReaderFn reader) {
        uint32_t length = 0;
        int64_t at = runner_test::find_chunk(m_file, tag, &length);
        ASSERT_GE(at, 0) << tag;
        DataReader payload(m_file.data(), uint32_t(m_file.size()), uint32_t(at), length, &m_errors);
        ChunkContext chunk{datapack::tag_value(tag), {}, payload, GameData()};
        reader(chunk);
        ASSERT_FALSE(m_errors.failed()) << m_errors.message();
    }

    datapack::Manifest m_manifest;
    std::vector<uint8_t> m_file;
    ReadErrors m_errors;
};

TEST_F(AssetChunksTest, TimelinesComeBackWithEmptySlotsNamesAndOrderedMoments) {
    read("TMLN", TimeLine_Load);
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_EQ(TimeLine_CountDefined(), 2);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
    EXPECT_STREQ(TimeLine_GetName(2), "tlThird");
    EXPECT_EQ(TimeLine_FindByName("tlThird"), 2);
    EXPECT_EQ(TimeLine_FindByName("tlMissing"), -1);
    std::vector<int32_t> ids;
    TimeLine_CollectIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));

    CTimeLine* t = TimeLine_AtIndex(0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetMomentCount(), 2);
    // Written in step order whatever the manifest's order; a moment without a function has
    // no code, the other the compiled row of its function.
    EXPECT_EQ(t->GetMomentTime(0), 5);
    EXPECT_EQ(t->GetMomentTime(1), 30);
    auto* quiet = reinterpret_cast<CEvent*>(t->GetMomentEvent(0));
    auto* step = reinterpret_cast<CEvent*>(t->GetMomentEvent(1));
    ASSERT_NE(quiet, nullptr);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(quiet->m_code, nullptr);
    ASSERT_NE(step->m_code, nullptr);
    EXPECT_EQ(step->m_code->m_number, m_manifest.function_row("knl_Object_oA_Step_0"));
    EXPECT_EQ(TimeLine_AtIndex(2)->GetMomentCount(), 0);
}

TEST_F(AssetChunksTest, TimelineAddAndDeleteShiftNamesWithTheirTimelines) {
    for (int i = 0; i < 5; ++i) TimeLine_Add();
    EXPECT_EQ(TimeLine_Add(), 5);
    EXPECT_STREQ(TimeLine_GetName(5), "__newtimeline5");

    TimeLine_Init();
    CTimeLine* a = new CTimeLine();
    CTimeLine* b = new CTimeLine();
    CTimeLine* c = new CTimeLine();
    TimeLine_SetCount(3);
    TimeLine_Store(0, a, "tlA");
    TimeLine_Store(1, b, "tlB");
    TimeLine_Store(2, c, "tlC");
    EXPECT_TRUE(TimeLine_Delete(0));
    EXPECT_EQ(TimeLine_AtIndex(0), b);
    EXPECT_STREQ(TimeLine_GetName(0), "tlB");
    EXPECT_EQ(TimeLine_AtIndex(1), c);
    EXPECT_STREQ(TimeLine_GetName(1), "tlC");
    EXPECT_EQ(TimeLine_AtIndex(2), nullptr);
    EXPECT_STREQ(TimeLine_GetName(2), "<undefined>");
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_EQ(TimeLine_CountDefined(), 2);
    EXPECT_FALSE(TimeLine_Delete(2));
    EXPECT_FALSE(TimeLine_Delete(-1));
    EXPECT_FALSE(TimeLine_Delete(3));
}

TEST_F(AssetChunksTest, TimelineManifestMistakesAreReported) {
    struct Case {
        const char* timelines;
        const char* message;
    } cases[] = {
        {R"([{"index": 0, "name": "t", "moments": [{"step": 1}, {"step": 1}]}])", "step 1 appears twice"},
        {R"([{"index": 0, "name": "t", "moments": [{"step": 1, "function": "knl_Script_none"}]}])",
         "is no compiled function"},
        {R"([{"index": 0, "name": "t"}, {"index": 0, "name": "u"}])", "pinned twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timelines);
        datapack::Manifest m;
        std::string error;
        ASSERT_TRUE(datapack::parse_manifest(std::string(R"({"timelines": )") + c.timelines + "}", m, &error));
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(datapack::build_data_file(m, &bytes, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(AssetChunksTest, BackgroundsComeBackWithTheirTileLayout) {
    read("BGND", Background_Load);
    EXPECT_EQ(Background_Count(), 2);
    EXPECT_FALSE(Background_Exists(0));
    EXPECT_EQ(Background_FindByName("bgTiles"), 1);
    CBackgroundAsset* b = Background_AtIndex(1);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->smooth);
    EXPECT_FALSE(b->transparent);
    EXPECT_EQ(b->tile_width, 16);
    EXPECT_EQ(b->tile_height, 8);
    EXPECT_EQ(b->tile_columns, 4);
    EXPECT_EQ(b->tile_count, 3);
    EXPECT_EQ(b->frame_count, 2);
    EXPECT_EQ(b->collision_sprite, 7);
    EXPECT_EQ(b->frame_length, 250000);
    EXPECT_EQ(b->tile_frames, (std::vector<uint32_t>{0, 1, 1, 2, 2, 0}));
    EXPECT_EQ(b->GetWidth(), 0);  // no texture-page entry
}

TEST_F(AssetChunksTest, RoomsComeBackFromTheManifestWithCodeRowsAndNumberedInstances) {
    int32_t rows = int32_t(m_manifest.functions.size());
    RoomHooks().code_add = [](int32_t id) { return id; };
    read("ROOM", Room_Load);
    ASSERT_EQ(Room_Count(), 2);
    EXPECT_FALSE(Room_Exists(0));  // the placeholder at index 0
    CRoom* r = Room_AtIndex(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "rmMain");
    EXPECT_EQ(r->width, 320);
    EXPECT_EQ(r->height, 200);
    EXPECT_EQ(r->speed, 45);
    EXPECT_TRUE(r->persistent);
    EXPECT_TRUE(r->views_enabled);
    EXPECT_EQ(r->creation_code, m_manifest.function_row("knl_RoomCC_main_code"));
    EXPECT_TRUE(r->views[0].visible);
    EXPECT_EQ(r->views[0].view_x, 10);
    EXPECT_EQ(r->views[0].view_h, 100);
    EXPECT_EQ(r->views[0].object, 2);

    const std::vector<RoomInstanceDefinition>& d = r->definition->instances;
    ASSERT_EQ(d.size(), 3u);
    // Ids count on from the game's counter, past any id given.
    EXPECT_EQ(d[0].id, 100001);
    EXPECT_EQ(d[1].id, 100050);
    EXPECT_EQ(d[2].id, 100051);
    EXPECT_EQ(d[0].creation_code, -1);
    EXPECT_EQ(d[1].object, 2);
    EXPECT_EQ(d[1].creation_code, m_manifest.function_row("knl_RoomCC_b_code"));
    EXPECT_EQ(d[1].pre_create_code, m_manifest.function_row("knl_RoomCC_b_pre"));
    EXPECT_LT(d[1].creation_code, rows);
    EXPECT_EQ(d[1].xscale, 2.0f);
    EXPECT_EQ(d[1].colour, 2164260863u);
    EXPECT_EQ(d[1].angle, 90.0f);

    // The general chunk's counter is raised past the rooms' ids, so instances made at run
    // time never take one of them.
    EXPECT_EQ(datapack::highest_room_instance_id(m_manifest), 100051);
    ASSERT_TRUE(DataFile_SetData(m_file.data(), uint32_t(m_file.size())));
    ASSERT_TRUE(Code_Load(GameData().data, GameData().size));
    EXPECT_EQ(GameData().header.instance_id_counter, 100051u);
    Code_End();
}

TEST_F(AssetChunksTest, RoomManifestMistakesAreReported) {
    struct Case {
        const char* room;
        const char* message;
    } cases[] = {
        {R"({"index": 0, "name": "r", "instances": [{"object": "oNone"}]})", "object \"oNone\" is no object"},
        {R"({"index": 0, "name": "r", "instances": [{"x": 1}]})", "\"object\" is missing"},
        {R"({"index": 0, "name": "r", "code": "other"})", "not in its \"creation_code\" list"},
        {R"({"index": 0, "name": "r", "instances": [{"object": "oA", "id": 5}]})", "must be above 100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        datapack::Manifest m;
        std::string error;
        ASSERT_TRUE(datapack::parse_manifest(std::string(R"({"objects": [{"index": 0, "name": "oA"}], "rooms": [)") +
                                                 c.room + "]}",
                                             m, &error))
            << error;
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(datapack::build_data_file(m, &bytes, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace

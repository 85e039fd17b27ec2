// The general chunk by version, written by datapack and read back by both passes.
#include <cmath>

#include "datafile_test_support.h"
#include "engine/datafile/data_reader.h"
#include "tools/datapack/lib/general_writer.h"

namespace {

datapack::GeneralInfo sample(uint8_t version)
{
    datapack::GeneralInfo info;
    info.version = version;
    info.quiet = 1;
    info.config_name = "Release";
    info.instance_id_counter = 100123;
    info.saved_id_counter = 55;
    info.game_id = 0xBEEF;
    info.reserved_words[2] = 9;
    info.project_name = "kilnary";
    info.window_width = 1024;
    info.window_height = 576;
    info.info_flags = 0x41;
    info.display_name = "Kilnary Display";
    info.field_68 = 0x1122334455667788ull;
    info.target_flags = 4;
    info.field_78 = 78;
    info.field_7c = 124;
    info.room_order = {3, 1, 2};
    info.game_speed = 45.0f;
    return info;
}

uint32_t g_init_calls = 0;
uint32_t g_last_id = 0;
uint32_t g_saved_id = 0;
double g_fps = 0;
size_t g_rooms_seen = 0;

class GeneralChunkTest : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        g_init_calls = g_last_id = g_saved_id = 0;
        g_fps = 0;
        g_rooms_seen = 0;
        DataFileHooks& h = DataFile_Hooks();
        h.init_knl_functions = [] { ++g_init_calls; };
        h.instance_id_set_last = [](uint32_t v) { g_last_id = v; };
        h.saved_id_counter_set = [](uint32_t v) { g_saved_id = v; };
        h.game_speed_set_fps = [](double fps) { g_fps = fps; };
        h.room_order_load = [](const GeneralHeader& hd) { g_rooms_seen = hd.room_order.size(); };
    }

    // The sample of a version without its three texts, written alone: a chunk to damage.
    static std::vector<uint8_t> textless_chunk(uint8_t version)
    {
        datapack::GeneralInfo info = sample(version);
        info.config_name.clear();
        info.project_name.clear();
        info.display_name.clear();
        datapack::DataFileWriter w;
        datapack::write_general_chunk(w, info);
        return finish(w);
    }

    // The file does not load, and the first error raised names what was wrong with it.
    void expect_rejected(std::vector<uint8_t> bytes, const char* reason)
    {
        EXPECT_FALSE(load(std::move(bytes)));
        ASSERT_FALSE(RaisedErrors().empty());
        EXPECT_NE(RaisedErrors()[0].find(reason), std::string::npos) << RaisedErrors()[0];
    }
};

TEST_F(GeneralChunkTest, FieldsFollowTheVersion)
{
    for (uint8_t v : {7, 8, 9, 10, 11, 12, 13, 14, 15, 17}) {
        SCOPED_TRACE(int(v));
        datapack::DataFileWriter w;
        datapack::write_general_chunk(w, sample(v));
        std::vector<uint8_t> bytes = finish(w);
        // The room-order count sits where the version puts it.
        const uint32_t payload = 16;
        EXPECT_EQ(get_u32(bytes, payload + datafile::gen::room_order_offset(v)), 3u);

        ASSERT_TRUE(load(bytes));
        const GeneralHeader& h = GameData().header;
        EXPECT_EQ(h.version, v);
        EXPECT_EQ(h.quiet, 1);
        EXPECT_STREQ(h.config_name, "Release");
        EXPECT_EQ(h.instance_id_counter, 100123u);
        EXPECT_EQ(h.saved_id_counter, 55u);
        EXPECT_EQ(h.game_id, 0xBEEFu);
        EXPECT_EQ(h.reserved_words[2], 9u);
        EXPECT_STREQ(h.project_name, "kilnary");
        EXPECT_EQ(h.room_order, (std::vector<int32_t>{3, 1, 2}));
        EXPECT_EQ(h.window_width, v >= 8 ? 1024u : 0u);
        EXPECT_EQ(h.window_height, v >= 8 ? 576u : 0u);
        EXPECT_EQ(h.info_flags, v >= 8 ? 0x41u : 0u);
        if (v >= 10)
            EXPECT_STREQ(h.display_name, "Kilnary Display");
        else
            EXPECT_EQ(h.display_name, nullptr);
        EXPECT_EQ(h.field_68, v >= 11 ? 0x1122334455667788ull : 0u);
        EXPECT_EQ(h.target_flags, v >= 12 ? 4 : -1);
        EXPECT_EQ(h.field_78, v >= 13 ? 78u : 0u);
        EXPECT_EQ(h.field_7c, v >= 14 ? 124u : 0u);
        EXPECT_EQ(h.has_game_speed, v >= 14);
        EXPECT_EQ(GameData().new_code_layout, v >= 15);
        // What the second pass hands to the other areas.
        EXPECT_EQ(g_last_id, 100123u);
        EXPECT_EQ(g_saved_id, 55u);
        EXPECT_EQ(g_rooms_seen, 3u);
        EXPECT_EQ(g_fps, v >= 14 ? 45.0 : 0.0);
        g_fps = 0;
        Code_End();
    }
}

TEST_F(GeneralChunkTest, NoConfigurationNameMeansDefault)
{
    datapack::GeneralInfo info = sample(17);
    info.config_name.clear();
    datapack::DataFileWriter w;
    datapack::write_general_chunk(w, info);
    ASSERT_TRUE(load(finish(w)));
    EXPECT_STREQ(GameData().header.config_name, "Default");
}

// A window side from the file past what any window can have (a negative one among them) is
// cut, with a line on the debug console.
TEST_F(GeneralChunkTest, WindowSizesPastTheLimitAreCut)
{
    struct Case {
        uint32_t w, h, want_w, want_h;
        bool line;
    };
    const Case cases[] = {
        {1024, 576, 1024, 576, false},
        {16384, 16384, 16384, 16384, false},
        {0x7FFFFFFF, 600, 16384, 600, true},
        {800, 0x80000000u, 800, 16384, true},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 16384, 16384, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        m_debug.clear();
        datapack::GeneralInfo info = sample(17);
        info.window_width = c.w;
        info.window_height = c.h;
        datapack::DataFileWriter w;
        datapack::write_general_chunk(w, info);
        ASSERT_TRUE(load(finish(w)));
        EXPECT_EQ(GameData().header.window_width, c.want_w);
        EXPECT_EQ(GameData().header.window_height, c.want_h);
        EXPECT_EQ(m_debug.find("is out of range") != std::string::npos, c.line) << m_debug;
    }
}

TEST_F(GeneralChunkTest, InAWindowClearsTheFullscreenBit)
{
    DataFile_SetInAWindow(true);
    datapack::DataFileWriter w;
    datapack::write_general_chunk(w, sample(17));
    ASSERT_TRUE(load(finish(w)));
    EXPECT_EQ(GameData().header.info_flags, 0x40u);
}

TEST_F(GeneralChunkTest, EveryHeaderChunkRegistersTheBuiltinsAgain)
{
    datapack::DataFileWriter w;
    datapack::write_general_chunk(w, sample(17));
    datapack::write_general_chunk(w, sample(17), "GEN7");
    std::vector<uint8_t> bytes = finish(w);
    ASSERT_TRUE(DataFile_SetData(bytes.data(), uint32_t(bytes.size())));
    EXPECT_TRUE(Code_Load(GameData().data, GameData().size));
    EXPECT_EQ(g_init_calls, 2u);
}

TEST_F(GeneralChunkTest, HeaderTooShortForItsVersionIsAnError)
{
    std::vector<uint8_t> bytes = textless_chunk(14);
    // Drop the game speed (the chunk's last field) and keep the sizes honest.
    size_t speed_at = 16 + datafile::gen::room_order_offset(14) + 4 + 12 + datafile::gen::k_speed_gap;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(speed_at));
    cut.insert(cut.end(), bytes.begin() + long(speed_at) + 4, bytes.end());
    put_u32(cut, 4, uint32_t(cut.size() - 8));
    put_u32(cut, 12, get_u32(cut, 12) - 4);
    expect_rejected(cut, "chunk GEN8");
}

TEST_F(GeneralChunkTest, RoomCountLargerThanTheChunkIsRejected)
{
    std::vector<uint8_t> bytes = textless_chunk(17);
    put_u32(bytes, 16 + datafile::gen::room_order_offset(17), 0x40000000u);
    expect_rejected(bytes, "count 1073741824");
}

TEST_F(GeneralChunkTest, TextOffsetsOutsideTheFileAreRejected)
{
    std::vector<uint8_t> bytes = textless_chunk(17);
    put_u32(bytes, 16 + datafile::gen::k_project_name, uint32_t(bytes.size()) + 100);
    expect_rejected(bytes, "outside the file");
}

} // namespace

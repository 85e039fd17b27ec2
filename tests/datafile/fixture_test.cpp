// The checked-in fixture manifest: the datapack tool writes its data file and the container
// reads it back.
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "datafile_test_support.h"
#include "engine/datafile/format/chunk_format.h"
#include "tests/support/source_tree.h"

namespace {

std::string source_dir()
{
    return kilnary_test::SourceDir();
}

class FixtureTest : public DataFileTest {
protected:
    std::vector<uint8_t> m_all; // a copy of the file for the word reads below
};

TEST_F(FixtureTest, DatapackWritesTheFixtureAndTheContainerReadsItBack)
{
    namespace fs = std::filesystem;
    const std::string manifest = source_dir() + "/tests/fixtures/datafile/fixture_manifest.json";
    const fs::path out = fs::temp_directory_path() / ("kilnary_fixture_" + std::to_string(::getpid()) + ".win");
    const std::string command = std::string("\"") + KILNARY_DATAPACK_EXE + "\" build \"" + manifest +
                                "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    ASSERT_TRUE(DataFile_ReadFile(out.string().c_str()));
    m_all.assign(GameData().data, GameData().data + GameData().size);
    fs::remove(out);
    EXPECT_EQ(GameData().alloc_size, uint64_t(GameData().size) + 128);
    ASSERT_TRUE(Code_Load(GameData().data, GameData().size));
    ASSERT_TRUE(LoadGameData());
    EXPECT_TRUE(RaisedErrors().empty());

    const GeneralHeader& h = GameData().header;
    EXPECT_EQ(h.version, datafile::k_written_bytecode_version);
    EXPECT_TRUE(GameData().new_code_layout);
    EXPECT_STREQ(h.project_name, "fixture");
    EXPECT_STREQ(h.display_name, "Fixture Game");
    EXPECT_STREQ(h.config_name, "Default");
    EXPECT_EQ(h.game_id, 4242u);
    EXPECT_EQ(h.window_width, 800u);
    EXPECT_EQ(h.window_height, 600u);
    EXPECT_EQ(h.info_flags, 96u);
    EXPECT_EQ(h.instance_id_counter, 100500u);
    EXPECT_EQ(h.saved_id_counter, 7u);
    EXPECT_EQ(h.room_order, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(h.game_speed, 30.0f);
    // The global-script list names the initialiser's row of the compiled function table.
    EXPECT_EQ(GameData().global_script_codes, (std::vector<int32_t>{6}));
    // The texts went to the string table, which the first pass found: each entry points at
    // a length word followed by the text.
    std::vector<std::string> texts;
    const uint8_t* d = GameData().data;
    for (uint32_t i = 0; i < GameData().string_count; ++i) {
        uint32_t at = get_u32(m_all, GameData().string_list_offset + 4 * i);
        texts.emplace_back(reinterpret_cast<const char*>(d + at + 4), get_u32(m_all, at));
    }
    for (const char* expected : {"Default", "fixture", "Fixture Game", "knl_Script_card_lists"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

} // namespace

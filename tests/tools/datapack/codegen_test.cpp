// The code datapack generates from the fixture manifest: it compiles, names every asset by
// its pinned index and binds each compiled-function row to the game's function.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/source_tree.h"

// The fixture's compiled functions, as the game would define them.
RValue& knl_Script_find_recipe_for_stack(CInstance*, CInstance*, RValue& r, int, RValue**) { return r; }
RValue& knl_Script_card_lists(CInstance*, CInstance*, RValue& r, int, RValue**) { return r; }
void knl_Object_oGame_Create_0(CInstance*, CInstance*) {}
void knl_Object_oGame_Step_0(CInstance*, CInstance*) {}
void knl_Object_oCard_Draw_0(CInstance*, CInstance*) {}
RValue& knl_GlobalScript_card_helpers(CInstance*, CInstance*, RValue& r, int, RValue**) { return r; }
void knl_RoomCC_rmBoard_0_Create(CInstance*, CInstance*) {}
void knl_RoomCC_rmTitle_0_Create(CInstance*, CInstance*) {}
// knl_RoomCC_rmBoard_1_PreCreate is not written: its row links without a function.

namespace {

TEST(GeneratedCode, AssetConstantsArePinnedIndices)
{
    static_assert(knl_asset::object::oGame == 0 && knl_asset::object::oCard == 2);
    static_assert(knl_asset::object::k_count == 3);
    static_assert(knl_asset::sprite::sprCard == 1 && knl_asset::sprite::k_count == 2);
    static_assert(knl_asset::room::rmBoard == 0 && knl_asset::room::rmTitle == 1);
    static_assert(knl_asset::shader::shText == 1 && knl_asset::curve::acEase == 0);
    static_assert(knl_asset::script::find_recipe_for_stack == 2);
    SUCCEED();
}

TEST(GeneratedCode, FunctionRowsBindTheGamesFunctions)
{
    ASSERT_EQ(k_knl_function_count, 10);
    EXPECT_STREQ(k_knl_functions[0].name, "knl_Placeholder_0");
    EXPECT_EQ(k_knl_functions[0].function, nullptr);
    EXPECT_STREQ(k_knl_functions[1].name, "knl_Script_find_recipe_for_stack");
    EXPECT_EQ(k_knl_functions[1].function, reinterpret_cast<KnlFunction>(&knl_Script_find_recipe_for_stack));
    EXPECT_STREQ(k_knl_functions[5].name, "knl_Object_oCard_Draw_0");
    EXPECT_EQ(k_knl_functions[5].function, reinterpret_cast<KnlFunction>(&knl_Object_oCard_Draw_0));
    EXPECT_EQ(k_knl_functions[6].function, reinterpret_cast<KnlFunction>(&knl_GlobalScript_card_helpers));
    EXPECT_STREQ(k_knl_functions[8].name, "knl_RoomCC_rmBoard_1_PreCreate");
    EXPECT_EQ(k_knl_functions[8].function, nullptr);
    EXPECT_EQ(k_knl_functions[9].function, reinterpret_cast<KnlFunction>(&knl_RoomCC_rmTitle_0_Create));
    EXPECT_EQ(k_knl_functions[10].name, nullptr); // the closing row
    ASSERT_EQ(k_knl_variable_count, 2);
    EXPECT_STREQ(k_knl_variables[0], "hp");
    EXPECT_STREQ(k_knl_variables[1], "cardName");
    EXPECT_EQ(k_knl_variables[2], nullptr);
    // The tables as the game's runner registers them, under the manifest's game name.
    EXPECT_STREQ(k_knl_game.game_name, "fixture");
    EXPECT_EQ(k_knl_game.rows, k_knl_functions);
    EXPECT_EQ(k_knl_game.row_count, 10);
    EXPECT_EQ(k_knl_game.variables, k_knl_variables);
    EXPECT_EQ(k_knl_game.variable_count, 2);
}

std::string source_dir()
{
    return kilnary_test::SourceDir();
}

int run(const std::string& args, const std::string& stderr_file)
{
    std::string command = std::string("\"") + KILNARY_DATAPACK_EXE + "\" " + args + " 2>\"" + stderr_file + "\"";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DatapackTool, CommandsAndTheirExitCodes)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kilnary_datapack_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string err = (dir / "stderr.txt").string();
    const std::string manifest = source_dir() + "/tests/fixtures/datafile/fixture_manifest.json";

    EXPECT_EQ(run("", err), 2);
    EXPECT_EQ(run("pack " + manifest + " x", err), 2);
    EXPECT_NE(read_text(err).find("usage: datapack build"), std::string::npos);

    const fs::path bad = dir / "bad.json";
    std::ofstream(bad) << "{\"sprites\": [{\"index\": 0, \"name\": \"1x\"}]}";
    EXPECT_EQ(run("build \"" + bad.string() + "\" \"" + (dir / "out.win").string() + "\"", err), 1);
    EXPECT_NE(read_text(err).find("datapack: "), std::string::npos);
    EXPECT_NE(read_text(err).find("not an identifier"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "out.win"));

    EXPECT_EQ(run("gen-code \"" + manifest + "\" \"" + dir.string() + "\"", err), 0);
    EXPECT_NE(read_text(dir / "knl_functions.cpp")
                  .find("void knl_Object_oGame_Step_0(CInstance* self, CInstance* other) __attribute__((weak));"),
              std::string::npos);
    EXPECT_NE(read_text(dir / "knl_assets.h").find("constexpr int32_t oCard = 2;"), std::string::npos);
    EXPECT_EQ(run("build \"" + manifest + "\" \"" + (dir / "out.win").string() + "\"", err), 0);
    EXPECT_EQ(read_text(dir / "out.win").substr(0, 4), "FORM");
    fs::remove_all(dir);
}

} // namespace

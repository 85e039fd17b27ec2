// The file-system built-ins called by name: existence, deletion, renames and copies across the
// two areas, directories, searches with masks, attributes, the file-name functions, the command
// line and environment, and load_csv.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/reference.h"
#include "engine/io/builtins_file.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_grid.h"
#include "engine/io/file_sandbox.h"
#include "tests/io/file_fixture.h"

namespace {

namespace fs = std::filesystem;
using filetest::SandboxTree;
using filetest::Val;

class FileBuiltins : public filetest::FileTest {};

TEST_F(FileBuiltins, ExistenceDeletionAndRenamesAcrossTheAreas)
{
    SandboxTree::Write(tree.program / "shipped.txt", "program");
    SandboxTree::Write(tree.save / "mine.txt", "save");
    SandboxTree::Write(tree.save / "taken.txt", "taken");
    EXPECT_EQ(Num("file_exists", {"shipped.txt"}), 1);
    EXPECT_EQ(Num("file_exists", {"mine.txt"}), 1);
    EXPECT_EQ(Num("file_exists", {"none.txt"}), 0);
    // Only the save area's files can be deleted or renamed.
    EXPECT_EQ(Num("file_delete", {"shipped.txt"}), 0);
    EXPECT_TRUE(fs::exists(tree.program / "shipped.txt"));
    EXPECT_EQ(Num("file_rename", {"shipped.txt", "moved.txt"}), 0);
    EXPECT_EQ(Num("file_rename", {"mine.txt", "taken.txt"}), 0);
    EXPECT_EQ(SandboxTree::Read(tree.save / "mine.txt"), "save");
    EXPECT_EQ(SandboxTree::Read(tree.save / "taken.txt"), "taken");
    EXPECT_EQ(Num("file_rename", {"mine.txt", "renamed.txt"}), 1);
    EXPECT_EQ(SandboxTree::Read(tree.save / "renamed.txt"), "save");
    EXPECT_EQ(Num("file_delete", {"renamed.txt"}), 1);
    EXPECT_FALSE(fs::exists(tree.save / "renamed.txt"));
}

TEST_F(FileBuiltins, CopiesLandInTheSaveArea)
{
    SandboxTree::Write(tree.program / "table.csv", "a,b");
    EXPECT_EQ(Num("file_copy", {"table.csv", "copies/table.csv"}), 0);
    EXPECT_EQ(SandboxTree::Read(tree.save / "copies/table.csv"), "a,b");
    EXPECT_EQ(Num("file_copy", {"none.csv", "x.csv"}), -1);
    EXPECT_EQ(capture.console, "Unable to open source file none.csv\n");
    capture.console.clear();
    EXPECT_EQ(Num("file_copy", {"table.csv", "../../x.csv"}), -1);
    EXPECT_NE(capture.console.find("Unable to open destination file ../../x.csv\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(tree.root.parent_path() / "x.csv"));
}

TEST_F(FileBuiltins, DirectoriesAreMadeAndRemovedInTheSaveArea)
{
    fs::create_directories(tree.program / "levels");
    EXPECT_EQ(Num("directory_exists", {"levels"}), 1);
    EXPECT_EQ(Num("directory_create", {"saves/slot1"}), 1);
    EXPECT_TRUE(fs::is_directory(tree.save / "saves/slot1"));
    SandboxTree::Write(tree.save / "saves/slot1/game.save", "x");
    EXPECT_EQ(Num("directory_exists", {"saves"}), 1);
    Call("directory_destroy", {"saves"});
    EXPECT_FALSE(fs::exists(tree.save / "saves"));
    EXPECT_EQ(Num("directory_create", {"../../out"}), 0);
    EXPECT_FALSE(fs::exists(tree.root.parent_path() / "out"));
}

TEST_F(FileBuiltins, SearchesMergeBothAreasAndHonourTheMask)
{
    SandboxTree::Write(tree.save / "slot1.sav", "x");
    SandboxTree::Write(tree.save / "SLOT2.SAV", "x");
    SandboxTree::Write(tree.save / ".hidden.sav", "x");
    SandboxTree::Write(tree.save / "locked.sav", "x");
    fs::permissions(tree.save / "locked.sav", fs::perms::owner_read);
    fs::create_directory(tree.save / "dir.sav");
    SandboxTree::Write(tree.program / "slot1.sav", "x");
    SandboxTree::Write(tree.program / "shipped.sav", "x");
    SandboxTree::Write(tree.program / "README", "x");

    auto find = [&](const char* pattern, int mask) {
        std::vector<std::string> names;
        for (std::string n = Text("file_find_first", {pattern, mask}); !n.empty(); n = Text("file_find_next"))
            names.push_back(n);
        Call("file_find_close");
        std::sort(names.begin(), names.end());
        return names;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(find("*.sav", 0), (V{".hidden.sav", "SLOT2.SAV", "locked.sav", "shipped.sav", "slot1.sav"}));
    EXPECT_EQ(find("*.sav", 16), (V{".hidden.sav", "SLOT2.SAV", "dir.sav", "locked.sav", "shipped.sav", "slot1.sav"}));
    EXPECT_EQ(find("*.sav", 1), (V{"locked.sav"}));
    EXPECT_EQ(find("*.sav", 2), (V{".hidden.sav"}));
    EXPECT_EQ(find("slot?.sav", 0), (V{"SLOT2.SAV", "slot1.sav"}));
    EXPECT_EQ(find("READ*.*", 0), (V{"README"}));
    EXPECT_EQ(find("*.none", 0), V{});
    // Nothing active: the next name is empty.
    EXPECT_EQ(Text("file_find_next"), "");
}

TEST_F(FileBuiltins, AttributesOfFilesAndDirectories)
{
    SandboxTree::Write(tree.save / "plain.txt", "x");
    SandboxTree::Write(tree.save / ".dot", "x");
    SandboxTree::Write(tree.program / "ro.txt", "x");
    fs::permissions(tree.program / "ro.txt", fs::perms::owner_read);
    fs::create_directory(tree.save / "d");
    EXPECT_EQ(File_GetAttributes("plain.txt"), 32);
    EXPECT_EQ(File_GetAttributes(".dot"), 34);
    EXPECT_EQ(File_GetAttributes("ro.txt"), 33);
    EXPECT_EQ(File_GetAttributes("d"), 16);
    EXPECT_EQ(File_GetAttributes("none"), 0);
    EXPECT_EQ(Num("file_attributes", {"ro.txt", 1}), 1);
    EXPECT_EQ(Num("file_attributes", {"plain.txt", 16}), 0);
}

TEST_F(FileBuiltins, FileNameFunctions)
{
    SandboxTree::Write(tree.save / "saved.txt", "x");
    SandboxTree::Write(tree.program / "shipped.txt", "x");
    const std::string save_dir = tree.save.string() + "/";
    struct Case {
        const char* function;
        std::vector<Val> args;
        std::string result;
    } cases[] = {
        {"filename_name", {"dir/sub\\file.txt"}, "file.txt"},
        {"filename_path", {"dir/sub\\file.txt"}, "dir/sub\\"},
        {"filename_path", {"saved.txt"}, save_dir},
        {"filename_path", {"shipped.txt"}, tree.program.string() + "/"},
        {"filename_path", {"none.txt"}, ""},
        {"filename_path", {""}, ""},
        {"filename_dir", {"dir/sub/file.txt"}, "dir/sub"},
        {"filename_dir", {"saved.txt"}, tree.save.string()},
        {"filename_dir", {"none.txt"}, ""},
        {"filename_drive", {"C:\\x.txt"}, "C:"},
        {"filename_drive", {"/x.txt"}, ""},
        {"filename_ext", {"a/b.tar.gz"}, ".gz"},
        {"filename_ext", {"my.dir/file"}, ".dir/file"},
        {"filename_ext", {"file"}, ""},
        {"filename_change_ext", {"report.txt", ".bak"}, "report.bak"},
        {"filename_change_ext", {"report.txt", "bak"}, "reportbak"},
        {"filename_change_ext", {"report", "bak"}, "report.bak"},
        {"filename_change_ext", {"report", ".bak"}, "report.bak"},
        {"filename_change_ext", {"report", ""}, "report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.args[0].Text());
        EXPECT_EQ(Text(c.function, c.args), c.result);
    }
    EXPECT_EQ(Text("filename_name", {Val()}), "");
    Call("filename_path", {Val()});
    EXPECT_EQ(capture.LastError(), "null string passed to filename_path");
    Call("filename_dir", {Val()});
    EXPECT_EQ(capture.LastError(), "null string passed to filename_dir");
}

TEST_F(FileBuiltins, CommandLineAndEnvironment)
{
    static const char* const tokens[] = {"kilnary", "-game", "my game.win"};
    File_Hooks().parameter_count = [] { return int32_t(3); };
    File_Hooks().parameter_string = [](int32_t i) { return tokens[i]; };
    EXPECT_EQ(Num("parameter_count"), 3);
    EXPECT_EQ(Text("parameter_string", {2}), "my game.win");
    EXPECT_EQ(Text("parameter_string", {3}), "");
    EXPECT_EQ(Text("parameter_string", {-1}), "");
    File_Hooks() = FileBuiltinHooks{};
    EXPECT_EQ(Num("parameter_count"), 0);

    setenv("KILNARY_FILE_TEST_VALUE", "yes", 1);
    EXPECT_EQ(Text("environment_get_variable", {"KILNARY_FILE_TEST_VALUE"}), "yes");
    unsetenv("KILNARY_FILE_TEST_VALUE");
    EXPECT_EQ(Text("environment_get_variable", {"KILNARY_FILE_TEST_VALUE"}), "");
}

TEST_F(FileBuiltins, LoadCsvReadsQuotedCellsIntoAGrid)
{
    SandboxTree::Write(tree.program / "cards.csv",
                       "name,text,cost\r\n\r\n\"Wood, oak\",\"say \"\"hi\"\"\",2\r\nStone,,3,extra\r\nBerry\n");
    const Val grid = Call("load_csv", {"cards.csv"});
    ASSERT_TRUE(grid.v.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(grid.v.v64), k_RefDsGrid);
    CDS_Grid* g = DsGrids().At(Ref_Index(grid.v.v64));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->Inside(2, 3));
    EXPECT_FALSE(g->Inside(3, 0));
    EXPECT_FALSE(g->Inside(0, 4));
    const char* expected[4][3] = {
        {"name", "text", "cost"}, {"Wood, oak", "say \"hi\"", "2"}, {"Stone", "", "3"}, {"Berry", nullptr, nullptr}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const RValue* cell = g->Cell(x, y);
            ASSERT_NE(cell, nullptr);
            if (expected[y][x] == nullptr) {
                EXPECT_FALSE(cell->Is(RValueKind::String));
            } else {
                ASSERT_TRUE(cell->Is(RValueKind::String));
                EXPECT_EQ(std::string(RValue_GetTextOrEmpty(cell)), expected[y][x]);
            }
        }
    }
    // The save area's copy wins over the shipped one; a missing or empty file is -1.
    SandboxTree::Write(tree.save / "cards.csv", "saved");
    const Val saved = Call("load_csv", {"cards.csv"});
    CDS_Grid* s = DsGrids().At(Ref_Index(saved.v.v64));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->Inside(0, 0));
    EXPECT_FALSE(s->Inside(0, 1));
    EXPECT_EQ(Num("load_csv", {"none.csv"}), -1);
    SandboxTree::Write(tree.save / "empty.csv", "");
    EXPECT_EQ(Num("load_csv", {"empty.csv"}), -1);
    EXPECT_EQ(Num("load_csv", {5}), -1);
    EXPECT_EQ(capture.LastError(), "load_csv - parameter should be a filename");
}

}  // namespace

// Ini files: the format's quirks when parsing, the serialised text, and the ini_ built-ins with
// their write-back, flush request and messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/ini_file.h"
#include "tests/io/file_fixture.h"

namespace {

namespace fs = std::filesystem;
using filetest::SandboxTree;
using filetest::Val;

std::string serialised(const std::string& text)
{
    IniFile ini;
    ini.InitEmpty();
    ini.LoadFromText(text);
    return ini.Serialise();
}

TEST(IniParse, TheFormatsQuirksAsTheyComeOutWhenWritten)
{
    struct Case {
        const char* name;
        std::string text;
        std::string written;
    } cases[] = {
        {"comments, padding and quotes", "[a]\r\nx = 1 ; note\r\ny='two words' trailing\r\n",
         "[a]\r\nx=\"1\"\r\ny=\"two words\"\r\n"},
        {"byte-order mark", "\xEF\xBB\xBF[a]\nx=1\n", "[a]\r\nx=\"1\"\r\n"},
        {"value on the next line is dropped", "[a]\nk=\nj=2\n", "[a]\r\nj=\"2\"\r\n"},
        {"empty value at the very end is kept", "[a]\nk=", "[a]\r\nk=\"\"\r\n"},
        {"the first section of a name wins", "[a]\nx=1\n[b]\nz=3\n[a]\nx=2\ny=9\n", "[a]\r\nx=\"1\"\r\n[b]\r\nz=\"3\"\r\n"},
        {"the first key of a name wins", "[a]\nx=1\nx=2\n", "[a]\r\nx=\"1\"\r\n"},
        {"keys before the first section are ignored", "loose=1\n[a]\nx=1\n", "[a]\r\nx=\"1\"\r\n"},
        {"names are exact and case-sensitive", "[Options]\nv=1\n[options]\nv=2\n",
         "[Options]\r\nv=\"1\"\r\n[options]\r\nv=\"2\"\r\n"},
        {"an unclosed quote runs to the line's end", "[a]\nq=\"open\nr=1\n", "[a]\r\nq=\"open\"\r\nr=\"1\"\r\n"},
        {"a key runs to the next equals sign", "[a]\nbare\nx=1\n", "[a]\r\nbare\nx=\"1\"\r\n"},
        {"a line starting with equals is the empty key", "[a]\n=v\n", "[a]\r\n=\"v\"\r\n"},
        {"hash comments and tabs", "# top\n[a]\t\n\tx\t=\tv\t# c\n", "[a]\r\nx=\"v\"\r\n"},
        {"no section header", "x=1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serialised(c.text), c.written);
    }
}

TEST(IniParse, KeysKeepTheOrderTheyWereFirstSeenOrMade)
{
    IniFile ini;
    ini.InitEmpty();
    ini.LoadFromText("[b]\nz=1\na=2\n[a]\nk=3\n");
    EXPECT_TRUE(ini.SetValue("b", "m", "4"));
    EXPECT_TRUE(ini.SetValue("new", "n", nullptr));
    EXPECT_FALSE(ini.SetValue("a", nullptr, "x"));
    EXPECT_TRUE(ini.DeleteKey("b", "z"));
    EXPECT_FALSE(ini.DeleteKey("b", "z"));
    EXPECT_EQ(ini.Serialise(), "[b]\r\na=\"2\"\r\nm=\"4\"\r\n[a]\r\nk=\"3\"\r\n[new]\r\nn=\"\"\r\n");
    ASSERT_NE(ini.GetValue("a", "k"), nullptr);
    EXPECT_EQ(ini.GetValue("a", "k")->value, "3");
    EXPECT_EQ(ini.GetValue("A", "k"), nullptr);
}

class IniBuiltins : public filetest::FileTest {};

TEST_F(IniBuiltins, ReadsWritesAndWritesBackOnClose)
{
    SandboxTree::Write(tree.program / "options.ini", "[options]\nmusic=0.8\nlanguage=12abc\n");
    Call("ini_open", {"options.ini"});
    EXPECT_EQ(Num("ini_read_real", {"options", "music", 1}), 0.8);
    EXPECT_EQ(Num("ini_read_real", {"options", "language", 0}), 12);
    EXPECT_EQ(Num("ini_read_real", {"options", "missing", 7}), 7);
    EXPECT_EQ(Text("ini_read_string", {"options", "missing", 3}), "3");
    EXPECT_EQ(Num("ini_key_exists", {"options", "music"}), 1);
    EXPECT_EQ(Num("ini_section_exists", {"Options"}), 0);
    Call("ini_write_real", {"options", "sound", 0.5});
    Call("ini_write_string", {"controls", "jump", "space"});
    const std::string text = Text("ini_close");
    const std::string expected =
        "[options]\r\nmusic=\"0.8\"\r\nlanguage=\"12abc\"\r\nsound=\"0.500000\"\r\n[controls]\r\njump=\"space\"\r\n";
    EXPECT_EQ(text, expected);
    // Written to the save area; the shipped file stays, and from now on the saved one is read.
    EXPECT_EQ(SandboxTree::Read(tree.save / "options.ini"), expected);
    EXPECT_EQ(SandboxTree::Read(tree.program / "options.ini"), "[options]\nmusic=0.8\nlanguage=12abc\n");
    Call("ini_open", {"options.ini"});
    EXPECT_EQ(Num("ini_read_real", {"options", "sound", 0}), 0.5);
    Call("ini_close");
}

TEST_F(IniBuiltins, AFileIsWrittenOnlyWhenChanged)
{
    Call("ini_open", {"quiet.ini"});
    EXPECT_EQ(Text("ini_read_string", {"a", "b", "d"}), "d");
    EXPECT_EQ(Text("ini_close"), "");
    EXPECT_FALSE(fs::exists(tree.save / "quiet.ini"));
    // Opening another file while one is changed writes the first.
    Call("ini_open", {"first.ini"});
    Call("ini_write_string", {"s", "k", "v"});
    Call("ini_open", {"second.ini"});
    EXPECT_EQ(SandboxTree::Read(tree.save / "first.ini"), "[s]\r\nk=\"v\"\r\n");
    // A deletion changes the file; a deletion of nothing does not.
    Call("ini_key_delete", {"none", "none"});
    Call("ini_close");
    EXPECT_FALSE(fs::exists(tree.save / "second.ini"));
    Call("ini_open", {"first.ini"});
    Call("ini_section_delete", {"s"});
    Call("ini_close");
    EXPECT_EQ(SandboxTree::Read(tree.save / "first.ini"), "");
}

TEST_F(IniBuiltins, TheFlushRequestWritesAtOnceAndAddsNoSection)
{
    Call("ini_open", {"flush.ini"});
    Call("ini_write_real", {"a", "x", 1});
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(SandboxTree::Read(tree.save / "flush.ini"), "[a]\r\nx=\"1.000000\"\r\n");
    EXPECT_EQ(Num("ini_section_exists", {"SYSTEM_COMMAND"}), 0);
    Call("ini_close");
}

TEST_F(IniBuiltins, AFileFromAStringIsNeverWritten)
{
    Call("ini_open_from_string", {"[z]\nb=2\na=1\n"});
    Call("ini_write_string", {"z", "c", "3"});
    EXPECT_EQ(Text("ini_close"), "[z]\r\nb=\"2\"\r\na=\"1\"\r\nc=\"3\"\r\n");
    EXPECT_TRUE(fs::is_empty(tree.save));
}

TEST_F(IniBuiltins, WithoutAnOpenFileEachKindOfUseHasItsMessage)
{
    struct Case {
        const char* name;
        std::vector<Val> args;
        const char* message;
    } cases[] = {
        {"ini_read_string", {"a", "b", "c"}, "Trying to read from undefined INI file"},
        {"ini_key_exists", {"a", "b"}, "Trying to read from undefined INI file"},
        {"ini_section_exists", {"a"}, "Trying to read from undefined INI file"},
        {"ini_write_string", {"a", "b", "c"}, "Trying to write to undefined INI file"},
        {"ini_write_real", {"a", "b", 1}, "Trying to write to undefined INI file"},
        {"ini_key_delete", {"a", "b"}, "Trying to change undefined INI file"},
        {"ini_section_delete", {"a"}, "Trying to change undefined INI file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.errors.clear();
        Call(c.name, c.args);
        EXPECT_EQ(capture.LastError(), c.message);
    }
    capture.errors.clear();
    EXPECT_EQ(Num("ini_read_real", {"a", "b", 4}), 4);
    EXPECT_EQ(capture.LastError(), "Trying to read from undefined INI file");
    EXPECT_EQ(Text("ini_close"), "");
    // An empty name opens nothing.
    Call("ini_open", {""});
    EXPECT_EQ(Ini_Current(), nullptr);
}

TEST_F(IniBuiltins, CompiledCodesEntryPointsShareTheOpenFile)
{
    Ini_Open("game.ini");
    Ini_WriteReal("options", "fullscreen", 2);
    EXPECT_EQ(Ini_ReadReal("options", "fullscreen", 0), 2);
    EXPECT_EQ(Num("ini_read_real", {"options", "fullscreen", 0}), 2);
    EXPECT_EQ(Text("ini_close"), "[options]\r\nfullscreen=\"2.000000\"\r\n");
    EXPECT_EQ(Ini_ReadReal("options", "fullscreen", 5), 5);
    EXPECT_EQ(capture.LastError(), "Trying to read from undefined INI file");
}

}  // namespace

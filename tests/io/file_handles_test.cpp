// Text and binary file handles, called by name: reading and writing text, the byte-order mark,
// appending to a program-area file, the 31 slots, binary modes and their write-back, the
// misuse errors, and the files still open when the game ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/file_handles.h"
#include "engine/io/file_sandbox.h"
#include "tests/io/file_fixture.h"

namespace {

namespace fs = std::filesystem;
using filetest::SandboxTree;
using filetest::Val;

class FileHandles : public filetest::FileTest {};

TEST_F(FileHandles, TextReadsNumbersLinesAndStrings)
{
    SandboxTree::Write(tree.program / "mix.txt", "12 7.5\r\nabc");
    const Val f = Call("file_text_open_read", {"mix.txt"});
    ASSERT_EQ(f.Num(), 1);
    EXPECT_EQ(Num("file_text_read_real", {f}), 12);
    EXPECT_EQ(Num("file_text_read_real", {f}), 7.5);
    EXPECT_EQ(Num("file_text_eoln", {f}), 1);
    EXPECT_EQ(Text("file_text_readln", {f}), "\r\n");
    EXPECT_EQ(Text("file_text_read_string", {f}), "abc");
    EXPECT_EQ(Num("file_text_eof", {f}), 1);
    EXPECT_EQ(Text("file_text_readln", {f}), "");
    EXPECT_EQ(Num("file_text_eof", {f}), 1);
    EXPECT_EQ(Num("file_text_close", {f}), 0);
}

TEST_F(FileHandles, ReadStringStopsAtTheLineBreakAndTheSaveAreaWins)
{
    SandboxTree::Write(tree.program / "lines.txt", "program");
    SandboxTree::Write(tree.save / "lines.txt", "\xEF\xBB\xBFone\ntwo");
    const Val f = Call("file_text_open_read", {"lines.txt"});
    EXPECT_EQ(Text("file_text_read_string", {f}), "one");
    EXPECT_EQ(Text("file_text_read_string", {f}), "");
    EXPECT_EQ(Text("file_text_readln", {f}), "\n");
    EXPECT_EQ(Text("file_text_read_string", {f}), "two");
    Call("file_text_close", {f});
    // A binary file keeps the byte-order mark as bytes.
    const Val b = Call("file_bin_open", {"lines.txt", 0});
    EXPECT_EQ(Num("file_bin_read_byte", {b}), 0xEF);
    EXPECT_EQ(Num("file_bin_size", {b}), 10);
    Call("file_bin_close", {b});
}

TEST_F(FileHandles, TextWritesConvertLineFeedsAndFormatNumbers)
{
    const Val f = Call("file_text_open_write", {"out/log.txt"});
    ASSERT_EQ(f.Num(), 1);
    Call("file_text_write_string", {f, "a\nb\r\nc"});
    Call("file_text_writeln", {f});
    Call("file_text_write_real", {f, 0.1});
    Call("file_text_write_real", {f, 1234567});
    Call("file_text_write_real", {f, -2.5});
    EXPECT_FALSE(fs::exists(tree.save / "out/log.txt")) << "nothing reaches the disk before the close";
    EXPECT_EQ(Num("file_text_close", {f}), 1);
    EXPECT_EQ(SandboxTree::Read(tree.save / "out/log.txt"), "a\r\nb\r\nc\r\n0.1 1.23457e+06 -2.5 ");
}

TEST_F(FileHandles, AppendingToAProgramAreaFileCopiesItIntoTheSaveArea)
{
    SandboxTree::Write(tree.program / "notes.txt", "shipped\r\n");
    const Val f = Call("file_text_open_append", {"notes.txt"});
    Call("file_text_write_string", {f, "added"});
    Call("file_text_close", {f});
    EXPECT_EQ(SandboxTree::Read(tree.program / "notes.txt"), "shipped\r\n");
    EXPECT_EQ(SandboxTree::Read(tree.save / "notes.txt"), "shipped\r\nadded");
    // The next append continues the save area's copy.
    const Val g = Call("file_text_open_append", {"notes.txt"});
    Call("file_text_write_string", {g, "!"});
    Call("file_text_close", {g});
    EXPECT_EQ(SandboxTree::Read(tree.save / "notes.txt"), "shipped\r\nadded!");
}

TEST_F(FileHandles, ThirtyOneSlotsOfEachKind)
{
    for (int i = 1; i <= 31; ++i) ASSERT_EQ(Num("file_text_open_from_string", {"x"}), i);
    EXPECT_EQ(Num("file_text_open_from_string", {"x"}), -1);
    EXPECT_EQ(capture.LastError(), "Cannot open another file (maximum exceeded).");
    capture.errors.clear();
    for (int i = 1; i <= 31; ++i) ASSERT_EQ(Num("file_bin_open", {"b.bin", 1}), i);
    EXPECT_EQ(Num("file_bin_open", {"b.bin", 1}), -1);
    EXPECT_EQ(capture.LastError(), "Cannot open another file (maximum exceeded).");
    // A closed slot is the next one handed out.
    Call("file_text_close", {7});
    EXPECT_EQ(Num("file_text_open_from_string", {"x"}), 7);
    EXPECT_EQ(FileHandles_OpenText(), 31);
}

TEST_F(FileHandles, BinaryModesAndWhatEachWritesBack)
{
    const std::string original("\x00\x01\x02\x03", 4);
    struct Case {
        const char* name;
        int mode;
        int write_at;  // -1: nothing written
        std::string after;
    } cases[] = {
        {"read.bin", 0, -1, original},
        {"truncate.bin", 1, -1, ""},
        // Opened for reading and writing and closed after reading only: as it was.
        {"update.bin", 2, -1, original},
        {"patch.bin", 2, 1, std::string("\x00\xAA\x02\x03", 4)},
        {"extend.bin", 2, 6, std::string("\x00\x01\x02\x03\x00\x00\xAA", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxTree::Write(tree.save / c.name, original);
        const Val f = Call("file_bin_open", {c.name, c.mode});
        ASSERT_GE(f.Num(), 1);
        if (c.mode != 1) {
            EXPECT_EQ(Num("file_bin_read_byte", {f}), 0);
        }
        if (c.write_at >= 0) {
            Call("file_bin_seek", {f, c.write_at});
            Call("file_bin_write_byte", {f, 0x1AA});
            EXPECT_EQ(Num("file_bin_position", {f}), c.write_at + 1);
        }
        EXPECT_EQ(Num("file_bin_close", {f}), c.mode == 0 ? 0 : 1);
        EXPECT_EQ(SandboxTree::Read(tree.save / c.name), c.after);
    }
}

TEST_F(FileHandles, BinaryRewriteEmptiesTheFile)
{
    SandboxTree::Write(tree.save / "r.bin", "abc");
    const Val f = Call("file_bin_open", {"r.bin", 2});
    Call("file_bin_rewrite", {f});
    Call("file_bin_write_byte", {f, 'z'});
    EXPECT_EQ(Num("file_bin_size", {f}), 1);
    Call("file_bin_close", {f});
    EXPECT_EQ(SandboxTree::Read(tree.save / "r.bin"), "z");
}

TEST_F(FileHandles, MisuseRaisesItsMessage)
{
    const Val reading = Call("file_text_open_from_string", {"text"});
    const Val writing = Call("file_text_open_write", {"w.txt"});
    const Val bin_read = Call("file_bin_open", {"w.txt", 0});  // not there yet: -1
    EXPECT_EQ(bin_read.Num(), -1);
    EXPECT_EQ(capture.console, "Error opening binary file w.txt\n");
    SandboxTree::Write(tree.save / "r.bin", "x");
    const Val bin = Call("file_bin_open", {"r.bin", 0});
    struct Case {
        const char* name;
        std::vector<Val> args;
        const char* message;
    } cases[] = {
        {"file_text_close", {0}, "Trying to close text file that has not been opened."},
        {"file_text_close", {32}, "Trying to close text file that has not been opened."},
        {"file_text_read_string", {writing}, "File is not opened for reading."},
        {"file_text_eof", {9}, "File is not opened for reading."},
        {"file_text_write_string", {reading, "x"}, "File not opened for writing."},
        {"file_text_writeln", {reading}, "File not opened for writing."},
        {"file_bin_close", {9}, "Trying to close unopened file."},
        {"file_bin_rewrite", {9}, "Trying to rewrite unopened file."},
        {"file_bin_size", {9}, "File is not opened."},
        {"file_bin_read_byte", {0}, "File is not opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.errors.clear();
        Call(c.name, c.args);
        EXPECT_EQ(capture.LastError(), c.message);
    }
    capture.errors.clear();
    EXPECT_EQ(Num("file_bin_read_byte", {bin}), 'x');
    Call("file_bin_read_byte", {bin});
    EXPECT_EQ(capture.LastError(), "Error reading byte.");
    // A slot in range that is not open closes quietly.
    capture.errors.clear();
    EXPECT_EQ(Num("file_text_close", {20}), 0);
    EXPECT_TRUE(capture.errors.empty());
    // Writing a byte to a handle opened for reading does nothing.
    Call("file_bin_write_byte", {bin, 1});
    EXPECT_EQ(Num("file_bin_size", {bin}), 1);
}

TEST_F(FileHandles, OpeningFailuresAreConsoleLinesAndMinusOne)
{
    EXPECT_EQ(Num("file_text_open_read", {"missing.txt"}), -1);
    EXPECT_EQ(capture.console, "ERROR!!! :: Failed to open file: missing.txt\n");
    capture.console.clear();
    EXPECT_EQ(Num("file_text_open_from_string", {5}), -1);
    EXPECT_EQ(capture.console, "ERROR!!! :: wrong type for filename\n");
    capture.console.clear();
    EXPECT_EQ(Num("file_text_open_write", {"../../out.txt"}), -1);
    EXPECT_NE(capture.console.find("Error! not allowing file operation"), std::string::npos);
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(FileHandles, FilesOpenWhenTheGameEndsAreWrittenBack)
{
    const Val text = Call("file_text_open_write", {"progress.txt"});
    Call("file_text_write_string", {text, "day 4"});
    const Val bin = Call("file_bin_open", {"progress.bin", 1});
    Call("file_bin_write_byte", {bin, 4});
    TextFiles_CloseAll();
    BinFiles_CloseAll();
    EXPECT_EQ(SandboxTree::Read(tree.save / "progress.txt"), "day 4");
    EXPECT_EQ(SandboxTree::Read(tree.save / "progress.bin"), "\x04");
    EXPECT_EQ(FileHandles_OpenText(), 0);
    EXPECT_EQ(FileHandles_OpenBinary(), 0);
}

TEST_F(FileHandles, StartedFromAnAncestorOfTheSaveAreaTextRoundTrips)
{
    FileSandbox_SetCurrentDirectory(tree.root.string());
    const Val w = Call("file_text_open_write", {"controls.json"});
    Call("file_text_write_string", {w, "{\"jump\":32}"});
    Call("file_text_close", {w});
    const Val r = Call("file_text_open_read", {"controls.json"});
    EXPECT_EQ(Text("file_text_read_string", {r}), "{\"jump\":32}");
    Call("file_text_close", {r});
    EXPECT_EQ(SandboxTree::Read(tree.save / "controls.json"), "{\"jump\":32}");
    for (const auto& e : fs::recursive_directory_iterator(tree.save)) EXPECT_EQ(e.path().filename(), "controls.json");
}

}  // namespace

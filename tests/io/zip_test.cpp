// Zip archives called by name: unpacking a hostile archive writes only its safe entry and
// counts every entry, at once and in the background; saving an archive object loads its
// sources, builds the archive on a worker and writes it, ending in one event 72 whose archive
// libzip reads back with the same entries; argument errors carry their messages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/job_manager.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer_async.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_file.h"
#include "engine/io/ds.h"
#include "engine/io/zip_archive.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "tests/io/async_event_log.h"
#include "tests/io/file_fixture.h"
#include "tests/io/zip_archives.h"

using io_test::Val;

namespace {

using Files = std::map<std::string, std::string>;

using ziptest::MakeArchive;
using ziptest::ReadArchive;

// Rewrites the uncompressed size that the central directory states for one entry.
void patch_central_size(std::string& archive, const std::string& name, uint32_t size)
{
    for (size_t at = archive.find("PK\x01\x02"); at != std::string::npos; at = archive.find("PK\x01\x02", at + 4)) {
        const uint16_t length = uint16_t(uint8_t(archive[at + 28]) | uint8_t(archive[at + 29]) << 8);
        if (archive.compare(at + 46, length, name) != 0) continue;
        for (int i = 0; i < 4; ++i) archive[at + 24 + size_t(i)] = char((size >> (8 * i)) & 0xFF);
        return;
    }
    ADD_FAILURE() << "no central entry " << name;
}

// Every file under a directory, by relative path.
Files files_under(const std::filesystem::path& root)
{
    Files out;
    if (!std::filesystem::exists(root)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file() || e.is_symlink())
            out[std::filesystem::relative(e.path(), root).string()] = filetest::SandboxTree::Read(e.path());
    return out;
}

// The archive of the list: four climbing or absolute names, a symlink, a directory, an
// empty entry, one good file, a 4 MiB entry and one whose stated size is patched to ~4 GiB.
std::string hostile_archive()
{
    std::string archive = MakeArchive({
        {"../e", "escape"},
        {"/abs", "absolute"},
        {"a/../../x", "climb"},
        {"a/..", "dots"},
        {"..\\w", "backslash"},
        {"link", "/etc/passwd", true},
        {"dir/", ""},
        {"empty", ""},
        {"ok/f", "fine"},
        {"big", std::string(4 << 20, 'b')},
        {"lie", "small"},
    });
    patch_central_size(archive, "lie", 0xFFFFFFF0u);
    return archive;
}
constexpr int k_HostileEntries = 11;

class ZipTest : public filetest::FileTest {
protected:
    void SetUp() override
    {
        Builtin_FreeTable();
        Builtin_ClearSupplied();
        Ds_FreeAll();
        Buffer_FreeAll();
        Async_FreeAll();
        Buffer_AsyncReset();
        File_RegisterBuiltins();
        Zip_SupplyBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::File);
        m_previous = Zip_SetLimits({1u << 20, 8u << 20});
        // The background steps run on real job workers.
        JobManager* jobs = JobManager_Create();
        jobs->Init(4);
        jobs->StartWorkers();
        events.Clear();
    }
    void TearDown() override
    {
        Zip_SetLimits(m_previous);
        Async_FreeAll();
        Buffer_AsyncReset();
        Buffer_FreeAll();
        FileTest::TearDown();
    }
    // Delivery passes (frames) until count events have arrived; false after a long wait.
    bool DeliverUntil(size_t count)
    {
        for (int pass = 0; pass < 2000 && events.seen.size() < count; ++pass) {
            events.Deliver();
            if (events.seen.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return events.seen.size() == count;
    }
    asynctest::EventLog events;
    ZipLimits m_previous{};
};

TEST_F(ZipTest, UnzipWritesOnlyTheSafeEntryAndCountsEveryEntry)
{
    filetest::SandboxTree::Write(tree.save / "evil.zip", hostile_archive());
    EXPECT_EQ(Num("zip_unzip", {"evil.zip", "out"}), k_HostileEntries);
    EXPECT_EQ(files_under(tree.save / "out"), (Files{{"ok/f", "fine"}}));
    EXPECT_EQ(files_under(tree.root / "outside"), Files{});
    EXPECT_FALSE(std::filesystem::exists(tree.save / "e"));
    EXPECT_FALSE(std::filesystem::exists(tree.save / "x"));
    const std::string out = (tree.save / "out").string();
    for (const char* name : {"../e", "/abs", "a/../../x", "a/..", "..\\w"})
        EXPECT_NE(capture.console.find("UNZIP: Suspicious zip entry file will be ignored: " + out + "/" + name + "\n"),
                  std::string::npos)
            << name;
    for (const char* name : {"big", "lie"})
        EXPECT_NE(capture.console.find("UNZIP: Entry too large or unreadable, ignored: " + out + "/" + name + "\n"),
                  std::string::npos)
            << name;
    EXPECT_NE(capture.console.find("UNZIP: Link entry will be ignored: " + out + "/link\n"), std::string::npos);
}

TEST_F(ZipTest, EntryNamesThatLeaveTheFolderAreRefused)
{
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"ok/f", true},      {"a..b/c", true},   {"..a", true},    {"a/.../b", true}, {"", false},
        {"../e", false},     {"..\\e", false},   {"/abs", false},  {"\\abs", false},  {"C:/x", false},
        {"a/../../x", false}, {"a/..", false},   {"a\\..\\b", false}, {"./a", false}, {"a/./b", false},
        {"..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Zip_IsEntryNameSafe(c.name), c.safe) << c.name;
}

TEST_F(ZipTest, UnzipOfAMissingOrBrokenArchiveAnswersZero)
{
    EXPECT_EQ(Num("zip_unzip", {"missing.zip", "out"}), 0);
    EXPECT_NE(capture.console.find("Unable to open " + (tree.save / "missing.zip").string() + " for decompression\n"),
              std::string::npos);
    filetest::SandboxTree::Write(tree.save / "broken.zip", "PK not really");
    EXPECT_EQ(Num("zip_unzip", {"broken.zip", "out"}), 0);
    EXPECT_FALSE(std::filesystem::exists(tree.save / "out"));
    // An archive found only in the program area is read from there; writes go to the save area.
    filetest::SandboxTree::Write(tree.program / "shipped.zip", MakeArchive({{"s/t", "shipped"}}));
    EXPECT_EQ(Num("zip_unzip", {"shipped.zip", "from_program"}), 1);
    EXPECT_EQ(files_under(tree.save / "from_program"), (Files{{"s/t", "shipped"}}));
}

TEST_F(ZipTest, UnzipAsyncUnpacksOnAWorkerAndEndsInOneEvent)
{
    filetest::SandboxTree::Write(tree.save / "good.zip", MakeArchive({{"ok/f", "fine"}, {"../e", "no"}, {"g", "gg"}}));
    filetest::SandboxTree::Write(tree.save / "refused.zip", MakeArchive({{"../e", "no"}, {"empty", ""}}));
    filetest::SandboxTree::Write(tree.save / "evil.zip", hostile_archive());
    struct Case {
        const char* archive;
        double status;
        Files written;
    };
    const Case cases[] = {
        {"good.zip", 0, {{"ok/f", "fine"}, {"g", "gg"}}},
        {"refused.zip", 0, {}},
        // Entries over the caps make the event report the failure; the safe entry is still written.
        {"evil.zip", -1, {{"ok/f", "fine"}}},
        {"missing.zip", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        events.Clear();
        const std::string folder = std::string("into_") + c.archive;
        const double id = Num("zip_unzip_async", {c.archive, folder.c_str()});
        EXPECT_GE(id, 0);
        ASSERT_TRUE(DeliverUntil(1));
        EXPECT_EQ(events.seen[0].number, 72);
        EXPECT_EQ(events.seen[0].id, id);
        EXPECT_EQ(events.seen[0].status, c.status);
        EXPECT_EQ(files_under(tree.save / folder), c.written);
        // Nothing more arrives, and no buffer is left behind.
        for (int i = 0; i < 3; ++i) events.Deliver();
        EXPECT_EQ(events.seen.size(), 1u);
        int32_t highest = 0, capacity = 0;
        EXPECT_EQ(Buffer_Count(&highest, &capacity), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(tree.save / "e"));

    Buffer_AsyncGroupBegin("g");
    EXPECT_EQ(Num("zip_unzip_async", {"good.zip", "x"}), -1);
    EXPECT_EQ(capture.LastError(),
              "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
}

TEST_F(ZipTest, AnArchiveWithMoreEntriesThanTheBoundIsRefusedWhole)
{
    Zip_SetLimits({1u << 20, 8u << 20, 3});
    filetest::SandboxTree::Write(tree.save / "three.zip", MakeArchive({{"a", "1"}, {"b", "2"}, {"c/d", "3"}}));
    filetest::SandboxTree::Write(tree.save / "four.zip",
                                 MakeArchive({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}));
    EXPECT_EQ(Num("zip_unzip", {"three.zip", "three"}), 3);
    EXPECT_EQ(files_under(tree.save / "three"), (Files{{"a", "1"}, {"b", "2"}, {"c/d", "3"}}));
    EXPECT_EQ(Num("zip_unzip", {"four.zip", "four"}), 0);
    EXPECT_NE(capture.console.find("UNZIP: " + (tree.save / "four.zip").string() +
                                   " holds 4 entries, more than the 3 allowed; nothing was unpacked\n"),
              std::string::npos)
        << capture.console;
    events.Clear();
    const double id = Num("zip_unzip_async", {"four.zip", "four"});
    ASSERT_TRUE(DeliverUntil(1));
    EXPECT_EQ(events.seen[0].id, id);
    EXPECT_EQ(events.seen[0].status, -1);
    EXPECT_FALSE(std::filesystem::exists(tree.save / "four"));
    // No temporary file is left beside what was written.
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree.save))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(ZipTest, SaveBuildsTheArchiveFromItsSourcesAndEndsInOneEvent)
{
    filetest::SandboxTree::Write(tree.save / "a.txt", "alpha");
    filetest::SandboxTree::Write(tree.save / "sub" / "b.bin", std::string("\0\1\2bin", 6));
    filetest::SandboxTree::Write(tree.program / "c.txt", "from the program area");
    Val zip = Call("zip_create");
    EXPECT_EQ(Num("zip_add_file", {zip, "x/a.txt", "a.txt"}), 0);
    EXPECT_EQ(Num("zip_add_file", {zip, "b.bin", "sub/b.bin"}), 0);
    EXPECT_EQ(Num("zip_add_file", {zip, "c.txt", "c.txt"}), 0);
    const double id = Num("zip_save", {zip, "saved/out.zip"});
    EXPECT_GE(id, 0);
    // While it saves, nothing can be added and no second save starts.
    EXPECT_EQ(Num("zip_add_file", {zip, "d", "a.txt"}), -1);
    EXPECT_EQ(capture.LastError(), "zip_add_file() - can't add new file as specified zip file is currently being saved");
    EXPECT_EQ(Num("zip_save", {zip, "other.zip"}), -1);
    EXPECT_EQ(capture.LastError(),
              "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");

    ASSERT_TRUE(DeliverUntil(1));
    EXPECT_EQ(events.seen[0], (asynctest::Event{72, id, 0, -1000}));
    EXPECT_EQ(ReadArchive((tree.save / "saved" / "out.zip").string()),
              (Files{{"x/a.txt", "alpha"}, {"b.bin", std::string("\0\1\2bin", 6)}, {"c.txt", "from the program area"}}));
    int32_t highest = 0, capacity = 0;
    EXPECT_EQ(Buffer_Count(&highest, &capacity), 0);

    // Idle again: the entries stay and the archive can be saved once more with one more file.
    capture.errors.clear();
    EXPECT_EQ(Num("zip_add_file", {zip, "again.txt", "a.txt"}), 0);
    const double second = Num("zip_save", {zip, "second.zip"});
    ASSERT_TRUE(DeliverUntil(2));
    EXPECT_EQ(events.seen[1], (asynctest::Event{72, second, 0, -1000}));
    EXPECT_EQ(ReadArchive((tree.save / "second.zip").string()).size(), 4u);
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(ZipTest, ASaveWithAMissingSourceFailsWholeAndAnEmptyOneDoesNotStart)
{
    filetest::SandboxTree::Write(tree.save / "a.txt", "alpha");
    Val zip = Call("zip_create");
    Call("zip_add_file", {zip, "a", "a.txt"});
    Call("zip_add_file", {zip, "m", "missing.txt"});
    const double id = Num("zip_save", {zip, "out.zip"});
    ASSERT_TRUE(DeliverUntil(1));
    EXPECT_EQ(events.seen[0], (asynctest::Event{72, id, -1, -1000}));
    EXPECT_FALSE(std::filesystem::exists(tree.save / "out.zip"));
    EXPECT_NE(capture.console.find("Couldn't load file: missing.txt to add to zip: out.zip\n"), std::string::npos);

    Val empty = Call("zip_create", {12});
    EXPECT_NE(capture.console.find("zip_create() - compression level must be between 0 and 9 but specified value was "
                                   "12 - reverting to default\n"),
              std::string::npos);
    EXPECT_EQ(Num("zip_save", {empty, "empty.zip"}), -1);
    for (int i = 0; i < 3; ++i) events.Deliver();
    EXPECT_EQ(events.seen.size(), 1u);
}

TEST_F(ZipTest, ArgumentErrorsCarryTheirMessages)
{
    Val zip = Call("zip_create");
    struct Case {
        const char* name;
        std::vector<Val> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"zip_add_file", {zip, "a"}, "zip_add_file() - wrong number of arguments passed to function"},
        {"zip_add_file", {1, "a", "b"}, "zip_add_file() - first argument should be zip file object"},
        {"zip_add_file", {zip, 2, "b"}, "zip_add_file() - second argument should be path to destination location in zip file"},
        {"zip_add_file", {zip, "a", 3}, "zip_add_file() - third argument should be path to source file"},
        {"zip_save", {zip}, "zip_save() - wrong number of arguments passed to function"},
        {"zip_save", {"zip", "o.zip"}, "zip_save() - first argument should be zip file object"},
        {"zip_save", {zip, 5}, "zip_save() - second argument should be output path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        capture.errors.clear();
        EXPECT_EQ(Call(c.name, c.args).Num(), -1);
        EXPECT_EQ(capture.LastError(), c.message);
    }
    Buffer_AsyncGroupBegin("g");
    capture.errors.clear();
    EXPECT_EQ(Num("zip_save", {zip, "o.zip"}), -1);
    EXPECT_EQ(capture.LastError(), "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
}

}  // namespace

// Asynchronous buffer saves and loads called by name: ranges copied when asked, files written
// and read in the next delivery pass, one event 72 per request or group, group directories in
// the save area, the search order of loads, refusals with their messages, and buffers held
// while a load is pending and given back before its event (also when a load group is refused).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/reference.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer_async.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_buffer.h"
#include "engine/io/ds.h"
#include "engine/io/ds_map.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "tests/io/async_event_log.h"
#include "tests/io/file_fixture.h"
#include "tests/io/io_test_support.h"

using io_test::Val;

namespace {

constexpr int k_grow = 1, k_u8 = 1;

class BufferAsyncTest : public io_test::BufferCalls {
protected:
    void SetUp() override
    {
        Builtin_FreeTable();
        Builtin_ClearSupplied();
        Buffer_FreeAll();
        Ds_FreeAll();
        Async_FreeAll();
        Buffer_AsyncReset();
        Buffer_RegisterBuiltins();
        BufferAsync_SupplyBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Buffer);
        events.Clear();
    }
    void TearDown() override
    {
        Async_FreeAll();
        Buffer_AsyncReset();
        Ds_FreeAll();
        BufferCalls::TearDown();
    }
    // A grow buffer holding the bytes first, first + 1, ... (count of them).
    Val Filled(int count, int first = 0)
    {
        Val b = Create(count, k_grow, 1);
        for (int i = 0; i < count; ++i) Call("buffer_write", {b, k_u8, first + i});
        return b;
    }
    static std::string Range(int from, int to)
    {
        std::string s;
        for (int i = from; i < to; ++i) s.push_back(char(i));
        return s;
    }
    void Deliver() { events.Deliver(); }
    filetest::SandboxTree tree;
    asynctest::EventLog events;
};

TEST_F(BufferAsyncTest, ASaveCopiesItsRangeNowAndWritesItUnderDefaultAtTheNextDelivery)
{
    Val b = Filled(10);
    const int32_t next = Async_NextRequestId();
    const double id = Num("buffer_save_async", {b, "a.bin", 4, -1});
    EXPECT_EQ(id, next);
    const double empty = Num("buffer_save_async", {b, "empty.bin", 20, 3});
    // Later changes to the buffer do not reach the file.
    Call("buffer_poke", {b, 5, k_u8, 200});
    EXPECT_FALSE(std::filesystem::exists(tree.save / "default" / "a.bin"));

    Deliver();
    EXPECT_EQ(filetest::SandboxTree::Read(tree.save / "default" / "a.bin"), Range(4, 10));
    EXPECT_EQ(filetest::SandboxTree::Read(tree.save / "default" / "empty.bin"), "");
    ASSERT_EQ(events.seen.size(), 2u);
    // Requests made later sit nearer the head of the list and complete first.
    EXPECT_EQ(events.seen[0], (asynctest::Event{72, empty, 1, 0}));
    EXPECT_EQ(events.seen[1], (asynctest::Event{72, id, 1, 0}));
    EXPECT_TRUE(events.MapsGone());
}

TEST_F(BufferAsyncTest, AGroupWritesIntoItsDirectoryAsOneRequestWithOneEvent)
{
    Val a = Filled(3, 1), b = Filled(2, 7);
    Call("buffer_async_group_begin", {"save1"});
    EXPECT_TRUE(Buffer_AsyncGroupActive());
    EXPECT_EQ(Num("buffer_save_async", {a, "slot/a.sav", 0, -1}), -1);
    EXPECT_EQ(Num("buffer_save_async", {b, "b.sav", 0, -1}), -1);
    const std::string absolute = (tree.save / "elsewhere" / "c.sav").string();
    EXPECT_EQ(Num("buffer_save_async", {b, absolute.c_str(), 1, 1}), -1);
    Deliver();
    EXPECT_TRUE(events.seen.empty());
    EXPECT_FALSE(std::filesystem::exists(tree.save / "save1"));

    const double id = Num("buffer_async_group_end");
    EXPECT_GE(id, 0);
    EXPECT_FALSE(Buffer_AsyncGroupActive());
    Deliver();
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0], (asynctest::Event{72, id, 1, 0}));
    EXPECT_EQ(filetest::SandboxTree::Read(tree.save / "save1" / "slot" / "a.sav"), Range(1, 4));
    EXPECT_EQ(filetest::SandboxTree::Read(tree.save / "save1" / "b.sav"), Range(7, 9));
    EXPECT_EQ(filetest::SandboxTree::Read(tree.save / "elsewhere" / "c.sav"), Range(8, 9));
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(BufferAsyncTest, AFileThatCannotBeWrittenGivesStatusZeroAndTheOthersAreStillWritten)
{
    Val b = Filled(4);
    Call("buffer_async_group_begin", {"g"});
    Call("buffer_save_async", {b, "../../../outside/x.bin", 0, -1});
    Call("buffer_save_async", {b, "ok.bin", 0, -1});
    const double id = Num("buffer_async_group_end");
    Deliver();
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0], (asynctest::Event{72, id, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(tree.outside / "x.bin"));
    EXPECT_EQ(filetest::SandboxTree::Read(tree.save / "g" / "ok.bin"), Range(0, 4));
}

TEST_F(BufferAsyncTest, MisuseIsReportedWithItsMessage)
{
    Val b = Filled(2);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::vector<Val>>> calls;
        const char* message;
        double last_result;
    };
    const std::vector<Case> cases = {
        {"space", {{"buffer_async_group_begin", {"a b"}}}, "Group name should not contain whitespace or slash characters.", 0},
        {"tab", {{"buffer_async_group_begin", {"a\tb"}}}, "Group name should not contain whitespace or slash characters.", 0},
        {"slash", {{"buffer_async_group_begin", {"a/b"}}}, "Group name should not contain whitespace or slash characters.", 0},
        {"backslash", {{"buffer_async_group_begin", {"a\\b"}}}, "Group name should not contain whitespace or slash characters.", 0},
        {"twice", {{"buffer_async_group_begin", {"g"}}, {"buffer_async_group_begin", {"h"}}}, "only one buffer group at a time", 0},
        {"end alone", {{"buffer_async_group_end", {}}}, "no matching buffer_group_begin", -1},
        {"empty group", {{"buffer_async_group_begin", {"g"}}, {"buffer_async_group_end", {}}}, "no content in group to save", -1},
        {"load after save",
         {{"buffer_async_group_begin", {"g"}}, {"buffer_save_async", {b, "s", 0, -1}}, {"buffer_load_async", {b, "l", 0, -1}}},
         "mixing async save and loads in the same group", -1},
        {"save after load",
         {{"buffer_async_group_begin", {"g"}}, {"buffer_load_async", {b, "l", 0, -1}}, {"buffer_save_async", {b, "s", 0, -1}}},
         "mixing async save and loads in the same group", -1},
        {"deleted buffer", {{"buffer_save_async", {Val::Ref(k_RefBuffer, 9), "s", 0, -1}}}, "Illegal Buffer Index 9", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer_AsyncReset();
        capture.errors.clear();
        Val last;
        for (const auto& [name, args] : c.calls) last = Call(name, args);
        EXPECT_EQ(capture.LastError(), c.message);
        if (c.last_result != 0) {
            EXPECT_EQ(last.Num(), c.last_result);
        }
    }
    // A refused name leaves no group open; an empty group stays open.
    Buffer_AsyncReset();
    Call("buffer_async_group_begin", {"a b"});
    EXPECT_FALSE(Buffer_AsyncGroupActive());
    Call("buffer_async_group_begin", {"g"});
    Call("buffer_async_group_end");
    EXPECT_TRUE(Buffer_AsyncGroupActive());
}

TEST_F(BufferAsyncTest, ALoadAtAnOffsetGrowsTheBufferAndHoldsItUntilItsEvent)
{
    std::string file(100, '\0');
    for (int i = 0; i < 100; ++i) file[size_t(i)] = char(i + 1);
    filetest::SandboxTree::Write(tree.save / "default" / "x.sav", file);
    Val b = Filled(20, 50);
    const double id = Num("buffer_load_async", {b, "x.sav", 10, -1});
    EXPECT_GE(id, 0);
    // Pending: scripts cannot delete it.
    Call("buffer_delete", {b});
    EXPECT_TRUE(Num("buffer_exists", {b}));

    // The event's handler may delete the buffer: it was given back before the event.
    bool deleted_in_event = false;
    events.handler = [&](int32_t) {
        EXPECT_EQ(Num("buffer_get_size", {b}), 110);
        const std::string head = Range(50, 60);
        EXPECT_EQ(BytesOf(b, 0, 10), std::vector<uint8_t>(head.begin(), head.end()));
        EXPECT_EQ(BytesOf(b, 10, 100), std::vector<uint8_t>(file.begin(), file.end()));
        Call("buffer_delete", {b});
        deleted_in_event = !Num("buffer_exists", {b});
    };
    Deliver();
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0], (asynctest::Event{72, id, 1, 0}));
    EXPECT_TRUE(deleted_in_event);
}

TEST_F(BufferAsyncTest, ALoadLooksInTheGroupDirectoryFirstThenTheBareName)
{
    struct Case {
        const char* what;
        std::filesystem::path where;  // relative to the scratch root; empty: nowhere
        double status;
    };
    const std::vector<Case> cases = {
        {"save area, default", "save/default/x.sav", 1},
        {"program area, default", "program/default/x.sav", 1},
        {"save area, bare", "save/x.sav", 1},
        {"program area, bare", "program/x.sav", 1},
        {"nowhere", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tree.save);
        std::filesystem::remove_all(tree.program);
        std::filesystem::create_directories(tree.save);
        std::filesystem::create_directories(tree.program);
        if (!c.where.empty()) filetest::SandboxTree::Write(tree.root / c.where, "ok");
        events.Clear();
        Val b = Filled(2, 9);
        const double id = Num("buffer_load_async", {b, "x.sav", 0, -1});
        Deliver();
        ASSERT_EQ(events.seen.size(), 1u);
        EXPECT_EQ(events.seen[0], (asynctest::Event{72, id, c.status, 0}));
        const std::vector<uint8_t> expected = c.status == 1 ? std::vector<uint8_t>{'o', 'k'} : std::vector<uint8_t>{9, 10};
        EXPECT_EQ(BytesOf(b, 0, 2), expected);
    }
    // Where both exist, the group directory of the save area wins.
    filetest::SandboxTree::Write(tree.save / "default" / "y.sav", "AA");
    filetest::SandboxTree::Write(tree.save / "y.sav", "BB");
    Val b = Filled(2);
    Call("buffer_load_async", {b, "y.sav", 0, -1});
    Deliver();
    EXPECT_EQ(BytesOf(b, 0, 2), (std::vector<uint8_t>{'A', 'A'}));
}

TEST_F(BufferAsyncTest, ALoadGroupReadsEveryFileAndARefusedOneGivesItsBuffersBack)
{
    filetest::SandboxTree::Write(tree.save / "slot" / "a", "aa");
    filetest::SandboxTree::Write(tree.save / "slot" / "b", "bbb");
    Val a = Filled(1), b = Filled(1);
    Call("buffer_async_group_begin", {"slot"});
    EXPECT_EQ(Num("buffer_load_async", {a, "a", 0, -1}), -1);
    EXPECT_EQ(Num("buffer_load_async", {b, "b", 0, 2}), -1);
    const double id = Num("buffer_async_group_end");
    Deliver();
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0], (asynctest::Event{72, id, 1, 0}));
    EXPECT_EQ(BytesOf(a, 0, 2), (std::vector<uint8_t>{'a', 'a'}));
    EXPECT_EQ(Num("buffer_get_size", {b}), 2);

    // A group of loads that reads a program-area file is refused whole and closed.
    filetest::SandboxTree::Write(tree.program / "p.bin", "pp");
    Call("buffer_async_group_begin", {"slot"});
    Call("buffer_load_async", {a, "a", 0, -1});
    Call("buffer_load_async", {b, "p.bin", 0, -1});
    EXPECT_EQ(Num("buffer_async_group_end"), -1);
    EXPECT_EQ(capture.LastError(), "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_NE(capture.console.find("LOAD: numFiles 2, numBundleFiles 1\n"), std::string::npos);
    EXPECT_FALSE(Buffer_AsyncGroupActive());
    // Nothing holds the two buffers any more.
    Call("buffer_delete", {a});
    Call("buffer_delete", {b});
    EXPECT_FALSE(Num("buffer_exists", {a}));
    EXPECT_FALSE(Num("buffer_exists", {b}));
    events.Clear();
    Deliver();
    EXPECT_TRUE(events.seen.empty());
}

TEST_F(BufferAsyncTest, OptionsAnswerAsTheirKindSays)
{
    struct Case {
        const char* name;
        Val value;
        double result;
    };
    const std::vector<Case> cases = {
        {"subtitle", "My save", 1},  {"slottitle", "", 1},       {"ps4_titleid", "x", 1}, {"showdialog", 1, 1},
        {"savepadindex", 2, 0},      {"accountindex", 3, 0},     {"ps5_nospace_dialog", 1, 0},
        {"no_such_option", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Num("buffer_async_group_option", {c.name, c.value}), c.result);
    }
    EXPECT_NE(capture.console.find("unknown option no_such_option passed to F_BUFFER_Async_Group_Option\n"),
              std::string::npos);
    EXPECT_TRUE(capture.errors.empty());
}

}  // namespace

// A load's user data is the completion's once it runs; a load the game never saw complete (the
// requests are all freed first) frees it through its drop function, exactly once.
TEST_F(BufferAsyncTest, AnUndeliveredLoadDropsItsUserDataAndADeliveredOneLeavesIt)
{
    filetest::SandboxTree::Write(tree.save / "default" / "y.sav", std::string(8, 'y'));
    static int drops = 0, completions = 0;
    drops = completions = 0;
    const auto drop = [](void*) { ++drops; };
    const auto done = [](HTTP_REQ_CONTEXT*, void*, int32_t*) -> int32_t {
        ++completions;
        return 0;
    };
    int marker = 0;
    struct Case {
        bool delivered;
        int drops, completions;
    };
    for (const Case c : {Case{false, 1, 0}, Case{true, 0, 1}}) {
        SCOPED_TRACE(c.delivered);
        drops = completions = 0;
        const int32_t buffer = Buffer_Create(0, k_grow, 1);
        ASSERT_GE(Buffer_LoadAsync(buffer, "y.sav", 0, -1, done, &marker, nullptr, false, nullptr, drop), 0);
        if (c.delivered) Deliver();
        Async_FreeAll();
        EXPECT_EQ(drops, c.drops);
        EXPECT_EQ(completions, c.completions);
        Buffer_Delete(buffer);
    }
}

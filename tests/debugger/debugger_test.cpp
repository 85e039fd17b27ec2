// The debugger link's commands without a connection: requests checked against their packets,
// the value encoding of replies, pages of data structures, buffer blocks, the bundled command,
// the message queue and the console capture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/debugger/debug_link.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_list.h"
#include "engine/runner/launch.h"
#include "tests/debugger/reply_cursor.h"
#include "tests/script/script_fixture.h"

namespace {

std::vector<uint8_t> packet(uint32_t command, const std::vector<uint32_t>& words, uint32_t total = 0)
{
    std::vector<uint8_t> p(16 + 4 * words.size());
    const uint32_t head[4] = {k_DebugTag, 44, total != 0 ? total : uint32_t(p.size()), command};
    std::memcpy(p.data(), head, 16);
    if (!words.empty()) std::memcpy(p.data() + 16, words.data(), 4 * words.size());
    return p;
}

using Cursor = debugtest::ReplyCursor;

class Debugger : public scripttest::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Debug_Link().messages.clear();
        Debug_Link().capture.clear();
    }
    std::vector<uint8_t> Send(const std::vector<uint8_t>& p, bool* answered = nullptr)
    {
        std::vector<uint8_t> reply;
        const bool a = ProcessDebugPacket(p.data(), int64_t(p.size()), &reply);
        if (answered != nullptr) *answered = a;
        return reply;
    }
    static RValue Num(double d)
    {
        RValue v;
        value_from_real(&v, d);
        v.flags = 0;
        return v;
    }
};

TEST_F(Debugger, MalformedRequestsAreDroppedWithoutAnAnswer)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> short_header(12, 0);
    std::vector<uint8_t> wrong_total = packet(1, {0, 0}, 8);
    std::vector<uint8_t> past_end = packet(7, {1000});              // a count the packet cannot hold
    std::vector<uint8_t> cut_status = packet(1, {});                 // the status fields missing
    std::vector<uint8_t> unknown = packet(22, {});
    std::vector<uint8_t> bundled_past_end = packet(19, {0x7FFFFFFF, 15});
    const Case cases[] = {{"12 bytes", short_header}, {"total 8", wrong_total}, {"count past the end", past_end},
                          {"status without fields", cut_status}, {"command 22", unknown},
                          {"bundle count past the end", bundled_past_end}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool answered = true;
        const std::vector<uint8_t> reply = Send(c.bytes, &answered);
        EXPECT_FALSE(answered);
        EXPECT_TRUE(reply.empty());
    }
}

TEST_F(Debugger, HandlesNotGivenOutAreAnsweredAbsent)
{
    const uint64_t forged = 0x1234567800ull;
    std::vector<uint8_t> p = packet(8, {1, uint32_t(forged), uint32_t(forged >> 32)});
    const std::vector<uint8_t> reply = Send(p);
    Cursor c{reply};
    EXPECT_EQ(c.u32(), 1u);
    c.at += 8;
    EXPECT_EQ(c.u32(), 0u);
    EXPECT_EQ(c.at, reply.size());
    // Arrays the same way: no length and no values.
    p = packet(12, {1, uint32_t(forged), uint32_t(forged >> 32), 0});
    const std::vector<uint8_t> arrays = Send(p);
    Cursor a{arrays};
    EXPECT_EQ(a.u32(), 1u);
    a.at += 8;
    EXPECT_EQ(a.u32(), 0u);
}

TEST_F(Debugger, PagesOfListsAndGridsAndTheirValues)
{
    auto* list = new CDS_List();
    for (int i = 0; i < 120; ++i) {
        RValue v = Num(i);
        list->Add(&v);
    }
    const int32_t big = DsLists().Alloc(list);
    auto* small = new CDS_List();
    RValue undefined;
    value_from_undefined(&undefined);
    undefined.flags = 0;
    small->Add(&undefined);
    RValue ab;
    RValue_InitString(&ab, "ab");
    ab.flags = 0;
    small->Add(&ab);
    free_value(&ab);
    const int32_t little = DsLists().Alloc(small);
    auto* tall = new CDS_Grid(10, 41);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 10; ++x) *tall->Cell(x, y) = Num(x * 100 + y);
    const int32_t grid = DsGrids().Alloc(tall);

    // list 120 from 100; list of 120 from -1; the small list whole; the grid from 3 and -1.
    const std::vector<uint8_t> reply = Send(packet(13, {5, 0, uint32_t(big), 100, 0, uint32_t(big), uint32_t(-1), 0,
                                                       uint32_t(little), uint32_t(-1), 5, uint32_t(grid), 3, 5,
                                                       uint32_t(grid), uint32_t(-1)}));
    Cursor c{reply};
    EXPECT_EQ(c.u32(), 5u);
    c.at += 12;
    EXPECT_EQ(c.u32(), 120u);
    EXPECT_EQ(c.u32(), 20u);
    for (int i = 100; i < 120; ++i) {
        EXPECT_EQ(c.u32(), 0u);
        EXPECT_EQ(c.f64(), double(i));
    }
    c.at += 12;
    EXPECT_EQ(c.u32(), 120u);
    EXPECT_EQ(c.u32(), 0u);
    c.at += 12;
    EXPECT_EQ(c.u32(), 2u);
    EXPECT_EQ(c.u32(), 2u);
    EXPECT_EQ(c.u32(), 5u);  // undefined: the kind word alone
    EXPECT_EQ(c.u32(), 1u);  // 'ab': kind 1, length 3, the bytes and the zero
    EXPECT_EQ(c.u32(), 3u);
    EXPECT_EQ(c.u8(), 'a');
    EXPECT_EQ(c.u8(), 'b');
    EXPECT_EQ(c.u8(), 0);
    c.at += 12;
    EXPECT_EQ(c.u32(), 10u);
    EXPECT_EQ(c.u32(), 41u);
    EXPECT_EQ(c.u32(), 1u);
    for (int y = 0; y < 41; ++y) {
        EXPECT_EQ(c.u32(), 0u);
        EXPECT_EQ(c.f64(), double(300 + y));
    }
    c.at += 12;
    EXPECT_EQ(c.u32(), 10u);
    EXPECT_EQ(c.u32(), 41u);
    EXPECT_EQ(c.u32(), 0u);  // 410 cells are too many for one page
    EXPECT_EQ(c.at, reply.size());
}

TEST_F(Debugger, BufferBlocksOfAThousandAndTwentyFourBytes)
{
    const int32_t index = Buffer_Create(2500, 1, 1);
    ASSERT_GE(index, 0);
    const std::vector<uint8_t> reply = Send(packet(16, {3, uint32_t(index), 0, uint32_t(index), 2, uint32_t(index), 7}));
    Cursor c{reply};
    EXPECT_EQ(c.u32(), 3u);
    const uint32_t offsets[3] = {0, 2048, 2048}, lengths[3] = {1024, 452, 452};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c.u32(), uint32_t(index));
        EXPECT_EQ(c.u32(), 2500u);
        c.at += 12;
        EXPECT_EQ(c.u32(), offsets[k]);
        EXPECT_EQ(c.u32(), lengths[k]);
        c.at += lengths[k];
    }
    EXPECT_EQ(c.at, reply.size());
    Buffer_Delete(index);
}

TEST_F(Debugger, ABundleAnswersEachItemInTurn)
{
    Debug_Link().selected_instance = -1;
    const std::vector<uint8_t> reply = Send(packet(19, {3, 15, 7, 1, 123, 3}));
    Cursor c{reply};
    EXPECT_EQ(c.u32(), 3u);
    EXPECT_EQ(c.u32(), 15u);
    EXPECT_EQ(c.u32(), 0xFFFFFFFFu);
    EXPECT_EQ(c.u32(), 7u);
    EXPECT_EQ(c.u32(), 1u);
    EXPECT_EQ(c.u32(), 123u);
    EXPECT_EQ(c.u32(), 0u);
    EXPECT_EQ(c.u32(), 3u);
    EXPECT_EQ(c.at, reply.size());
}

TEST_F(Debugger, TheQueueAndTheCaptureKeepTheirBounds)
{
    const std::string long_text(600, 'x');
    Debug_QueueMessage(1, "%s", long_text.c_str());
    EXPECT_EQ(Debug_Link().messages.back().text.size(), 511u);
    for (int i = 1; i < 4097; ++i) Debug_QueueMessage(2, "m%d", i);
    EXPECT_EQ(Debug_Link().messages.size(), 4096u);
    EXPECT_EQ(Debug_Link().messages.back().text, "m4095");

    Debug_CaptureConsoleText(std::string(32760, 'c').c_str());
    Debug_CaptureConsoleText("123456");
    EXPECT_EQ(Debug_Link().capture.size(), 32766u);
    Debug_CaptureConsoleText("1234567");
    EXPECT_EQ(Debug_Link().capture.size(), 32766u);
    // The status reply empties both.
    const std::vector<uint8_t> reply = Send(packet(1, {9, 0}));
    EXPECT_GT(reply.size(), 32766u + 4096u);
    EXPECT_TRUE(Debug_Link().messages.empty());
    EXPECT_TRUE(Debug_Link().capture.empty());
}

TEST_F(Debugger, WithoutTheOptionNothingListens)
{
    Launch_Options().debug_server.clear();
    Debug_InitRemoteInterface();
    EXPECT_EQ(Debug_Link().server, nullptr);
    EXPECT_EQ(Debug_ServerPort(), -1);
    // An option that names no port starts nothing either.
    Launch_Options().debug_server = "127.0.0.1:port";
    Debug_InitRemoteInterface();
    EXPECT_EQ(Debug_Link().server, nullptr);
    Launch_Options().debug_server.clear();
}

}  // namespace

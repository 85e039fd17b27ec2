// The debugger's pages of maps, stacks, queues and priority queues, its edits, and the status
// and state replies, answered without a connection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/debug/profiler.h"
#include "engine/debugger/debug_link.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/io/ds_queues.h"
#include "engine/input/io_internal.h"
#include "engine/object/object_world.h"
#include "engine/runner/frame.h"
#include "tests/debugger/reply_cursor.h"
#include "tests/script/script_fixture.h"

namespace {

struct Request {
    std::vector<uint8_t> b;
    explicit Request(uint32_t command)
    {
        const uint32_t head[4] = {k_DebugTag, 44, 0, command};
        put(head, 16);
    }
    Request& u32(uint32_t v) { return put(&v, 4); }
    Request& f64(double v) { return put(&v, 8); }
    Request& text(const char* t) { return u32(uint32_t(std::strlen(t) + 1)).put(t, std::strlen(t) + 1); }
    Request& put(const void* p, size_t n)
    {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        const uint32_t total = uint32_t(b.size());
        if (b.size() >= 12) std::memcpy(&b[8], &total, 4);
        return *this;
    }
};

struct Cursor : debugtest::ReplyCursor {
    // A number value: its kind word 0 and the double.
    double number()
    {
        EXPECT_EQ(u32(), 0u);
        return f64();
    }
};

class DebuggerBlocks : public scripttest::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Debug_Link().messages.clear();
        Debug_Link().capture.clear();
        Debug_Link().paused = false;
        Debug_Link().pending_error.clear();
        Debug_Link().known_names_limit = 0;
    }
    void TearDown() override
    {
        Debug_Link().paused = false;
        ScriptTest::TearDown();
    }
    std::vector<uint8_t> Send(const Request& q)
    {
        std::vector<uint8_t> reply;
        ProcessDebugPacket(q.b.data(), int64_t(q.b.size()), &reply);
        return reply;
    }
    static RValue Num(double d)
    {
        RValue v;
        value_from_real(&v, d);
        v.flags = 0;
        return v;
    }
    // The page of one data structure: the header of command 13's item stripped.
    std::vector<uint8_t> Page(uint32_t kind, int32_t index, int32_t start)
    {
        return Send(Request(13).u32(1).u32(kind).u32(uint32_t(index)).u32(uint32_t(start)));
    }
    int32_t MakeStack(std::initializer_list<double> values)
    {
        auto* s = new CDS_Stack();
        for (double d : values) {
            RValue v = Num(d);
            s->Push(&v);
        }
        return DsStacks().Alloc(s);
    }
    int32_t MakeQueue(std::initializer_list<double> values, int dequeued)
    {
        auto* q = new CDS_Queue();
        for (double d : values) {
            RValue v = Num(d);
            q->Enqueue(&v);
        }
        for (int i = 0; i < dequeued; ++i) {
            RValue out;
            q->Dequeue(&out);
            free_value(&out);
        }
        return DsQueues().Alloc(q);
    }
};

TEST_F(DebuggerBlocks, PagesOfStacksQueuesAndPriorityQueues)
{
    const int32_t stack = MakeStack({1, 2, 3});
    const int32_t queue = MakeQueue({10, 11, 12, 13}, 1);
    auto* pq = new CDS_Priority();
    for (int i = 0; i < 3; ++i) {
        RValue v = Num(100 + i), p = Num(i * 0.5);
        pq->Add(&v, &p);
    }
    const int32_t priority = DsPriorities().Alloc(pq);
    struct Case {
        const char* what;
        uint32_t kind;
        int32_t index, start;
        uint32_t total, count;
        std::vector<double> values;  // for priority queues value, priority pairs
    } cases[] = {
        {"stack from the top", 2, stack, 0, 3, 3, {3, 2, 1}},
        {"stack below its top", 2, stack, 1, 3, 2, {2, 1}},
        {"stack whole", 2, stack, -1, 3, 3, {3, 2, 1}},
        {"stack past its end", 2, stack, 3, 3, 0, {}},
        {"queue front first", 3, queue, 0, 3, 3, {11, 12, 13}},
        {"queue from its second", 3, queue, 1, 3, 2, {12, 13}},
        {"priority values and priorities", 4, priority, 1, 3, 2, {101, 0.5, 102, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> reply = Page(c.kind, c.index, c.start);
        Cursor r{reply};
        EXPECT_EQ(r.u32(), 1u);
        EXPECT_EQ(r.u32(), c.kind);
        EXPECT_EQ(r.u32(), uint32_t(c.index));
        EXPECT_EQ(r.u32(), uint32_t(c.start < 0 ? 0 : c.start));
        EXPECT_EQ(r.u32(), c.total);
        EXPECT_EQ(r.u32(), c.count);
        for (size_t i = 0; i < c.values.size(); ++i) {
            if (c.kind == 4 && i % 2 == 1) EXPECT_EQ(r.f64(), c.values[i]);
            else EXPECT_EQ(r.number(), c.values[i]);
        }
        EXPECT_EQ(r.at, reply.size());
    }
    // Structures that do not exist answer the marker alone; an unknown kind adds nothing.
    for (uint32_t kind = 0; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        const std::vector<uint8_t> reply = Page(kind, 77, 0);
        Cursor r{reply};
        r.at += 16;
        EXPECT_EQ(r.u32(), 0xFFFFFFFFu);
        EXPECT_EQ(r.at, reply.size());
    }
    const std::vector<uint8_t> other = Page(9, 0, 0);
    EXPECT_EQ(other.size(), 12u + 4 + 12);
}

TEST_F(DebuggerBlocks, AMapPagesItsEntriesInIterationOrder)
{
    auto* map = new CDS_Map();
    for (int i = 0; i < 60; ++i) {
        RValue k = Num(i), v = Num(1000 + i);
        map->Add(&k, &v);
    }
    const int32_t index = DsMaps().Alloc(map);
    std::vector<double> keys;
    for (const DsMapNode* n = map->FindFirst(); n != nullptr; n = map->Next(n)) keys.push_back(n->key.real);
    ASSERT_EQ(keys.size(), 60u);

    const std::vector<uint8_t> reply = Page(1, index, 50);
    Cursor r{reply};
    r.at += 16;
    EXPECT_EQ(r.u32(), 60u);
    EXPECT_EQ(r.u32(), 10u);
    for (int i = 50; i < 60; ++i) {
        EXPECT_EQ(r.number(), keys[size_t(i)]);
        EXPECT_EQ(r.number(), 1000 + keys[size_t(i)]);
    }
    EXPECT_EQ(r.at, reply.size());
    // Sixty entries are too many for a page from -1.
    const std::vector<uint8_t> whole = Page(1, index, -1);
    Cursor w{whole};
    w.at += 16;
    EXPECT_EQ(w.u32(), 60u);
    EXPECT_EQ(w.u32(), 0u);
}

TEST_F(DebuggerBlocks, EditsChangeOneValueInsideTheBoundsAndRefuseTheRest)
{
    auto* list = new CDS_List();
    for (int i = 0; i < 2; ++i) {
        RValue v = Num(i);
        list->Add(&v);
    }
    const int32_t l = DsLists().Alloc(list);
    auto* map = new CDS_Map();
    RValue k = Num(7), v = Num(70);
    map->Add(&k, &v);
    const int32_t m = DsMaps().Alloc(map);
    const int32_t s = MakeStack({1, 2, 3});
    const int32_t q = MakeQueue({10, 11, 12, 13}, 1);
    auto* pq = new CDS_Priority();
    RValue pv = Num(5), pp = Num(9);
    pq->Add(&pv, &pp);
    const int32_t p = DsPriorities().Alloc(pq);
    auto* grid = new CDS_Grid(3, 2);
    const int32_t g = DsGrids().Alloc(grid);

    struct Case {
        const char* what;
        uint32_t kind;
        int32_t index;
        uint32_t first, second;
        uint32_t answer;
        RValue* changed;  // the slot that must hold 42 afterwards
    } cases[] = {
        {"list 1", 0, l, 1, 0, 1, &list->m_elements[1]},
        {"list past its end", 0, l, 2, 0, 0, nullptr},
        {"map entry 0", 1, m, 0, 0, 1, &map->FindFirst()->value},
        {"map past its entries", 1, m, 1, 0, 0, nullptr},
        {"stack from the top", 2, s, 0, 0, 1, &DsStacks().At(s)->m_values[2]},
        {"stack bottom", 2, s, 2, 0, 1, &DsStacks().At(s)->m_values[0]},
        {"stack past its bottom", 2, s, 3, 0, 0, nullptr},
        {"queue front", 3, q, 0, 0, 1, &DsQueues().At(q)->m_values[1]},
        {"queue back", 3, q, 2, 0, 1, &DsQueues().At(q)->m_values[3]},
        {"queue past its back", 3, q, 3, 0, 0, nullptr},
        {"priority value", 4, p, 0, 0, 1, &pq->m_values[0]},
        {"grid cell", 5, g, 2, 1, 1, grid->Cell(2, 1)},
        {"grid column past its width", 5, g, 3, 0, 0, nullptr},
        {"grid row past its height", 5, g, 0, 2, 0, nullptr},
        {"no such list", 0, 99, 0, 0, 0, nullptr},
        {"unknown kind", 6, 0, 0, 0, 0, nullptr},
        {"negative position", 0, l, 0xFFFFFFFFu, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> reply =
            Send(Request(17).u32(c.kind).u32(uint32_t(c.index)).u32(c.first).u32(c.second).u32(0).f64(42));
        Cursor r{reply};
        EXPECT_EQ(r.u32(), c.answer);
        EXPECT_EQ(r.at, reply.size());
        if (c.changed != nullptr) {
            EXPECT_EQ(c.changed->Kind(), RValueKind::Number);
            EXPECT_EQ(c.changed->real, 42.0);
        }
    }
    // The untouched values stay, the priority stays.
    EXPECT_EQ(list->m_elements[0].real, 0.0);
    EXPECT_EQ(DsStacks().At(s)->m_values[1].real, 2.0);
    EXPECT_EQ(DsQueues().At(q)->m_values[2].real, 12.0);
    EXPECT_EQ(pq->m_priorities[0].real, 9.0);

    // A string goes in as a string; a grid needs no collector proxy for it.
    const std::vector<uint8_t> reply = Send(Request(17).u32(5).u32(uint32_t(g)).u32(0).u32(0).u32(1).text("hi"));
    Cursor r{reply};
    EXPECT_EQ(r.u32(), 1u);
    ASSERT_EQ(grid->Cell(0, 0)->Kind(), RValueKind::String);
    EXPECT_STREQ(grid->Cell(0, 0)->str->m_text, "hi");
    EXPECT_EQ(grid->m_proxy, nullptr);
    // A string longer than its packet is a short request: nothing answered, nothing changed.
    Request cut(17);
    cut.u32(5).u32(uint32_t(g)).u32(1).u32(0).u32(1).u32(50).put("x", 2);
    EXPECT_TRUE(Send(cut).empty());
    EXPECT_EQ(grid->Cell(1, 0)->Kind(), RValueKind::Number);
}

TEST_F(DebuggerBlocks, StatusSwitchesProfilingAndTheFrameWaitAndReportsProfiledFrames)
{
    Profiler::Init(nullptr, 0);
    Frame_Timing().frame_wait = true;
    Frame_Timing().frames_last_second = 57;
    Debug_CaptureConsoleText("hello");
    const auto status = [&](int32_t flags) { return Send(Request(1).u32(0xABCD).u32(uint32_t(flags))); };

    // Profiling on, frames without waiting; nothing profiled yet, so the report is a bare 0.
    std::vector<uint8_t> reply = status(3);
    EXPECT_TRUE(Profiler::Enabled());
    EXPECT_FALSE(Frame_Timing().frame_wait);
    {
        Cursor r{reply};
        EXPECT_EQ(r.u32(), 0u);       // not paused
        EXPECT_EQ(r.u32(), 0xABCDu);  // the echo
        const uint32_t samples = r.u32();
        r.at += 4 * samples;
        EXPECT_EQ(r.s32(), 57);
        EXPECT_GT(r.u32(), 0u);  // bytes in use
        r.get<uint64_t>();
        EXPECT_EQ(r.get<uint16_t>(), 0u);
        EXPECT_EQ(r.text(), "hello");
        EXPECT_EQ(r.s32(), 0);
        EXPECT_EQ(r.at, reply.size());
    }

    // Two profiled frames with one section: the report carries them, then starts afresh.
    for (int i = 0; i < 2; ++i) {
        Profiler::FrameStart();
        Profiler::Push(k_ProfileKindEngine, k_ProfHandleStep);
        Profiler::Pop();
        Profiler::FrameEnd();
    }
    reply = status(1);
    EXPECT_TRUE(Frame_Timing().frame_wait);
    {
        Cursor r{reply};
        r.at += 8;
        const uint32_t samples = r.u32();
        r.at += 4 * samples + 4 + 4 + 8;
        EXPECT_EQ(r.get<uint16_t>(), 0u);
        EXPECT_EQ(r.text(), "");
        EXPECT_EQ(r.s32(), 2);  // frames
        r.at += 12;             // frame, step and period totals
        EXPECT_EQ(r.s32(), 2);  // root and the step section
        r.at += 20;             // the root
        EXPECT_EQ(r.u32(), 6u * 100000 + k_ProfHandleStep);
        EXPECT_EQ(r.u32(), 2u);  // calls
        r.at += 12;
        EXPECT_EQ(r.u32(), 0u);
        EXPECT_EQ(r.at, reply.size());
    }
    EXPECT_EQ(Profiler::FrameCount(), 0);
    // Bit 0 clear switches profiling off.
    status(0);
    EXPECT_FALSE(Profiler::Enabled());
    Profiler::Free();
}

TEST_F(DebuggerBlocks, StateRunningSendsGlobalsCountsAndInstancesOnly)
{
    Variable_SetSlotName(5, "score");
    RValue v = Num(12);
    GlobalVar_Set(100005, k_NoIndex, &v);
    const int32_t stack = MakeStack({1});

    struct Case {
        const char* what;
        int32_t limit;
        bool by_name;
    } cases[] = {{"before any game-data packet", 0, true}, {"after a packet that knew 10 slots", 100010, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Debug_Link().known_names_limit = c.limit;
        const std::vector<uint8_t> reply = Send(Request(11).u32(0xFF));
        Cursor r{reply};
        EXPECT_EQ(r.u32(), 0u);
        EXPECT_EQ(r.u32(), 1u);  // one global
        if (c.by_name) {
            EXPECT_EQ(r.s32(), -1);
            EXPECT_EQ(r.text(), "score");
        } else {
            EXPECT_EQ(r.s32(), 5);
        }
        EXPECT_EQ(r.number(), 12.0);
        const int32_t counts[6] = {DsLists().count, DsStacks().count, DsMaps().count,
                                   DsQueues().count, DsPriorities().count, DsGrids().count};
        EXPECT_GT(counts[1], stack);
        for (int32_t n : counts) EXPECT_EQ(r.u32(), uint32_t(n));
        EXPECT_EQ(r.u32(), 0u);  // no room, no instances
        EXPECT_EQ(r.at, reply.size());
    }
    // Without bit 3 the globals are a bare count.
    const std::vector<uint8_t> reply = Send(Request(11).u32(0));
    Cursor r{reply};
    r.at += 4;
    EXPECT_EQ(r.u32(), 0u);
}

TEST_F(DebuggerBlocks, StatePausedWithoutBytecodeCarriesEveryBlockAndConsumesTheError)
{
    Debug_Link().paused = true;
    Debug_Link().pending_error = "boom";
    Debug_CaptureConsoleText("console");
    const std::vector<uint8_t> reply = Send(Request(11).u32(0x7F));
    Cursor r{reply};
    EXPECT_EQ(r.u32(), 1u);
    EXPECT_GT(r.u32(), 0u);
    r.get<uint64_t>();
    EXPECT_EQ(r.get<uint64_t>(), ~uint64_t(0));  // no bytecode runs
    EXPECT_EQ(r.u32(), 0u);                      // no globals
    EXPECT_EQ(r.text(), "console");
    r.at += 24;                                  // data-structure counts
    EXPECT_EQ(r.u32(), 0u);                      // no instances
    EXPECT_EQ(r.u32(), 40u);                     // render states
    r.at += 4 * 40;
    const uint32_t pages = r.u32(), surfaces = r.u32();
    r.at += 4 * pages + 8 * surfaces;
    EXPECT_EQ(r.text(), "boom");
    EXPECT_EQ(r.at, reply.size());
    EXPECT_TRUE(Debug_Link().pending_error.empty());
    // Without bit 1 the render states are a bare 0; the error went with the first reply.
    const std::vector<uint8_t> again = Send(Request(11).u32(0));
    Cursor a{again};
    a.at += 4 + 4 + 8 + 8 + 4;
    EXPECT_EQ(a.text(), "");
    a.at += 24 + 4;
    EXPECT_EQ(a.u32(), 0u);
    EXPECT_EQ(a.u32(), 0u);
    EXPECT_EQ(a.u32(), 0u);
    EXPECT_EQ(a.text(), "");
    EXPECT_EQ(a.at, again.size());
}

// The pick step while the game is held: a click selects what lies under the mouse, here empty
// room space (-1); a button held down picks only once.
TEST_F(DebuggerBlocks, ThePickStepSelectsOncePerClick)
{
    RoomStandIn room(64, 64);
    Room_SetCurrent(&room);
    IOPendingState& pending = IO_Pending();
    pending.mouse_x = 10;
    pending.mouse_y = 10;
    pending.mouse_down[0] = 0;
    Debug_Link().pick_button = false;
    Debug_Link().selected_instance = 7;

    Debug_PickInstanceUnderMouse();
    EXPECT_EQ(Debug_Link().selected_instance, 7);  // no click yet
    pending.mouse_down[0] = 1;
    Debug_PickInstanceUnderMouse();
    EXPECT_EQ(Debug_Link().selected_instance, -1);  // a click on empty space
    Debug_Link().selected_instance = 7;
    Debug_PickInstanceUnderMouse();
    EXPECT_EQ(Debug_Link().selected_instance, 7);  // still the same press
    pending.mouse_down[0] = 0;
    Debug_PickInstanceUnderMouse();
    pending.mouse_down[0] = 1;
    Debug_PickInstanceUnderMouse();
    EXPECT_EQ(Debug_Link().selected_instance, -1);  // a new press picks again
    // Command 15 answers what was picked.
    const std::vector<uint8_t> reply = Send(Request(15));
    Cursor r{reply};
    EXPECT_EQ(r.s32(), -1);
    pending.mouse_down[0] = 0;
    Room_SetCurrent(nullptr);
}

}  // namespace

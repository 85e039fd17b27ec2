// The debugger's evaluations and holds without a connection: code blobs read with their
// lengths and offsets checked, watches (unknown variables, runtime and fatal errors only
// failing the watch), breakpoint conditions met by the machine, steps ended by source line,
// the restart, discovery pings and the keep-alive thread.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/bytecode/vm_load.h"
#include "engine/debugger/debug_link.h"
#include "engine/net/network.h"
#include "engine/net/qj_socket.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "engine/runner/frame.h"
#include "engine/runner/startup.h"
#include "engine/script/code_entries.h"
#include "platform/sockets/posix/posix_sockets.h"
#include "tests/bytecode/bytecode_support.h"
#include "tests/debugger/blob_support.h"
#include "tests/debugger/reply_cursor.h"

namespace {

using blobtest::Blob;
using blobtest::Bytes;

std::vector<uint8_t> Packet(uint32_t command, const std::vector<uint8_t>& fields)
{
    Bytes p;
    p.u32(k_DebugTag).u32(44).u32(uint32_t(16 + fields.size())).u32(command).put(fields.data(), fields.size());
    return p.b;
}

struct Cursor : debugtest::ReplyCursor {
    // A value as text: numbers printed, strings as they are.
    std::string value()
    {
        const uint32_t kind = u32() & 0xFFFFFF;
        if (kind == 0 || kind == 13) return std::to_string(int64_t(f64()));
        if (kind == 1) return text();
        return "kind " + std::to_string(kind);
    }
};

void negate(RValue& result, CInstance*, CInstance*, int, RValue* args) { value_from_real(&result, -args[0].real); }

void fail_now(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RaiseError("fail_now was called");
    value_from_real(&result, 0);
}

class DebuggerEval : public bctest::BytecodeTest {
protected:
    void SetUp() override
    {
        BytecodeTest::SetUp();
        platform::sockets::SetSockets(&platform::sockets::PosixSockets());
        Builtin_Register("negate", negate, 1);
        Builtin_Register("fail_now", fail_now, 0);
        VMDebugHooks& h = VM_DebugHooks();
        h.breakpoint = Debug_BreakpointHit;
        h.replant = Debug_ApplyAllBreakpoints;
        h.step = Debug_StepEnds;
        h.hold = Hold;
        h.evaluate = Debug_EvaluateCode;
        Holds().clear();
        Debug_ClearBreakpoints();
        Debug_Link().step_mode = -1;
    }
    void TearDown() override
    {
        VM_DebugHooks() = VMDebugHooks{};
        Debug_ClearBreakpoints();
        Debug_ShutdownServer();
        Debug_Link().step_mode = -1;
        Debug_Link().restart_pending = false;
        BytecodeTest::TearDown();
    }
    // The lines at which the machine held, and what the test debugger does there.
    static std::vector<int32_t>& Holds()
    {
        static std::vector<int32_t> lines;
        return lines;
    }
    static int32_t& NextStep()
    {
        static int32_t mode = -1;
        return mode;
    }
    static void Hold(VMContext* c, int32_t offset)
    {
        Holds().push_back(LineMap_MapToSourceLine(LineMap_FindEntry(c->code->m_line_map, offset), c->code->m_source));
        if (NextStep() >= 0) Debug_BeginStep(NextStep());
    }
    std::vector<uint8_t> Send(const std::vector<uint8_t>& packet, bool* answered = nullptr)
    {
        std::vector<uint8_t> reply;
        const bool a = ProcessDebugPacket(packet.data(), int64_t(packet.size()), &reply);
        if (answered != nullptr) *answered = a;
        return reply;
    }
};

TEST_F(DebuggerEval, WatchesAnswerEachValueAndFailOneByOne)
{
    Variable_FindOrAddInstanceSlot("known");
    Variable_FindOrAddInstanceSlot("t");
    struct Watch {
        const char* listing;
        const char* answer;
    };
    const Watch watches[] = {
        // A variable the game does not know: the watch is not run.
        {"push.v $never_heard_of$ ;self\nret.v\n", "Unable to evaluate"},
        {"push.i.e 6\nconv.i.v\npush.i.e 7\nconv.i.v\nmul.v.v\nret.v\n", "42"},
        // A function through its fix-up, and a debug string through a string push.
        {"push.i.e 9\nconv.i.v\ncall.i negate ;argc=1\nret.v\n", "-9"},
        {"push.s \"hello\"\nconv.s.v\nret.v\n", "hello"},
        // A fresh locals struct with the evaluation instance as self.
        {"push.i.e 5\nconv.i.v\npop.v.v $t$ ;local\npush.v $t$ ;local\nret.v\n", "5"},
        // A runtime error and a fatal one fail the watch and nothing else.
        {"push.v $known$ ;self\nret.v\n", "Unable to evaluate"},
        {"push.i.e 1\npush.i.e 0\ndiv.i.i\nconv.i.v\nret.v\n", "Unable to evaluate"},
        {"call.i fail_now ;argc=0\nret.v\n", "Unable to evaluate"},
        {"push.i.e 1\nconv.i.v\nret.v\n", "1"},
    };
    Bytes fields;
    fields.u32(uint32_t(std::size(watches)));
    for (size_t i = 0; i < std::size(watches); ++i) {
        fields.u32(uint32_t(100 + i));
        const std::vector<uint8_t> blob = Blob(watches[i].listing, false);
        fields.put(blob.data(), blob.size());
    }
    bool answered = false;
    const std::vector<uint8_t> reply = Send(Packet(10, fields.b), &answered);
    ASSERT_TRUE(answered);
    Cursor c{reply};
    EXPECT_EQ(c.u32(), uint32_t(std::size(watches)));
    for (size_t i = 0; i < std::size(watches); ++i) {
        SCOPED_TRACE(watches[i].listing);
        EXPECT_EQ(c.u32(), uint32_t(100 + i));
        EXPECT_EQ(c.value(), watches[i].answer);
    }
    EXPECT_EQ(c.at, reply.size());
    // Nothing reached the error display and the process was not ended.
    EXPECT_TRUE(scripttest::Errors().empty());
    EXPECT_EQ(bctest::LastFatal(), "");
    EXPECT_FALSE(VM_Evaluating());
}

// The evaluation instance belongs to the pass that made it: the collector's last sweep of the
// pass frees it with the global container, so the next pass (a restart in the same process)
// must make its own instead of writing into freed memory.
TEST_F(DebuggerEval, EachPassEvaluatesInAnInstanceOfItsOwn)
{
    Variable_FindOrAddInstanceSlot("kept");
    const auto watch = [&](const char* listing) {
        Bytes fields;
        fields.u32(1).u32(7);
        const std::vector<uint8_t> blob = Blob(listing, false);
        fields.put(blob.data(), blob.size());
        const std::vector<uint8_t> reply = Send(Packet(10, fields.b));
        Cursor c{reply};
        EXPECT_EQ(c.u32(), 1u);
        EXPECT_EQ(c.u32(), 7u);
        return c.value();
    };
    const char* const write = "push.i.e 5\nconv.i.v\npop.v.v $kept$ ;self\npush.v $kept$ ;self\nret.v\n";
    const char* const read = "push.v $kept$ ;self\nret.v\n";
    EXPECT_EQ(watch(write), "5");
    EXPECT_EQ(watch(read), "5") << "the instance stays for the rest of the pass";
    Debug_ForgetEvaluationInstance();
    EXPECT_EQ(watch(read), "Unable to evaluate") << "the next pass starts from an instance without the member";
}

TEST_F(DebuggerEval, MalformedBlobsAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = Blob("push.v $x$ ;self\npush.s \"s\"\nconv.s.v\nadd.v.v\nret.v\n", false);
    VMCodeBlob blob;
    std::string why;
    size_t at = 0;
    ASSERT_TRUE(VM_ReadCodeBlob(good.data(), good.size(), &at, &blob, &why)) << why;
    EXPECT_EQ(at, good.size());
    // Offsets of the fields in the good blob: name (4 + 5), code length, code, then fix-ups.
    const size_t code_length_at = 9, variables_at = 13 + blob.code.size();
    const size_t var_offset_at = variables_at + 4 + 4 + 2 + 4 + 4;
    const auto patched = [&](size_t where, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[where], &value, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"cut inside the code", std::vector<uint8_t>(good.begin(), good.begin() + 20), "the code"},
        {"a code length past the end", patched(code_length_at, 0x7FFFFFF0u), "the code length"},
        {"a code length not of whole words", patched(code_length_at, uint32_t(blob.code.size() - 2)), "the code"},
        {"a variable use outside the code", patched(var_offset_at, uint32_t(blob.code.size())), "a variable use"},
        {"a variable use off a word", patched(var_offset_at, 2), "a variable use"},
        {"a group count past the end", patched(variables_at, 0x10000000u), "the variable fix-ups"},
        {"a string push before the code", patched(good.size() - 4, 0), "a string push"},
        {"a string push past the code", patched(good.size() - 4, 0xFFFFFFFCu), "a string push"},
        {"a name longer than the blob", patched(0, 0xFFFFFFF0u), "the name"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        at = 0;
        EXPECT_FALSE(VM_ReadCodeBlob(k.bytes.data(), k.bytes.size(), &at, &blob, &why));
        EXPECT_NE(why.find(k.reason), std::string::npos) << why;
        EXPECT_EQ(at, 0u);
        // As a watch the whole request is dropped, with nothing answered.
        bool answered = true;
        Send(Packet(10, Bytes().u32(1).u32(1).put(k.bytes.data(), k.bytes.size()).b), &answered);
        EXPECT_FALSE(answered);
    }
    // A count of watches the packet cannot hold is dropped before any is read.
    bool answered = true;
    Send(Packet(10, Bytes().u32(0x40000000u).b), &answered);
    EXPECT_FALSE(answered);
}

TEST_F(DebuggerEval, ConditionsStopOnFailureOrAboveOneHalf)
{
    struct Case {
        const char* listing;  // null: no condition
        bool stops;
    };
    const Case cases[] = {
        {nullptr, true},
        {"push.i.e 0\nconv.i.v\nret.v\n", false},
        {"push.d 0.5\nconv.d.v\nret.v\n", false},
        {"push.d 0.75\nconv.d.v\nret.v\n", true},
        {"push.v $unknown_in_condition$ ;self\nret.v\n", true},
        {"push.i.e 1\npush.i.e 0\ndiv.i.i\nconv.i.v\nret.v\n", true},
        {"call.i fail_now ;argc=0\nret.v\n", true},
        {"push.i.e -1\nconv.i.v\ncall.i negate ;argc=1\nret.v\n", true},
        {"push.s \"text\"\nconv.s.v\nret.v\n", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.listing != nullptr ? k.listing : "none");
        const std::vector<uint8_t> blob = k.listing != nullptr ? Blob(k.listing, true) : std::vector<uint8_t>{};
        EXPECT_EQ(Debug_ConditionStops(blob), k.stops);
    }
    // A blob cut short fails, and so stops.
    const std::vector<uint8_t> blob = Blob("push.i.e 0\nconv.i.v\nret.v\n", true);
    EXPECT_TRUE(Debug_ConditionStops(std::vector<uint8_t>(blob.begin(), blob.begin() + 14)));
}

// A planted breakpoint whose condition is false lets the code run on; one whose condition is
// true holds it, and the instruction it replaced still runs afterwards.
TEST_F(DebuggerEval, TheMachineHoldsAtABreakpointOnlyWhenItsConditionHolds)
{
    ASSERT_TRUE(Debug_StartServer("127.0.0.1", 0));
    NextStep() = -1;
    const std::vector<uint8_t> bytes = Assemble("push.i.e 3\nconv.i.v\npush.i.e 4\nconv.i.v\nadd.v.v\nret.v\n");
    auto* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    VMBuffer buffer(copy, int32_t(bytes.size()), true);
    int holds = 0;
    static int* s_holds;
    s_holds = &holds;
    static std::string s_seen;
    s_seen.clear();
    CInstance* self = world.Add(100001, 0);
    const std::vector<uint8_t> read_hp = Packet(10, Bytes().u32(1).u32(1).put(Blob("push.v $hp$ ;self\nret.v\n", false)).b);
    {
        RValue hp = Number(12);
        ASSERT_TRUE(Variable_SetOnObject(self, Variable_FindOrAddInstanceSlot("hp"), k_NoIndex, &hp));
    }
    static const std::vector<uint8_t>* s_read_hp;
    s_read_hp = &read_hp;
    VM_DebugHooks().hold = [](VMContext*, int32_t) {};
    // The wait loop pumps messages: the test's debugger reads self there and resumes the game.
    Frame_Hooks().process_messages = [] {
        ++*s_holds;
        std::vector<uint8_t> reply;
        ProcessDebugPacket(s_read_hp->data(), int64_t(s_read_hp->size()), &reply);
        Cursor c{reply};
        c.at = 20;
        s_seen = c.value();
        Debug_SetPaused(false);
    };
    for (const auto& [condition, held] : {std::pair<const char*, int>{"push.i.e 0\nconv.i.v\nret.v\n", 0},
                                          {"push.i.e 1\nconv.i.v\nret.v\n", 1}}) {
        SCOPED_TRACE(condition);
        holds = 0;
        Debug_ClearBreakpoints();
        BreakpointEntry& e = Debug_Link().breakpoints[0];
        e.address = copy + 8;  // the second push.i
        std::memcpy(&e.saved, e.address, 4);
        e.condition = Blob(condition, true);
        Debug_ApplyAllBreakpoints();
        RValue result;
        value_from_undefined(&result);
        VM_ExecuteBuffer(&buffer, "probe", self, self, &result, nullptr);
        EXPECT_EQ(Text(result), "7");
        EXPECT_EQ(holds, held);
        // A watch where the game is held sees the held code's self.
        if (held) {
            EXPECT_EQ(s_seen, "12");
        }
        // The breakpoint is planted again once its instruction ran.
        uint32_t word;
        std::memcpy(&word, copy + 8, 4);
        EXPECT_EQ(word, k_VMBreakWord);
        free_value(&result);
    }
    Debug_ClearBreakpoints();
    Frame_Hooks().process_messages = nullptr;
}

// Steps compare the source line of each instruction with where the step began.
TEST_F(DebuggerEval, StepsEndAtTheNextLineOrNeverInTheSameCode)
{
    ASSERT_TRUE(Debug_StartServer("127.0.0.1", 0));
    const std::vector<uint8_t> bytes =
        Assemble("push.i.e 3\nconv.i.v\npop.v.v $a$ ;local\n"   // line 1: offsets 0-8
                 "push.i.e 4\nconv.i.v\npop.v.v $b$ ;local\n"   // line 2: offsets 16-24
                 "push.v $a$ ;local\npush.v $b$ ;local\nadd.v.v\nret.v\n");  // line 3: 32-
    auto* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    static const char k_source[] = "a = 3\nb = 4\nreturn a + b\n";
    static const LineMapEntry k_map[] = {{0, 0}, {16, 6}, {32, 12}};
    CCode code("knl_Script_stepper", nullptr, 0);
    code.m_buffer = new VMBuffer(copy, int32_t(bytes.size()), true);
    code.m_line_map = new VMBuffer(reinterpret_cast<uint8_t*>(const_cast<LineMapEntry*>(k_map)), int32_t(sizeof k_map), false);
    code.m_source = k_source;
    struct Case {
        int32_t first, then;
        std::vector<int32_t> lines;
    };
    const Case cases[] = {
        {0, 0, {1, 2, 3}},  // into: every new line
        {0, 1, {1, 2, 3}},  // over: the same here (no calls)
        {0, 2, {1}},        // out: never inside the same code
        {2, -1, {}},        // out from outside any code: the depth is never low enough
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.first << " then " << k.then);
        Holds().clear();
        NextStep() = k.then;
        // As command 6 does while no bytecode runs: line -1, no code, depth 0.
        Debug_BeginStep(k.first);
        RValue result;
        value_from_undefined(&result);
        VM_ExecuteCode(&code, nullptr, nullptr, &result, 0, nullptr);
        EXPECT_EQ(Text(result), "7");
        EXPECT_EQ(Holds(), k.lines);
        free_value(&result);
        Debug_Link().step_mode = -1;
    }
    // Without source text no instruction ends a step.
    code.m_source = nullptr;
    Holds().clear();
    Debug_BeginStep(0);
    RValue result;
    value_from_undefined(&result);
    VM_ExecuteCode(&code, nullptr, nullptr, &result, 0, nullptr);
    EXPECT_TRUE(Holds().empty());
    EXPECT_EQ(Debug_Link().step_mode, 0);
    // A debugger that leaves with a step pending leaves no step behind.
    qjSocket client(eSocketType_tcp);
    Debug_OnConnected(&client);
    Debug_OnDisconnected(&client);
    EXPECT_EQ(Debug_Link().step_mode, -1);
    delete code.m_buffer;
    delete code.m_line_map;
    code.m_buffer = code.m_line_map = nullptr;
}

TEST_F(DebuggerEval, ARestartLiftsTheBreakpointsAndIgnoresGameEndUntilItHappens)
{
    ASSERT_TRUE(Debug_StartServer("127.0.0.1", 0));
    RoomCommand_Hooks().debugger_restart_pending = Debug_RestartPending;
    uint32_t code[2] = {0x84020005u, 0x9D000000u};
    BreakpointEntry& e = Debug_Link().breakpoints[0];
    e.address = reinterpret_cast<uint8_t*>(&code[0]);
    e.saved = code[0];
    Debug_ApplyAllBreakpoints();
    ASSERT_EQ(code[0], k_VMBreakWord);
    Debug_SetPaused(true);
    Room_PendingCode() = -1;
    bool answered = true;
    Send(Packet(14, {}), &answered);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(Debug_RestartPending());
    EXPECT_FALSE(Debug_Link().paused);
    EXPECT_EQ(Room_PendingCode(), -200);
    EXPECT_EQ(code[0], 0x84020005u);
    // While it is pending nothing is planted and the game cannot be ended.
    Debug_ApplyAllBreakpoints();
    EXPECT_EQ(code[0], 0x84020005u);
    Game_RequestEnd();
    EXPECT_EQ(Room_PendingCode(), -200);
    // The restart itself plants them again.
    Debug_ResetWatchesIfRequested();
    EXPECT_FALSE(Debug_RestartPending());
    EXPECT_EQ(code[0], k_VMBreakWord);
    Debug_ClearBreakpoints();
    EXPECT_EQ(code[0], 0x84020005u);
    RoomCommand_Hooks().debugger_restart_pending = nullptr;
    Room_PendingCode() = -1;
}

int UdpListener(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// The datagrams waiting on fd, each as bytes.
std::vector<std::vector<uint8_t>> Datagrams(int fd)
{
    std::vector<std::vector<uint8_t>> got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) return got;
        std::vector<uint8_t> d(256);
        const ssize_t n = ::recv(fd, d.data(), d.size(), 0);
        if (n <= 0) return got;
        d.resize(size_t(n));
        got.push_back(d);
    }
}

TEST_F(DebuggerEval, PingsGoEveryHalfSecondUntilADebuggerConnects)
{
    int port = 0;
    const int fd = UdpListener(&port);
    ASSERT_TRUE(Debug_StartPing("127.0.0.1", port));
    const int32_t slot = Debug_Link().ping_socket;
    ASSERT_GE(slot, 0);
    Debug_PingIfDue(10000000);
    Debug_PingIfDue(10400000);  // 0.4 s later: not yet
    Debug_PingIfDue(10600000);  // 0.6 s after the first
    const auto got = Datagrams(fd);
    ASSERT_EQ(got.size(), 2u);
    const uint8_t expected[20] = {0xde, 0xc0, 0xad, 0xde, 12, 0, 0, 0, 8, 0, 0, 0, 'K', 'N', 'Z', ':', 'P', 'i', 'n', 'g'};
    for (const auto& d : got) EXPECT_EQ(d, std::vector<uint8_t>(expected, expected + 20));
    // A connecting debugger ends them and frees their socket.
    DebuggerDestroyIPSocket();
    EXPECT_EQ(Debug_Link().ping_socket, -1);
    EXPECT_FALSE(SocketTable()[slot].in_use);
    Debug_PingIfDue(20000000);
    EXPECT_TRUE(Datagrams(fd).empty());
    ::close(fd);
}

TEST_F(DebuggerEval, TheKeepAliveThreadAnswersADebuggerWhileTheMainThreadWaits)
{
    ASSERT_TRUE(Debug_StartServer("127.0.0.1", 0));
    Debug_StartKeepAliveThread();
    Debug_StartKeepAliveThread();  // a second start keeps the one thread
    ASSERT_TRUE(Debug_KeepAliveRunning());
    // The main thread serves nothing from here on: only the thread can greet the debugger.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(Debug_ServerPort()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    uint8_t greeting[18];
    size_t got = 0;
    while (got < sizeof greeting) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = ::recv(fd, greeting + got, sizeof greeting - got, 0);
        if (n <= 0) break;
        got += size_t(n);
    }
    EXPECT_EQ(got, sizeof greeting);
    Debug_StopKeepAliveThread();
    EXPECT_FALSE(Debug_KeepAliveRunning());
    ::close(fd);
}

} // namespace

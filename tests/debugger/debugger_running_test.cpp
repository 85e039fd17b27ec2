// The state reply while bytecode runs: a built-in called from the code asks for the state as
// the debugger would while the game is held inside that code, and the reply names the running
// code, self and other, the locals, self's record and the call stack.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/debugger/debug_link.h"
#include "engine/script/code_entries.h"
#include "engine/script/script_table.h"
#include "tests/bytecode/bytecode_support.h"
#include "tests/debugger/reply_cursor.h"

namespace {

std::vector<uint8_t>& StateReply()
{
    static std::vector<uint8_t> reply;
    return reply;
}

const uint8_t* g_running_code = nullptr;

void ask_state(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const uint32_t request[5] = {k_DebugTag, 44, 20, 11, 0x7F};
    ProcessDebugPacket(reinterpret_cast<const uint8_t*>(request), 20, &StateReply());
    g_running_code = VM_CurrentContext() != nullptr && VM_CurrentContext()->buffer != nullptr
                         ? VM_CurrentContext()->buffer->m_code
                         : nullptr;
    value_from_real(&result, 0);
}

using Cursor = debugtest::ReplyCursor;

class DebuggerRunning : public bctest::BytecodeTest {
protected:
    void SetUp() override
    {
        BytecodeTest::SetUp();
        Builtin_Register("ask_state", ask_state, 0);
        Debug_Link().paused = true;
        Debug_Link().capture.clear();
        StateReply().clear();
    }
    void TearDown() override
    {
        Debug_Link().paused = false;
        BytecodeTest::TearDown();
    }
};

TEST_F(DebuggerRunning, TheStateOfHeldBytecodeNamesItsCodeSelfLocalsAndCallStack)
{
    CInstance* self = world.Add(100321, 0);
    Run("push.i.e 7\n"
        "pop.v.i $n$ ;local\n"
        "call.i ask_state ;argc=0\n"
        "popz.v\n"
        "exit.i\n",
        self);
    const std::vector<uint8_t>& r = StateReply();
    ASSERT_GT(r.size(), 12u);
    Cursor c{r};
    EXPECT_EQ(c.get<uint32_t>(), 1u);  // paused
    c.get<uint32_t>();
    c.get<uint64_t>();
    EXPECT_EQ(c.get<uint64_t>(), reinterpret_cast<uint64_t>(g_running_code));
    EXPECT_GT(c.get<uint32_t>(), 0u);        // the program counter, past the call
    EXPECT_EQ(c.get<uint32_t>(), 100321u);   // self
    EXPECT_EQ(c.get<uint32_t>(), 100321u);   // other
    ASSERT_EQ(c.get<uint32_t>(), 1u);        // one local
    EXPECT_EQ(c.get<int32_t>(), Variable_FindOrAddInstanceSlot("n"));
    const uint32_t kind = c.get<uint32_t>() & 0xFFFFFF;
    if (kind == 7) EXPECT_EQ(c.get<int32_t>(), 7);
    else EXPECT_EQ(c.get<double>(), 7.0) << kind;
    ASSERT_EQ(c.get<uint32_t>(), 1u);        // self's record follows
    c.at += 4 * 80;                          // its fields (read through built-in variables)
    EXPECT_EQ(c.get<uint32_t>(), 5u);        // sequence_instance: undefined
    EXPECT_EQ(c.get<uint32_t>(), 0u);        // no variables of its own
    EXPECT_EQ(c.get<uint32_t>(), 0u);        // the call stack: no arguments,
    EXPECT_EQ(c.get<uint32_t>(), 0u);        // and no open calls
    EXPECT_EQ(c.get<uint32_t>(), 0u);        // no globals
}

// A script written in bytecode, called from bytecode with one argument, asks for the state: the
// call stack holds its argument and the caller's frame with the caller's locals.
TEST_F(DebuggerRunning, TheCallStackListsTheCallerOfARunningScript)
{
    CInstance* self = world.Add(100322, 0);
    const std::vector<uint8_t> inner = Assemble("call.i ask_state ;argc=0\npopz.v\nexit.i\n");
    auto* bytes = new uint8_t[inner.size()];
    std::memcpy(bytes, inner.data(), inner.size());
    const int32_t code_number = 4000;
    auto* code = new CCode(code_number, 1);
    code->m_name = "scrInner";
    code->m_buffer = new VMBuffer(bytes, int32_t(inner.size()), true);
    Script_Init();
    const ScriptRecord record{true, "scrInner", code_number};
    ASSERT_TRUE(Script_Load(&record, 1));

    Run("push.i.e 7\n"
        "pop.v.i $n$ ;local\n"
        "push.i.e 3\n"
        "conv.i.v\n"
        "call.i scrInner ;argc=1\n"
        "popz.v\n"
        "exit.i\n",
        self);
    const uint8_t* inner_code = g_running_code;
    const std::vector<uint8_t>& r = StateReply();
    ASSERT_GT(r.size(), 12u) << bctest::LastFatal();
    Cursor c{r};
    EXPECT_EQ(c.get<uint32_t>(), 1u);
    c.at += 12;
    EXPECT_EQ(c.get<uint64_t>(), reinterpret_cast<uint64_t>(inner_code));
    c.get<uint32_t>();
    EXPECT_EQ(c.get<uint32_t>(), 100322u);
    EXPECT_EQ(c.get<uint32_t>(), 100322u);
    EXPECT_EQ(c.get<uint32_t>(), 0u);  // the script has no locals of its own
    ASSERT_EQ(c.get<uint32_t>(), 1u);
    c.at += 4 * 80 + 4 + 4;
    // The running call's argument, then one frame: the caller.
    ASSERT_EQ(c.get<uint32_t>(), 1u);
    EXPECT_EQ(c.get<uint32_t>() & 0xFFFFFF, 0u);
    EXPECT_EQ(c.get<double>(), 3.0);
    ASSERT_EQ(c.get<uint32_t>(), 1u);
    const uint64_t caller_code = c.get<uint64_t>();
    EXPECT_NE(caller_code, 0u);
    EXPECT_NE(caller_code, reinterpret_cast<uint64_t>(inner_code));
    EXPECT_GT(c.get<uint32_t>(), 0u);  // the caller's program counter
    EXPECT_EQ(c.get<uint32_t>(), 100322u);
    EXPECT_EQ(c.get<uint32_t>(), 100322u);
    EXPECT_EQ(c.get<uint32_t>(), 0u);  // the caller's arguments
    ASSERT_EQ(c.get<uint32_t>(), 1u);  // the caller's local n
    EXPECT_EQ(c.get<int32_t>(), Variable_FindOrAddInstanceSlot("n"));
    const uint32_t kind = c.get<uint32_t>() & 0xFFFFFF;
    if (kind == 7) EXPECT_EQ(c.get<int32_t>(), 7);
    else EXPECT_EQ(c.get<double>(), 7.0) << kind;
    EXPECT_EQ(c.get<uint32_t>(), 0u);  // no globals

    Script_Init();
    delete code->m_buffer;
    code->m_buffer = nullptr;
    delete code;
}

}  // namespace

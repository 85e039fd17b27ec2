// Code entries: construction from the compiled-function table, the calling form a name gives,
// the table's growth, execution, "-oldexec", constant entries; and the interpreted-frame
// support the dormant interpreter shares with the core.
#include <cstring>
#include <string>

#include "engine/core/errors_display.h"
#include "engine/script/code_entries.h"
#include "engine/script/interp_frame.h"
#include "tests/script/script_fixture.h"

using namespace scripttest;

namespace {

int g_event_runs = 0;
CInstance* g_seen_self = nullptr;
void knl_Object_oCard_Draw_0(CInstance* self, CInstance*)
{
    ++g_event_runs;
    g_seen_self = self;
}
RValue& knl_Script_answer(CInstance*, CInstance*, RValue& result, int argc, RValue**)
{
    value_from_real(&result, 40 + argc);
    return result;
}
RValue& knl_GlobalScript_setup(CInstance*, CInstance*, RValue& result, int, RValue**)
{
    value_from_real(&result, 7);
    return result;
}

struct Row {
    const char* name;
    CodeFunction function;
};
const Row k_rows[] = {
    {"knl_Object_oCard_Draw_0", reinterpret_cast<CodeFunction>(knl_Object_oCard_Draw_0)},
    {"knl_Script_answer", reinterpret_cast<CodeFunction>(knl_Script_answer)},
    {"knl_GlobalScript_setup", reinterpret_cast<CodeFunction>(knl_GlobalScript_setup)},
};
bool row(int32_t number, const char** name, CodeFunction* function)
{
    if (number < 0 || number >= 3) return false;
    *name = k_rows[number].name;
    *function = k_rows[number].function;
    return true;
}
int32_t four_scripts() { return 4; }

class CodeEntries : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        CodeTable_Free();
        CodeTable_SetFunctionSource({row, four_scripts});
        g_event_runs = 0;
        g_seen_self = nullptr;
    }
    void TearDown() override
    {
        CodeTable_Free();
        CodeTable_SetFunctionSource({});
        Code_SetExecutionEnabled(true);
        Code_SetCompiledMode(true);
        ScriptTest::TearDown();
    }
};

TEST_F(CodeEntries, EntriesTakeTheirRowAndCallingForm)
{
    int32_t list_before = Code_ListCount();
    EXPECT_EQ(CodeTable_Add(0, 0), 0);
    EXPECT_EQ(CodeTable_Add(int32_t(0x80000001u), 0), 1);
    EXPECT_EQ(CodeTable_Add(2, 1), 2);
    EXPECT_EQ(CodeTable_Add(-1, 0), 3);
    EXPECT_EQ(CodeTable_Capacity(), 4);  // from empty: the compiled game's script count
    EXPECT_EQ(CodeTable_Add(0, 0), 4);
    EXPECT_EQ(CodeTable_Capacity(), 6);  // then (capacity x 3 + 1) / 2

    CCode* event = CodeTable_Get(0);
    CCode* script = CodeTable_Get(1);
    CCode* global = CodeTable_Get(2);
    ASSERT_NE(event, nullptr);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(event->m_form, CodeCallForm::Event);
    EXPECT_EQ(script->m_form, CodeCallForm::Script);
    EXPECT_EQ(global->m_form, CodeCallForm::Script);
    EXPECT_EQ(script->m_number, 1);
    EXPECT_EQ(script->m_flags, 0x80000000u);
    EXPECT_STREQ(script->m_name, "knl_Script_answer");
    EXPECT_EQ(event->m_kind, 1);
    EXPECT_EQ(global->m_kind, 2);
    EXPECT_EQ(CodeTable_Get(3), nullptr);  // number -1
    EXPECT_EQ(CodeTable_Get(5), nullptr);  // past the count
    // Only numbers that are non-negative as given join the list: not the one with the top bit.
    EXPECT_EQ(Code_ListCount(), list_before + 3);
    EXPECT_EQ(Code_ListHead(), CodeTable_Get(4));
    CodeTable_Free();
    EXPECT_EQ(Code_ListCount(), list_before);
}

TEST_F(CodeEntries, ExecutionCallsEachFormAndConstantsCopy)
{
    CInstance* inst = world.Add(100001, 0);
    CodeTable_Add(0, 0);
    CodeTable_Add(1, 0);
    RValue result = Number(-1);
    EXPECT_TRUE(Code_Execute(inst, inst, CodeTable_Get(0), &result, 0));
    EXPECT_EQ(g_event_runs, 1);
    EXPECT_EQ(g_seen_self, inst);
    EXPECT_TRUE(Code_Execute(inst, inst, CodeTable_Get(1), &result, 3));
    EXPECT_EQ(Real(result), 40);  // scripts run with no arguments

    CCode constant{"knl_Constant", nullptr, 2};
    RValue text;
    RValue_InitString(&text, "kept");
    constant.SetConstant(text);
    RValue out = Number(0);
    EXPECT_TRUE(Code_Execute(inst, inst, &constant, &out, 0));
    ASSERT_TRUE(out.Is(RValueKind::String));
    EXPECT_STREQ(RValue_GetTextOrEmpty(&out), "kept");
    EXPECT_EQ(out.str, text.str);
    EXPECT_EQ(text.str->m_count, 3);  // the caller's, the entry's and the result's
    free_value(&out);
    free_value(&text);
}

TEST_F(CodeEntries, OldExecRunsNothingAndReportsSuccess)
{
    CodeTable_Add(1, 0);
    Code_SetExecutionEnabled(false);
    RValue result = Number(-1);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, CodeTable_Get(1), &result, 0));
    EXPECT_TRUE(Code_ExecuteOrError(nullptr, nullptr, CodeTable_Get(1), &result, 0));
    EXPECT_EQ(Real(result), -1);
}

TEST_F(CodeEntries, WithoutCompiledModeTheTableHoldsNulls)
{
    Code_SetCompiledMode(false);
    EXPECT_EQ(CodeTable_Add(0, 0), 0);
    EXPECT_EQ(CodeTable_Get(0), nullptr);
}

TEST_F(CodeEntries, ReturningFromAFrameRestoresTheCaller)
{
    CCode caller_code{"knl_Script_caller", nullptr, 0};
    CInstance* caller_self = world.Add(100001, 0);
    CInstance* callee_self = world.Add(100002, 0);
    RValue caller_locals[2] = {Number(1), Number(2)};
    RValue callee_locals[1];
    RValue_InitString(&callee_locals[0], "local");
    auto* args = static_cast<RValue*>(AllocMemory(sizeof(RValue)));
    RValue_InitString(&args[0], "argument");

    VMTryRecord guarded{12, -1};
    VMFrame outer;  // the outermost frame has no caller code
    outer.try_record = &guarded;
    VMFrame frame;
    frame.previous = &outer;
    frame.caller_code = &caller_code;
    frame.caller_position = 17;
    frame.caller_locals = caller_locals;
    frame.caller_local_count = 2;
    frame.caller_self = caller_self;
    frame.caller_other = caller_self;
    frame.args_block = args;
    frame.args_count = 1;
    frame.made_locals = true;
    frame.locals_object = CreateLocalsObject(1);

    VMContext context;
    context.frame = &frame;
    context.call_depth = 2;
    context.locals = callee_locals;
    context.local_count = 1;
    context.self = callee_self;
    VM_PushContext(&context);
    VMTryRecord empty;
    frame.try_record = &empty;
    EXPECT_FALSE(VM_HasActiveHandler());  // the innermost frame with a record has no target
    frame.try_record = nullptr;
    EXPECT_TRUE(VM_HasActiveHandler());  // now the outer frame's record decides

    EXPECT_EQ(VM_ReturnFromFrame(&context), static_cast<void*>(&frame + 1));
    EXPECT_EQ(context.call_depth, 1);
    EXPECT_EQ(context.position, 17);
    EXPECT_EQ(context.code, &caller_code);
    EXPECT_EQ(context.locals, caller_locals);
    EXPECT_EQ(context.self, caller_self);
    EXPECT_EQ(context.frame, &outer);
    EXPECT_TRUE(callee_locals[0].Is(RValueKind::Undefined));  // released and cleared
    EXPECT_EQ(frame.args_block, nullptr);
    EXPECT_EQ(VM_ReturnFromFrame(&context), static_cast<void*>(&outer + 1));  // the outermost ends there
    EXPECT_EQ(context.call_depth, 0);

    VMFrame broken;
    broken.marker = 0x12345678u;
    context.frame = &broken;
    context.code_size = 99;
    context.call_depth = 3;
    EXPECT_EQ(VM_ReturnFromFrame(&context), nullptr);
    EXPECT_TRUE(context.stopped);
    EXPECT_EQ(context.position, 99);
    EXPECT_EQ(context.call_depth, 0);
    VM_PopContext(&context);
    EXPECT_FALSE(VM_HasActiveHandler());
    RValue array;
    array.kind = 0x2000000u | uint32_t(RValueKind::Array);
    EXPECT_EQ(RValue_KindOf(&array), uint32_t(RValueKind::Array));
}

int g_exit_code = 0;
void record_exit(int code) { g_exit_code = code; }

TEST_F(CodeEntries, AFatalErrorOfInterpretedCodeEndsTheProcess)
{
    SetRaiseErrorHandler(nullptr);
    Error_SetDialogsSuppressed(true);
    VM_SetExitHook(record_exit);
    VMContext context;
    context.code_size = 40;
    std::string long_name(2000, 'x');
    RaiseFatalError(&context, "call to non-existent script\n%s", long_name.c_str());
    EXPECT_TRUE(VM_FatalErrorRaised());
    EXPECT_EQ(g_exit_code, -1);
    EXPECT_NE(std::strstr(Error_LastText(), "call to non-existent script"), nullptr);
    VM_SetExitHook(nullptr);
    Error_SetDialogsSuppressed(false);
    Error_ResetState();
}

} // namespace

// The bytecode machine's sub-operations of opcode 0xFF, the delete mode of "pop" and the call
// by int32 id whose id is the word after the instruction.
#include <cstring>

#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/script/code_entries.h"
#include "engine/script/intrinsics.h"
#include "tests/bytecode/bytecode_support.h"

using namespace bctest;

namespace {

// [10, 20, 30], stamped with the current owner as an array literal is.
void make_list(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    free_value(&result);
    RefArray* a = RefArray_Create();
    result.arr = a;
    result.kind = uint32_t(RValueKind::Array);
    a->m_owner = g_ArrayCurrentOwner;
    RefArray_EnsureLength(a, 3);
    for (int i = 0; i < 3; ++i) value_from_real(&a->m_items[i], 10.0 * (i + 1));
}

void make_struct(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    free_value(&result);
    RValue_NewStruct(&result);
}

void nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void sum_args(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double total = 0, weight = 1;
    for (int i = 0; i < argc; ++i, weight *= 10) total += args[i].real * weight;
    value_from_real(&result, total);
}

class SubOps : public BytecodeTest {
protected:
    void SetUp() override
    {
        BytecodeTest::SetUp();
        // Structs get the language's property hooks, as the running game's do.
        Language_InstallServices();
        m_owner = g_ArrayCurrentOwner;
        Builtin_Register("make_list", make_list, 0);
        Builtin_Register("make_struct", make_struct, 0);
        Builtin_Register("nothing", nothing, 0);
        Builtin_Register("sum_args", sum_args, -1);
    }
    void TearDown() override
    {
        g_ArrayCurrentOwner = m_owner;
        BytecodeTest::TearDown();
    }
    uint64_t m_owner = 0;
};

TEST_F(SubOps, ArrayReadsWritesAndOwnersWorkThroughTheStack)
{
    struct Case {
        const char* what;
        const char* listing;
        const char* result;  // null: not checked
        const char* error;   // "" none
    };
    const Case cases[] = {
        {"pushaf reads an element", "call.i make_list ;argc=0\npush.i.e 1\npushaf\nret.v", "20", ""},
        {"pushaf past the end", "call.i make_list ;argc=0\npush.i.e 3\npushaf\nret.v", nullptr,
         "Variable Index [3] out of range [3]"},
        {"pushaf on a number", "push.i.e 4\nconv.i.v\npush.i.e 0\npushaf\nret.v", nullptr, "variable is not an array"},
        {"popaf writes in place",
         "call.i make_list ;argc=0\npop.v.v $a$ ;local\n"
         "push.i.e 99\nconv.i.v\npush.v $a$ ;local\npush.i.e 0\npopaf\n"
         "push.v $a$ ;local\npush.i.e 0\npushaf\nret.v",
         "99", ""},
        {"popaf on a number", "push.i.e 1\nconv.i.v\npush.i.e 2\nconv.i.v\npush.i.e 0\npopaf\nexit.i", nullptr,
         "Array setup incorrect"},
        {"pushac makes and grows the element for a nested write",
         "call.i make_list ;argc=0\npop.v.v $a$ ;local\n"
         "push.i.e 5\nconv.i.v\npush.v $a$ ;local\npush.i.e 4\npushac\npush.i.e 2\npopaf\n"
         "push.v $a$ ;local\npush.i.e 4\npushaf\npush.i.e 2\npushaf\nret.v",
         "5", ""},
        {"pushac below 0", "call.i make_list ;argc=0\npush.i.e -1\npushac\nret.v", nullptr,
         "Variable Index [-1] out of range [3]"},
        {"setowner, then savearef", "push.i.e 77\nconv.i.v\nsetowner\nsavearef\nret.l", "77", ""},
        {"restorearef gives the saved owner back",
         "push.i.e 77\nconv.i.v\nsetowner\nsavearef\npush.i.e 5\nconv.i.v\nsetowner\nrestorearef\nsavearef\nret.l", "77",
         ""},
        {"isnullish of undefined", "call.i nothing ;argc=0\nisnullish\nret.b", "bool 1", ""},
        {"isnullish of 0", "push.i.e 0\nconv.i.v\nisnullish\nret.b", "bool 0", ""},
        {"isnullish keeps the value", "call.i nothing ;argc=0\nisnullish\npopz.i\nret.v", "kind 5", ""},
        {"isstaticok without a code entry", "isstaticok\nret.b", "bool 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LastFatal().clear();
        scripttest::Errors().clear();
        RValue r = Run(c.listing);
        if (c.result != nullptr) {
            EXPECT_EQ(Text(r), c.result);
        }
        free_value(&r);
        EXPECT_EQ(LastFatal(), "");
        const std::string errors = scripttest::Errors().empty() ? "" : scripttest::Errors().front();
        if (*c.error == 0) EXPECT_EQ(errors, "");
        else EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
}

TEST_F(SubOps, PushrefMakesTheReferenceOfAnAssetConstantAndOtherBreaksAreFatal)
{
    RValue r = Run("push.i 0x01000003\npushref\nret.v");
    ASSERT_TRUE(r.Is(RValueKind::Ref)) << Text(r);
    EXPECT_EQ(Ref_Type(r.v64), 0x1000001);
    EXPECT_EQ(Ref_Index(r.v64), 3);
    r = Run("break ;imm=-12\nexit.i");
    EXPECT_NE(LastFatal().find("Unhandled break instruction fffffff4"), std::string::npos) << LastFatal();
}

TEST_F(SubOps, StaticsAreSetUpOncePerCodeEntry)
{
    const std::vector<uint8_t> bytes =
        Assemble("isstaticok\nbt ready\nsetstatic\npush.i.e 1\nret.i\nready:\npush.i.e 2\nret.i\n");
    auto* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    CCode code("knl_Script_statics", nullptr, 0);
    code.m_buffer = new VMBuffer(copy, int32_t(bytes.size()), true);
    RValue results[2];
    for (RValue& r : results) {
        value_from_undefined(&r);
        VM_ExecuteCode(&code, nullptr, nullptr, &r, 0, nullptr);
    }
    EXPECT_EQ(Text(results[0]), "1");
    EXPECT_EQ(Text(results[1]), "2");
    delete code.m_buffer;
    code.m_buffer = nullptr;
}

TEST_F(SubOps, DeleteModeRemovesAStructMemberAndPushesWhatHappened)
{
    const char* set_then_delete =
        "call.i make_struct ;argc=0\npop.v.v $s$ ;local\n"
        "push.i.e 5\npush.v $s$ ;local\npop.v.i $mx$ ;stacktop\n"
        "push.v $s$ ;local\npop.v.~ $mx$ ;stacktop\n";
    // The delete reports success...
    RValue r = Run(std::string(set_then_delete) + "ret.v\n");
    EXPECT_EQ(Text(r), "bool 1");
    free_value(&r);
    // ...and the member is gone: reading it finds nothing.
    r = Run(std::string(set_then_delete) + "popz.v\npush.v $s$ ;local\npush.v $mx$ ;stacktop\nret.v\n");
    EXPECT_NE(LastFatal().find("Variable Get -9.mx"), std::string::npos) << LastFatal();
    // Without the delete it is there.
    LastFatal().clear();
    r = Run("call.i make_struct ;argc=0\npop.v.v $s$ ;local\npush.i.e 5\npush.v $s$ ;local\npop.v.i $mx$ ;stacktop\n"
            "push.v $s$ ;local\npush.v $mx$ ;stacktop\nret.v\n");
    EXPECT_EQ(Text(r), "5");
    // A local is never deleted: it answers whether it holds undefined; self's variables answer false.
    r = Run("call.i nothing ;argc=0\npop.v.v $u$ ;local\npop.v.~ $u$ ;local\nret.v\n");
    EXPECT_EQ(Text(r), "bool 1");
    r = Run("pop.v.~ $u$ ;self\nret.v\n");
    EXPECT_EQ(Text(r), "bool 0");
    EXPECT_EQ(LastFatal(), "");
}

TEST_F(SubOps, ACallByIdMayCarryItsIdInTheFollowingWord)
{
    const std::string listing = "push.i.e 2\nconv.i.v\npush.i.e 1\nconv.i.v\ncall.i sum_args ;argc=2 word\nret.v\n";
    const std::vector<uint8_t> bytes = Assemble(listing);
    ASSERT_EQ(bytes.size(), 28u);  // four words, the call and its id, the return
    uint32_t call_word;
    std::memcpy(&call_word, &bytes[16], 4);
    EXPECT_EQ(VM_Opcode(call_word), 0x99u);
    EXPECT_EQ(VM_InstructionSize(call_word), 8);
    // The id word starts no instruction; the disassembler names the function and steps past it.
    VMBuffer buffer(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), false);
    ASSERT_TRUE(buffer.Prepare());
    EXPECT_EQ(buffer.m_index[4], 4);
    EXPECT_EQ(buffer.m_index[5], -1);
    EXPECT_EQ(buffer.m_index[6], 5);
    std::string line;
    EXPECT_EQ(VM_DisassembleLine(bytes.data(), int32_t(bytes.size()), 16, &line), 24);
    EXPECT_NE(line.find("call.i    sum_args"), std::string::npos) << line;
    buffer.ReleasePrepared();
    RValue r = Run(listing);
    EXPECT_EQ(Text(r), "21");
    EXPECT_EQ(LastFatal(), "");
}

} // namespace

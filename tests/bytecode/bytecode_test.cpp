// The bytecode machine: the instruction format and its disassembly, the code check, the
// operators' typed and value forms, comparisons, variables, calls and with-blocks.
#include <cmath>
#include <cstring>

#include "tests/bytecode/bytecode_support.h"

using namespace bctest;

namespace {

std::vector<int32_t>& Visited()
{
    static std::vector<int32_t> ids;
    return ids;
}

void record_self(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    Visited().push_back(self != nullptr ? self->m_id : -1);
    value_from_real(&result, 0);
}

void sum_args(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double total = 0;
    for (int i = 0; i < argc; ++i) total += args[i].real * std::pow(10.0, i);
    value_from_real(&result, total);
}

class Bytecode : public BytecodeTest {
protected:
    void SetUp() override
    {
        BytecodeTest::SetUp();
        Visited().clear();
        Builtin_Register("show_debug_message", sum_args, -1);
        Builtin_Register("record_self", record_self, 0);
        Builtin_Register("sum_args", sum_args, -1);
    }
};

TEST_F(Bytecode, OperandSizesSuffixesAndNames)
{
    const int32_t sizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t t = 0; t < 16; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(VM_OperandSize(t), sizes[t]);
    }
    EXPECT_STREQ(VM_TypeSuffix(7), ".ds");
    EXPECT_STREQ(VM_TypeSuffix(12), "");
    EXPECT_STREQ(VM_OpcodeName(0xFF, 0xFFFFFFF6u), "isnullish");
    EXPECT_STREQ(VM_OpcodeName(0xFF, k_VMBreakWord), "break");
    EXPECT_STREQ(VM_OpcodeName(0x01, 0), "unknown");
}

// Every opcode once, as the disassembler prints it: assembled by datapack's assembler and
// disassembled, each line gives back its own text.
TEST_F(Bytecode, AListingOfEveryOpcodeDisassemblesBackToItself)
{
    const std::vector<std::string> listing = {
        "popv.v.v ;self",
        "conv.i.d",
        "mul.i.i",
        "div.i.i",
        "rem.i.i",
        "mod.i.i",
        "add.i.i",
        "sub.i.i",
        "and.i.i",
        "or.i.i",
        "xor.i.i",
        "neg.i.i",
        "not.b.b",
        "shl.i.i",
        "shr.i.i",
        "set.i.i ;cmp=3",
        "pop.v.v $score$ ;self",
        "pushv.v ;self",
        "push.i.e 5",
        "dup.v",
        "call.v ;argc=1",
        "ret.v",
        "exit.i",
        "popz.v",
        "b 0x00000000",
        "bt 0x00000008",
        "bf 0x00000004",
        "pushenv 0x00000000",
        "popenv 0x00000000",
        "push.d 2.500000",
        "push.l.v $score$",
        "push.g.v $score$",
        "push.b.v $score$",
        "call.i show_debug_message ;argc=1",
        "chkindex",
    };
    std::string text;
    for (const std::string& l : listing) text += l + "\n";
    const std::vector<uint8_t> bytes = Assemble(text);
    int32_t at = 0;
    for (const std::string& expected : listing) {
        SCOPED_TRACE(expected);
        std::string line;
        ASSERT_LT(at, int32_t(bytes.size()));
        at = VM_DisassembleLine(bytes.data(), int32_t(bytes.size()), at, &line);
        // The instruction's text follows the offset, the word and the byte column.
        ASSERT_GT(line.size(), 45u) << line;
        std::string shown = line.substr(line.find(" : ") + 3 + 25);
        while (shown.find("  ") != std::string::npos) shown.replace(shown.find("  "), 2, " ");
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        EXPECT_EQ(shown, expected.substr(0, expected.find(" ;")));
    }
    EXPECT_EQ(at, int32_t(bytes.size()));
}

TEST_F(Bytecode, ALineShowsOffsetWordBytesAndABranchTargetInHex)
{
    const std::vector<uint8_t> bytes = Assemble("push.i.e 5\npush.i.e 6\nb 0x00000000\n");
    std::string line;
    EXPECT_EQ(VM_DisassembleLine(bytes.data(), int32_t(bytes.size()), 8, &line), 12);
    EXPECT_EQ(line, "[00000008] b67ffffe : feff7fb6" + std::string(17, ' ') + "b" + std::string(9, ' ') + "0x00000000");
}

TEST_F(Bytecode, PrepareSharesTablesAndTheCheckRefusesCodeThatLeavesItsBuffer)
{
    std::vector<uint8_t> ok = Assemble("push.i.e 1\npush.d 2.000000\nb 0x00000000\n");
    VMBuffer first(ok.data(), int32_t(ok.size()), false), second(ok.data(), int32_t(ok.size()), false);
    ASSERT_TRUE(first.Prepare());
    ASSERT_TRUE(second.Prepare());
    EXPECT_EQ(second.m_handlers, first.m_handlers);
    EXPECT_EQ(first.m_index[1], 1);  // the word at byte 4 starts instruction 1
    EXPECT_EQ(first.m_index[2], -1);  // the operand's words start nothing
    second.ReleasePrepared();
    VMBuffer empty(nullptr, 0, false);
    ASSERT_TRUE(empty.Prepare());
    EXPECT_EQ(empty.m_handlers[0], nullptr);

    struct Case {
        std::vector<uint32_t> words;
        const char* reason;
    };
    const Case cases[] = {
        {{0xB6000002u}, "jumps to 0x00000008"},                 // past the end
        {{0x84020001u, 0xB6000002u, 0xC0020000u, 0}, "outside"},  // into an operand
        {{0xC0000000u}, "passes the end"},                      // the operand is missing
        {{0xB67FFFFFu}, "jumps to"},                            // backwards before the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string why;
        EXPECT_FALSE(VM_CheckCode(reinterpret_cast<const uint8_t*>(c.words.data()), int32_t(4 * c.words.size()), &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST_F(Bytecode, OperatorsGiveTheirStatedResults)
{
    struct Case {
        const char* listing;
        const char* result;
    };
    const Case cases[] = {
        {"push.i 2147483647\npush.i 1\nadd.i.i\nret.i", "-2147483648"},
        {"push.l 9007199254740993\npush.l 1\nadd.l.l\nconv.l.v\nret.v", "int64 9007199254740994"},
        {"push.i 3\npush.s \"ab\"\nmul.s.i\nret.s", "ababab"},
        {"push.d 2.900000\npush.s \"ab\"\nmul.s.d\nret.s", "abab"},
        {"push.i -1\npush.s \"ab\"\nmul.s.i\nret.s", ""},
        {"push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nret.s", "abcd"},
        {"push.s \"10\"\npush.s \"4\"\nsub.s.s\nret.d", "6"},
        {"push.d 1.000000\npush.d 0.000000\ndiv.d.d\nret.d", "inf"},
        {"push.i -7\npush.i 2\ndiv.i.i\nret.i", "-3"},
        {"push.i -2147483648\npush.i -1\ndiv.i.i\nret.i", "-2147483648"},
        {"push.i -2147483648\npush.i -1\nmod.i.i\nret.i", "0"},
        {"push.i -7\npush.i 3\nmod.i.i\nret.i", "-1"},
        {"push.d 5.500000\npush.d 2.000000\nmod.d.d\nret.d", "1.5"},
        {"push.d 7.900000\npush.d 2.500000\nrem.d.d\nret.d", "3"},
        {"push.d 7.500000\npush.l 2\nrem.l.d\nconv.l.v\nret.v", "int64 3"},
        {"push.i 5\npush.i 0\nmod.i.i ;mode=1\nret.v", "nan"},
        {"push.i 1\npush.i 33\nshl.i.i\nret.i", "2"},
        {"push.l 1\npush.i 33\nshl.i.l\nconv.l.v\nret.v", "int64 8589934592"},
        {"push.i 1\npush.d 31.000000\nshl.d.i\nret.d", "-2147483648"},
        {"push.i 1\npush.i 33\nshl.i.i ;mode=1\nret.v", "2"},
        {"push.i -8\npush.i 1\nshr.i.i ;mode=1 unsigned\nret.v", "2147483644"},
        {"push.i -8\npush.i 1\nshr.i.i ;mode=1\nret.v", "-4"},
        {"push.i -1\npush.i 0\nshr.i.i ;mode=1 unsigned\nret.v", "4294967295"},
        {"push.i -8\npush.i 1\nshr.i.i\nret.i", "-4"},
        {"push.i 6\npush.i 3\nand.i.i\nret.i", "2"},
        {"push.d 6.900000\npush.d 3.200000\nand.d.d\nret.d", "2"},
        {"push.s \"12\"\npush.i 10\nand.i.s\nret.d", "8"},
        {"push.b true\npush.d 4.500000\nor.d.b\nret.d", "5"},
        {"push.s \"0x1F\"\nconv.s.l\nconv.l.v\nret.v", "int64 31"},
        {"push.s \"0b101\"\nconv.s.i\nret.i", "5"},
        {"push.d -2.700000\nconv.d.i\nret.i", "-2"},
        {"push.d 0.510000\nconv.d.b\nret.b", "bool 1"},
        {"push.d 1e300\nconv.d.i\nret.i", "2147483647"},
        {"push.d 1e20\nconv.d.s\nret.s", "1e+20"},
        {"push.b true\nconv.b.s\nret.s", "true"},
        {"push.d 5.700000\nnot.d.d\nret.d", "-6"},
        {"push.i -2147483648\nneg.i.i\nret.i", "-2147483648"},
        {"push.s \"2.5\"\nneg.s.s\nret.v", "-2.5"},
        {"push.i 1\npush.s \"2\"\nadd.s.i ;mode=1\nret.v", "12"},
        {"push.i 1\npush.s \"2\"\nadd.s.i ;mode=2\nret.v", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing);
        RValue r = Run(c.listing);
        std::string got = Text(r);
        if (got == "inf" || got == "nan" || got == "-nan") got = std::isnan(r.real) ? "nan" : got;
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(LastFatal(), "");
        free_value(&r);
    }
}

TEST_F(Bytecode, OperatorFaultsAreFatalWithTheirMessages)
{
    struct Case {
        const char* listing;
        const char* message;
    };
    const Case cases[] = {
        {"push.i 1\npush.i 0\ndiv.i.i\nret.i", "DoDiv :: Divide by zero"},
        {"push.i 5\npush.d 0.500000\nrem.d.i\nret.d", "DoRem :: Divide by zero"},
        {"push.d 1.000000\npush.d 0.000000000001\nmod.d.d\nret.d", "DoMod :: Divide by zero"},
        {"push.s \"ab\"\npush.i 1\nadd.i.s\nret.v", "DoAdd :: Execution Error"},
        {"push.s \"x\"\npush.i 1\nsub.i.s\nret.v", "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.b true\npush.d 1.000000\nxor.d.b\nret.d", "DoXor :: Execution Error"},
        {"pushv.v ;unset\npush.i 1\nsub.i.v\nret.v", "not set before reading it"},
        {"popz.v\nret.v", "Bytecode stack underflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing);
        LastFatal().clear();
        RValue r = Run(c.listing);
        free_value(&r);
        EXPECT_NE(LastFatal().find(c.message), std::string::npos) << LastFatal();
    }
}

TEST_F(Bytecode, ComparisonsFollowTheTypedRules)
{
    struct Case {
        const char* listing;
        double result;
    };
    const Case cases[] = {
        {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nset.d.d ;cmp=3\nret.b", 1},
        {"push.d 1.000000\npush.d 1.000001\nset.d.d ;cmp=1\nret.b", 0},
        {"push.s \"10\"\npush.i 10\nset.i.s ;cmp=3\nret.b", 1},
        {"push.s \"abc\"\npush.i 0\nset.i.s ;cmp=3\nret.b", 0},
        {"push.s \"\"\npush.s \"\"\nset.s.s ;cmp=1\nret.b", 0},
        {"push.s \"a\"\npush.s \"b\"\nset.s.s ;cmp=1\nret.b", 1},
        {"push.i 2\npush.i 3\nset.i.i ;cmp=6\nret.b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing);
        RValue r = Run(c.listing);
        EXPECT_EQ(Text(r), c.result ? "bool 1" : "bool 0");
        free_value(&r);
    }
}

TEST_F(Bytecode, LoopsLocalsAndSelfVariablesRunAsWritten)
{
    CInstance* self = world.Add(100001, 0);
    const char* listing =
        "push.i.e 0\npop.v.i $total$ ;local\n"
        "push.i.e 1\npop.v.i $n$ ;local\n"
        "loop:\npush.v $n$ ;local\npush.i.e 10\nset.i.v ;cmp=2\nbf done\n"
        "push.v $total$ ;local\npush.v $n$ ;local\nadd.v.v\npop.v.v $total$ ;local\n"
        "push.v $n$ ;local\npush.i.e 1\nadd.i.v\npop.v.v $n$ ;local\nb loop\n"
        "done:\npush.v $total$ ;local\ndup.v\npop.v.v $sum$ ;self\nret.v\n";
    RValue r = Run(listing, self);
    EXPECT_EQ(Text(r), "55");
    RValue stored;
    value_init_unset(&stored);
    ASSERT_TRUE(Variable_GetFromObject(self, Variable_FindSlot("sum"), k_NoIndex, &stored));
    EXPECT_EQ(Text(stored), "55");
}

TEST_F(Bytecode, CallsLeaveTheResultWhereTheFirstArgumentWas)
{
    // sum_args weighs argument i by 10^i; the first argument is the one nearest the top.
    RValue r = Run("push.i.e 7\nconv.i.v\npush.i.e 2\nconv.i.v\npush.i.e 1\nconv.i.v\n"
                   "call.i sum_args ;argc=3\nret.v\n");
    EXPECT_EQ(Text(r), "721");
    // Nothing else was left: a second value would have been returned instead.
    EXPECT_EQ(LastFatal(), "");
}

TEST_F(Bytecode, WithOverAllVisitsTheRoomFromLastToFirst)
{
    world.Add(100001, 0);
    world.Add(100002, 0);
    world.Add(100003, 1);
    Run("push.i.e -3\npushenv end\nbody:\ncall.i record_self ;argc=0\npopz.v\nend:\npopenv body\nexit.i\n");
    EXPECT_EQ(Visited(), (std::vector<int32_t>{100003, 100002, 100001}));
    Visited().clear();
    Run("push.i.e -4\npushenv end\nbody:\ncall.i record_self ;argc=0\npopz.v\nend:\npopenv body\nexit.i\n");
    EXPECT_TRUE(Visited().empty());
    Run("push.i.e -7\npushenv end\nend:\npopenv end\nexit.i\n");
    EXPECT_NE(LastFatal().find("Cannot use local in with statement"), std::string::npos) << LastFatal();
}

TEST_F(Bytecode, DupAndSwapModesMoveTheItemsTheyName)
{
    // dup of two values (immediate 1) copies both, the top one's copy on top.
    RValue r = Run("push.i.e 1\nconv.i.v\npush.i.e 2\nconv.i.v\ndup.v ;imm=1\npopz.v\npopz.v\nsub.v.v\nret.v\n");
    EXPECT_EQ(Text(r), "-1");
    // swap of the top two values: 2 - 1 becomes 1 - 2 reversed.
    r = Run("push.i.e 1\nconv.i.v\npush.i.e 2\nconv.i.v\ndup.v ;imm=0x8801\nsub.v.v\nret.v\n");
    EXPECT_EQ(Text(r), "1");
}

} // namespace

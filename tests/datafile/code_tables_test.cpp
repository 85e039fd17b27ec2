// The dormant interpreted-code tables: variable and function occurrence chains patched in
// place, old-layout opcodes renumbered, and crafted offsets caught.
#include "datafile_test_support.h"
#include "tools/datapack/lib/general_writer.h"

namespace {

class TableLinks : public IScriptLinks {
public:
    void init_variable_tables(int, int, int) override {}
    int find_or_add_instance_slot(const char* name, int, int) override
    {
        return std::string(name) == "score" ? 100007 : -1;
    }
    int find_or_add_global_name(const char* name) override { return std::string(name) == "score" ? 42 : -1; }
    void set_variable_name(int, const char*) override {}
    void insert_variable_name(const char*, int) override {}
    int find_function_id(const char* name) override { return std::string(name) == "draw_sprite" ? 77 : -1; }
};

class CodeTablesTest : public DataFileTest {
protected:
    TableLinks links;
    void SetUp() override
    {
        DataFileTest::SetUp();
        CompiledGame_SetLinks(&links);
    }

    static void header(datapack::DataFileWriter& w, uint8_t version)
    {
        datapack::GeneralInfo info;
        info.version = version;
        datapack::write_general_chunk(w, info);
    }

    uint32_t word_at(uint32_t offset) const
    {
        const uint8_t* p = GameData().data + offset;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
};

TEST_F(CodeTablesTest, VariableChainIsPatchedKeepingTheTopBits)
{
    datapack::DataFileWriter w;
    header(w, 17);
    datapack::ChunkBuilder& v = w.add_chunk("VARI");
    v.u32(1);
    v.u32(3);
    v.u32(0);
    v.string_ref("score");
    v.i32(1);
    v.i32(5);
    v.u32(2);
    size_t first = v.self_ref();
    v.zeros(20); // end of the records
    const size_t blob = v.size();
    v.set_self_ref(first, blob);
    // Bits 27-31 stay; bits 0-27 of the old word, sign-extended, step to the next one.
    v.u32(0);
    v.u32(0xF0000000u | 8); // next occurrence 8 bytes on
    v.u32(0);
    v.u32(0x08000000u);
    ASSERT_TRUE(load(finish(w)));
    const uint32_t at = GameData().vari_offset + uint32_t(blob);
    EXPECT_EQ(word_at(at + 4), 0xF0000000u | 100007u);
    EXPECT_EQ(word_at(at + 12), 0x08000000u | 100007u);
    EXPECT_EQ(GameData().vari_instance_count, 1);
    EXPECT_EQ(GameData().vari_member_slots, 3);
}

TEST_F(CodeTablesTest, FunctionChainIsPatchedAndMethodCallsMarked)
{
    datapack::DataFileWriter w;
    header(w, 17);
    datapack::ChunkBuilder& f = w.add_chunk("FUNC");
    f.u32(1);
    f.string_ref("draw_sprite");
    f.u32(2);
    size_t first = f.self_ref();
    const size_t blob = f.size();
    f.set_self_ref(first, blob + 4);
    f.u16(0);
    f.u16(0xFFF5);
    f.u32(8); // distance to the next occurrence
    f.u32(0);
    f.u32(0);
    ASSERT_TRUE(load(finish(w)));
    // The FUNC payload follows the header chunk; find it through the tag.
    uint32_t payload = 0;
    for (uint32_t pos = 8; pos + 8 <= GameData().size; pos += 8 + word_at(pos + 4))
        if (word_at(pos) == datafile::make_tag("FUNC")) payload = pos + 8;
    ASSERT_NE(payload, 0u);
    EXPECT_EQ(word_at(payload + uint32_t(blob) + 4), 77u | 0x5000000u);
    EXPECT_EQ(word_at(payload + uint32_t(blob) + 12), 77u);
}

TEST_F(CodeTablesTest, UnknownFunctionNameIsFatal)
{
    datapack::DataFileWriter w;
    header(w, 17);
    datapack::ChunkBuilder& f = w.add_chunk("FUNC");
    f.u32(1);
    f.string_ref("no_such_builtin");
    f.u32(0);
    f.u32(0);
    EXPECT_FALSE(load(finish(w)));
    ASSERT_EQ(RaisedErrors().size(), 1u);
    EXPECT_EQ(RaisedErrors()[0], "Error on load\nUnable to find function no_such_builtin\n");
}

TEST_F(CodeTablesTest, OldLayoutBytecodeIsRenumberedInPlace)
{
    datapack::DataFileWriter w;
    header(w, 14);
    datapack::ChunkBuilder& c = w.add_chunk("CODE");
    c.u32(1);
    size_t entry_ref = c.self_ref();
    const size_t entry = c.size();
    c.set_self_ref(entry_ref, entry);
    c.u32(0);           // name
    c.u32(12);          // bytecode length
    c.u32(0x11000000u); // old comparison opcode 0x11: the first comparison kind
    c.u32(0x45020000u); // opcode 5 with an operand (bit 30) of data type 2: four bytes
    c.u32(0xDEADBEEFu); // the operand, left alone
    ASSERT_TRUE(load(finish(w)));
    uint32_t payload = 0;
    for (uint32_t pos = 8; pos + 8 <= GameData().size; pos += 8 + word_at(pos + 4))
        if (word_at(pos) == datafile::make_tag("CODE")) payload = pos + 8;
    ASSERT_NE(payload, 0u);
    const uint32_t code = payload + uint32_t(entry) + 8;
    EXPECT_EQ(word_at(code), 0x15000100u);
    EXPECT_EQ(word_at(code + 4), 0x49020000u);
    EXPECT_EQ(word_at(code + 8), 0xDEADBEEFu);
}

TEST_F(CodeTablesTest, CraftedOffsetsAndCountsAreCaught)
{
    struct Case {
        const char* name;
        void (*build)(datapack::DataFileWriter&);
        const char* message;
    };
    const Case cases[] = {
        {"variable occurrence outside the file",
         [](datapack::DataFileWriter& w) {
             datapack::ChunkBuilder& v = w.add_chunk("VARI");
             v.u32(1); v.u32(1); v.u32(0);
             v.string_ref("score"); v.i32(1); v.i32(0); v.u32(1); v.u32(0xFFFFFFF0u);
             v.zeros(20);
         },
         "outside the file"},
        {"variable occurrence count beyond the file",
         [](datapack::DataFileWriter& w) {
             datapack::ChunkBuilder& v = w.add_chunk("VARI");
             v.u32(1); v.u32(1); v.u32(0);
             v.string_ref("score"); v.i32(1); v.i32(0); v.u32(0xFFFFFFFFu); v.u32(8);
             v.zeros(20);
         },
         "occurrence count"},
        {"function count beyond the chunk",
         [](datapack::DataFileWriter& w) { w.add_chunk("FUNC").u32(0x10000000u); },
         "exceeds"},
        {"code entry offset outside the file",
         [](datapack::DataFileWriter& w) {
             datapack::ChunkBuilder& c = w.add_chunk("CODE");
             c.u32(1); c.u32(0xFFFFFF00u);
         },
         "outside the file"},
        {"global-script count beyond the chunk",
         [](datapack::DataFileWriter& w) { w.add_chunk("GLOB").u32(3); },
         "exceeds"},
        {"feature name outside the file",
         [](datapack::DataFileWriter& w) {
             datapack::ChunkBuilder& c = w.add_chunk("FEAT");
             c.u32(1); c.u32(0x7FFFFFFFu);
         },
         "outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Code_End();
        RaisedErrors().clear();
        datapack::DataFileWriter w;
        header(w, 17);
        c.build(w);
        EXPECT_FALSE(load(finish(w)));
        ASSERT_FALSE(RaisedErrors().empty());
        EXPECT_NE(RaisedErrors()[0].find(c.message), std::string::npos) << RaisedErrors()[0];
    }
}

TEST_F(CodeTablesTest, ListsOfTheSecondPassAreKept)
{
    datapack::DataFileWriter w;
    header(w, 17);
    datapack::ChunkBuilder& g = w.add_chunk("GLOB");
    g.u32(2); g.i32(4); g.i32(9);
    datapack::ChunkBuilder& m = w.add_chunk("GMEN");
    m.u32(1); m.i32(3);
    datapack::ChunkBuilder& f = w.add_chunk("FEAT");
    f.u32(2); f.string_ref("audio"); f.string_ref("physics");
    ASSERT_TRUE(load(finish(w)));
    EXPECT_EQ(GameData().global_script_codes, (std::vector<int32_t>{4, 9}));
    EXPECT_EQ(GameData().game_end_codes, (std::vector<int32_t>{3}));
    ASSERT_EQ(GameData().features.size(), 2u);
    EXPECT_STREQ(GameData().features[0], "audio");
    EXPECT_STREQ(GameData().features[1], "physics");
}

} // namespace

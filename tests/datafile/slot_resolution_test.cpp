// Compiled game info and name-and-id slot resolution against fake registries and a table of
// fake compiled functions.
#include <map>

#include "datafile_test_support.h"
#include "engine/core/rvalue.h"
#include "tools/datapack/lib/general_writer.h"

namespace {

int g_calls = 0;
RValue& knl_Script_alpha(CInstance*, CInstance*, RValue& result, int, RValue**)
{
    ++g_calls;
    result.real = 1;
    result.kind = uint32_t(RValueKind::Number);
    return result;
}
RValue& knl_Script_beta(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }
void knl_Object_oCard_Step_0(CInstance*, CInstance*) { ++g_calls; }
void knl_GlobalScript_helpers(CInstance*, CInstance*) {}

const CompiledFunctionRow k_rows[] = {
    {"knl_Script_alpha", reinterpret_cast<KnlFunction>(&knl_Script_alpha)},
    {"knl_Placeholder_1", nullptr},
    {"knl_Script_beta", reinterpret_cast<KnlFunction>(&knl_Script_beta)},
    {"knl_Object_oCard_Step_0", reinterpret_cast<KnlFunction>(&knl_Object_oCard_Step_0)},
    {"knl_GlobalScript_helpers", reinterpret_cast<KnlFunction>(&knl_GlobalScript_helpers)},
};

// Stands in for the built-in, variable and script registries.
class FakeLinks : public IScriptLinks {
public:
    std::map<std::string, int> builtin_vars{{"x", 3}, {"room", 40}};
    std::map<std::string, int> functions{{"draw_sprite", 7}, {"knl_Script_alpha", 100005}};
    std::vector<std::string> global_names; // 100000 + position
    std::vector<std::string> instance_slots;
    std::map<int, std::string> names_at;
    std::map<std::string, int> name_map;
    int init_instances = -1, init_members = -1, init_flags = -1;

    void init_variable_tables(int instances, int members, int flags) override
    {
        init_instances = instances;
        init_members = members;
        init_flags = flags;
    }
    int find_or_add_instance_slot(const char* name, int, int) override
    {
        for (size_t i = 0; i < instance_slots.size(); ++i)
            if (instance_slots[i] == name) return 100000 + int(i);
        instance_slots.push_back(name);
        return 100000 + int(instance_slots.size()) - 1;
    }
    int find_or_add_global_name(const char* name) override
    {
        auto it = builtin_vars.find(name);
        if (it != builtin_vars.end()) return it->second;
        global_names.push_back(name);
        return 100000 + 50 + int(global_names.size()) - 1;
    }
    void set_variable_name(int index, const char* name) override { names_at[index] = name; }
    void insert_variable_name(const char* name, int id) override { name_map[name] = id; }
    int find_function_id(const char* name) override
    {
        auto it = functions.find(name);
        return it == functions.end() ? -1 : it->second;
    }
};

class SlotResolutionTest : public DataFileTest {
protected:
    NameIdSlot hp{"hp", -1}, card_name{"cardName", -1}, x{"x", -1}, fresh{"freshGlobal", -1};
    NameIdSlot draw{"draw_sprite", 0}, missing{"no_such_function", 0}, alpha{"knl_Script_alpha", 0};
    NameIdSlot* variables[5] = {&hp, &card_name, &x, &fresh, nullptr};
    NameIdSlot* functions[4] = {&draw, &missing, &alpha, nullptr};
    FakeLinks links;

    static std::vector<uint8_t> plain_file()
    {
        datapack::DataFileWriter w;
        datapack::write_general_chunk(w, datapack::GeneralInfo{});
        return finish(w);
    }
};

TEST_F(SlotResolutionTest, InitBuildsTheScriptTableWithTheCompilersIds)
{
    CompiledGameInfo* info = CompiledGameInfo_Init(k_rows, 5, variables, 2, functions);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->scriptCount, 5);
    EXPECT_EQ(info->instanceVariableCount, 2);
    EXPECT_EQ(info->memberSlotCount, 2);
    EXPECT_EQ(info->embeddedData, nullptr);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(info->scriptTable[i].name, k_rows[i].name);
        EXPECT_EQ(info->scriptTable[i].function, k_rows[i].function);
        ASSERT_NE(info->scriptTable[i].slot, nullptr);
        EXPECT_EQ(info->scriptTable[i].slot->id, 100000 + i);
    }
    // The table's functions are callable through their shapes.
    RValue r{};
    reinterpret_cast<KnlScriptFn>(info->scriptTable[0].function)(nullptr, nullptr, r, 0, nullptr);
    EXPECT_EQ(r.real, 1.0);
}

TEST_F(SlotResolutionTest, LoadingResolvesEverySlot)
{
    CompiledGameInfo* info = CompiledGameInfo_Init(k_rows, 5, variables, 2, functions);
    CompiledGame_SetLinks(&links);
    ASSERT_TRUE(load(plain_file()));

    // Preparation: the compiler's counts, the game's own names as instance slots.
    EXPECT_EQ(links.init_instances, 2);
    EXPECT_EQ(links.init_members, 2);
    EXPECT_EQ(links.init_flags, 0);
    EXPECT_EQ(CompiledGame_InstanceVariableNames(), (std::vector<std::string>{"hp", "cardName"}));
    EXPECT_EQ(hp.id, 100000);
    EXPECT_EQ(card_name.id, 100001);

    // Variables: own names enter the global-name table and the name map; a built-in
    // variable gets its index; a new global gets 100000 + its position.
    EXPECT_EQ(x.id, 3);
    EXPECT_EQ(fresh.id, 100050);
    EXPECT_EQ(CompiledGame_GlobalNames()[0], "hp");
    EXPECT_EQ(CompiledGame_GlobalNames()[1], "cardName");
    EXPECT_EQ(CompiledGame_GlobalNamesUsed(), 2);
    EXPECT_EQ(links.names_at[1], "cardName");
    EXPECT_EQ(links.name_map["hp"], 100000);

    // Functions: found ids, and -1 without a message for a name that is not found.
    EXPECT_EQ(draw.id, 7);
    EXPECT_EQ(missing.id, -1);
    EXPECT_EQ(alpha.id, 100005);
    EXPECT_EQ(m_debug.find("no_such_function"), std::string::npos) << m_debug;

    // Script table: a found name is written, one not found keeps the compiler's id.
    EXPECT_EQ(info->scriptTable[0].slot->id, 100005);
    EXPECT_EQ(info->scriptTable[2].slot->id, 100002);
    EXPECT_EQ(info->scriptTable[3].slot->id, 100003);
}

TEST_F(SlotResolutionTest, OwnIdPastTheCountsGrowsTheNameTable)
{
    CompiledGameInfo_Init(k_rows, 5, variables, 2, functions);
    CompiledGame_SetLinks(&links);
    fresh.id = 100009; // as if the compiler had numbered it itself
    ASSERT_TRUE(load(plain_file()));
    ASSERT_EQ(CompiledGame_GlobalNames().size(), 10u);
    EXPECT_EQ(CompiledGame_GlobalNames()[9], "freshGlobal");
    EXPECT_EQ(CompiledGame_GlobalNamesUsed(), 10);
}

TEST_F(SlotResolutionTest, WithoutCompilerCountsTheVariableChunkGivesThem)
{
    CompiledGameInfo_Init(k_rows, 5, variables, 0, functions);
    CompiledGame_SetLinks(&links);
    // A new-layout "VARI" whose header says 5 instance variables and 0 member slots.
    datapack::DataFileWriter w;
    datapack::write_general_chunk(w, datapack::GeneralInfo{});
    datapack::ChunkBuilder& vari = w.add_chunk("VARI");
    vari.u32(5);
    vari.u32(0);
    vari.u32(0);
    vari.zeros(20); // one record whose name offset is 0 ends the list
    ASSERT_TRUE(load(finish(w)));
    EXPECT_EQ(CompiledGame_InstanceVariableCount(), 5);
    EXPECT_EQ(CompiledGame_MemberSlotCount(), 2);
    EXPECT_EQ(links.init_instances, 5);
    EXPECT_EQ(links.init_members, 2);
}

int g_created_slots = -1;
bool g_global_exists = false;

TEST_F(SlotResolutionTest, AnExistingGlobalObjectKeepsTheCountsOfTheVariableChunk)
{
    CompiledGameInfo_Init(k_rows, 5, variables, 2, functions);
    CompiledGame_SetLinks(&links);
    g_global_exists = true;
    g_created_slots = -1;
    CompiledGame_Hooks().global_object_exists = [] { return g_global_exists; };
    CompiledGame_Hooks().create_global_object = [](int slots) { g_created_slots = slots; };
    ASSERT_TRUE(load(plain_file()));
    EXPECT_EQ(CompiledGame_InstanceVariableCount(), 0);
    EXPECT_EQ(g_created_slots, 0);

    g_global_exists = false;
    Code_End();
    CompiledGameInfo_Init(k_rows, 5, variables, 2, functions);
    ASSERT_TRUE(load(plain_file()));
    EXPECT_EQ(g_created_slots, 2);
}

} // namespace

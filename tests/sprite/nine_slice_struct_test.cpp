// The nine-slice struct as scripts see it: its six properties read and written through the
// variable layer, the tilemode rules and messages, the nine-slice built-ins, the SPRT block,
// and how sprites hold, share and drop their structs with and without the collector.
#include <gtest/gtest.h>

#include "engine/core/console.h"
#include "engine/sprite/nine_slice.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/sprite_table.h"
#include "engine/script/builtin_rows.h"
#include "tests/script/builtins_fixture.h"
#include "tests/sprite/sprite_fixture.h"

using builtintest::Val;

namespace {

class NineSliceStructTest : public scripttest::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        NativeObject_ForgetPrototypes();
        Sprite_Init();
        Builtin_ClearSupplied();
        Sprite_ProvideNineSliceBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Resource);
        DebugConsole().SetCapture(&console);
        DebugConsole().SetEcho(false);
    }
    void TearDown() override
    {
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(true);
        Sprite_FreeAll();
        Builtin_ClearSupplied();
        ScriptTest::TearDown();
    }
    static Val Get(QJObjectBase* obj, const char* name, int32_t index = k_NoIndex)
    {
        Val out;
        Variable_GetFromObject(obj, Services().find_or_add_slot(name), index, &out.v);
        return out;
    }
    static void Set(QJObjectBase* obj, const char* name, Val value, int32_t index = k_NoIndex)
    {
        Variable_SetOnObject(obj, Services().find_or_add_slot(name), index, &value.v);
    }
    Val Call(const char* name, std::vector<Val> args = {})
    {
        const int32_t index = Builtin_IndexOf(name);
        EXPECT_GE(index, 0) << name;
        std::vector<RValue*> pointers;
        for (Val& a : args) pointers.push_back(&a.v);
        Val result;
        Builtin_Call(nullptr, nullptr, result.v, int(pointers.size()), index, pointers.data());
        return result;
    }
    static std::string LastError() { return scripttest::Errors().empty() ? "" : scripttest::Errors().back(); }
    std::string console;
};

TEST_F(NineSliceStructTest, BordersAndSwitchReadAndWrite)
{
    auto* n = new CNineSliceData();
    EXPECT_EQ(n->m_kind, k_NineSliceObjectKind);
    Set(n, "left", Val(3.7));
    Set(n, "top", Val("5"));
    Set(n, "enabled", Val(1));
    EXPECT_EQ(Get(n, "left").Num(), 3);
    EXPECT_EQ(Get(n, "top").Num(), 5);
    EXPECT_EQ(Get(n, "right").Num(), 0);
    EXPECT_EQ(Get(n, "enabled").Num(), 1);
    EXPECT_TRUE(scripttest::Errors().empty());
    // Indexing a scalar property refuses.
    Get(n, "left", 0);
    EXPECT_EQ(LastError(), "trying to index a property which is not an array");
}

TEST_F(NineSliceStructTest, WritesMarkTheCacheDirtyExceptTheSwitch)
{
    auto* n = new CNineSliceData();
    n->cache.dirty = false;
    Set(n, "enabled", Val(1));
    EXPECT_FALSE(n->cache.dirty) << "the switch leaves a valid cache valid";
    Set(n, "left", Val(0));
    EXPECT_TRUE(n->cache.dirty) << "a border write rebuilds even with the same value";
    n->cache.dirty = false;
    Set(n, "tilemode", Val(2), 4);
    EXPECT_TRUE(n->cache.dirty);
}

TEST_F(NineSliceStructTest, TilemodeRules)
{
    auto* n = new CNineSliceData();
    // A whole array: bad modes are stored as stretch with one console line each.
    Set(n, "tilemode", Val::Array({1, 1, 1, 1, 7}));
    EXPECT_EQ(std::vector<int32_t>(n->tilemode, n->tilemode + 5), std::vector<int32_t>({1, 1, 1, 1, 0}));
    EXPECT_EQ(console, "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n");
    // One element: stored as given.
    Set(n, "tilemode", Val(7), 4);
    EXPECT_EQ(n->tilemode[4], 7);
    // Too short; not an array.
    Set(n, "tilemode", Val::Array({1, 2}));
    EXPECT_EQ(LastError(), "Array passed to tilemode property is too small - should have 5 elements");
    scripttest::Errors().clear();
    Set(n, "tilemode", Val(3));
    EXPECT_TRUE(scripttest::Errors().empty());
    EXPECT_EQ(n->tilemode[0], 1);
    // Reads: a new array each time, elements by index, bounds checked.
    Val modes = Get(n, "tilemode");
    EXPECT_EQ(modes.Nums(), std::vector<double>({1, 1, 1, 1, 7}));
    modes.v.arr->m_items[0].real = 4;
    EXPECT_EQ(n->tilemode[0], 1);
    EXPECT_EQ(Get(n, "tilemode", 4).Num(), 7);
    for (int32_t bad : {5, -1}) {
        scripttest::Errors().clear();
        Get(n, "tilemode", bad);
        EXPECT_EQ(LastError(), "trying to access index " + std::to_string(bad) + " from an array with 5 elements");
    }
}

TEST_F(NineSliceStructTest, BuiltinsGetSetAndCreate)
{
    const int32_t index = Sprite_CreateNew();
    CSprite* s = Sprite_AtIndex(index);
    // Asked for, a sprite without settings gets a default struct.
    const Val got = Call("sprite_get_nineslice", {index});
    ASSERT_NE(NineSlice_FromValue(&got.v), nullptr);
    EXPECT_EQ(NineSlice_FromValue(&got.v), s->nineSlice);
    const Val again = Call("sprite_get_nineslice", {index});
    EXPECT_EQ(NineSlice_FromValue(&again.v), s->nineSlice) << "the same struct";
    // Set: another struct, -1 removes, a plain struct only prints.
    const Val made = Call("sprite_nineslice_create");
    Call("sprite_set_nineslice", {index, made});
    EXPECT_EQ(s->nineSlice, NineSlice_FromValue(&made.v));
    Val plain;
    RValue_NewStruct(&plain.v);
    Call("sprite_set_nineslice", {index, plain});
    EXPECT_EQ(console, "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
    EXPECT_EQ(s->nineSlice, NineSlice_FromValue(&made.v));
    Call("sprite_set_nineslice", {index, -1});
    EXPECT_EQ(s->nineSlice, nullptr);
    EXPECT_EQ(s->nineSliceProxy, nullptr);
    // Absent sprites; wrong counts.
    console.clear();
    EXPECT_EQ(Call("sprite_get_nineslice", {99}).Num(), -1);
    EXPECT_EQ(console, "Sprite id 99 not found\n");
    Call("sprite_get_nineslice", {index, 1});
    EXPECT_EQ(LastError(), "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
}

TEST_F(NineSliceStructTest, ASharedStructOutlivesOneSpriteLettingGo)
{
    const int32_t a = Sprite_CreateNew(), b = Sprite_CreateNew();
    auto* n = new CNineSliceData();
    n->enabled = true;
    Sprite_AtIndex(a)->SetNineSliceData(n);
    Sprite_AtIndex(b)->SetNineSliceData(n);
    Sprite_AtIndex(a)->SetNineSliceData(n);  // the one it holds: kept as it is
    EXPECT_EQ(Sprite_AtIndex(a)->nineSlice, n);
    Sprite_Delete(a);
    GC_CollectNow();
    ASSERT_EQ(Sprite_AtIndex(b)->nineSlice, n);
    EXPECT_TRUE(n->enabled) << "still alive through the other sprite's proxy";
    // A duplicate takes settings of its own.
    n->left = 9;
    const int32_t c = Sprite_Duplicate(b);
    ASSERT_NE(Sprite_AtIndex(c), nullptr);
    ASSERT_NE(Sprite_AtIndex(c)->nineSlice, nullptr);
    EXPECT_NE(Sprite_AtIndex(c)->nineSlice, n);
    EXPECT_EQ(Sprite_AtIndex(c)->nineSlice->left, 9);
}

TEST_F(NineSliceStructTest, TheRecordBlockIsReadWithItsModesUnchecked)
{
    sprite_test::SpriteFile file;
    datapack::SpriteSpec spec = sprite_test::Spec("sprPanel", 8, 8, {});
    spec.version = 3;
    spec.has_nine_slice = true;
    const int32_t block[10] = {1, 2, 3, 4, 1, 0, 1, 2, 9, 4};
    std::copy(block, block + 10, spec.nine_slice);
    ASSERT_TRUE(file.build({}, {spec}));
    Sprite_AreaHooks().nine_slice_load = NineSlice_Load;
    ASSERT_TRUE(file.load());
    const CNineSliceData* n = Sprite_AtIndex(0)->nineSlice;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(std::vector<int32_t>({n->left, n->top, n->right, n->bottom}), std::vector<int32_t>({1, 2, 3, 4}));
    EXPECT_TRUE(n->enabled);
    EXPECT_EQ(std::vector<int32_t>(n->tilemode, n->tilemode + 5), std::vector<int32_t>({0, 1, 2, 9, 4}));
}

}  // namespace

namespace {

TEST_F(NineSliceStructTest, ScaledBoxesMapThroughTheBorders)
{
    CSprite* s = Sprite_AtIndex(Sprite_CreateNew());
    s->width = s->height = 64;
    s->bboxMode = k_bbox_manual;
    auto* n = new CNineSliceData();
    n->left = n->top = n->right = n->bottom = 16;
    n->enabled = true;
    s->SetNineSliceData(n);
    float out[4];
    const float whole[4] = {0, 0, 63, 63};
    s->SetBBox(whole);
    s->GetScaledBBox(out, 2, 2);
    EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>({0, 0, 128, 128}));
    // Inside the borders a coordinate keeps its place; past the trailing border's start it
    // follows the stretched middle (96 wide at scale 2).
    const float inner[4] = {8, 8, 55, 55};
    s->SetBBox(inner);
    s->GetScaledBBox(out, 2, 2);
    EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>({8, 8, 120, 120}));
    // Without the switch the plain scaled box applies.
    n->enabled = false;
    s->GetScaledBBox(out, 2, 2);
    EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>({16, 16, 112, 112}));
}

}  // namespace

// The data-structure built-ins' supply to their registrar's rows (the registration census pins
// the names and order): every row but those whose areas are not built yet is supplied and
// registered in its place, the pending ones raise "not available yet", and release mode
// rebinds the two grid accessors.
#include <iterator>

#include "tests/io/ds_fixture.h"

using namespace dstest;

namespace {

// Rows registered in their place that raise until their area exists.
constexpr const char* k_pending[] = {
    "ds_grid_to_mp_grid",
};

class DsRegistrar : public builtintest::BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        Builtin_FreeTable();
        Builtin_ClearSupplied();
        DebugConsole().SetCapture(&console);
        supplied = Ds_SupplyBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Ds);
    }
    void TearDown() override
    {
        DebugConsole().SetCapture(nullptr);
        BuiltinsTest::TearDown();
    }
    bool Pending(const std::string& name) const
    {
        for (const char* p : k_pending)
            if (name == p) return true;
        return false;
    }
    int32_t supplied = 0;
    std::string console;
};

TEST_F(DsRegistrar, EveryRowButThePendingOnesIsSuppliedAndRegisteredInOrder)
{
    EXPECT_EQ(console, "") << "every name supplied is a row of the registrar";
    BuiltinRowList rows = BuiltinRows_Of(BuiltinRegistrar::Ds);
    ASSERT_EQ(rows.count, 137);
    EXPECT_EQ(supplied, 137 - int32_t(std::size(k_pending)));
    ASSERT_EQ(Builtin_Count(), 137);
    for (int32_t i = 0; i < rows.count; ++i) {
        SCOPED_TRACE(rows.rows[i].name);
        EXPECT_STREQ(Builtin_Entry(i)->name, rows.rows[i].name);
        EXPECT_EQ(Builtin_IsPending(i), Pending(rows.rows[i].name));
    }
}

TEST_F(DsRegistrar, PendingRowsRaiseNotAvailableYet)
{
    for (const char* name : k_pending) {
        SCOPED_TRACE(name);
        Errors().clear();
        Call(name, {Val(0), Val("x")});
        EXPECT_EQ(LastError(), std::string(name) + " is not available yet");
    }
}

TEST_F(DsRegistrar, ReleaseModeRebindsOnlyTheGridAccessors)
{
    BuiltinFn set_checked = nullptr, get_checked = nullptr, other = nullptr;
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_set"), nullptr, &set_checked, nullptr);
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_get"), nullptr, &get_checked, nullptr);
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_add"), nullptr, &other, nullptr);

    Ds_SetRuntimeChecks(false);
    BuiltinFn fn = nullptr;
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_set"), nullptr, &fn, nullptr);
    EXPECT_NE(fn, set_checked);
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_get"), nullptr, &fn, nullptr);
    EXPECT_NE(fn, get_checked);
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_add"), nullptr, &fn, nullptr);
    EXPECT_EQ(fn, other);
    // The unchecked pair still works on cells inside the grid, silently leaves the rest alone.
    Val g = Call("ds_grid_create", {2, 2});
    Call("ds_grid_set", {g, 1, 1, "v"});
    Call("ds_grid_set", {g, 5, 5, "w"});
    EXPECT_EQ(Call("ds_grid_get", {g, 1, 1}).Text(), "v");
    EXPECT_TRUE(Call("ds_grid_get", {g, 9, 0}).IsUndefined());

    // A new start-up while checks are off registers the unchecked pair from the start.
    Builtin_FreeTable();
    Ds_SupplyBuiltins();
    BuiltinRows_Register(BuiltinRegistrar::Ds);
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_set"), nullptr, &fn, nullptr);
    EXPECT_NE(fn, set_checked);

    Ds_SetRuntimeChecks(true);
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_set"), nullptr, &fn, nullptr);
    EXPECT_EQ(fn, set_checked);
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_get"), nullptr, &fn, nullptr);
    EXPECT_EQ(fn, get_checked);
    Ds_SupplyBuiltins();
    Ds_FreeAll();
}

} // namespace

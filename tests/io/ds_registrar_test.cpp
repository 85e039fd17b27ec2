// The data-structure registrar: its 137 rows pinned by name and argument count in their family
// order, the rows whose areas are not built yet raising "not available yet", its place among
// the registrars, and the release-mode rebinding of the two grid accessors.
#include <sstream>

#include "engine/script/builtin_registrars.h"
#include "tests/io/ds_fixture.h"

using namespace dstest;

namespace {

constexpr const char* k_pinned = R"(
ds_set_precision(1) ds_exists(2)
ds_stack_create(0) ds_stack_destroy(1) ds_stack_clear(1) ds_stack_copy(2) ds_stack_size(1)
ds_stack_empty(1) ds_stack_push(-1) ds_stack_pop(1) ds_stack_top(1) ds_stack_write(1) ds_stack_read(2)
ds_queue_create(0) ds_queue_destroy(1) ds_queue_clear(1) ds_queue_copy(2) ds_queue_size(1)
ds_queue_empty(1) ds_queue_enqueue(-1) ds_queue_dequeue(1) ds_queue_head(1) ds_queue_tail(1)
ds_queue_write(1) ds_queue_read(2)
ds_list_create(0) ds_list_destroy(1) ds_list_clear(1) ds_list_copy(2) ds_list_size(1) ds_list_empty(1)
ds_list_add(-1) ds_list_insert(3) ds_list_replace(3) ds_list_delete(2) ds_list_find_index(2)
ds_list_find_value(2) ds_list_is_map(2) ds_list_is_list(2) ds_list_mark_as_list(2) ds_list_mark_as_map(2)
ds_list_sort(2) ds_list_shuffle(1) ds_list_write(1) ds_list_read(2) ds_list_set(3) ds_list_set_post(3)
ds_list_set_pre(3)
ds_map_create(0) ds_map_destroy(1) ds_map_clear(1) ds_map_copy(2) ds_map_size(1) ds_map_empty(1)
ds_map_add(3) ds_map_set(3) ds_map_set_pre(3) ds_map_set_post(3) ds_map_add_list(3) ds_map_add_map(3)
ds_map_replace(3) ds_map_replace_list(3) ds_map_replace_map(3) ds_map_delete(2) ds_map_exists(2)
ds_map_keys_to_array(-1) ds_map_values_to_array(-1) ds_map_find_value(2) ds_map_is_map(2)
ds_map_is_list(2) ds_map_find_previous(2) ds_map_find_next(2) ds_map_find_first(1) ds_map_find_last(1)
ds_map_write(1) ds_map_read(2) ds_map_secure_save(2) ds_map_secure_load(1) ds_map_secure_load_buffer(1)
ds_map_secure_save_buffer(2)
ds_priority_create(0) ds_priority_destroy(1) ds_priority_clear(1) ds_priority_copy(2) ds_priority_size(1)
ds_priority_empty(1) ds_priority_add(3) ds_priority_change_priority(3) ds_priority_find_priority(2)
ds_priority_delete_value(2) ds_priority_delete_min(1) ds_priority_find_min(1) ds_priority_delete_max(1)
ds_priority_find_max(1) ds_priority_write(1) ds_priority_read(2)
ds_grid_create(2) ds_grid_destroy(1) ds_grid_copy(2) ds_grid_resize(3) ds_grid_width(1) ds_grid_height(1)
ds_grid_clear(2) ds_grid_set(4) ds_grid_set_pre(4) ds_grid_set_post(4) ds_grid_add(4) ds_grid_multiply(4)
ds_grid_set_region(6) ds_grid_add_region(6) ds_grid_multiply_region(6) ds_grid_set_disk(5)
ds_grid_add_disk(5) ds_grid_multiply_disk(5) ds_grid_set_grid_region(8) ds_grid_add_grid_region(8)
ds_grid_multiply_grid_region(8) ds_grid_get(3) ds_grid_get_sum(5) ds_grid_get_max(5) ds_grid_get_min(5)
ds_grid_get_mean(5) ds_grid_get_disk_sum(4) ds_grid_get_disk_max(4) ds_grid_get_disk_min(4)
ds_grid_get_disk_mean(4) ds_grid_value_exists(6) ds_grid_value_x(6) ds_grid_value_y(6)
ds_grid_value_disk_exists(5) ds_grid_value_disk_x(5) ds_grid_value_disk_y(5) ds_grid_shuffle(1)
ds_grid_write(1) ds_grid_read(2) ds_grid_sort(3) ds_grid_to_mp_grid(-1)
)";

// Rows registered in their place that raise until their area exists.
constexpr const char* k_pending[] = {
    "ds_map_secure_save", "ds_map_secure_load", "ds_map_secure_load_buffer", "ds_map_secure_save_buffer",
    "ds_grid_to_mp_grid",
};

class DsRegistrar : public builtintest::BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        Builtin_FreeTable();
        Ds_RegisterBuiltins();
    }
};

TEST_F(DsRegistrar, RegistersEveryRowInFamilyOrder)
{
    std::istringstream in(k_pinned);
    std::string want;
    int32_t index = 0;
    while (in >> want) {
        const char* name = nullptr;
        BuiltinFn fn = nullptr;
        int32_t argc = -2;
        Builtin_GetEntry(index, &name, &fn, &argc);
        ASSERT_NE(name, nullptr) << "row " << index;
        EXPECT_EQ(std::string(name) + "(" + std::to_string(argc) + ")", want) << "row " << index;
        EXPECT_NE(fn, nullptr);
        ++index;
    }
    EXPECT_EQ(index, 137);
    EXPECT_EQ(Builtin_Count(), 137);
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

TEST_F(DsRegistrar, TheGroupRunsWhereTheRegistrarOrderPutsIt)
{
    EXPECT_STREQ(BuiltinRegistrars_GroupText(BuiltinRegistrar::Ds), "DS..");
    BuiltinRegistrars_Install(BuiltinRegistrar::Ds, Ds_RegisterBuiltins);
    Builtin_FreeTable();
    InitKNLFunctions(nullptr);
    int32_t first = Builtin_IndexOf("ds_set_precision");
    ASSERT_GE(first, 0);
    EXPECT_EQ(Builtin_IndexOf("ds_grid_to_mp_grid"), first + 136);
    BuiltinRegistrars_Install(BuiltinRegistrar::Ds, nullptr);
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

    Ds_SetRuntimeChecks(true);
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_set"), nullptr, &fn, nullptr);
    EXPECT_EQ(fn, set_checked);
    Builtin_GetEntry(Builtin_IndexOf("ds_grid_get"), nullptr, &fn, nullptr);
    EXPECT_EQ(fn, get_checked);
    Ds_FreeAll();
}

} // namespace

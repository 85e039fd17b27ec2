// The miscellaneous group: its registration order, game speed, debug output and the overlay
// flags, debug commands and the collector built-ins.
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/gc.h"
#include "engine/script/builtin_registrars.h"
#include "tests/script/builtins_misc_fixture.h"

using namespace misctest;

namespace {

void provided_row(RValue&, CInstance*, CInstance*, int, RValue*) {}

std::vector<std::string> RegisteredNames(int32_t from)
{
    std::vector<std::string> names;
    for (int32_t i = from; i < Builtin_Count(); ++i) names.push_back(Builtin_Entry(i)->name);
    return names;
}

TEST_F(MiscTest, RegistrationOrderIsPinned)
{
    const std::vector<std::string> provided = {
        "external_define", "external_call", "external_free", "window_handle", "window_device", "gif_add_surface",
        "gif_save", "gif_save_buffer", "gif_open", "clipboard_has_text", "clipboard_set_text", "clipboard_get_text",
        "extension_exists", "extension_get_version", "extension_get_options", "extension_get_option_count",
        "extension_get_option_names", "extension_get_option_value"};
    for (const std::string& name : provided) Builtin_Supply(name.c_str(), provided_row);
    Builtin_FreeTable();
    Misc_RegisterBuiltins();
    std::vector<std::string> names = RegisteredNames(0);
    const std::vector<std::string> head = {
        "event_inherited", "event_perform", "event_perform_async", "event_user", "event_perform_object",
        "external_define", "external_call", "external_free", "window_handle", "window_device",
        "show_debug_message", "show_debug_message_ext", "show_debug_overlay", "is_debug_overlay_open",
        "show_debug_log", "debug_event", "debug_get_callstack", "gif_add_surface", "gif_save", "gif_save_buffer",
        "gif_open", "alarm_set", "alarm_get", "variable_global_exists", "variable_global_get",
        "variable_global_set", "variable_instance_exists", "variable_instance_get", "variable_instance_set",
        "variable_instance_get_names", "variable_instance_names_count", "variable_struct_exists",
        "variable_struct_get", "variable_struct_set", "variable_struct_set_pre", "variable_struct_set_post",
        "variable_struct_get_names", "variable_struct_names_count", "variable_struct_remove", "variable_clone",
        "variable_get_hash", "struct_exists", "struct_get", "struct_get_from_hash", "struct_set",
        "struct_set_from_hash", "struct_get_names", "struct_names_count", "struct_remove", "struct_foreach",
        "static_get", "static_set", "gc_collect", "gc_enable", "gc_is_enabled", "gc_get_stats",
        "gc_target_frame_time", "gc_get_target_frame_time", "clipboard_has_text", "clipboard_set_text",
        "clipboard_get_text", "date_current_datetime", "date_create_datetime", "date_valid_datetime"};
    ASSERT_GE(names.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + long(head.size())), head);
    const std::vector<std::string> tail = {"date_is_today", "date_set_timezone", "date_get_timezone",
                                           "game_set_speed", "game_get_speed", "extension_exists",
                                           "extension_get_version", "extension_get_options",
                                           "extension_get_option_count", "extension_get_option_names",
                                           "extension_get_option_value"};
    EXPECT_EQ(std::vector<std::string>(names.end() - long(tail.size()), names.end()), tail);
    EXPECT_EQ(names.size(), 64u + 40u + 2u + 6u);  // the rest of the 43 date rows, speed, extensions
    EXPECT_EQ(Builtin_Entry(Builtin_IndexOf("variable_clone"))->argc, -1);
    EXPECT_EQ(Builtin_Entry(Builtin_IndexOf("gc_get_target_frame_time"))->argc, 1);

    // With -steam the external library rows stay out; unsupplied rows hold their places.
    Builtin_FreeTable();
    Builtin_ClearSupplied();
    Misc_SetSteamMode(true);
    Builtin_Supply("external_define", provided_row);
    Misc_RegisterBuiltins();
    EXPECT_EQ(Builtin_IndexOf("external_define"), -1);
    EXPECT_TRUE(Builtin_IsPending(Builtin_IndexOf("window_handle")));
    EXPECT_EQ(RegisteredNames(0)[5], "window_handle");
}

TEST_F(MiscTest, TheMiscRegistrarRunsInItsGroup)
{
    Builtin_FreeTable();
    BuiltinRegistrars_Install(BuiltinRegistrar::Misc, Misc_RegisterBuiltins);
    InitKNLFunctions(nullptr);
    BuiltinRegistrars_Install(BuiltinRegistrar::Misc, nullptr);
    int32_t maths_last = Builtin_IndexOf("array_length");
    int32_t first = Builtin_IndexOf("event_inherited");
    ASSERT_GE(first, 0);
    EXPECT_GT(first, maths_last);
    EXPECT_EQ(Builtin_IndexOf("game_get_speed") - Builtin_IndexOf("game_set_speed"), 1);
}

TEST_F(MiscTest, GameSpeedInBothUnits)
{
    Call("game_set_speed", {60, 0});
    EXPECT_DOUBLE_EQ(Call("game_get_speed", {0}).Num(), 60);
    EXPECT_DOUBLE_EQ(Call("game_get_speed", {1}).Num(), 1000000.0 / 60);
    Call("game_set_speed", {20000, 1});
    EXPECT_DOUBLE_EQ(Call("game_get_speed", {0}).Num(), 50);
    Call("game_set_speed", {30, 2});  // an unknown type changes nothing
    EXPECT_DOUBLE_EQ(Call("game_get_speed", {0}).Num(), 50);
    Call("game_set_speed", {-1, 0});
    EXPECT_EQ(LastError(), "game_set_speed() - game time can't run backwards");
    EXPECT_DOUBLE_EQ(Call("game_get_speed", {0}).Num(), 50);
    Call("game_set_speed", {0, 0});
    EXPECT_DOUBLE_EQ(Call("game_get_speed", {0}).Num(), 0);
    EXPECT_DOUBLE_EQ(Call("game_get_speed", {1}).Num(), 0);
}

class DebugOutput : public MiscTest {
protected:
    void SetUp() override
    {
        MiscTest::SetUp();
        MainConsole().SetCapture(&main_);
        DebugConsole().SetCapture(&debug_);
        queued_.clear();
        Misc_Hooks().debug_queue_message = [](int32_t kind, const char* text) {
            queued_.push_back(std::to_string(kind) + ":" + text);
        };
    }
    void TearDown() override
    {
        MainConsole().SetCapture(nullptr);
        DebugConsole().SetCapture(nullptr);
        MiscTest::TearDown();
    }
    std::string main_, debug_;
    static std::vector<std::string> queued_;
};
std::vector<std::string> DebugOutput::queued_;

TEST_F(DebugOutput, MessagesFormatAndReachTheConsoleAndTheLink)
{
    Call("show_debug_message", {"{0} has {1} cards", "deck", 52});
    Call("show_debug_message", {7.5});
    EXPECT_EQ(main_, "deck has 52 cards\n7.50\n");
    EXPECT_EQ(queued_, (std::vector<std::string>{"1:deck has 52 cards", "1:7.50"}));

    Misc_SetQuietMode(true);
    Call("show_debug_message", {"quiet"});
    EXPECT_EQ(queued_.size(), 2u);

    std::string long_text(2500, 'x');
    main_.clear();
    Call("show_debug_message", {long_text.c_str()});
    EXPECT_EQ(main_, long_text + "\n");

    main_.clear();
    Call("show_debug_message_ext", {"{1}-{0}", Val::Array({"a", "b"})});
    EXPECT_EQ(main_, "b-a\n");
    Call("show_debug_message_ext", {5, Val::Array({})});
    EXPECT_EQ(LastError(), "string_build_ext :: argument 0 is not a string");
    Call("show_debug_message_ext", {"x", 5});
    EXPECT_EQ(LastError(), "string_build_ext :: argument 1 is not an array");
}

TEST_F(DebugOutput, OverlayFlags)
{
    DebugOverlayState& o = Debug_OverlayState();
    o = DebugOverlayState{};
    Call("show_debug_overlay", {Val::Bool(true), Val::Bool(true), 9, -2});
    EXPECT_EQ(o.flags, 0x40000002u);
    EXPECT_EQ(o.second_flags, 0x40000002u);
    EXPECT_FLOAT_EQ(o.scale, 4);
    EXPECT_FLOAT_EQ(o.alpha, 0);
    EXPECT_DOUBLE_EQ(Call("is_debug_overlay_open").Num(), 1);
    Call("show_debug_overlay", {Val::Bool(false), Val::Bool(false)});
    EXPECT_EQ(o.flags, 0x2u);  // only the open bit goes
    EXPECT_EQ(o.second_flags, 0x40000000u);
    EXPECT_DOUBLE_EQ(Call("is_debug_overlay_open").Num(), 0);
    Call("show_debug_log", {Val::Bool(true)});
    EXPECT_EQ(o.flags, 0x40000006u);
    Call("show_debug_log", {Val::Bool(false)});
    EXPECT_EQ(o.flags, 0x2u);
}

TEST_F(DebugOutput, DebugEventCommands)
{
    Val memory = Call("debug_event", {"DumpMe"});
    ASSERT_TRUE(memory.v.Is(RValueKind::Object));
    EXPECT_NE(memory.v.obj->FindMemberByName("totalUsed"), nullptr);

    Misc_Hooks().resource_count = [](const char* key, int32_t* count, int32_t* max_index, int32_t* allocated) {
        if (std::string(key) == "map") {
            *count = 3;
            *max_index = 5;
            *allocated = 16;
            return true;
        }
        if (std::string(key) == "instance") {
            *count = 2;
            return true;
        }
        return false;
    };
    debug_.clear();
    Val counts = Call("debug_event", {"ResourceCounts", Val::Bool(true)});
    EXPECT_EQ(debug_, "");
    EXPECT_DOUBLE_EQ(Call("struct_get", {counts, "mapCount"}).Num(), 3);
    EXPECT_DOUBLE_EQ(Call("struct_get", {counts, "mapMaxIndex"}).Num(), 5);
    EXPECT_DOUBLE_EQ(Call("struct_get", {counts, "mapArrayAllocatedSize"}).Num(), 16);
    EXPECT_DOUBLE_EQ(Call("struct_get", {counts, "instanceCount"}).Num(), 2);
    Call("debug_event", {"ResourceCounts"});
    EXPECT_EQ(debug_.rfind("Resource Counts\n", 0), 0u);
    EXPECT_NE(debug_.find("DS Maps: 3 (Max Index 5 Allocated Size 16)\n"), std::string::npos);
    EXPECT_NE(debug_.find("Instances: 2\n"), std::string::npos);

    Call("debug_event", {"VMTraceOn"});
    EXPECT_TRUE(Debug_CommandFlags().vm_trace);
    Call("debug_event", {"VMTraceOff"});
    EXPECT_FALSE(Debug_CommandFlags().vm_trace);
    queued_.clear();
    Call("debug_event", {"no such command"});
    EXPECT_EQ(queued_, std::vector<std::string>{"1:no such command"});
}

TEST_F(MiscTest, CollectorControls)
{
    Call("gc_target_frame_time", {-5});
    Val target = Call("gc_get_target_frame_time", {0});
    ASSERT_TRUE(target.v.Is(RValueKind::Int64));
    EXPECT_EQ(target.v.v64, 0);
    Call("gc_target_frame_time", {250});
    EXPECT_EQ(GC().budget_micros, 250);

    bool was = GC().enabled;
    Call("gc_enable", {Val::Bool(false)});
    EXPECT_DOUBLE_EQ(Call("gc_is_enabled").Num(), 0);
    Call("gc_enable", {Val::Bool(was)});

    Val stats = Call("gc_get_stats");
    EXPECT_DOUBLE_EQ(Call("struct_get", {stats, "num_generations"}).Num(), 5);
    Val per_generation = Call("struct_get", {stats, "num_objects_in_generation"});
    ASSERT_EQ(per_generation.Length(), 5);
    double live = 0;
    for (double n : per_generation.Nums()) live += n;
    EXPECT_GT(live, 0);  // at least the stats struct itself
}

} // namespace

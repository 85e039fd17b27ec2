// The collector, game speed and debug output built-ins, and the registrar of the whole
// miscellaneous group in its fixed order.
#include "engine/script/builtins_misc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/trace.h"
#include "engine/core/value_text.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/builtins_date.h"
#include "engine/script/string_utf8.h"

namespace {

MiscBuiltinHooks g_hooks;
DebugOverlayState g_overlay;
DebugCommandFlags g_command_flags;
bool g_quiet = false;
bool g_steam = false;

constexpr uint32_t k_attr = 7;

} // namespace

MiscBuiltinHooks& Misc_Hooks() { return g_hooks; }
DebugOverlayState& Debug_OverlayState() { return g_overlay; }
DebugCommandFlags& Debug_CommandFlags() { return g_command_flags; }
void Misc_SetQuietMode(bool quiet) { g_quiet = quiet; }
void Misc_SetSteamMode(bool steam) { g_steam = steam; }

// ---- debug output ----

void Debug_PrintText(const std::string& text)
{
    // The console formats into a fixed buffer, so long text goes out in pieces; only the
    // last piece carries the line break.
    constexpr size_t k_piece = 1023;
    size_t at = 0;
    if (text.size() > 1024) {
        while (text.size() - at > k_piece) {
            MainConsole().Output("%s", text.substr(at, k_piece).c_str());
            at += k_piece;
        }
    }
    MainConsole().Output("%s\n", text.c_str() + at);
    if (!g_quiet && g_hooks.debug_queue_message) g_hooks.debug_queue_message(1, text.c_str());
}

void Value_PrintDebug(const RValue* value)
{
    if (value->Is(RValueKind::String)) {
        Debug_PrintText(RValue_GetTextOrEmpty(value));
        return;
    }
    Debug_PrintText(RValue_TextOf(value));
}

// ---- game speed ----

bool Game_SetSpeed(double value, int32_t type)
{
    if (value < 0) {
        RaiseError("game_set_speed() - game time can't run backwards");
        return false;
    }
    double fps;
    if (value == 0) {
        fps = 0;
    } else if (type == 0) {
        fps = value;
    } else if (type == 1) {
        fps = 1000000.0 / value;
    } else {
        return true;
    }
    if (g_hooks.game_speed_set) g_hooks.game_speed_set(fps);
    return true;
}

double Game_GetSpeed(int32_t type)
{
    double fps = g_hooks.game_speed_get ? g_hooks.game_speed_get() : 0;
    // In real time the answer is 0 whatever rate the clock measured.
    const double set = g_hooks.game_speed_set_rate ? g_hooks.game_speed_set_rate() : fps;
    if (!(set > 0) || !(fps > 0)) return 0;
    return type == 0 ? fps : 1000000.0 / fps;
}

void Debug_ShowOverlay(bool visible)
{
    if (visible) {
        g_overlay.flags |= 0x40000002u;
        g_overlay.second_flags |= 0x40000002u;
    } else {
        g_overlay.flags &= ~0x40000000u;
    }
}

namespace {

bool is_undefined(const RValue& v) { return v.Is(RValueKind::Undefined) || v.Is(RValueKind::Unset); }

std::vector<std::string> texts_of(const RValue* values, int32_t count)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(RValue_TextOf(&values[i]));
    return out;
}

void show_debug_message(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;
    if (argc > 1 && args[0].Is(RValueKind::String)) {
        Debug_PrintText(String_FormatPlaceholders(RValue_GetTextOrEmpty(&args[0]), texts_of(args + 1, argc - 1)));
        return;
    }
    Value_PrintDebug(&args[0]);
}

void show_debug_message_ext(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    RValue* a = pad.args();
    if (!a[0].Is(RValueKind::String)) {
        RaiseError("string_build_ext :: argument 0 is not a string");
        return;
    }
    if (!a[1].Is(RValueKind::Array) || a[1].arr == nullptr) {
        RaiseError("string_build_ext :: argument 1 is not an array");
        return;
    }
    RefArray* array = a[1].arr;
    Debug_PrintText(String_FormatPlaceholders(RValue_GetTextOrEmpty(&a[0]), texts_of(array->m_items, array->m_length)));
}

void show_debug_overlay(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;
    Debug_ShowOverlay(QJGB(args, 0));
    if (argc > 1 && !is_undefined(args[1])) {
        if (QJGB(args, 1)) g_overlay.second_flags |= 0x40000002u;
        else g_overlay.second_flags &= ~0x2u;
    }
    if (argc > 2 && !is_undefined(args[2])) g_overlay.scale = std::clamp(QJGF(args, 2), 0.5f, 4.0f);
    if (argc > 3 && !is_undefined(args[3])) g_overlay.alpha = std::clamp(QJGF(args, 3), 0.0f, 1.0f);
}

void is_debug_overlay_open(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    value_assign_bool(&result, (g_overlay.flags & 0x40000000u) != 0);
}

void show_debug_log(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    if (QJGB(pad.args(), 0)) g_overlay.flags |= 0x40000004u;
    else g_overlay.flags &= ~0x40000004u;
}

// ---- debug_event ----

void add_memory_stat(void* user, const char* key, uint64_t value)
{
    static_cast<QJObjectBase*>(user)->AddReal(key, double(value), k_attr);
}

struct TableKind {
    const char* key;
    const char* prefix;  // member-name prefix
    const char* line;    // console line, null for the single counts
};

constexpr TableKind k_tables[] = {
    {"list", "list", "DS Lists: %d (Max Index %d Allocated Size %d)\n"},
    {"map", "map", "DS Maps: %d (Max Index %d Allocated Size %d)\n"},
    {"queue", "queue", "DS Queues: %d (Max Index %d Allocated Size %d)\n"},
    {"grid", "grid", "DS Grids: %d (Max Index %d Allocated Size %d)\n"},
    {"priority", "priority", "DS Priority: %d (Max Index %d Allocated Size %d)\n"},
    {"stack", "stack", "DS Stacks: %d (Max Index %d Allocated Size %d)\n"},
    {"mpGrid", "mpGrid", "MPGrids : %d (Max Index %d Allocated Size %d)\n"},
    {"buffer", "buffer", "Buffers : %d (Max Index %d Allocated Size %d)\n"},
    {"surface", "surface", nullptr},
    {"audioEmitter", "audioEmitter", "Audio Emitters : %d (Max Index %d Allocated Size %d)\n"},
    {"partSystem", "partSystem", "Particle Systems : %d (Max Index %d Allocated Size %d)\n"},
    {"partEmitter", "partEmitter", nullptr},
    {"partType", "partType", "Particle Types : %d (Max Index %d Allocated Size %d)\n"},
    {"timeSource", "timeSource", nullptr},
    {"sprite", "sprite", nullptr},
    {"path", "path", nullptr},
    {"font", "font", nullptr},
    {"room", "room", nullptr},
    {"timeline", "timeline", nullptr},
};

constexpr std::pair<const char*, const char*> k_single_lines[] = {
    {"surface", "Surfaces: %d\n"}, {"partEmitter", "Particle Emitters: %d\n"}, {"timeSource", "Time Sources: %d\n"},
    {"sprite", "Sprites: %d\n"},   {"path", "Paths: %d\n"},                    {"font", "Fonts: %d\n"},
    {"room", "Rooms: %d\n"},       {"timeline", "Timelines: %d\n"},
};

bool count_of(const char* key, int32_t* count, int32_t* max_index, int32_t* allocated)
{
    *count = *max_index = *allocated = 0;
    return g_hooks.resource_count != nullptr && g_hooks.resource_count(key, count, max_index, allocated);
}

void resource_counts(QJObjectBase* out, bool silent)
{
    if (!silent) DebugConsole().Output("Resource Counts\n");
    std::map<std::string, int32_t> singles;
    for (const TableKind& kind : k_tables) {
        int32_t count, max_index, allocated;
        count_of(kind.key, &count, &max_index, &allocated);
        std::string prefix = kind.prefix;
        out->AddInt((prefix + "Count").c_str(), count, k_attr);
        if (kind.line == nullptr) {
            singles[kind.key] = count;
            continue;
        }
        out->AddInt((prefix + "MaxIndex").c_str(), max_index, k_attr);
        out->AddInt((prefix + "ArrayAllocatedSize").c_str(), allocated, k_attr);
        if (!silent) DebugConsole().Output(kind.line, count, max_index, allocated);
    }
    if (!silent)
        for (const auto& [key, line] : k_single_lines) DebugConsole().Output(line, singles[key]);
    int32_t instances, unused_max, unused_size;
    if (count_of("instance", &instances, &unused_max, &unused_size)) {
        out->AddInt("instanceCount", instances, k_attr);
        if (!silent) DebugConsole().Output("Instances: %d\n", instances);
    }
}

struct DumpState {
    int32_t n = 0;
};

void dump_instance(CInstance* inst, void* user)
{
    auto* state = static_cast<DumpState*>(user);
    const char* name = g_hooks.object_name ? g_hooks.object_name(inst->m_object_index) : nullptr;
    if (name) DebugConsole().Output("Instance %d of type %s\n", state->n, name);
    else DebugConsole().Output("Instance %d of unknown type \n", state->n);
    ++state->n;
}

bool is(const char* command, const char* name, size_t n) { return std::strncmp(command, name, n) == 0; }

void debug_event(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_NewStruct(&result);
    QJObjectBase* out = result.obj;
    if (argc < 1) return;
    std::string command = QJGS(args, 0);
    bool flag = argc > 1 && QJGB(args, 1);
    const char* c = command.c_str();
    if (is(c, "DumpMemory", 6)) {
        MemoryManager_ReportStats(add_memory_stat, out, !flag);
    } else if (is(c, "CrashNow", 8)) {
        if (g_hooks.crash_now) g_hooks.crash_now();
        else std::abort();
    } else if (is(c, "gg_callback", 11) || is(c, "glDebug", 7)) {
        // Accepted and ignored.
    } else if (is(c, "VMTraceOn", 9)) {
        g_command_flags.vm_trace = true;
    } else if (is(c, "VMTraceOff", 10)) {
        g_command_flags.vm_trace = false;
    } else if (is(c, "VMBadRefsIgnore", 15)) {
        g_command_flags.bad_refs_ignored = true;
    } else if (is(c, "VMBadRefsCrash", 14)) {
        g_command_flags.bad_refs_ignored = false;
    } else if (is(c, "MultithreadGCOn", 15)) {
        GC_SetThreadOption(true);
    } else if (is(c, "MultithreadGCOff", 15)) {
        GC_SetThreadOption(false);
    } else if (is(c, "OutputDebugOn", 13)) {
        g_command_flags.output_debug = true;
    } else if (is(c, "OutputDebugOff", 14)) {
        g_command_flags.output_debug = false;
    } else if (is(c, "BreakOnError", 12)) {
        g_command_flags.break_on_error = true;
    } else if (is(c, "ResourceCounts", 14)) {
        resource_counts(out, flag);
    } else if (is(c, "DumpInstances", 10)) {
        DumpState state;
        if (g_hooks.visit_room_instances) g_hooks.visit_room_instances(dump_instance, &state);
    } else if (is(c, "GetUsedMem", 10)) {
        out->AddReal("usedMem", g_hooks.private_memory ? double(g_hooks.private_memory()) : -1.0, k_attr);
    }
    if (!g_quiet && g_hooks.debug_queue_message) g_hooks.debug_queue_message(1, c);
}

// ---- the collector ----

void gc_collect(RValue&, CInstance*, CInstance*, int, RValue*) { GC_RequestGeneration(3); }

void gc_enable(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    GC_SetEnabled(QJGB(pad.args(), 0));
}

void gc_is_enabled(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    value_assign_real(&result, GC().enabled ? 1 : 0);
}

void gc_get_stats(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const GCStatistics stats = GC_GetStatistics();
    RValue_NewStruct(&result);
    QJObjectBase* out = result.obj;
    out->AddReal("objects_touched", stats.touched, k_attr);
    out->AddReal("objects_collected", stats.collected, k_attr);
    out->AddReal("traversal_time", double(stats.traversal_time), k_attr);
    out->AddReal("collection_time", double(stats.collection_time), k_attr);
    out->AddReal("gc_frame", stats.frame, k_attr);
    out->AddReal("generation_collected", stats.generation, k_attr);
    out->AddReal("num_generations", k_GCGenerations, k_attr);
    RValue counts;
    counts.arr = RefArray_Create();
    counts.kind = uint32_t(RValueKind::Array);
    counts.flags = 0;
    RefArray_EnsureLength(counts.arr, k_GCGenerations);
    for (int32_t i = 0; i < k_GCGenerations; ++i) value_from_real(&counts.arr->m_items[i], stats.live[i]);
    out->AddRValue("num_objects_in_generation", &counts, k_attr);
    free_value(&counts);
}

void gc_target_frame_time(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    GC_SetBudget(std::max<int64_t>(0, GetArgInt64(pad.args(), 0)));
}

void gc_get_target_frame_time(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    value_assign_int64(&result, GC().budget_micros);
}

// ---- game speed ----

void game_set_speed(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    Game_SetSpeed(QJGR(pad.args(), 0), QJGI32(pad.args(), 1));
}

void game_get_speed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    value_assign_real(&result, Game_GetSpeed(QJGI32(pad.args(), 0)));
}

const BuiltinFunction k_debug_rows[] = {
    {"show_debug_message", show_debug_message, -1},
    {"show_debug_message_ext", show_debug_message_ext, 2},
    {"show_debug_overlay", show_debug_overlay, -1},
    {"is_debug_overlay_open", is_debug_overlay_open, 0},
    {"show_debug_log", show_debug_log, 1},
    {"debug_event", debug_event, -1},
};
const BuiltinFunction k_gc_rows[] = {
    {"gc_collect", gc_collect, 0},
    {"gc_enable", gc_enable, 1},
    {"gc_is_enabled", gc_is_enabled, 0},
    {"gc_get_stats", gc_get_stats, 0},
    {"gc_target_frame_time", gc_target_frame_time, 1},
    {"gc_get_target_frame_time", gc_get_target_frame_time, 1},
};
const BuiltinFunction k_speed_rows[] = {
    {"game_set_speed", game_set_speed, 2},
    {"game_get_speed", game_get_speed, 2},
};

template <size_t N>
BuiltinTable table_of(const BuiltinFunction (&rows)[N])
{
    return {rows, int32_t(N)};
}

// ---- registration ----

// A row another area implements: what it supplied, or the not-available stub in its place.
void register_provided(const char* name) { Builtin_RegisterMiscSupplied(name); }

void register_slice(BuiltinTable table, int32_t first, int32_t count)
{
    for (int32_t i = first; i < first + count && i < table.count; ++i)
        Builtin_Register(table.rows[i].name, table.rows[i].function, table.rows[i].argc, false);
}

void register_all(BuiltinTable table) { register_slice(table, 0, table.count); }

} // namespace

BuiltinTable Misc_DebugTable() { return table_of(k_debug_rows); }
BuiltinTable Misc_GcTable() { return table_of(k_gc_rows); }
BuiltinTable Misc_SpeedTable() { return table_of(k_speed_rows); }

void Misc_RegisterBuiltins()
{
    BuiltinTable events = Event_BuiltinTable();
    register_slice(events, 0, 5);  // event_inherited .. event_perform_object
    if (!g_steam) {
        register_provided("external_define");
        register_provided("external_call");
        register_provided("external_free");
    }
    register_provided("window_handle");
    register_provided("window_device");
    register_all(Misc_DebugTable());
    Builtin_Register("debug_get_callstack", debug_get_callstack, 0, false);
    register_provided("gif_add_surface");
    register_provided("gif_save");
    register_provided("gif_save_buffer");
    register_provided("gif_open");
    register_slice(events, 5, 2);  // alarm_set, alarm_get
    register_all(Variable_BuiltinTable());
    register_all(Misc_GcTable());
    register_provided("clipboard_has_text");
    register_provided("clipboard_set_text");
    register_provided("clipboard_get_text");
    register_all(Date_BuiltinTable());
    register_all(Misc_SpeedTable());
    register_provided("extension_exists");
    register_provided("extension_get_version");
    register_provided("extension_get_options");
    register_provided("extension_get_option_count");
    register_provided("extension_get_option_names");
    register_provided("extension_get_option_value");
}

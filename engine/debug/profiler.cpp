// The frame profiler. One call tree per run of frames: a node per section reached along a
// path, found by walking the current node's children; the time spent on the profiler's own
// bookkeeping is measured and taken off every open section and off the frame.
#include "engine/debug/profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/ibuffer.h"
#include "engine/core/timing.h"
#include "engine/io/file_sandbox.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/code_entries.h"
#include "engine/script/script_table.h"

int64_t ProfilerPreviousOverhead = 0;

namespace {

struct ProfileSection {
    int32_t kind;
    int32_t id;
    int32_t node;
    int64_t start;
};

struct ProfileNode {
    uint32_t key;
    uint64_t calls;
    uint64_t total;
    int32_t first_child;
    int32_t next_sibling;
};

constexpr const char* k_step_names[] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

constexpr const char* k_platform_names[] = {
    "Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone", "Tizen", "Windows8Native",
    "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne", "PS3", "Xbox360", "Windows UWP",
};

// The operating-system type this build reports to scripts (os_type answers 0).
constexpr int32_t k_os_type = 0;

struct ProfilerState {
    int64_t overhead = 0;
    std::vector<ProfileSection> stack;
    std::vector<ProfileNode> nodes;
    bool initialised = false, enabled = false, paused = false, in_frame = false;
    bool dump_to_file = false;
    std::string file_name;
    std::string game_file;
    int64_t last_dump_time = 0;
    bool code_names_built = false;
    std::vector<std::string> code_names;
    int32_t interval = 0;
    int32_t frame_count = 0;
    int64_t frame_start = 0;
    int64_t frame_total = 0;
    int64_t frame_period_total = 0;
    int64_t step_start = 0;
    int64_t step_total = 0;
    int32_t current = 0;
};
ProfilerState g_prof;

uint32_t key_of(int32_t kind, int32_t id) { return uint32_t(kind) << 28 | (uint32_t(id) & 0x0FFFFFFFu); }

void reset_tree() {
    g_prof.stack.clear();
    g_prof.nodes.clear();
    g_prof.nodes.push_back(ProfileNode{0, 0, 0, -1, -1});
    g_prof.current = 0;
}

int32_t find_or_add_child(int32_t kind, int32_t id) {
    const uint32_t key = key_of(kind, id);
    int32_t last = -1;
    for (int32_t i = g_prof.nodes[size_t(g_prof.current)].first_child; i != -1; i = g_prof.nodes[size_t(i)].next_sibling) {
        if (g_prof.nodes[size_t(i)].key == key) return i;
        last = i;
    }
    // Growth doubles the buffer, so a steady-state frame allocates nothing.
    if (g_prof.nodes.size() + 1 >= g_prof.nodes.capacity()) g_prof.nodes.reserve(g_prof.nodes.capacity() * 2);
    const int32_t index = int32_t(g_prof.nodes.size());
    g_prof.nodes.push_back(ProfileNode{key, 0, 0, -1, -1});
    if (last == -1) g_prof.nodes[size_t(g_prof.current)].first_child = index;
    else g_prof.nodes[size_t(last)].next_sibling = index;
    return index;
}

int64_t profile_clock() { return Timing_NowMicros() - g_prof.overhead; }

// Formats into at most 1021 characters and appends one line break.
void print_line(FILE* f, const char* format, ...) {
    char line[1022];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, f);
    std::fputc('\n', f);
}

std::string section_name(uint32_t key) {
    const int32_t kind = int32_t(key >> 28);
    const int32_t id = int32_t(key & 0x0FFFFFFFu);
    if (kind == k_ProfileKindEngine) {
        const char* name = Profiler_EngineStepName(id);
        if (name != nullptr) {
            char text[256];
            std::snprintf(text, sizeof text, "[%s]", name);
            return text;
        }
    } else if (kind == k_ProfileKindCode) {
        if (id < int32_t(g_prof.code_names.size()) && !g_prof.code_names[size_t(id)].empty())
            return g_prof.code_names[size_t(id)];
    } else if (kind == k_ProfileKindBuiltin) {
        if (const BuiltinFunction* entry = Builtin_Entry(id); entry != nullptr && entry->name != nullptr)
            return entry->name;
    }
    return "<?>";
}

// A division of the dump's averages; a dump before any profiled frame shows 0.
float per(float value, float count) { return count != 0.0f ? value / count : 0.0f; }

}  // namespace

const char* Profiler_EngineStepName(int32_t id) {
    if (id < 0 || id >= int32_t(std::size(k_step_names))) return nullptr;
    return k_step_names[id];
}

const char* Profiler_PlatformName(int32_t os_type) {
    if (os_type < 0 || os_type >= int32_t(std::size(k_platform_names))) return "?";
    return k_platform_names[os_type];
}

void Profiler::Init(const char* dump_file, int32_t interval_seconds, const char* game_file) {
    g_prof = ProfilerState{};
    g_prof.initialised = true;
    g_prof.dump_to_file = dump_file != nullptr;
    g_prof.interval = interval_seconds;
    g_prof.game_file = game_file != nullptr ? game_file : "";
    g_prof.stack.reserve(10);
    g_prof.nodes.reserve(128);
    ProfilerActive = false;
    reset_tree();
    if (dump_file != nullptr) {
        g_prof.enabled = true;
        std::string name = dump_file;
        if (name.find('/') == std::string::npos) {
            std::string resolved;
            SaveArea_ResolvePath(dump_file, &resolved);
            name = resolved.substr(0, 1024);
        }
        g_prof.file_name = name;
    }
}

void Profiler::Free() {
    if (!g_prof.initialised) return;
    g_prof.initialised = false;
    g_prof.enabled = false;
    ProfilerActive = false;
    g_prof.stack = {};
    g_prof.nodes = {};
    g_prof.code_names = {};
    g_prof.code_names_built = false;
    g_prof.file_name.clear();
}

void Profiler::FrameStart() {
    if (!g_prof.initialised || !g_prof.enabled || g_prof.paused) {
        ProfilerActive = false;
        g_prof.frame_start = 0;
        return;
    }
    ProfilerActive = true;
    g_prof.in_frame = true;
    ProfilerPreviousOverhead = g_prof.overhead;
    g_prof.overhead = 0;
    // A frame paused half-way left entries behind; they go here.
    g_prof.stack.clear();
    g_prof.current = 0;
    const int64_t now = Timing_NowMicros();
    if (g_prof.frame_start != 0) g_prof.frame_period_total += now - g_prof.frame_start;
    g_prof.frame_start = now;
}

void Profiler::FrameEnd() {
    g_prof.in_frame = false;
    if (!ProfilerActive) return;
    const int64_t now = Timing_NowMicros();
    ++g_prof.frame_count;
    g_prof.frame_total += now - g_prof.overhead - g_prof.frame_start;
    if (g_prof.dump_to_file && g_prof.interval > 0) {
        if (g_prof.last_dump_time == 0) g_prof.last_dump_time = now;
        // The interval in microseconds is formed in 64 bits, so long intervals still dump.
        if (now - g_prof.last_dump_time > int64_t(g_prof.interval) * 1000000) {
            Dump();
            g_prof.last_dump_time = now;
        }
    }
}

void Profiler::Push(int32_t kind, int32_t id) {
    const int64_t t1 = Timing_NowMicros();
    g_prof.current = find_or_add_child(kind, id);
    if (g_prof.stack.size() == g_prof.stack.capacity()) g_prof.stack.reserve(g_prof.stack.capacity() + 10);
    g_prof.stack.push_back(ProfileSection{kind, id, g_prof.current, t1 - g_prof.overhead});
    const int64_t t2 = Timing_NowMicros();
    g_prof.overhead += t2 - t1;
}

void Profiler::Pop() {
    const int64_t now = Timing_NowMicros();
    if (g_prof.stack.empty()) return;
    const ProfileSection entry = g_prof.stack.back();
    g_prof.stack.pop_back();
    const uint32_t elapsed = uint32_t(now - g_prof.overhead - entry.start);
    ProfileNode& node = g_prof.nodes[size_t(entry.node)];
    node.calls += 1;
    node.total += elapsed;
    g_prof.current = g_prof.stack.empty() ? 0 : g_prof.stack.back().node;
}

void Profiler::PushFrameSection() {
    g_prof.step_start = profile_clock();
    Push(k_ProfileKindEngine, k_ProfDoAStep);
}

void Profiler::PopFrameSection() {
    Pop();
    g_prof.step_total += profile_clock() - g_prof.step_start;
}

void Profiler::SetEnabled(bool on) {
    g_prof.enabled = on;
    if (!on) ProfilerActive = false;
}

void Profiler::SetPaused(bool on) {
    g_prof.paused = on;
    if (on) ProfilerActive = false;
}

void Profiler::DumpIfEnabled() {
    if (g_prof.initialised && g_prof.dump_to_file && !g_prof.file_name.empty()) Dump();
}

void Profiler::Dump() {
    TConsole& out = DebugConsole();
    out.Output("Dumping profile data to %s\n", g_prof.file_name.c_str());
    FILE* f = std::fopen(g_prof.file_name.c_str(), "w");
    if (f == nullptr) {
        out.Output("...FAILED to open file\n");
        return;
    }
    if (!g_prof.code_names_built) {
        // Every code entry (event bodies, room code) by its code number, and every script by
        // its code number too: compiled scripts are called without an entry of their own.
        g_prof.code_names_built = true;
        auto name = [](int32_t number, const char* text) {
            if (number < 0 || text == nullptr) return;
            if (size_t(number) >= g_prof.code_names.size()) g_prof.code_names.resize(size_t(number) + 1);
            if (g_prof.code_names[size_t(number)].empty()) g_prof.code_names[size_t(number)] = text;
        };
        for (const CCode* code = Code_ListHead(); code != nullptr; code = code->m_next) name(code->m_number, code->m_name);
        for (int32_t i = 0; i < Script_Count(); ++i) {
            const CScript* script = Script_AtIndex(i);
            if (script != nullptr) name(script->m_codeIndex & 0x7FFFFFFF, script->m_compiledName);
        }
    }

    struct Row {
        uint32_t key;
        uint64_t calls;
        uint64_t total;
    };
    // A section reached along several paths is reported once.
    std::vector<Row> rows;
    for (size_t i = 1; i < g_prof.nodes.size(); ++i) {
        const ProfileNode& n = g_prof.nodes[i];
        auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.key == n.key; });
        if (it != rows.end()) {
            it->calls += n.calls;
            it->total += n.total;
        } else {
            rows.push_back(Row{n.key, n.calls, n.total});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.total > b.total; });

    const float frames = float(g_prof.frame_count);
    print_line(f, "%s (%s)\n", g_prof.game_file.c_str(), Profiler_PlatformName(k_os_type));
    print_line(f, "%-30s %d", "Frame Count:", g_prof.frame_count);
    print_line(f, "%-30s %d", "Frame total ms:", int32_t(float(g_prof.frame_total) / 1000.0f));
    print_line(f, "%-30s %.2f", "Average frame time(ms):", double(per(float(g_prof.frame_total) / 1000.0f, frames)));
    print_line(f, "%-30s %.2f", "Average step time(ms):", double(per(float(g_prof.step_total) / 1000.0f, frames)));
    print_line(f, "");
    print_line(f, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Row& r : rows) {
        const float total = float(r.total);
        print_line(f, "%-50s %-12.3f %-12.3f %.3f", section_name(r.key).c_str(), double(per(total, frames) * 0.001f),
                   double(per(total, float(r.calls)) * 0.001f), double(per(float(r.calls), frames)));
    }
    std::fclose(f);
}

void Profiler::WriteDebugReport(IBuffer* buffer) {
    auto s32 = [&](int64_t v) { buffer->WriteNumber(BufferDataType::S32, double(int32_t(v))); };
    auto u32 = [&](uint64_t v) { buffer->WriteNumber(BufferDataType::U32, double(uint32_t(v))); };
    auto f32 = [&](int64_t micros) { buffer->WriteNumber(BufferDataType::F32, double(float(micros) / 1000.0f)); };
    if (g_prof.in_frame || g_prof.frame_count <= 0) {
        s32(0);
        return;
    }
    s32(g_prof.frame_count);
    f32(g_prof.frame_total);
    f32(g_prof.step_total);
    f32(g_prof.frame_period_total);
    const int32_t count = int32_t(g_prof.nodes.size());
    s32(count);
    if (count > 1) {
        for (const ProfileNode& n : g_prof.nodes) {
            u32(uint64_t(n.key >> 28) * 100000 + (n.key & 0x0FFFFFFFu));
            u32(n.calls);
            u32(n.total);
            s32(n.first_child);
            s32(n.next_sibling);
        }
    }
    u32(0);
    g_prof.frame_count = 0;
    g_prof.frame_total = g_prof.step_total = g_prof.frame_period_total = 0;
    reset_tree();
}

bool Profiler::Initialised() { return g_prof.initialised; }
bool Profiler::Enabled() { return g_prof.enabled; }
const std::string& Profiler::DumpFileName() { return g_prof.file_name; }
int32_t Profiler::FrameCount() { return g_prof.frame_count; }
int32_t Profiler::NodeCount() { return int32_t(g_prof.nodes.size()); }

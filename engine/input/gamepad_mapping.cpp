// Parsing, printing and looking up controller mappings, and reading a raw state through one.
#include "engine/input/gamepad_mapping.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "engine/core/console.h"
#include "engine/io/file_sandbox.h"

namespace {

constexpr const char* k_names[k_MappingInputs] = {
    "a",        "b",          "x",      "y",      "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide",    "start",      "leftstick", "rightstick", "dpup",   "dpdown",        "dpleft",      "dpright",
    "leftx",    "+leftx",     "-leftx", "lefty",  "+lefty",       "-lefty",        "rightx",      "+rightx",
    "-rightx",  "righty",     "+righty", "-righty", "back",        "misc1",         "misc2",       "misc3",
    "misc4",    "paddle1",    "paddle2", "paddle3", "paddle4",     "touchpad",      "misc5",       "misc6",
};

GamepadMapping* g_database = nullptr;
// Mapping texts waiting behind the database's entries, and the change each takes once parsed.
std::vector<std::string> g_queued;
void (*g_queued_adjust)(GamepadMapping*) = nullptr;
// The newest entry when the texts were queued: they go in front of it (null: at the end).
GamepadMapping* g_queued_before = nullptr;
// What gives the queued texts at the first read, when they were queued to be fetched then.
std::vector<std::string> (*g_queued_fetch)() = nullptr;

int32_t platform_code(const std::string& value)
{
    if (strcasecmp(value.c_str(), "windows") == 0) return 0;
    if (strcasecmp(value.c_str(), "mac os x") == 0) return 1;
    if (strcasecmp(value.c_str(), "linux") == 0) return 6;
    if (strcasecmp(value.c_str(), "android") == 0) return 4;
    return 0;
}

const char* platform_name(int32_t code)
{
    switch (code) {
    case 1: return "Mac OS X";
    case 4: return "android";
    case 6: return "linux";
    default: return "Windows";
    }
}

// A decimal number as the C library reads one; false when no digit follows.
bool read_number(const char* text, int32_t* out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    *out = int32_t(v);
    return true;
}

// One "input:raw" value into its entry. A value whose number is missing or negative reads
// nothing and is reported like a value with an unknown kind letter.
void parse_value(MappingEntry& entry, const std::string& value)
{
    const char* p = value.c_str();
    int32_t half = 0;
    if (*p == '+') {
        half = 1;
        ++p;
    } else if (*p == '-') {
        half = 2;
        ++p;
    }
    MappingEntry made;
    made.half = half;
    bool ok = false;
    switch (*p) {
    case 'a':
        made.kind = MappingKind::Axis;
        ok = read_number(p + 1, &made.index) && made.index >= 0;
        break;
    case 'b':
        made.kind = MappingKind::Button;
        ok = read_number(p + 1, &made.index) && made.index >= 0;
        break;
    case 'h': {
        made.kind = MappingKind::Hat;
        // "h<hat>.<mask>": the mask begins after the dot that follows the hat number.
        const char* dot = std::strchr(p + 1, '.');
        ok = read_number(p + 1, &made.index) && made.index >= 0 && dot != nullptr &&
             read_number(dot + 1, &made.hat_mask) && made.hat_mask >= 0;
        break;
    }
    default: break;
    }
    if (!ok) {
        DebugConsole().Output("Unable to parse gamepad mapping value - %s", value.c_str());
        return;
    }
    entry = made;
}

GamepadMapping* parse_line(const std::string& line)
{
    const size_t first = line.find(',');
    const size_t second = first == std::string::npos ? std::string::npos : line.find(',', first + 1);
    if (second == std::string::npos) {
        DebugConsole().Output("Unable to parse mapping string - %s\n", line.c_str());
        return nullptr;
    }
    GamepadMapping* m = new GamepadMapping();
    m->guid = line.substr(0, first);
    m->name = line.substr(first + 1, second - first - 1);
    size_t at = second + 1;
    while (at <= line.size()) {
        size_t end = line.find(',', at);
        if (end == std::string::npos) end = line.size();
        const std::string field = line.substr(at, end - at);
        at = end + 1;
        const size_t colon = field.find(':');
        if (colon == std::string::npos) break;
        const std::string key = field.substr(0, colon);
        const std::string value = field.substr(colon + 1);
        if (strcasecmp(key.c_str(), "platform") == 0) {
            m->platform = platform_code(value);
            continue;
        }
        if (value.empty()) continue;
        for (int32_t i = 0; i < k_MappingInputs; ++i) {
            if (strcasecmp(key.c_str(), k_names[i]) == 0) {
                parse_value(m->entries[size_t(i)], value);
                break;
            }
        }
    }
    return m;
}

// The output range of an entry.
void range_of(int32_t entry, float* lo, float* hi)
{
    switch (entry) {
    case 16: case 19: case 22: case 25: *lo = -1; *hi = 1; return;
    case 18: case 21: case 24: case 27: *lo = -1; *hi = 0; return;
    default: *lo = 0; *hi = 1; return;
    }
}

} // namespace

const char* GamepadMapping_InputName(int32_t input)
{
    return input >= 0 && input < k_MappingInputs ? k_names[input] : "";
}

GamepadMapping* GamepadMapping_Create(const char* guid, const char* name)
{
    GamepadMapping* m = new GamepadMapping();
    m->guid = guid ? guid : "";
    m->name = name ? name : "";
    return m;
}

GamepadMapping* GamepadMapping_Parse(const char* text)
{
    if (text == nullptr) return nullptr;
    return parse_line(text);
}

void GamepadMapping_Free(GamepadMapping* mapping) { delete mapping; }

std::string GamepadMapping_ToString(const GamepadMapping& m)
{
    std::string out = m.guid + "," + m.name + ",platform:" + platform_name(m.platform) + ",";
    for (int32_t i = 0; i < k_MappingInputs; ++i) {
        const MappingEntry& e = m.entries[size_t(i)];
        if (e.kind == MappingKind::None) continue;
        out += k_names[i];
        out += ':';
        switch (e.kind) {
        case MappingKind::Axis: out += "a" + std::to_string(e.index); break;
        case MappingKind::Button: out += "b" + std::to_string(e.index); break;
        case MappingKind::Hat: out += "h" + std::to_string(e.index) + "." + std::to_string(e.hat_mask); break;
        default: break;
        }
        out += ',';
    }
    return out;
}

static void mark(const GamepadMapping& m, MappingKind kind, uint8_t* marks, int32_t length)
{
    if (marks == nullptr || length <= 0) return;
    std::memset(marks, 0, size_t(length));
    for (const MappingEntry& e : m.entries)
        if (e.kind == kind && e.index >= 0 && e.index < length) marks[e.index] = 1;
}

void GamepadMapping_MarkAxes(const GamepadMapping& m, uint8_t* marks, int32_t length)
{
    mark(m, MappingKind::Axis, marks, length);
}

void GamepadMapping_MarkButtons(const GamepadMapping& m, uint8_t* marks, int32_t length)
{
    mark(m, MappingKind::Button, marks, length);
}

float getMappedPadValueForMappingInput(const GamepadMapping& m, int32_t input, const float* axes, int32_t axis_count,
                                       const float* buttons, int32_t button_count, const int32_t* hats,
                                       int32_t hat_count)
{
    if (input < 0 || input >= k_MappingInputs) return 0;
    int32_t candidates[3] = {input, -1, -1};
    int32_t n = 1;
    if (input == 16 || input == 19 || input == 22 || input == 25) {
        candidates[0] = input + 1;
        candidates[1] = input + 2;
        candidates[2] = input;
        n = 3;
    }
    for (int32_t c = 0; c < n; ++c) {
        const int32_t which = candidates[c];
        const MappingEntry& e = m.entries[size_t(which)];
        float lo = 0, hi = 1;
        range_of(which, &lo, &hi);
        float d = 0;
        switch (e.kind) {
        case MappingKind::None: continue;
        case MappingKind::Axis: {
            if (e.index < 0 || e.index >= axis_count) return lo;
            const float v = axes[e.index];
            if (e.half == 1) {
                if (v < 0) continue;
                d = v;
            } else if (e.half == 2) {
                if (v > 0) continue;
                d = v + 1;
            } else {
                d = (v + 1) / 2;
            }
            break;
        }
        case MappingKind::Button:
            d = e.index >= 0 && e.index < button_count ? buttons[e.index] : 0;
            break;
        case MappingKind::Hat:
            d = e.index >= 0 && e.index < hat_count && (hats[e.index] & e.hat_mask) != 0 ? 1 : 0;
            break;
        default:
            DebugConsole().Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", int(e.kind));
            continue;
        }
        return lo + (hi - lo) * d;
    }
    return 0;
}

int32_t GamepadMappingDB_AddText(const char* text, size_t length)
{
    if (text == nullptr) return 0;
    const std::string copy(text, strnlen(text, length));
    int32_t added = 0;
    size_t at = 0;
    while (at < copy.size()) {
        size_t end = copy.find_first_of("\r\n", at);
        if (end == std::string::npos) end = copy.size();
        const std::string line = copy.substr(at, end - at);
        at = copy.find_first_not_of("\r\n", end);
        if (at == std::string::npos) at = copy.size();
        if (line.empty() || line[0] == '#') continue;
        GamepadMapping* m = parse_line(line);
        if (m == nullptr) continue;
        GamepadMappingDB_Push(m);
        ++added;
    }
    return added;
}

void GamepadMappingDB_Push(GamepadMapping* m)
{
    if (m == nullptr) return;
    m->in_database = true;
    m->next = g_database;
    g_database = m;
}

int32_t GamepadMappingDB_AddFile(const char* name)
{
    if (name == nullptr) return 0;
    std::vector<uint8_t> bytes;
    bool loaded = false;
    if (SaveArea_FileExists(name))
        loaded = SaveArea_LoadFile(name, &bytes);
    else if (BundleArea_FileExists(name))
        loaded = BundleArea_LoadFile(name, &bytes);
    if (!loaded) return 0;
    return GamepadMappingDB_AddText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Gamepad_GuidText(const std::array<uint8_t, 16>& guid)
{
    static const char k_hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : guid) {
        out += k_hex[b >> 4];
        out += k_hex[b & 15];
    }
    return out;
}

namespace {

// The queued texts parsed and put behind the entries pushed since they were queued, the last
// text first, as if each had been pushed when it was queued.
void parse_queued()
{
    if (g_queued_fetch != nullptr) {
        std::vector<std::string> (*fetch)() = g_queued_fetch;
        g_queued_fetch = nullptr;
        g_queued = fetch();
    }
    if (g_queued.empty()) return;
    const std::vector<std::string> texts = std::move(g_queued);
    g_queued.clear();
    GamepadMapping** link = &g_database;
    while (*link != g_queued_before) link = &(*link)->next;
    for (const std::string& text : texts) {
        GamepadMapping* m = GamepadMapping_Parse(text.c_str());
        if (m == nullptr) continue;
        if (g_queued_adjust != nullptr) g_queued_adjust(m);
        m->in_database = true;
        m->next = *link;
        *link = m;
    }
}

} // namespace

void GamepadMappingDB_Queue(std::vector<std::string> texts, void (*adjust)(GamepadMapping*))
{
    parse_queued();
    g_queued = std::move(texts);
    g_queued_adjust = adjust;
    g_queued_before = g_database;
}

void GamepadMappingDB_QueueFetched(std::vector<std::string> (*fetch)(), void (*adjust)(GamepadMapping*))
{
    parse_queued();
    g_queued.clear();
    g_queued_fetch = fetch;
    g_queued_adjust = adjust;
    g_queued_before = g_database;
}

const GamepadMapping* GamepadMappingDB_Find(const std::array<uint8_t, 16>& guid)
{
    parse_queued();
    const std::string text = Gamepad_GuidText(guid);
    for (const GamepadMapping* m = g_database; m != nullptr; m = m->next)
        if (m->platform == 0 && strcasecmp(m->guid.c_str(), text.c_str()) == 0) return m;
    return nullptr;
}

const GamepadMapping* GamepadMappingDB_First()
{
    parse_queued();
    return g_database;
}

void GamepadMappingDB_Clear()
{
    g_queued.clear();
    g_queued_fetch = nullptr;
    g_queued_before = nullptr;
    while (g_database != nullptr) {
        GamepadMapping* next = g_database->next;
        delete g_database;
        g_database = next;
    }
}

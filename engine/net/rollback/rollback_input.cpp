// Rollback inputs: the definitions (labels bound to input constants), the packing of the local
// devices into a bit string each frame, the per-player input buffers and the input struct that
// rollback_get_input gives scripts; and the mock inputs of the sync test.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/hash_map.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/draw/display.h"
#include "engine/input/gamepad.h"
#include "engine/input/io_state.h"
#include "engine/net/rollback/rollback_session.h"
#include "engine/runner/engine_globals.h"
#include "engine/script/variable_names.h"

namespace {

struct InputState {
    std::vector<InputDefinition> definitions;
    int32_t bytes_per_player = 0;
    std::vector<uint8_t> local;
    std::vector<std::vector<uint8_t>> current, previous;
    std::vector<uint8_t> all_new, all_previous;
    int32_t player_count = 0;
    std::map<int32_t, std::vector<InputDefinition>> mock;
};
InputState g_in;

bool is_mouse_button(int32_t key) { return key >= 1 && key <= 5; }
bool is_pad_button(int32_t key) { return (key >= 0x8001 && key <= 0x8006) || (key >= 0x8009 && key <= 0x8010); }
bool is_pad_trigger(int32_t key) { return key == 0x8007 || key == 0x8008; }
bool is_pad_axis(int32_t key) { return key >= 0x8011 && key <= 0x8014; }
bool is_room_mouse(int32_t key) { return key == 0xA000 || key == 0xA001; }
bool is_window_mouse(int32_t key) { return key == 0xA002 || key == 0xA003; }

// Slot 0's pad when it is connected.
Gamepad* pad0()
{
    Gamepad* pad = Gamepads_At(0);
    return pad != nullptr && (pad->GetButtonCount() > 0 || pad->GetAxisCount() > 0) ? pad : nullptr;
}

void room_mouse(int32_t* x, int32_t* y)
{
    *x = *y = 0;
    Window_ToRoom(IO_MouseX(), IO_MouseY(), x, y);
}

// The local value of one definition, as packed.
uint32_t local_value(int32_t key)
{
    if (is_mouse_button(key)) return IO_MouseButtonDown(key, 0) ? 1 : 0;
    if (is_pad_button(key)) {
        Gamepad* pad = pad0();
        return pad != nullptr && pad->ButtonCheck(Gamepad_MapButtonIndex(0, key)) ? 1 : 0;
    }
    if (is_pad_trigger(key)) {
        Gamepad* pad = pad0();
        return pad != nullptr ? uint32_t(int32_t(pad->ButtonValue(Gamepad_MapButtonIndex(0, key)) * 250.0f)) : 0;
    }
    if (is_pad_axis(key)) {
        Gamepad* pad = pad0();
        if (pad == nullptr) return 0;
        return uint32_t(int32_t((pad->AxisValue(Gamepad_MapAxisIndex(0, key)) + 1.0f) * 500.0f * 0.5f));
    }
    if (is_room_mouse(key)) {
        int32_t x = 0, y = 0;
        if (key == 0xA000) Window_ToRoom(IO_MouseX(), 0, &x, &y);
        else Window_ToRoom(0, IO_MouseY(), &x, &y);
        return uint32_t(key == 0xA000 ? x : y);
    }
    if (key == 0xA002) return uint32_t(IO_MouseX());
    if (key == 0xA003) return uint32_t(IO_MouseY());
    if (key == 0xA004) return IO_WheelUp(0) ? 1 : 0;
    if (key == 0xA005) return IO_WheelDown(0) ? 1 : 0;
    return IO_KeyDown(key) ? 1 : 0;
}

int32_t total_bits(const std::vector<InputDefinition>& defs)
{
    int32_t total = 0;
    for (const InputDefinition& d : defs) total += Rollback_KeyWidth(d.key);
    return total;
}

void sort_definitions()
{
    std::stable_sort(g_in.definitions.begin(), g_in.definitions.end(),
                     [](const InputDefinition& a, const InputDefinition& b) { return a.key < b.key; });
}

void resize(std::vector<uint8_t>& buffer, size_t size)
{
    if (buffer.size() != size) buffer.assign(size, 0);
}

// A member of the input struct: written only while the label holds no value or exactly 0, so
// when several keys share a label the first non-zero value in key order wins.
void set_member(QJObjectBase* obj, std::map<std::string, float>& seen, const std::string& label, double value)
{
    const float v = float(value);
    auto it = seen.find(label);
    if (it != seen.end() && it->second != 0.0f) return;
    seen[label] = v;
    obj->AddReal(label.c_str(), double(v), 0);
}

// Each set member of a definition struct, with its variable's name as the label.
template <typename F>
void each_member(QJObjectBase* definition, F&& f)
{
    const CHashMap* map = definition->m_members;
    for (int32_t i = 0; i < map->m_capacity; ++i) {
        const CHashMap::Entry& e = map->m_entries[i];
        if (e.hash <= 0 || e.value == nullptr || e.value->Is(RValueKind::Unset)) continue;
        const char* label = Variable_GetName(0, e.key);
        f(label != nullptr ? label : "", e.value);
    }
}

}  // namespace

int32_t Rollback_KeyWidth(int32_t key)
{
    if (is_pad_trigger(key)) return EngineGlobals_RollbackBitWidth(1);
    if (is_pad_axis(key)) return EngineGlobals_RollbackBitWidth(0);
    if (is_room_mouse(key)) return 32;
    if (is_window_mouse(key)) return EngineGlobals_RollbackBitWidth(2);
    return 1;
}

void Rollback_PackBits(uint8_t* bytes, int32_t p, int32_t width, uint32_t value)
{
    for (int32_t k = 0; k < width; ++k) {
        const int32_t bit = p + k;
        if (((value >> (width - 1 - k)) & 1u) != 0) bytes[bit / 8] |= uint8_t(1u << (bit % 8));
    }
}

uint32_t Rollback_UnpackBits(const uint8_t* bytes, int32_t p, int32_t width)
{
    uint32_t value = 0;
    for (int32_t k = 0; k < width; ++k) {
        const int32_t bit = p + k;
        value = (value << 1) | ((bytes[bit / 8] >> (bit % 8)) & 1u);
    }
    return value;
}

void Rollback_DefineInputs(QJObjectBase* definition)
{
    if (definition == nullptr || definition->m_members == nullptr) {
        RaiseError("Empty input definition.");
        return;
    }
    // The whole set is checked against the 30 bytes a backend keeps per player before anything
    // replaces the definitions in effect.
    std::vector<InputDefinition> defs;
    std::set<int32_t> keys;
    int32_t total = 0;
    auto add = [&](const char* label, int32_t key) {
        if (!keys.insert(key).second) {
            RaiseError("Input definition contains constant %d twice which is not allowed.", key);
            return;
        }
        total += Rollback_KeyWidth(key);
        DebugConsole().Output("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n", label, key, total);
        defs.push_back({label, key});
    };
    each_member(definition, [&](const char* label, const RValue* v) {
        if (v->Is(RValueKind::Number)) {
            add(label, int32_t(int64_t(v->real)));
        } else if (v->Is(RValueKind::Array) && v->arr != nullptr) {
            for (int32_t k = 0; k < v->arr->m_length; ++k) {
                const RValue* item = &v->arr->m_items[k];
                if (item->Is(RValueKind::Number)) add(label, int32_t(int64_t(item->real)));
                else RaiseError("Input definition with label %s is not a real value or array of reals.", label);
            }
        } else {
            RaiseError("Input definition with label %s is not a real value or array of reals.", label);
        }
    });
    if (total > k_GameInputBits) {
        RaiseError("Input definition needs %d bits, more than the %d bits a player's input can hold.", total,
                   k_GameInputBits);
        return;
    }
    g_in.definitions = std::move(defs);
    sort_definitions();
    g_in.bytes_per_player = (total + 7) / 8;
}

void Rollback_DefineMockInputs(int32_t player, QJObjectBase* definition)
{
    if (definition == nullptr || definition->m_members == nullptr) {
        RaiseError("Empty mock input definition for player_id %d.", player);
        return;
    }
    std::vector<InputDefinition> defs;
    each_member(definition, [&](const char* label, const RValue* v) {
        if (!v->Is(RValueKind::Number)) {
            RaiseError("Mock definition contains non-real value.");
            return;
        }
        const int32_t key = int32_t(int64_t(RValue_ToReal(v)));
        DebugConsole().Output("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n", label, key,
                              player);
        defs.push_back({label, key});
    });
    g_in.mock[player] = std::move(defs);
}

void Rollback_SetDefaultInputs()
{
    if (!g_in.definitions.empty()) return;
    g_in.definitions = {{"w", 87},     {"a", 65},    {"s", 83},  {"d", 68},    {"z", 90},     {"x", 88},
                        {"c", 67},     {"space", 32}, {"up", 38}, {"left", 37}, {"down", 40}, {"right", 39}};
    sort_definitions();
    g_in.bytes_per_player = (total_bits(g_in.definitions) + 7) / 8;
}

int32_t Rollback_InputBytesPerPlayer() { return g_in.bytes_per_player; }
const std::vector<InputDefinition>& Rollback_InputDefinitions() { return g_in.definitions; }
std::vector<uint8_t>& Rollback_AllNewInput() { return g_in.all_new; }
std::vector<uint8_t>& Rollback_AllPreviousInput() { return g_in.all_previous; }

void Rollback_AllocateInputBuffers(int32_t players)
{
    g_in.player_count = players;
    const size_t bytes = size_t(g_in.bytes_per_player);
    resize(g_in.local, bytes);
    g_in.current.resize(size_t(std::max(players, 0)));
    g_in.previous.resize(size_t(std::max(players, 0)));
    for (auto& b : g_in.current) resize(b, bytes);
    for (auto& b : g_in.previous) resize(b, bytes);
    resize(g_in.all_new, bytes * size_t(std::max(players, 0)));
    resize(g_in.all_previous, bytes * size_t(std::max(players, 0)));
}

std::vector<uint8_t>& Rollback_ReadLocalInput()
{
    resize(g_in.local, size_t(g_in.bytes_per_player));
    std::fill(g_in.local.begin(), g_in.local.end(), 0);
    int32_t p = 0;
    for (const InputDefinition& d : g_in.definitions) {
        const int32_t w = Rollback_KeyWidth(d.key);
        if (p + w > int32_t(g_in.local.size()) * 8) break;
        Rollback_PackBits(g_in.local.data(), p, w, local_value(d.key));
        p += w;
    }
    return g_in.local;
}

void Rollback_DistributeInputs()
{
    const size_t bytes = size_t(g_in.bytes_per_player);
    for (int32_t i = 0; i < g_in.player_count; ++i) {
        const size_t at = size_t(i) * bytes;
        if (at + bytes > g_in.all_new.size() || at + bytes > g_in.all_previous.size()) break;
        std::copy_n(g_in.all_previous.begin() + std::ptrdiff_t(at), bytes, g_in.previous[size_t(i)].begin());
        std::copy_n(g_in.all_new.begin() + std::ptrdiff_t(at), bytes, g_in.current[size_t(i)].begin());
    }
    g_in.all_previous = g_in.all_new;
}

QJObjectBase* Rollback_BuildInputStruct(int32_t player, bool mock_allowed)
{
    QJObjectBase* obj = Rollback_NewEventStruct();
    if (player < 0 || player >= g_in.player_count) {
        RaiseError("Input player_id %d is out of range.", player);
        return obj;
    }
    const uint8_t* cur = g_in.current[size_t(player)].data();
    const uint8_t* prev = g_in.previous[size_t(player)].data();
    const int32_t limit = int32_t(g_in.current[size_t(player)].size()) * 8;
    std::map<std::string, float> seen;
    int32_t p = 0;
    for (const InputDefinition& d : g_in.definitions) {
        const int32_t w = Rollback_KeyWidth(d.key);
        if (p + w > limit) break;
        if (is_room_mouse(d.key) || is_window_mouse(d.key)) {
            const uint32_t v = Rollback_UnpackBits(cur, p, w);
            set_member(obj, seen, d.label, w == 32 ? double(int32_t(v)) : double(v));
        } else if (is_pad_trigger(d.key)) {
            set_member(obj, seen, d.label, double(Rollback_UnpackBits(cur, p, w)) / 250.0);
        } else if (is_pad_axis(d.key)) {
            set_member(obj, seen, d.label, double(Rollback_UnpackBits(cur, p, w)) / 500.0 * 2.0 - 1.0);
        } else {
            const bool c = Rollback_UnpackBits(cur, p, 1) != 0;
            const bool r = Rollback_UnpackBits(prev, p, 1) != 0;
            set_member(obj, seen, d.label, c ? 1 : 0);
            set_member(obj, seen, d.label + "_pressed", c && !r ? 1 : 0);
            set_member(obj, seen, d.label + "_released", r && !c ? 1 : 0);
        }
        p += w;
    }
    auto mock = g_in.mock.find(player);
    if (!mock_allowed || mock == g_in.mock.end()) return obj;
    for (const InputDefinition& d : mock->second) {
        const char* label = d.label.c_str();
        const std::string pressed = d.label + "_pressed", released = d.label + "_released";
        if (is_mouse_button(d.key)) {
            obj->AddBool(label, IO_MouseButtonDown(d.key, 0), 0);
            obj->AddBool(pressed.c_str(), IO_MouseButtonPressed(d.key, 0), 0);
            obj->AddBool(released.c_str(), IO_MouseButtonReleased(d.key, 0), 0);
        } else if (is_pad_button(d.key) || is_pad_trigger(d.key) || is_pad_axis(d.key)) {
            Gamepad* pad = pad0();
            if (pad == nullptr) continue;
            if (is_pad_button(d.key)) {
                const int32_t b = Gamepad_MapButtonIndex(0, d.key);
                obj->AddBool(label, pad->ButtonCheck(b), 0);
                obj->AddBool(pressed.c_str(), pad->ButtonPressed(b), 0);
                obj->AddBool(released.c_str(), pad->ButtonReleased(b), 0);
            } else if (is_pad_trigger(d.key)) {
                obj->AddReal(label, pad->ButtonValue(Gamepad_MapButtonIndex(0, d.key)), 0);
            } else {
                obj->AddReal(label, pad->AxisValue(Gamepad_MapAxisIndex(0, d.key)), 0);
            }
        } else if (is_room_mouse(d.key)) {
            int32_t x = 0, y = 0;
            room_mouse(&x, &y);
            obj->AddInt(label, d.key == 0xA000 ? x : y, 0);
        } else if (is_window_mouse(d.key)) {
            obj->AddInt(label, d.key == 0xA002 ? IO_MouseX() : IO_MouseY(), 0);
        } else {
            obj->AddBool(label, IO_KeyDown(d.key), 0);
            obj->AddBool(pressed.c_str(), IO_KeyPressed(d.key), 0);
            obj->AddBool(released.c_str(), IO_KeyReleased(d.key), 0);
        }
    }
    return obj;
}

void Rollback_ClearInputBuffers()
{
    g_in.mock.clear();
    g_in.current.clear();
    g_in.previous.clear();
    g_in.player_count = 0;
}

void Rollback_ClearInputDefinitions()
{
    Rollback_ClearInputBuffers();
    g_in.definitions.clear();
    g_in.bytes_per_player = 0;
    g_in.local.clear();
    g_in.all_new.clear();
    g_in.all_previous.clear();
}

// The gamepad record's values with their dead zone and threshold rules, its connection events,
// and the slot table.
#include "engine/input/gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "engine/core/console.h"
#include "engine/input/gamepad_mapping.h"
#include "engine/io/async_requests.h"
#include "engine/io/ds_map.h"
#include "engine/object/event_types.h"

namespace {

std::vector<Gamepad*> g_slots;

void queue_connection(bool connected, int32_t slot)
{
    const int32_t map = DsMap_CreateFromPairs(2, "event_type", 0.0,
                                              connected ? "gamepad discovered" : "gamepad lost", "pad_index",
                                              double(slot), nullptr);
    Async_QueueEvent(map, int32_t(AsyncEventSubtype::SystemEvent));
}

template <class T>
void resize_pair(std::vector<T>& current, std::vector<T>& previous, int32_t count)
{
    const size_t n = size_t(std::max(0, count));
    if (current.size() == n) return;
    current.assign(n, T{});
    previous.assign(n, T{});
}

} // namespace

Gamepad::Gamepad(int32_t buttons, int32_t axes) { Resize(buttons, axes); }

Gamepad::~Gamepad()
{
    drop_own_mapping();
    for (Option& o : m_options) free_value(&o.value);
}

void Gamepad::Resize(int32_t buttons, int32_t axes)
{
    resize_pair(m_buttons, m_previous_buttons, buttons);
    resize_pair(m_axes, m_previous_axes, axes);
}

void Gamepad::ResizeWithHats(int32_t buttons, int32_t axes, int32_t hats)
{
    Resize(buttons, axes);
    resize_pair(m_hats, m_previous_hats, hats);
}

void Gamepad::Update(const float* buttons, const float* axes)
{
    if (buttons != nullptr) {
        m_previous_buttons = m_buttons;
        std::copy(buttons, buttons + m_buttons.size(), m_buttons.begin());
    }
    if (axes != nullptr) {
        m_previous_axes = m_axes;
        std::copy(axes, axes + m_axes.size(), m_axes.begin());
    }
}

void Gamepad::UpdateWithHats(const float* buttons, const float* axes, const int32_t* hats)
{
    Update(buttons, axes);
    if (hats != nullptr) {
        m_previous_hats = m_hats;
        std::copy(hats, hats + m_hats.size(), m_hats.begin());
    }
}

void Gamepad::SetConnected(bool connected)
{
    const bool changed = connected != m_connected;
    m_connected = connected;
    if (changed) queue_connection(connected, Gamepads_SlotOf(this));
    if (connected) return;
    for (auto* v : {&m_buttons, &m_previous_buttons, &m_axes, &m_previous_axes}) std::fill(v->begin(), v->end(), 0.0f);
    std::fill(m_hats.begin(), m_hats.end(), 0);
    std::fill(m_previous_hats.begin(), m_previous_hats.end(), 0);
    for (Option& o : m_options) {
        free_value(&o.value);
        value_from_undefined(&o.value);
        o.changed = false;
    }
}

void Gamepad::SetDescription(const char* text)
{
    if (text == nullptr) text = "";
    if (std::strncmp(m_description, text, sizeof(m_description)) == 0) return;
    std::strncpy(m_description, text, sizeof(m_description) - 1);
    m_description[sizeof(m_description) - 1] = '\0';
}

void Gamepad::drop_own_mapping()
{
    if (m_mapping != nullptr && !m_mapping->in_database) GamepadMapping_Free(m_mapping);
    m_mapping = nullptr;
}

void Gamepad::SetGUID(const std::array<uint8_t, 16>& guid)
{
    drop_own_mapping();
    m_guid = Gamepad_GuidText(guid);
    // Database entries are never freed by a pad, so the pad may hold one without owning it.
    m_mapping = const_cast<GamepadMapping*>(GamepadMappingDB_Find(guid));
    if (m_mapping == nullptr) DebugConsole().Output("No gamepad mapping found for GUID %s\n", m_guid.c_str());
}

void Gamepad::SetMappingFromString(const char* text)
{
    drop_own_mapping();
    m_mapping = GamepadMapping_Parse(text);
    if (m_mapping != nullptr) m_mapping->in_database = false;
}

void Gamepad::ClearMapping() { drop_own_mapping(); }

std::string Gamepad::GetMappingString(bool* has) const
{
    *has = m_mapping != nullptr;
    return m_mapping ? GamepadMapping_ToString(*m_mapping) : std::string();
}

bool Gamepad::FindOption(const char* name, RValue* value) const
{
    for (const Option& o : m_options) {
        if (strcasecmp(o.name.c_str(), name) != 0) continue;
        if (value != nullptr) value_copy_construct(value, &o.value);
        return true;
    }
    return false;
}

bool Gamepad::SetOption(const char* name, const RValue* value)
{
    for (Option& o : m_options) {
        if (strcasecmp(o.name.c_str(), name) != 0) continue;
        free_value(&o.value);
        value_copy_construct(&o.value, value);
        o.changed = true;
        return true;
    }
    return false;
}

void Gamepad::AddOption(const char* name)
{
    Option o;
    o.name = name;
    value_from_undefined(&o.value);
    m_options.push_back(o);
}

void Gamepad::SetVibration(float left, float right)
{
    m_vibration_left = std::clamp(left, 0.0f, 1.0f);
    m_vibration_right = std::clamp(right, 0.0f, 1.0f);
}

int32_t Gamepad::GetHat(int32_t index) const
{
    return index >= 0 && size_t(index) < m_hats.size() ? m_hats[size_t(index)] : 0;
}

float Gamepad::AxisValue(int32_t index) const
{
    if (index < 0) return 0;
    if (index & k_PadCross) {
        const int32_t b = index & ~k_PadCross;
        return size_t(b) < m_buttons.size() ? m_buttons[size_t(b)] : 0;
    }
    const float sign = (index & k_PadInvert) ? -1.0f : 1.0f;
    index &= ~k_PadInvert;
    if (size_t(index) >= m_axes.size()) return 0;
    float v = m_axes[size_t(index)];
    const float z = deadzone;
    if (z > 0) {
        if (std::fabs(v) < z)
            v = 0;
        else if (z < 1)
            v = std::copysign((std::fabs(v) - z) / (1 - z), v);
        else
            v = std::copysign(1.0f, v);
    }
    return v * sign;
}

float Gamepad::button_at(int32_t index, bool previous) const
{
    if (index < 0) return 0;
    if (index & k_PadCross) {
        const int32_t a = index & ~(k_PadCross | k_PadNegative | k_PadIgnored);
        const std::vector<float>& axes = previous ? m_previous_axes : m_axes;
        if (size_t(a) >= axes.size()) return 0;
        const float v = axes[size_t(a)];
        const float z = deadzone;
        if (index & k_PadNegative) return v < -z ? std::fabs(v) : 0;
        return v > -z ? v : 0;
    }
    const std::vector<float>& buttons = previous ? m_previous_buttons : m_buttons;
    return size_t(index) < buttons.size() ? buttons[size_t(index)] : 0;
}

bool Gamepad::ButtonCheck(int32_t index) const { return index >= 0 && button_at(index, false) >= threshold; }

bool Gamepad::ButtonPressed(int32_t index) const
{
    return index >= 0 && button_at(index, false) >= threshold && button_at(index, true) < threshold;
}

bool Gamepad::ButtonReleased(int32_t index) const
{
    return index >= 0 && button_at(index, false) < threshold && button_at(index, true) >= threshold;
}

float Gamepad::ButtonValue(int32_t index) const { return button_at(index, false); }

int32_t Gamepads_Count() { return int32_t(g_slots.size()); }

Gamepad* Gamepads_At(int32_t slot)
{
    return slot >= 0 && size_t(slot) < g_slots.size() ? g_slots[size_t(slot)] : nullptr;
}

void Gamepads_SetCount(int32_t count)
{
    DebugConsole().Output("Attempting to set gamepadcount to %d\n", count);
    count = std::max(0, count);
    if (size_t(count) == g_slots.size()) return;
    // Records cut off by a smaller table are deleted with it.
    for (size_t i = size_t(count); i < g_slots.size(); ++i) delete g_slots[i];
    g_slots.resize(size_t(count), nullptr);
}

void Gamepads_Put(int32_t slot, Gamepad* pad)
{
    if (slot < 0 || size_t(slot) >= g_slots.size()) {
        delete pad;
        return;
    }
    if (g_slots[size_t(slot)] != pad) delete g_slots[size_t(slot)];
    g_slots[size_t(slot)] = pad;
}

int32_t Gamepads_SlotOf(const Gamepad* pad)
{
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (g_slots[i] == pad) return int32_t(i);
    return -1;
}

void Gamepads_FreeAll()
{
    for (Gamepad* p : g_slots) delete p;
    g_slots.clear();
}

void Gamepad_PostDiscovered()
{
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (g_slots[i] != nullptr && g_slots[i]->Connected()) queue_connection(true, int32_t(i));
}

namespace {

// The standard-layout slots' button indices of constants 0x8001..0x8010.
constexpr int32_t k_standard_buttons[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};

} // namespace

int32_t Gamepad_MapButtonIndex(int32_t slot, int32_t c)
{
    if (c <= 0x7FFF) return c;
    const bool standard = slot >= 0 && slot < 4;
    if (c >= 0x8001 && c <= 0x8010) return standard ? k_standard_buttons[c - 0x8001] : c - 0x8001;
    if (c >= 0x801F && c <= 0x802A) return standard ? 0 : 16 + (c - 0x801F);
    return standard ? 0 : c;
}

int32_t Gamepad_MapAxisIndex(int32_t slot, int32_t c)
{
    if (c <= 0x7FFF) return c;
    const bool standard = slot >= 0 && slot < 4;
    switch (c) {
    case 0x8011: return 0;
    case 0x8012: return standard ? (1 | k_PadInvert) : 1;
    case 0x8013: return 2;
    case 0x8014: return standard ? (3 | k_PadInvert) : 3;
    default: return standard ? 0 : c;
    }
}

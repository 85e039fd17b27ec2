// Controllers into slots 0-3 and joysticks into slots 4-11 from the platform's gamepad system,
// polled once per frame, and the legacy joystick events of the first two devices.
#include "engine/input/gamepad_devices.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/core/console.h"
#include "engine/draw/display.h"
#include "engine/input/gamepad.h"
#include "engine/input/gamepad_mapping.h"
#include "engine/input/io_events.h"
#include "engine/object/event_types.h"
#include "engine/object/object_def.h"
#include "platform/gamepad/gamepad.h"
#include "platform/window/window.h"

namespace pg = platform::gamepad;

namespace {

constexpr int32_t k_controller_slots = 4;
constexpr int32_t k_pool_size = 8;
constexpr int32_t k_controller_buttons = 16, k_controller_axes = 4;
constexpr int32_t k_pool_buttons = 128, k_pool_axes = 40;

struct JoyDevice {
    pg::DeviceInfo info;
    Gamepad* pad = nullptr;
};

struct DeviceLayer {
    pg::IGamepadSystem* system = nullptr;
    bool warned = false;
    // The controller device each of slots 0-3 reads.
    std::array<pg::DeviceHandle, k_controller_slots> controllers{};
    // The joystick pool in creation order, and the records no device holds (the top is taken).
    std::vector<Gamepad*> pool;
    std::vector<Gamepad*> free_pads;
    // The pool's records while this layer owns them: from Gamepads_Init until the slots take
    // them over. The slot table deletes whatever it holds, so each record has one owner at a
    // time; the ones never placed go with the next Gamepads_Init, the slots' end, or the end
    // of the process (a window made without a game ever reaching its preparation).
    std::vector<std::unique_ptr<Gamepad>> unplaced;
    // Whether slots 4-11 hold the pool (the slot table owns its records then).
    bool pool_in_slots = false;
    // Joysticks in the order they were found.
    std::vector<JoyDevice> joysticks;
    // The legacy joysticks: checked for objects with their events on the first poll.
    bool joystick_checked = false;
    bool joystick_wanted = false;
    bool joystick_refresh = true;
    std::array<pg::DeviceHandle, 2> legacy{};
};

DeviceLayer g_layer;

GamepadHooks g_hooks;

bool direct_input_off() { return g_hooks.direct_input_off && g_hooks.direct_input_off(); }

bool window_active()
{
    platform::window::IWindow* window = Display_Services().window ? Display_Services().window() : nullptr;
    return window != nullptr && window->HasFocus();
}

bool has_device(const std::vector<pg::DeviceInfo>& devices, pg::DeviceHandle handle)
{
    return std::any_of(devices.begin(), devices.end(), [&](const pg::DeviceInfo& d) { return d.handle == handle; });
}

// The 16 buttons and 4 axes of the standard layout: button i is bit i, the triggers fill 10
// and 11 as 0..1, the sticks -1..1 with y upwards.
void controller_values(const pg::ControllerState& s, float* buttons, float* axes)
{
    for (int32_t i = 0; i < k_controller_buttons; ++i) buttons[i] = (s.buttons >> i) & 1 ? 1.0f : 0.0f;
    buttons[10] = float(s.left_trigger) / 255.0f;
    buttons[11] = float(s.right_trigger) / 255.0f;
    for (int32_t i = 0; i < k_controller_axes; ++i)
        axes[i] = float(((double(s.axes[size_t(i)]) + 32768.0) / 65535.0 - 0.5) * 2.0);
}

// A joystick's values through its mapping: the 28 standard buttons (inputs 0-15, then 28-39)
// and the raw buttons the mapping leaves out; the four stick axes and the raw axes left out.
void update_mapped(Gamepad& pad, const GamepadMapping& m, const pg::JoystickState& s)
{
    const int32_t na = int32_t(s.axes.size()), nb = int32_t(s.buttons.size()), nh = int32_t(s.hats.size());
    std::vector<float> buttons, axes;
    auto value = [&](int32_t input) {
        return getMappedPadValueForMappingInput(m, input, s.axes.data(), na, s.buttons.data(), nb, s.hats.data(), nh);
    };
    for (int32_t i = 0; i < 16; ++i) buttons.push_back(value(i));
    for (int32_t i = 28; i < 40; ++i) buttons.push_back(value(i));
    std::vector<uint8_t> used(size_t(std::max(nb, na)) + 1);
    GamepadMapping_MarkButtons(m, used.data(), nb);
    for (int32_t i = 0; i < nb; ++i)
        if (!used[size_t(i)]) buttons.push_back(s.buttons[size_t(i)]);
    for (int32_t input : {16, 19, 22, 25}) axes.push_back(value(input));
    GamepadMapping_MarkAxes(m, used.data(), na);
    for (int32_t i = 0; i < na; ++i)
        if (!used[size_t(i)]) axes.push_back(s.axes[size_t(i)]);
    pad.Resize(int32_t(buttons.size()), int32_t(axes.size()));
    pad.Update(buttons.data(), axes.data());
}

void attach_joystick(JoyDevice& d)
{
    if (g_layer.free_pads.empty()) return;
    d.pad = g_layer.free_pads.back();
    g_layer.free_pads.pop_back();
    d.pad->SetGUID(pg::DatabaseGuid(d.info));
    const GamepadMapping* m = d.pad->Mapping();
    d.pad->SetDescription(m != nullptr && !m->name.empty() ? m->name.c_str() : d.info.name.c_str());
}

void detach_joystick(JoyDevice& d)
{
    if (d.pad == nullptr) return;
    d.pad->SetConnected(false);
    d.pad->SetDescription("");
    g_layer.free_pads.push_back(d.pad);
    d.pad = nullptr;
}

void poll_joysticks()
{
    for (JoyDevice& d : g_layer.joysticks) {
        if (d.pad == nullptr) continue;
        pg::JoystickState s;
        if (!g_layer.system->ReadJoystick(d.info.handle, &s)) {
            if (d.pad->Connected()) DebugConsole().Output("Lost device -> %s - %08x\n", d.info.name.c_str(), 0x8007001Eu);
            d.pad->SetConnected(false);
            continue;
        }
        if (const GamepadMapping* m = d.pad->Mapping()) {
            update_mapped(*d.pad, *m, s);
        } else {
            d.pad->ResizeWithHats(int32_t(s.buttons.size()), int32_t(s.axes.size()), int32_t(s.hats.size()));
            d.pad->UpdateWithHats(s.buttons.data(), s.axes.data(), s.hats.data());
        }
        d.pad->SetConnected(true);
    }
}

void poll_controllers()
{
    for (int32_t i = 0; i < k_controller_slots; ++i) {
        Gamepad* pad = Gamepads_At(i);
        if (pad == nullptr || !pad->Connected()) continue;
        pg::ControllerState s;
        if (!g_layer.system->ReadController(g_layer.controllers[size_t(i)], &s)) {
            pad->SetDescription("");
            pad->SetConnected(false);
            g_layer.controllers[size_t(i)] = {};
            continue;
        }
        float buttons[k_controller_buttons], axes[k_controller_axes];
        controller_values(s, buttons, axes);
        pad->Update(buttons, axes);
        g_layer.system->Rumble(g_layer.controllers[size_t(i)], uint16_t(pad->VibrationLeft() * 65535.0f),
                               uint16_t(pad->VibrationRight() * 65535.0f));
    }
}

// The legacy joystick's position on the 0..65535 scale of each axis, y downwards, and its
// first eight buttons.
bool legacy_state(pg::DeviceHandle device, int32_t* x, int32_t* y, uint32_t* buttons)
{
    pg::ControllerState c;
    if (g_layer.system->ReadController(device, &c)) {
        *x = int32_t(c.axes[0]) + 32768;
        *y = 32767 - int32_t(c.axes[1]);
        const uint16_t order[8] = {pg::k_FaceA, pg::k_FaceB, pg::k_FaceX, pg::k_FaceY,
                                   pg::k_LeftShoulder, pg::k_RightShoulder, pg::k_Back, pg::k_Start};
        *buttons = 0;
        for (int32_t k = 0; k < 8; ++k)
            if (c.buttons & order[k]) *buttons |= 1u << k;
        return true;
    }
    pg::JoystickState j;
    if (!g_layer.system->ReadJoystick(device, &j)) return false;
    auto scale = [](float v) { return int32_t((std::clamp(v, -1.0f, 1.0f) + 1.0f) * 32767.5f); };
    *x = j.axes.size() > 0 ? scale(j.axes[0]) : 32767;
    *y = j.axes.size() > 1 ? scale(j.axes[1]) : 32767;
    *buttons = 0;
    for (size_t k = 0; k < 8 && k < j.buttons.size(); ++k)
        if (j.buttons[k] != 0) *buttons |= 1u << k;
    return true;
}

bool any_joystick_event()
{
    const int32_t mouse = int32_t(EventType::Mouse);
    for (int32_t s = 16; s <= 43; ++s) {
        if (s == 20 || s == 29 || s == 30 || s == 35) continue;
        const std::vector<int32_t>* objects = EventList_Get(mouse, s);
        if (objects != nullptr && !objects->empty()) return true;
    }
    return false;
}

} // namespace

GamepadHooks& Gamepad_Hooks() { return g_hooks; }

// Forgets the pool: records still unplaced are deleted, placed ones stay the slot table's.
static void forget_pool()
{
    g_layer.unplaced.clear();
    g_layer.pool.clear();
    g_layer.free_pads.clear();
    g_layer.pool_in_slots = false;
}

void Gamepads_Init()
{
    // A pool already in the slots stays there until the next XInput_Load puts this one in
    // its place (the slot table deletes the records it replaces).
    forget_pool();
    for (int32_t i = 0; i < k_pool_size; ++i) {
        g_layer.unplaced.push_back(std::make_unique<Gamepad>(k_pool_buttons, k_pool_axes));
        g_layer.pool.push_back(g_layer.unplaced.back().get());
    }
    // The stack's top is the first record, so the first device takes slot 4.
    g_layer.free_pads.assign(g_layer.pool.rbegin(), g_layer.pool.rend());
}

static void GamepadSlots_Create(int32_t pool_slots)
{
    Gamepads_SetCount(pool_slots + k_controller_slots);
    for (int32_t i = 0; i < k_controller_slots; ++i) Gamepads_Put(i, new Gamepad(k_controller_buttons, k_controller_axes));
    if (pool_slots > 0) {
        if (g_layer.pool.empty()) Gamepads_Init();
        for (int32_t i = 0; i < k_pool_size; ++i) Gamepads_Put(k_controller_slots + i, g_layer.pool[size_t(i)]);
        // The slot table owns the records now.
        for (std::unique_ptr<Gamepad>& p : g_layer.unplaced) (void)p.release();
        g_layer.unplaced.clear();
        g_layer.pool_in_slots = true;
        DirectInput_DevicesChanged();
    }
    XInput_DeviceChanged();
}

void XInput_Load()
{
    g_layer.system = g_hooks.system ? g_hooks.system() : nullptr;
    g_layer.controllers = {};
    g_layer.joysticks.clear();
    g_layer.joystick_checked = false;
    g_layer.joystick_refresh = true;
    g_layer.legacy = {};
    if (direct_input_off()) {
        // Without joystick slots the table's shrinking deletes a pool it holds.
        forget_pool();
        GamepadSlots_Create(0);
        return;
    }
    GamepadSlots_Create(k_pool_size);
}

bool XInput_IsLoaded() { return g_layer.system != nullptr; }

void Gamepad_WarnNoXInput()
{
    if (g_layer.system != nullptr || g_layer.warned) return;
    g_layer.warned = true;
    DebugConsole().Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

void XInput_DeviceChanged()
{
    if (g_layer.system == nullptr || Gamepads_Count() < k_controller_slots) return;
    const std::vector<pg::DeviceInfo> devices = g_layer.system->Devices();
    // Pads whose device went away are lost.
    for (int32_t i = 0; i < k_controller_slots; ++i) {
        pg::DeviceHandle& bound = g_layer.controllers[size_t(i)];
        Gamepad* pad = Gamepads_At(i);
        if (bound.valid() && has_device(devices, bound)) continue;
        if (pad->Connected()) pad->SetDescription("");
        pad->SetConnected(false);
        bound = {};
    }
    // New controllers take the free slots in the order they were attached.
    for (const pg::DeviceInfo& d : devices) {
        if (d.kind != pg::DeviceKind::Controller) continue;
        if (std::find(g_layer.controllers.begin(), g_layer.controllers.end(), d.handle) != g_layer.controllers.end())
            continue;
        for (int32_t i = 0; i < k_controller_slots; ++i) {
            if (g_layer.controllers[size_t(i)].valid()) continue;
            g_layer.controllers[size_t(i)] = d.handle;
            Gamepad* pad = Gamepads_At(i);
            pad->SetConnected(true);
            pad->SetDescription("XInput STANDARD GAMEPAD");
            break;
        }
    }
}

void DirectInput_DevicesChanged()
{
    if (g_layer.system == nullptr || !g_layer.pool_in_slots) return;
    const std::vector<pg::DeviceInfo> devices = g_layer.system->Devices();
    std::vector<JoyDevice> kept;
    for (JoyDevice& d : g_layer.joysticks) {
        if (has_device(devices, d.info.handle))
            kept.push_back(d);
        else
            detach_joystick(d);
    }
    for (const pg::DeviceInfo& info : devices) {
        if (info.kind != pg::DeviceKind::Joystick) continue;
        if (std::any_of(kept.begin(), kept.end(), [&](const JoyDevice& d) { return d.info.handle == info.handle; }))
            continue;
        JoyDevice d;
        d.info = info;
        attach_joystick(d);
        kept.push_back(d);
    }
    g_layer.joysticks = std::move(kept);
}

void XInput_Update()
{
    if (g_layer.system == nullptr) return;
    if (g_layer.system->Update()) {
        // The system's news stands for the desktop's device-change message.
        Joystick_Refresh();
        XInput_DeviceChanged();
        if (!direct_input_off()) DirectInput_DevicesChanged();
    }
    // An unfocused game keeps the values of its last poll.
    if (!window_active()) return;
    if (!direct_input_off()) poll_joysticks();
    poll_controllers();
}

void Joystick_Refresh()
{
    if (!g_layer.joystick_checked || !g_layer.joystick_wanted) return;
    g_layer.joystick_refresh = true;
}

void Joystick_Poll()
{
    if (direct_input_off() || g_layer.system == nullptr) return;
    if (!g_layer.joystick_checked) {
        g_layer.joystick_checked = true;
        g_layer.joystick_wanted = any_joystick_event();
    }
    if (!g_layer.joystick_wanted) return;
    if (g_layer.joystick_refresh) {
        g_layer.joystick_refresh = false;
        g_layer.legacy = {};
        const std::vector<pg::DeviceInfo> devices = g_layer.system->Devices();
        for (size_t i = 0; i < 2 && i < devices.size(); ++i) g_layer.legacy[i] = devices[i].handle;
    }
    // Joystick 1 raises subtypes 16-19 and 21-28, joystick 2 subtypes 31-34 and 36-43.
    for (int32_t j = 0; j < 2; ++j) {
        if (!g_layer.legacy[size_t(j)].valid()) continue;
        int32_t x = 0, y = 0;
        uint32_t buttons = 0;
        if (!legacy_state(g_layer.legacy[size_t(j)], &x, &y, &buttons)) continue;
        const int32_t base = j == 0 ? 16 : 31;
        if (x < 20000) Joystick_PerformMouseEvent(base);
        if (x > 44000) Joystick_PerformMouseEvent(base + 1);
        if (y < 20000) Joystick_PerformMouseEvent(base + 2);
        if (y > 44000) Joystick_PerformMouseEvent(base + 3);
        for (int32_t k = 1; k <= 8; ++k)
            if (buttons & (1u << (k - 1))) Joystick_PerformMouseEvent(base + 4 + k);
    }
}

void GamepadSlots_Free()
{
    Gamepads_FreeAll();
    forget_pool();
    g_layer.joysticks.clear();
    g_layer.controllers = {};
    g_layer.legacy = {};
    g_layer.system = nullptr;
}

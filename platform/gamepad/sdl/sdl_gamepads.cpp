// The SDL2 gamepad system over SDL's game controller and joystick layers.
#include "platform/gamepad/sdl/sdl_gamepads.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <map>

namespace platform::gamepad {
namespace {

// The standard buttons and the bit each sets.
constexpr std::pair<SDL_GameControllerButton, uint16_t> k_buttons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, k_DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, k_DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, k_DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, k_DpadRight},
    {SDL_CONTROLLER_BUTTON_START, k_Start},
    {SDL_CONTROLLER_BUTTON_BACK, k_Back},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, k_LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, k_RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, k_LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, k_RightShoulder},
    {SDL_CONTROLLER_BUTTON_A, k_FaceA},
    {SDL_CONTROLLER_BUTTON_B, k_FaceB},
    {SDL_CONTROLLER_BUTTON_X, k_FaceX},
    {SDL_CONTROLLER_BUTTON_Y, k_FaceY},
};

// SDL's y axes point down; the standard layout's point up.
int16_t upwards(int16_t v) { return v == -32768 ? int16_t(32767) : int16_t(-v); }

// SDL's triggers run 0..32767; the standard layout's 0..255.
uint8_t trigger(int16_t v) { return uint8_t(std::clamp((int32_t(v) * 255 + 16383) / 32767, 0, 255)); }

// How long one rumble request lasts: the engine repeats it every frame, so a game that stops
// asking lets the motors stop.
constexpr Uint32 k_rumble_ms = 1000;

class SdlGamepadSystem final : public IGamepadSystem {
public:
    ~SdlGamepadSystem() override
    {
        for (auto& [id, d] : m_devices) close(d);
        if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    bool Open(std::string* error) override
    {
        // The engine decides whether an unfocused game reads its pads.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // Starting SDL's events must not take SIGINT and SIGTERM from the process: nothing
        // reads SDL's quit event in a run without an SDL window, so the signals would be lost.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            if (error != nullptr) *error = SDL_GetError();
            return false;
        }
        m_subsystem = true;
        SDL_JoystickEventState(SDL_IGNORE);
        SDL_GameControllerEventState(SDL_IGNORE);
        return true;
    }

    bool Update() override
    {
        if (!m_subsystem) return false;
        SDL_GameControllerUpdate();
        bool changed = false;
        std::map<SDL_JoystickID, bool> present;
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            if (id < 0) continue;
            present[id] = true;
            if (m_devices.count(id) != 0) continue;
            Device d;
            if (SDL_IsGameController(i)) {
                d.controller = SDL_GameControllerOpen(i);
                d.joystick = d.controller ? SDL_GameControllerGetJoystick(d.controller) : nullptr;
            } else {
                d.joystick = SDL_JoystickOpen(i);
            }
            if (d.joystick == nullptr) continue;
            d.info.handle = {m_next_index++, m_next_generation++};
            d.info.kind = d.controller ? DeviceKind::Controller : DeviceKind::Joystick;
            const char* name = d.controller ? SDL_GameControllerName(d.controller) : SDL_JoystickName(d.joystick);
            d.info.name = name ? name : "";
            const SDL_JoystickGUID guid = SDL_JoystickGetGUID(d.joystick);
            std::copy(std::begin(guid.data), std::end(guid.data), d.info.guid.begin());
            d.info.vendor = SDL_JoystickGetVendor(d.joystick);
            d.info.product = SDL_JoystickGetProduct(d.joystick);
            m_devices.emplace(id, d);
            changed = true;
        }
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            if (present.count(it->first) == 0 || !SDL_JoystickGetAttached(it->second.joystick)) {
                close(it->second);
                it = m_devices.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        // The state of devices opened just now is read by the next update.
        if (changed) SDL_GameControllerUpdate();
        return changed;
    }

    std::vector<DeviceInfo> Devices() override
    {
        std::vector<DeviceInfo> out;
        for (const auto& [id, d] : m_devices) out.push_back(d.info);
        std::sort(out.begin(), out.end(), [](const DeviceInfo& a, const DeviceInfo& b) {
            return a.handle.index < b.handle.index;
        });
        return out;
    }

    bool ReadController(DeviceHandle device, ControllerState* state) override
    {
        const Device* d = find(device);
        if (d == nullptr || d->controller == nullptr) return false;
        SDL_GameController* c = d->controller;
        ControllerState s;
        for (const auto& [button, bit] : k_buttons)
            if (SDL_GameControllerGetButton(c, button)) s.buttons |= bit;
        s.left_trigger = trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        s.right_trigger = trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        s.axes[0] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        s.axes[1] = upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        s.axes[2] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        s.axes[3] = upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        *state = s;
        return true;
    }

    bool ReadJoystick(DeviceHandle device, JoystickState* state) override
    {
        const Device* d = find(device);
        if (d == nullptr || d->controller != nullptr) return false;
        SDL_Joystick* j = d->joystick;
        state->axes.resize(size_t(std::max(0, SDL_JoystickNumAxes(j))));
        for (size_t i = 0; i < state->axes.size(); ++i)
            state->axes[i] = std::max(-1.0f, float(SDL_JoystickGetAxis(j, int(i))) / 32767.0f);
        state->buttons.resize(size_t(std::max(0, SDL_JoystickNumButtons(j))));
        for (size_t i = 0; i < state->buttons.size(); ++i)
            state->buttons[i] = SDL_JoystickGetButton(j, int(i)) ? 1.0f : 0.0f;
        state->hats.resize(size_t(std::max(0, SDL_JoystickNumHats(j))));
        // SDL's hat bits are the engine's: 1 up, 2 right, 4 down, 8 left.
        for (size_t i = 0; i < state->hats.size(); ++i) state->hats[i] = SDL_JoystickGetHat(j, int(i)) & 15;
        return true;
    }

    void Rumble(DeviceHandle device, uint16_t low, uint16_t high) override
    {
        const Device* d = find(device);
        if (d == nullptr || d->controller == nullptr) return;
        SDL_GameControllerRumble(d->controller, low, high, k_rumble_ms);
    }

    std::vector<std::string> BuiltinMappings() override
    {
        std::vector<std::string> out;
        if (!m_subsystem) return out;
        const int count = SDL_GameControllerNumMappings();
        for (int i = 0; i < count; ++i) {
            char* text = SDL_GameControllerMappingForIndex(i);
            if (text == nullptr) continue;
            out.emplace_back(text);
            SDL_free(text);
        }
        return out;
    }

private:
    struct Device {
        DeviceInfo info;
        SDL_GameController* controller = nullptr;
        SDL_Joystick* joystick = nullptr;
    };

    static void close(Device& d)
    {
        if (d.controller != nullptr)
            SDL_GameControllerClose(d.controller);
        else if (d.joystick != nullptr)
            SDL_JoystickClose(d.joystick);
        d.controller = nullptr;
        d.joystick = nullptr;
    }

    const Device* find(DeviceHandle device) const
    {
        for (const auto& [id, d] : m_devices)
            if (d.info.handle == device) return &d;
        return nullptr;
    }

    bool m_subsystem = false;
    uint32_t m_next_index = 1;
    uint32_t m_next_generation = 1;
    std::map<SDL_JoystickID, Device> m_devices;
};

}  // namespace

std::unique_ptr<IGamepadSystem> CreateSdlGamepadSystem() { return std::make_unique<SdlGamepadSystem>(); }

}  // namespace platform::gamepad

// The null gamepad system: virtual controllers and joysticks that the caller attaches, moves
// and detaches by hand. Threadless and deterministic; what is set is what the next read gives.
#pragma once

#include <map>
#include <utility>

#include "platform/gamepad/gamepad.h"

namespace platform::gamepad {

class NullGamepadSystem final : public IGamepadSystem {
public:
    // A system that fails to open stands for a machine whose gamepad layer is missing.
    explicit NullGamepadSystem(bool fail_open = false) : m_fail_open(fail_open) {}

    bool Open(std::string* error) override;
    bool Update() override;
    std::vector<DeviceInfo> Devices() override;
    bool ReadController(DeviceHandle device, ControllerState* state) override;
    bool ReadJoystick(DeviceHandle device, JoystickState* state) override;
    void Rumble(DeviceHandle device, uint16_t low, uint16_t high) override;
    std::vector<std::string> BuiltinMappings() override { return m_mappings; }

    // Attaches a controller or a joystick; the next Update reports the change.
    DeviceHandle AttachController(const std::string& name, uint16_t vendor = 0x045E, uint16_t product = 0x028E);
    DeviceHandle AttachJoystick(const std::string& name, const std::array<uint8_t, 16>& guid, int32_t axes,
                                int32_t buttons, int32_t hats);
    // False when the device is not attached.
    bool Detach(DeviceHandle device);
    bool SetController(DeviceHandle device, const ControllerState& state);
    // Counts beyond the device's are cut off; missing values stay as they were.
    bool SetJoystick(DeviceHandle device, const JoystickState& state);
    // The motor speeds last sent to a device ({0, 0} when none or the device is gone).
    std::pair<uint16_t, uint16_t> RumbleOf(DeviceHandle device) const;
    // The mappings BuiltinMappings answers.
    void SetBuiltinMappings(std::vector<std::string> mappings) { m_mappings = std::move(mappings); }
    bool opened() const { return m_opened; }

private:
    struct Device {
        DeviceInfo info;
        ControllerState controller;
        JoystickState joystick;
        std::pair<uint16_t, uint16_t> rumble{0, 0};
    };
    DeviceHandle attach(DeviceInfo info);
    Device* find(DeviceHandle device);

    bool m_fail_open = false;
    bool m_opened = false;
    bool m_changed = false;
    uint32_t m_next_index = 1;
    uint32_t m_generation = 1;
    // By handle index, so devices stay in attach order.
    std::map<uint32_t, Device> m_devices;
    std::vector<std::string> m_mappings;
};

}  // namespace platform::gamepad

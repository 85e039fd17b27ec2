// Virtual devices for the null gamepad system.
#include "platform/gamepad/null/null_gamepads.h"

#include <algorithm>

namespace platform::gamepad {

bool NullGamepadSystem::Open(std::string* error)
{
    if (m_fail_open) {
        if (error) *error = "no gamepad system";
        return false;
    }
    m_opened = true;
    return true;
}

bool NullGamepadSystem::Update()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

std::vector<DeviceInfo> NullGamepadSystem::Devices()
{
    std::vector<DeviceInfo> out;
    for (const auto& [index, d] : m_devices) out.push_back(d.info);
    return out;
}

NullGamepadSystem::Device* NullGamepadSystem::find(DeviceHandle device)
{
    auto it = m_devices.find(device.index);
    if (it == m_devices.end() || !(it->second.info.handle == device)) return nullptr;
    return &it->second;
}

bool NullGamepadSystem::ReadController(DeviceHandle device, ControllerState* state)
{
    Device* d = find(device);
    if (d == nullptr || d->info.kind != DeviceKind::Controller) return false;
    *state = d->controller;
    return true;
}

bool NullGamepadSystem::ReadJoystick(DeviceHandle device, JoystickState* state)
{
    Device* d = find(device);
    if (d == nullptr || d->info.kind != DeviceKind::Joystick) return false;
    *state = d->joystick;
    return true;
}

void NullGamepadSystem::Rumble(DeviceHandle device, uint16_t low, uint16_t high)
{
    if (Device* d = find(device)) d->rumble = {low, high};
}

DeviceHandle NullGamepadSystem::attach(DeviceInfo info)
{
    info.handle = {m_next_index++, m_generation++};
    Device d;
    d.info = info;
    m_devices.emplace(info.handle.index, std::move(d));
    m_changed = true;
    return info.handle;
}

DeviceHandle NullGamepadSystem::AttachController(const std::string& name, uint16_t vendor, uint16_t product)
{
    DeviceInfo info;
    info.kind = DeviceKind::Controller;
    info.name = name;
    info.vendor = vendor;
    info.product = product;
    info.guid = {0x03, 0x00, 0, 0, uint8_t(vendor), uint8_t(vendor >> 8), 0, 0, uint8_t(product), uint8_t(product >> 8)};
    return attach(info);
}

DeviceHandle NullGamepadSystem::AttachJoystick(const std::string& name, const std::array<uint8_t, 16>& guid,
                                               int32_t axes, int32_t buttons, int32_t hats)
{
    DeviceInfo info;
    info.kind = DeviceKind::Joystick;
    info.name = name;
    info.guid = guid;
    info.vendor = uint16_t(guid[4] | (guid[5] << 8));
    info.product = uint16_t(guid[8] | (guid[9] << 8));
    DeviceHandle handle = attach(info);
    Device& d = m_devices.at(handle.index);
    d.joystick.axes.assign(size_t(std::max(0, axes)), 0.0f);
    d.joystick.buttons.assign(size_t(std::max(0, buttons)), 0.0f);
    d.joystick.hats.assign(size_t(std::max(0, hats)), 0);
    return handle;
}

bool NullGamepadSystem::Detach(DeviceHandle device)
{
    if (find(device) == nullptr) return false;
    m_devices.erase(device.index);
    m_changed = true;
    return true;
}

bool NullGamepadSystem::SetController(DeviceHandle device, const ControllerState& state)
{
    Device* d = find(device);
    if (d == nullptr || d->info.kind != DeviceKind::Controller) return false;
    d->controller = state;
    return true;
}

bool NullGamepadSystem::SetJoystick(DeviceHandle device, const JoystickState& state)
{
    Device* d = find(device);
    if (d == nullptr || d->info.kind != DeviceKind::Joystick) return false;
    JoystickState& j = d->joystick;
    for (size_t i = 0; i < j.axes.size() && i < state.axes.size(); ++i) j.axes[i] = state.axes[i];
    for (size_t i = 0; i < j.buttons.size() && i < state.buttons.size(); ++i) j.buttons[i] = state.buttons[i];
    for (size_t i = 0; i < j.hats.size() && i < state.hats.size(); ++i) j.hats[i] = state.hats[i];
    return true;
}

std::pair<uint16_t, uint16_t> NullGamepadSystem::RumbleOf(DeviceHandle device) const
{
    auto it = m_devices.find(device.index);
    if (it == m_devices.end() || !(it->second.info.handle == device)) return {0, 0};
    return it->second.rumble;
}

}  // namespace platform::gamepad

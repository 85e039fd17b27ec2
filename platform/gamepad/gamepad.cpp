// The identifier rewrite shared by every back end.
#include "platform/gamepad/gamepad.h"

namespace platform::gamepad {

std::array<uint8_t, 16> DatabaseGuid(const DeviceInfo& device)
{
    if (device.vendor == 0 && device.product == 0) return device.guid;
    std::array<uint8_t, 16> out{};
    out[0] = device.guid[0];
    out[1] = device.guid[1];
    out[4] = uint8_t(device.vendor & 0xFF);
    out[5] = uint8_t(device.vendor >> 8);
    out[8] = uint8_t(device.product & 0xFF);
    out[9] = uint8_t(device.product >> 8);
    return out;
}

}  // namespace platform::gamepad

// The system's game controllers and joysticks, in engine types: the devices attached now, the
// state of each read on demand, and the rumble motors. Back ends are sdl/ (SDL2's game
// controller and joystick layers) and null/ (virtual devices set by hand, threadless).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gamepad {

// A device attached to the system: an index plus a generation, so a handle kept after its
// device went away never names the device that takes the index next. Zero is no device.
struct DeviceHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    bool operator==(const DeviceHandle&) const = default;
};

enum class DeviceKind : uint8_t {
    // A device with a standard layout (face buttons, shoulders, triggers, two sticks, d-pad).
    Controller,
    // Any other device: raw axes, buttons and hats.
    Joystick,
};

struct DeviceInfo {
    DeviceHandle handle;
    DeviceKind kind = DeviceKind::Joystick;
    std::string name;
    // The 16-byte identifier the system gives the device (bus in bytes 0-1, vendor in 4-5 and
    // product in 8-9, little-endian, when the system knows them).
    std::array<uint8_t, 16> guid{};
    uint16_t vendor = 0;
    uint16_t product = 0;
};

// Button bits of ControllerState::buttons.
enum ControllerButton : uint16_t {
    k_DpadUp = 1u << 0,
    k_DpadDown = 1u << 1,
    k_DpadLeft = 1u << 2,
    k_DpadRight = 1u << 3,
    k_Start = 1u << 4,
    k_Back = 1u << 5,
    k_LeftStick = 1u << 6,
    k_RightStick = 1u << 7,
    k_LeftShoulder = 1u << 8,
    k_RightShoulder = 1u << 9,
    k_FaceA = 1u << 12,
    k_FaceB = 1u << 13,
    k_FaceX = 1u << 14,
    k_FaceY = 1u << 15,
};

// A controller's state in the standard layout.
struct ControllerState {
    uint16_t buttons = 0;  // ControllerButton bits
    uint8_t left_trigger = 0, right_trigger = 0;  // 0..255
    // Left x, left y, right x, right y, -32768..32767; y is positive upwards.
    std::array<int16_t, 4> axes{};
};

// A joystick's raw state, numbered as the system numbers its axes, buttons and hats.
struct JoystickState {
    std::vector<float> axes;     // -1..1
    std::vector<float> buttons;  // 0 or 1
    std::vector<int32_t> hats;   // bits: 1 up, 2 right, 4 down, 8 left
};

// Hat bits.
constexpr int32_t k_HatUp = 1, k_HatRight = 2, k_HatDown = 4, k_HatLeft = 8;

class IGamepadSystem {
public:
    virtual ~IGamepadSystem() = default;
    // Brings the devices up. False with *error set when the system has none to offer.
    virtual bool Open(std::string* error) = 0;
    // Reads the devices' latest state and notices devices that came or went. True when the set
    // of attached devices changed since the previous call (the first call reports any device).
    virtual bool Update() = 0;
    // The devices attached now, in the order they were attached.
    virtual std::vector<DeviceInfo> Devices() = 0;
    // The state of a controller, or of a joystick; false when the device is gone or is of the
    // other kind.
    virtual bool ReadController(DeviceHandle device, ControllerState* state) = 0;
    virtual bool ReadJoystick(DeviceHandle device, JoystickState* state) = 0;
    // Sets the low- and high-frequency motor speeds (0..65535) until changed again.
    virtual void Rumble(DeviceHandle device, uint16_t low, uint16_t high) = 0;
    // The controller mappings the system carries, one per entry, in the text form
    // "GUID,name,input:raw,..." (empty when it carries none).
    virtual std::vector<std::string> BuiltinMappings() = 0;
};

// Turns a system GUID into the form the controller database of the desktop uses: the bus
// byte, vendor and product kept, every other byte zeroed. A GUID without a vendor and a
// product stays as it is.
std::array<uint8_t, 16> DatabaseGuid(const DeviceInfo& device);

}  // namespace platform::gamepad

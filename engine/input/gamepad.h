// The gamepad records and their slot table: what every gamepad built-in reads. Slots 0-3 hold
// the standard-layout controllers (16 buttons, 4 axes), slots 4-11 the other joysticks (128
// buttons, 40 axes); the device layer (gamepad_devices.h) fills them. A record never moves
// between slots; devices coming and going only change what it holds. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/rvalue.h"

struct GamepadMapping;

// Pad index flags: 0x8000 inverts an axis; 0x1000 reads a button as an axis (axis queries) or
// an axis as a button (button queries); 0x2000 picks the axis's negative direction.
constexpr int32_t k_PadInvert = 0x8000;
constexpr int32_t k_PadCross = 0x1000;
constexpr int32_t k_PadNegative = 0x2000;
constexpr int32_t k_PadIgnored = 0x4000;

class Gamepad {
public:
    Gamepad(int32_t buttons, int32_t axes);
    ~Gamepad();
    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;

    void Resize(int32_t buttons, int32_t axes);
    void ResizeWithHats(int32_t buttons, int32_t axes, int32_t hats);
    // previous := current; current := the new values (each when given, counts as resized).
    void Update(const float* buttons, const float* axes);
    void UpdateWithHats(const float* buttons, const float* axes, const int32_t* hats);
    // Stores the flag; a change queues "gamepad discovered" or "gamepad lost" (async system
    // event 75 with the pad's slot). Disconnecting zeroes every value and clears the options.
    void SetConnected(bool connected);
    bool Connected() const { return m_connected; }
    void SetDescription(const char* text);
    const char* Description() const { return m_description; }
    // Stores the GUID as text and takes the database's mapping for it ("No gamepad mapping
    // found for GUID ..." when there is none).
    void SetGUID(const std::array<uint8_t, 16>& guid);
    const std::string& GUID() const { return m_guid; }
    void SetMappingFromString(const char* text);
    void ClearMapping();
    const GamepadMapping* Mapping() const { return m_mapping; }
    // The mapping's text; empty with *has false when there is none.
    std::string GetMappingString(bool* has) const;
    // Options by name, ignoring case; no device adds any.
    bool FindOption(const char* name, RValue* value) const;
    bool SetOption(const char* name, const RValue* value);
    void AddOption(const char* name);
    void SetVibration(float left, float right);
    float VibrationLeft() const { return m_vibration_left; }
    float VibrationRight() const { return m_vibration_right; }

    float threshold = 0.5f;
    float deadzone = 0.0f;

    int32_t GetAxisCount() const { return m_connected ? int32_t(m_axes.size()) : 0; }
    int32_t GetButtonCount() const { return m_connected ? int32_t(m_buttons.size()) : 0; }
    int32_t GetHatCount() const { return m_connected ? int32_t(m_hats.size()) : 0; }
    int32_t GetHat(int32_t index) const;
    float AxisValue(int32_t index) const;
    bool ButtonCheck(int32_t index) const;
    bool ButtonPressed(int32_t index) const;
    bool ButtonReleased(int32_t index) const;
    float ButtonValue(int32_t index) const;

private:
    // A button value, current or previous; axis-as-button for indices with k_PadCross.
    float button_at(int32_t index, bool previous) const;
    void drop_own_mapping();

    bool m_connected = false;
    std::vector<float> m_buttons, m_previous_buttons;
    std::vector<float> m_axes, m_previous_axes;
    std::vector<int32_t> m_hats, m_previous_hats;
    GamepadMapping* m_mapping = nullptr;
    std::string m_guid;
    float m_vibration_left = 0, m_vibration_right = 0;
    char m_description[512] = {};
    struct Option {
        std::string name;
        RValue value;
        bool changed = false;
    };
    std::vector<Option> m_options;
};

// ---- the slot table ----
int32_t Gamepads_Count();
// The record in a slot, null outside 0..count-1 or for an empty slot.
Gamepad* Gamepads_At(int32_t slot);
// "Attempting to set gamepadcount to N"; a change reallocates the table, new slots empty.
void Gamepads_SetCount(int32_t count);
// Puts a record in a slot (the table owns it).
void Gamepads_Put(int32_t slot, Gamepad* pad);
// The slot of a record, -1 when it is not in the table.
int32_t Gamepads_SlotOf(const Gamepad* pad);
// Deletes every record and empties the table.
void Gamepads_FreeAll();
// Queues "gamepad discovered" for every connected slot, in slot order (a game restart).
void Gamepad_PostDiscovered();

// A script's button or axis constant (0x8001 and above) turned into the pad index of a slot.
int32_t Gamepad_MapButtonIndex(int32_t slot, int32_t constant);
int32_t Gamepad_MapAxisIndex(int32_t slot, int32_t constant);

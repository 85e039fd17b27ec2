// The game's options from the "OPTN" chunk: switches, the window colour and named constants.
#pragma once

#include <cstdint>

class DataReader;

struct GameOptions {
    // Set to their defaults by Options_Reset at the start of every load.
    bool show_cursor = true;
    bool alt_enter_fullscreen = true;
    bool freeze_when_inactive = false;
    bool always_offer_ignore = false;
    bool show_error_dialogs = true;
    // Fields the chunk fills and nothing reads: the fullscreen switch (the window follows
    // the header's flag instead), the other flag bits, and four values.
    bool fullscreen = false;
    uint64_t stored_flags = 0;        // bit n as in the newer layout's flags word
    int32_t value_10 = 100;
    int32_t value_24 = 0;
    int32_t value_28 = 0;
    uint32_t string_offset_34 = 0;
    bool value_38 = true;
    uint32_t window_colour_raw = 0xFFFFFF;
    int32_t version_major = 0;
    int32_t version_minor = 0;
    int32_t version_build = 0;
    int32_t version_revision = 0;

    // Start values of the process; the chunk changes them and Options_Reset does not.
    uint32_t window_colour = 0xFF000000;
    bool collision_compatibility = false;
    bool file_sandbox_off = false;
    uint32_t draw_colour = 0xFF000000;
    uint32_t start_draw_colour = 0xFFFFFFFF;
};

GameOptions& Game_Options();

// The defaults above for the fields Options_Reset owns.
void Options_Reset();
// Every field, array copy-on-write and the sleep margin back to their process start values;
// the restart loop calls it at the top of each pass so one game's options never reach the
// next game.
void Options_ResetProcessValues();

// Reads an "OPTN" payload (the reader's window is the payload). False only for a newer-layout
// chunk whose version is not 2, which changes nothing. A read past the payload fails the
// reader (the chunk walk reports it).
bool Options_Load(DataReader& payload);
// Registers Options_Load as the second-pass reader of "OPTN".
void Options_RegisterReader();

// "-noerrors" clears the show-error-dialogs option; Options_Reset sets it again.
void Options_SetShowErrorDialogs(bool on);

// Newer-layout constants the engine understands, and the layout's fixed offsets.
namespace optn {
constexpr int32_t k_new_layout_version = 2;
constexpr uint32_t k_new_constants_count = 0x3C;
constexpr uint32_t k_old_constants_count = 0x8C;
// Flag bits of the newer layout that the engine reads.
constexpr int k_bit_fullscreen = 0;
constexpr int k_bit_show_cursor = 4;
constexpr int k_bit_alt_enter = 9;
constexpr int k_bit_freeze = 15;
constexpr int k_bit_always_ignore = 21;
constexpr int k_bit_23 = 23;
constexpr int k_bit_collision_compat = 27;
constexpr int k_bit_sandbox_off = 28;
constexpr int k_bit_copy_on_write = 29;
}  // namespace optn

// Number texts of the constants: decimal with leading digits only (no digits: 0), and the
// "@@DrawColour" form whose base follows its prefix ("0x" hexadecimal, "0" octal).
int32_t Options_ParseDecimal(const char* text);
uint32_t Options_ParsePrefixed(const char* text);

// The "OPTN" reader: both layouts, the option defaults and the named constants.
#include "engine/runner/game_options.h"

#include <cstring>

#include "engine/core/errors_display.h"
#include "engine/core/ref_array.h"
#include "engine/core/timing.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/display.h"
#include "engine/draw/draw_state.h"
#include "engine/object/bounding_box.h"
#include "engine/runner/launch.h"

namespace {

GameOptions g_options;

constexpr int32_t k_start_sleep_margin = 10;

// Bits of the newer layout's flags word that are stored without anyone reading them.
constexpr int k_stored_bits[] = {1, 3, 5, 6, 8, 10, 11, 12, 13, 14, 16, 17, 18, 20, 22, 24, 25};

// The older layout's fields that map onto stored bits of the newer one: {offset, bit}.
struct OldBit {
    uint32_t offset;
    int bit;
};
constexpr OldBit k_old_stored_bits[] = {
    {0x04, 1},  {0x0C, 3},  {0x18, 5},  {0x1C, 6},  {0x34, 8},  {0x40, 10}, {0x44, 11},
    {0x48, 12}, {0x4C, 13}, {0x50, 14}, {0x5C, 16}, {0x6C, 17}, {0x74, 18}, {0x7C, 20},
    {0x84, 22},
};

void set_bit(uint64_t& word, int bit, bool on) {
    if (on) {
        word |= uint64_t(1) << bit;
    } else {
        word &= ~(uint64_t(1) << bit);
    }
}

bool bytecode_has_bit_23() { return GameData().header.version >= 5; }

void read_constants(DataReader& r, uint32_t count_at) {
    int32_t count = r.i32_at(count_at);
    if (!r.ok() || count <= 0) return;
    if (!r.seek(count_at + 4) || !r.fits(uint64_t(count), 8)) return;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t name_offset = r.u32();
        uint32_t value_offset = r.u32();
        const char* name = r.string_at(name_offset);
        const char* value = r.string_at(value_offset);
        if (!r.ok()) return;
        if (name == nullptr) continue;
        if (value == nullptr) value = "";
        if (std::strcmp(name, "@@SleepMargin") == 0) {
            Timing_SetSleepMargin(Options_ParseDecimal(value));
        } else if (std::strcmp(name, "@@DrawColour") == 0) {
            g_options.draw_colour = g_options.start_draw_colour = Options_ParsePrefixed(value);
        } else if (std::strcmp(name, "@@VersionMajor") == 0) {
            g_options.version_major = Options_ParseDecimal(value);
        } else if (std::strcmp(name, "@@VersionMinor") == 0) {
            g_options.version_minor = Options_ParseDecimal(value);
        } else if (std::strcmp(name, "@@VersionBuild") == 0) {
            g_options.version_build = Options_ParseDecimal(value);
        } else if (std::strcmp(name, "@@VersionRevision") == 0) {
            g_options.version_revision = Options_ParseDecimal(value);
        }
    }
}

bool load_new_layout(DataReader& r) {
    if (r.i32_at(0x04) != optn::k_new_layout_version) return false;
    const LaunchOptions& launch = Launch_Options();
    GameOptions& o = g_options;
    uint64_t flags = r.u64_at(0x08);
    auto bit = [flags](int n) { return ((flags >> n) & 1) != 0; };
    o.fullscreen = bit(optn::k_bit_fullscreen) && !launch.in_a_window;
    for (int b : k_stored_bits) set_bit(o.stored_flags, b, bit(b));
    o.show_cursor = bit(optn::k_bit_show_cursor);
    o.alt_enter_fullscreen = bit(optn::k_bit_alt_enter);
    o.freeze_when_inactive = bit(optn::k_bit_freeze);
    o.always_offer_ignore = bit(optn::k_bit_always_ignore);
    if (bytecode_has_bit_23()) set_bit(o.stored_flags, optn::k_bit_23, bit(optn::k_bit_23));
    o.collision_compatibility = bit(optn::k_bit_collision_compat);
    // A wallpaper is never let out of the sandbox, whatever the game asks for.
    o.file_sandbox_off = bit(optn::k_bit_sandbox_off) && !launch.wallpaper;
    g_ArrayCopyOnWrite = bit(optn::k_bit_copy_on_write);

    o.value_10 = r.i32_at(0x10);
    o.window_colour_raw = r.u32_at(0x14);
    o.window_colour = o.window_colour_raw | 0xFF000000u;
    o.value_24 = r.i32_at(0x24);
    o.value_28 = r.i32_at(0x28);
    o.string_offset_34 = r.u32_at(0x34);
    o.value_38 = r.i32_at(0x38) != 0;
    read_constants(r, optn::k_new_constants_count);
    return true;
}

void load_old_layout(DataReader& r) {
    const LaunchOptions& launch = Launch_Options();
    GameOptions& o = g_options;
    auto on = [&r](uint32_t offset) { return r.u32_at(offset) != 0; };
    o.fullscreen = on(0x00) && !launch.in_a_window;
    for (const OldBit& b : k_old_stored_bits) set_bit(o.stored_flags, b.bit, on(b.offset));
    o.show_cursor = on(0x10);
    o.value_10 = r.i32_at(0x14);
    o.window_colour_raw = r.u32_at(0x20);
    o.window_colour = o.window_colour_raw | 0xFF000000u;
    o.value_24 = r.i32_at(0x38);
    o.alt_enter_fullscreen = on(0x3C);
    o.value_28 = r.i32_at(0x54);
    o.freeze_when_inactive = on(0x58);
    set_bit(o.stored_flags, 24, false);
    set_bit(o.stored_flags, 25, false);
    o.string_offset_34 = r.u32_at(0x68);
    o.value_38 = r.i32_at(0x70) != 0;
    o.always_offer_ignore = on(0x80);
    if (bytecode_has_bit_23()) set_bit(o.stored_flags, optn::k_bit_23, on(0x88));
    read_constants(r, optn::k_old_constants_count);
}

// The options take effect where they are read: the error dialog's Ignore button, the
// collision boxes, the window's clear colour and the drawing state's colour.
void apply() {
    const GameOptions& o = g_options;
    Error_SetAlwaysOfferIgnore(o.always_offer_ignore);
    Object_SetIntegerBoundingBoxes(o.collision_compatibility);
    Window_SetColour(o.window_colour);
    Draw_SetColour(o.draw_colour & 0xFFFFFFu);
    Draw_SetAlpha(float(o.draw_colour >> 24) / 255.0f);
}

void optn_reader(ChunkContext& chunk) { Options_Load(chunk.payload); }

}  // namespace

GameOptions& Game_Options() { return g_options; }

void Options_Reset() {
    GameOptions& o = g_options;
    o.show_cursor = true;
    o.alt_enter_fullscreen = true;
    o.freeze_when_inactive = false;
    o.always_offer_ignore = false;
    Options_SetShowErrorDialogs(true);
    o.fullscreen = false;
    o.stored_flags = 0;
    o.value_10 = 100;
    o.value_24 = 0;
    o.value_28 = 0;
    o.string_offset_34 = 0;
    o.value_38 = true;
    o.window_colour_raw = 0xFFFFFF;
    o.version_major = o.version_minor = o.version_build = o.version_revision = 0;
    apply();
}

void Options_ResetProcessValues() {
    g_options = GameOptions{};
    g_ArrayCopyOnWrite = true;
    Timing_SetSleepMargin(k_start_sleep_margin);
    apply();
}

void Options_SetShowErrorDialogs(bool on) {
    g_options.show_error_dialogs = on;
    Error_SetDialogsEnabled(on);
}

bool Options_Load(DataReader& payload) {
    int32_t marker = payload.i32_at(0x00);
    if (!payload.ok()) return true;  // the failed read has already stopped the chunk
    if (marker < 0) {
        if (!load_new_layout(payload)) return false;
    } else {
        load_old_layout(payload);
    }
    apply();
    return true;
}

void Options_RegisterReader() { RegisterChunkReader("OPTN", ChunkPass::Second, optn_reader); }

int32_t Options_ParseDecimal(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

uint32_t Options_ParsePrefixed(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint32_t value = 0;  // kept to 32 bits as it is read, as a colour is
    for (;; ++p) {
        uint32_t digit;
        if (*p >= '0' && *p <= '9') {
            digit = uint32_t(*p - '0');
        } else if (*p >= 'a' && *p <= 'f') {
            digit = uint32_t(*p - 'a' + 10);
        } else if (*p >= 'A' && *p <= 'F') {
            digit = uint32_t(*p - 'A' + 10);
        } else {
            break;
        }
        if (digit >= base) break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

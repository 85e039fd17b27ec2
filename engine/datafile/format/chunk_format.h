// Layout of the game data file shared by the runner's readers and the datapack writer.
#pragma once

#include <cstdint>

namespace datafile {

// A chunk tag is its four letters read as one little-endian word, so the bytes
// 'G','E','N','8' in file order give the tag "GEN8".
constexpr uint32_t make_tag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
           uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

// The starting key of the running 8-bit key that scrambles each text of a skeleton block:
// byte i is stored as plain + k (mod 256), then k := k (k + 1) mod 256.
constexpr uint32_t k_SkeletonScrambleSeed = 0x5B;

constexpr uint32_t k_form_header_size = 8;  // "FORM" and the payload size
constexpr uint32_t k_chunk_header_size = 8; // tag and payload length

// The bytecode version datapack writes. It is past 15, so the interpreted-code tables use
// the new layout, and past 14, so the general chunk carries the game speed.
constexpr uint8_t k_written_bytecode_version = 17;
constexpr uint8_t k_new_code_layout_version = 15;

// Offsets inside the general chunk ("GEN8") payload.
namespace gen {
constexpr uint32_t k_quiet = 0x00;
constexpr uint32_t k_version = 0x01;
constexpr uint32_t k_config_name = 0x08;
constexpr uint32_t k_instance_id_counter = 0x0C;
constexpr uint32_t k_saved_id_counter = 0x10;
constexpr uint32_t k_game_id = 0x14;
constexpr uint32_t k_reserved_words = 0x18; // four words kept with the game id
constexpr uint32_t k_project_name = 0x28;
constexpr uint32_t k_window_width = 0x3C;   // version 8 and up
constexpr uint32_t k_window_height = 0x40;
constexpr uint32_t k_info_flags = 0x44;
constexpr uint32_t k_unused_block = 0x48;   // 20 bytes, then a 64-bit word at 0x5C
constexpr uint32_t k_unused_block_size = 20;
constexpr uint32_t k_unused_u64 = 0x5C;
constexpr uint32_t k_display_name = 0x64;   // version 10 and up
constexpr uint32_t k_field_68 = 0x68;       // version 11 and up
constexpr uint32_t k_target_flags = 0x70;   // version 12 and up
constexpr uint32_t k_field_78 = 0x78;       // version 13 and up
constexpr uint32_t k_field_7c = 0x7C;       // version 14 and up
constexpr uint32_t k_speed_gap = 40;        // bytes between the room order and the game speed

// Info-flag bits the engine reads.
constexpr uint32_t k_flag_fullscreen = 0x1;
constexpr uint32_t k_flag_keep_aspect = 0x10;
constexpr uint32_t k_flag_show_cursor = 0x20;
constexpr uint32_t k_flag_resizable = 0x40;
constexpr uint32_t k_flag_no_external = 0x1000;
constexpr uint32_t k_flag_roaming_save = 0x2000;
constexpr uint32_t k_flag_borderless = 0x4000;
constexpr uint32_t k_flag_extension = 0x10000;

// Where the room-order count sits for a header version; the indices follow it.
constexpr uint32_t room_order_offset(uint32_t version)
{
    if (version < 8) return 0x2C;
    if (version < 10) return 0x64;
    if (version == 10) return 0x68;
    if (version == 11) return 0x70;
    if (version == 12) return 0x78;
    if (version == 13) return 0x7C;
    return 0x80;
}
} // namespace gen

// Size of the operand that follows an interpreted instruction, by its data-type nibble.
constexpr uint32_t vm_operand_size(uint32_t type)
{
    switch (type & 0xF) {
    case 0: case 3: return 8;
    case 1: case 2: case 4: case 5: case 6: case 7: return 4;
    default: return 0;
    }
}

// Bytes of a whole interpreted instruction: its word, the operand bit 30 announces, and for a
// "call" by int32 function id without an operand (opcode 0x99, first type 2) the id in the
// word that follows.
constexpr uint32_t vm_instruction_size(uint32_t word)
{
    if ((word >> 24) == 0x99 && ((word >> 16) & 0xF) == 2) return 8;
    return 4 + ((word & (1u << 30)) ? vm_operand_size((word >> 16) & 0xF) : 0);
}

} // namespace datafile

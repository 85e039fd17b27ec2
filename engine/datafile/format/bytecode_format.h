// The bytecode's names as the disassembler prints them and listings spell them: the opcodes
// with their mnemonics, the type suffixes, the sub-operations of opcode 0xFF and the instance
// selectors. Shared by the engine's disassembler and datapack's listing assembler.
#pragma once

#include <cstdint>

namespace bytecode_format {

struct OpcodeName {
    uint8_t opcode;
    const char* name;
};

// Every opcode of the machine; "call" appears twice (0x99 through a value, 0xD9 by id).
constexpr OpcodeName k_Opcodes[] = {
    {0x05, "popv"}, {0x07, "conv"},    {0x08, "mul"},    {0x09, "div"},    {0x0A, "rem"},    {0x0B, "mod"},
    {0x0C, "add"},  {0x0D, "sub"},     {0x0E, "and"},    {0x0F, "or"},     {0x10, "xor"},    {0x11, "neg"},
    {0x12, "not"},  {0x13, "shl"},     {0x14, "shr"},    {0x15, "set"},    {0x45, "pop"},    {0x80, "pushv"},
    {0x84, "push.i"}, {0x86, "dup"},   {0x99, "call"},   {0x9C, "ret"},    {0x9D, "exit"},   {0x9E, "popz"},
    {0xB6, "b"},    {0xB7, "bt"},      {0xB8, "bf"},     {0xBA, "pushenv"}, {0xBB, "popenv"}, {0xC0, "push"},
    {0xC1, "push.l"}, {0xC2, "push.g"}, {0xC3, "push.b"}, {0xD9, "call"},
};

// Sub-operations of opcode 0xFF by -immediate - 1; every other immediate is "break".
constexpr const char* k_BreakNames[] = {"chkindex", "pushaf",   "popaf",       "pushac",    "setowner", "isstaticok",
                                        "setstatic", "savearef", "restorearef", "isnullish", "pushref"};

constexpr const char* k_TypeSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                            ".~", ".u", "",   "",   "",   "",   "",   ".e"};

inline const char* opcode_name(uint32_t opcode, int32_t immediate)
{
    if ((opcode & 0xFF) == 0xFF) {
        if (immediate <= -1 && immediate >= -11) return k_BreakNames[-immediate - 1];
        return "break";
    }
    for (const OpcodeName& o : k_Opcodes)
        if (o.opcode == (opcode & 0xFF)) return o.name;
    return "unknown";
}

// Instance selectors a listing may name.
struct SelectorName {
    int32_t value;
    const char* name;
};
constexpr SelectorName k_Selectors[] = {
    {-1, "self"},     {-2, "other"},   {-3, "all"},       {-4, "noone"},     {-5, "global"},
    {-6, "builtin"},  {-7, "local"},   {-8, "selflocal"}, {-9, "stacktop"},  {-10, "keyed"},
    {-13, "outer"},   {-14, "unset"},  {-15, "arguments"}, {-16, "static"},
};

} // namespace bytecode_format

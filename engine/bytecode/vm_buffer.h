// The bytecode: instruction words, opcodes, data types and operands, the code buffer that holds
// one piece of bytecode with the tables prepared for its dispatch, the check that refuses code
// that would run outside its buffer, the line maps and the disassembler.
#pragma once

#include <cstdint>
#include <string>

struct VMContext;
class DummyConsole;

// Data types: the 4-bit codes of an instruction's type fields.
enum VMDataType : uint32_t {
    k_VMDouble = 0,
    k_VMFloat = 1,
    k_VMInt32 = 2,
    k_VMInt64 = 3,
    k_VMBool = 4,
    k_VMVariable = 5,
    k_VMString = 6,
    k_VMDebugString = 7,
    k_VMDelete = 8,
    k_VMUnsetMark = 9,
    k_VMSmall = 15,
};

// Opcode bytes.
namespace vmop {
constexpr uint8_t popv = 0x05, conv = 0x07, mul = 0x08, div = 0x09, rem = 0x0A, mod = 0x0B, add = 0x0C,
                  sub = 0x0D, and_ = 0x0E, or_ = 0x0F, xor_ = 0x10, neg = 0x11, not_ = 0x12, shl = 0x13,
                  shr = 0x14, set = 0x15, pop = 0x45, pushv = 0x80, pushi = 0x84, dup = 0x86, callv = 0x99,
                  ret = 0x9C, exit = 0x9D, popz = 0x9E, b = 0xB6, bt = 0xB7, bf = 0xB8, pushenv = 0xBA,
                  popenv = 0xBB, push = 0xC0, pushl = 0xC1, pushg = 0xC2, pushb = 0xC3, call = 0xD9, brk = 0xFF;
}

// The opcode's form bits.
constexpr uint32_t k_VMBranchBit = 0x20;
constexpr uint32_t k_VMOperandBit = 0x40;
constexpr uint32_t k_VMSingleTypeBit = 0x80;
// The word the debugger plants at a breakpoint.
constexpr uint32_t k_VMBreakWord = 0xFFFF0000u;

inline uint32_t VM_Opcode(uint32_t word) { return word >> 24; }
inline uint32_t VM_Type1(uint32_t word) { return (word >> 16) & 0xF; }
inline uint32_t VM_Type2(uint32_t word) { return (word >> 20) & 0xF; }
inline int32_t VM_Immediate(uint32_t word) { return int16_t(word & 0xFFFF); }
// A branch's target: its own offset plus 4 x the sign-extended low 23 bits.
inline int32_t VM_BranchTarget(int32_t offset, uint32_t word)
{
    int32_t words = int32_t(word << 9) >> 9;
    return offset + 4 * words;
}

// Operand bytes after a word whose opcode has bit 0x40, by its first data type; stack bytes of
// an item of the type.
int32_t VM_OperandSize(uint32_t type);
// Bytes of the whole instruction that starts with word: the word, its operand, and for a
// "call" by int32 id without an operand (0x99) the id word after it.
int32_t VM_InstructionSize(uint32_t word);
int32_t VM_StackSize(uint32_t type);
// The mnemonic of an opcode ("unknown" outside the table; 0xFF by its immediate).
const char* VM_OpcodeName(uint32_t opcode, uint32_t word);
// The type suffix (".i" ...), empty for 10-14.
const char* VM_TypeSuffix(uint32_t type);

// A handler: (word, stack top, operand bytes, context) -> new stack top.
using VMOpHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* context);

// One piece of bytecode. Code bytes inside the loaded game data are borrowed; other code is
// owned and freed with the buffer.
class VMBuffer {
public:
    VMBuffer(uint8_t* code, int32_t size, bool owned);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    // Builds the handler and instruction-index tables, or adopts those of the buffer first
    // prepared over the same bytes. False, with the reason, when the code is refused (see
    // VM_CheckCode); a refused buffer keeps no tables.
    bool Prepare(std::string* error = nullptr);
    // Frees the tables when this buffer owns them (it was registered first for its bytes).
    void ReleasePrepared();

    int32_t m_size = 0;
    int32_t m_locals = 0;
    int32_t m_args = 0;
    uint8_t* m_code = nullptr;
    VMOpHandler* m_handlers = nullptr;
    int32_t* m_index = nullptr;
    bool m_owned = false;
};

// Whether code may run: every instruction's operand lies inside the buffer, every branch
// lands on the start of an instruction or on the end of the code, and the code ends with a
// whole instruction. The reason goes to error.
bool VM_CheckCode(const uint8_t* code, int32_t size, std::string* error);

// The handler table by opcode slot (the opcode's low five bits).
extern const VMOpHandler VMOpTable[32];

// Line maps: {code offset, character offset} pairs sorted by code offset.
struct LineMapEntry {
    int32_t code_offset;
    int32_t char_offset;
};
const LineMapEntry* LineMap_FindEntry(const VMBuffer* map, int32_t code_offset);
// The line of the text the entry's character lies on (line directives "#line N file" counted),
// -1 without an entry; file receives the directive's file name when there is one.
int32_t LineMap_MapToSourceLine(const LineMapEntry* entry, const char* text, std::string* file = nullptr);
// The text of that line, "<unknown source line>" without an entry.
std::string LineMap_GetSourceLine(const LineMapEntry* entry, const char* text);

// Names the disassembler uses for operands; the app points them at the running game's tables.
struct VMNameHooks {
    const char* (*builtin_name)(int32_t index) = nullptr;    // a built-in function's name
    const char* (*variable_name)(int32_t id) = nullptr;      // a variable's name
    const char* (*string_entry)(int32_t index) = nullptr;    // the data file's string n
};
VMNameHooks& VM_NameHooks();

// One line of disassembly for the instruction at offset (without the line break); answers the
// offset of the next instruction.
int32_t VM_DisassembleLine(const uint8_t* code, int32_t size, int32_t offset, std::string* line);
int32_t VM_DisassembleInstruction(const char* name, const uint8_t* code, int32_t size, int32_t offset,
                                  DummyConsole& console);
void VM_DisassembleBuffer(const char* name, const VMBuffer& buffer, DummyConsole& console);

// The debug strings of the debugger's code while it runs (type-7 operands index them).
void VM_SetDebugStrings(const char* const* strings, int32_t count);
const char* VM_DebugString(int32_t index);

// The debugger's code blobs: a name, bytecode, the places where variable and function ids and
// debug strings go, read with every length and offset checked, patched, and evaluated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RValue;
class IBuffer;
class VMBuffer;

// One blob as the debugger sends it (all integers u32 little-endian; a text is a u32 byte
// count and that many bytes, the last a zero).
struct VMCodeBlob {
    struct VariableUse {
        std::string name;
        std::vector<std::pair<uint32_t, uint32_t>> uses;  // {kind, offset of the instruction}
    };
    struct FunctionUse {
        std::string name;
        std::vector<uint32_t> offsets;
    };
    std::string name;
    std::vector<uint8_t> code;
    std::vector<VariableUse> variables;
    std::vector<FunctionUse> functions;
    std::vector<std::string> debug_strings;
    std::vector<uint32_t> string_pushes;  // offsets of the operands of string pushes
};

// The longest text and the most code bytes a blob may carry.
constexpr uint32_t k_VMBlobMaxText = 4096;
constexpr uint32_t k_VMBlobMaxCode = 1 << 20;

// Reads one blob from bytes[*at, size): true and *at moved past it, or false with the reason
// (a length past the end, an offset outside the code or not on a word, a text too long).
bool VM_ReadCodeBlob(const uint8_t* bytes, size_t size, size_t* at, VMCodeBlob* blob, std::string* error);

// Where a function fix-up puts the id: a watch writes the word at the offset itself, a
// breakpoint condition the word after it (the operand of the instruction at the offset).
enum class VMFunctionFixup { AtOffset, AfterOffset };

// Patches the blob's code: variable ids (the low 27 bits of the operand after each instruction,
// by Variable_FindForDebugger), function ids (Code_FindFunctionId, -1 for an unknown name) and
// string pushes (the instruction before each operand becomes a push of a debug string). False
// when a variable is unknown, its name in unresolved; the rest is patched all the same.
bool VM_ApplyCodeBlobFixups(VMCodeBlob* blob, VMFunctionFixup functions, std::string* unresolved);

// Runs blob code through the debugger's evaluation (VM_DebugHooks().evaluate) with the blob's debug
// strings in force; result receives its value, or the text "Unable to evaluate" when the code
// was refused or failed.
void VM_EvaluateBlob(const char* name, VMCodeBlob* blob, RValue* result);

// Reads one breakpoint-condition blob from the buffer's position (moving past what it read),
// patches it, evaluates it and answers the value. A blob that cannot be read, names an unknown
// variable or fails to run answers "Unable to evaluate".
RValue VM_LoadCodeFromBuffer(IBuffer* buffer);

// The text an evaluation answers when it fails.
extern const char* const k_VMUnableToEvaluate;

// The listing assembler: bytecode from text in the disassembler's syntax, with the names its
// variable, function and string operands use, for the "CODE", "VARI" and "FUNC" writers.
//
// One instruction a line: the mnemonic with its type suffixes and its operand as the
// disassembler prints them ("push.i 5", "add.i.i", "pop.v.v $x$", "call.i show_debug_message",
// "b 0x00000010"), then, after ";", what the disassembly does not show: the instance selector of
// a variable ("self", "other", "global", "local", "builtin", "all", "noone", "stacktop", "keyed",
// "selflocal", "outer", "unset", "arguments", "static", or a number), "array" (an index on the
// stack), "ref" (array-reference access), "argc=N", "cmp=N" (the comparison kind of "set"),
// "mode=N" (an operator's form), "imm=N" (the raw immediate), "unsigned" ("shr"), "struct"
// ("pushenv" over a struct) and "exit" (the early "popenv"), and "var=NAME" for a variable
// operand printed "$unknown$". A branch may name a label ("loop:" on a line of its own);
// "#" starts a comment line. "word" makes a "call.i" the form without an operand, whose
// function id is the word after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

struct AssembledCode {
    std::vector<uint8_t> bytes;
    struct Use {
        std::string name;
        uint32_t offset;  // variables: the instruction's offset; functions and strings: the operand's
        int32_t kind = 0;  // variables: the selector kind written to "VARI"
    };
    std::vector<Use> variables;
    std::vector<Use> functions;
    std::vector<Use> strings;
    // The line map: per instruction, its code offset and the character offset (UTF-8
    // sequences) of its line in the listing, which serves as the code's source text.
    struct LinePos {
        uint32_t code_offset;
        uint32_t char_offset;
    };
    std::vector<LinePos> lines;
};

bool assemble_listing(const std::string& text, AssembledCode* out, std::string* error);

} // namespace datapack

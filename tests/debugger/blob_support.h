// Test debuggers' code blobs: a listing assembled with datapack's assembler and wrapped as a
// debugger sends it, with the fix-ups of its variables, functions and strings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/datapack/lib/bytecode_asm.h"

namespace blobtest {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u32(uint32_t v) { return put(&v, 4); }
    Bytes& text(const std::string& s)
    {
        u32(uint32_t(s.size() + 1));
        return put(s.c_str(), s.size() + 1);
    }
    Bytes& put(const std::vector<uint8_t>& bytes) { return put(bytes.data(), bytes.size()); }
    Bytes& put(const void* p, size_t n)
    {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
};

// A blob as a debugger compiles one: the listing's variables and functions become fix-ups,
// its quoted strings debug strings pushed through string-push fix-ups. A condition's function
// fix-ups name the instruction, a watch's the operand itself.
inline std::vector<uint8_t> Blob(const std::string& listing, bool condition)
{
    datapack::AssembledCode code;
    std::string error;
    EXPECT_TRUE(datapack::assemble_listing(listing, &code, &error)) << error;
    Bytes blob;
    blob.text("expr");
    for (size_t i = 0; i < code.strings.size(); ++i) {
        const uint32_t index = uint32_t(i);
        std::memcpy(&code.bytes[code.strings[i].offset], &index, 4);
    }
    blob.u32(uint32_t(code.bytes.size())).put(code.bytes.data(), code.bytes.size());
    blob.u32(uint32_t(code.variables.size()));
    for (const auto& v : code.variables) blob.text(v.name).u32(1).u32(0).u32(v.offset);
    blob.u32(uint32_t(code.functions.size()));
    for (const auto& f : code.functions) blob.text(f.name).u32(1).u32(condition ? f.offset - 4 : f.offset);
    blob.u32(uint32_t(code.strings.size()));
    for (const auto& s : code.strings) blob.text(s.name);
    blob.u32(uint32_t(code.strings.size()));
    for (const auto& s : code.strings) blob.u32(s.offset);
    return blob.b;
}

} // namespace blobtest

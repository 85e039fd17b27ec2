// The interpreted-code chunks: "CODE" with one entry per function row (bytecode for the rows
// the manifest gives a listing), and the "VARI" and "FUNC" chains through which the engine
// patches variable ids and function ids into that bytecode as it loads.
#include "tools/datapack/lib/code_writer.h"

#include <algorithm>
#include <map>

#include "tools/datapack/lib/bytecode_asm.h"

namespace datapack {

namespace {

struct Layout {
    std::vector<AssembledCode> code;  // by function row
    std::vector<uint32_t> at;          // payload position of each row's bytecode
    uint32_t entries_at = 0;
    // Occurrences by name, as payload positions (variables: the instruction; functions: the
    // operand word), in ascending order.
    std::map<std::string, std::vector<std::pair<uint32_t, int32_t>>> variables;
    std::map<std::string, std::vector<uint32_t>> functions;
};

bool lay_out(const Manifest& m, Layout* out, std::string* error)
{
    const size_t count = m.functions.size();
    out->code.resize(count);
    out->at.assign(count, 0);
    out->entries_at = uint32_t(4 + 4 * count);
    uint32_t position = out->entries_at + uint32_t(20 * count);
    for (size_t row = 0; row < count; ++row) {
        auto it = m.bytecode.find(m.functions[row].name);
        if (it == m.bytecode.end()) continue;
        std::string why;
        if (!assemble_listing(it->second, &out->code[row], &why)) {
            if (error) *error = m.functions[row].name + ": " + why;
            return false;
        }
        out->at[row] = position;
        for (const AssembledCode::Use& u : out->code[row].variables)
            out->variables[u.name].push_back({position + u.offset, u.kind});
        for (const AssembledCode::Use& u : out->code[row].functions) out->functions[u.name].push_back(position + u.offset);
        position += uint32_t(out->code[row].bytes.size());
    }
    for (auto& [name, uses] : out->variables) std::sort(uses.begin(), uses.end());
    for (auto& [name, uses] : out->functions) std::sort(uses.begin(), uses.end());
    return true;
}

void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + size_t(i)]) << (8 * i);
    return v;
}

} // namespace

bool write_code_chunks_code(const Manifest& m, DataFileWriter& f, std::string* error)
{
    ChunkBuilder& c = f.add_chunk("CODE");
    if (m.bytecode.empty()) return true;
    Layout layout;
    if (!lay_out(m, &layout, error)) return false;
    const size_t count = m.functions.size();
    c.u32(uint32_t(count));
    for (size_t row = 0; row < count; ++row) c.self_ref(layout.entries_at + 20 * row);
    for (size_t row = 0; row < count; ++row) {
        const uint32_t entry = uint32_t(c.size());
        c.string_ref(m.functions[row].name);
        c.u32(uint32_t(layout.code[row].bytes.size()));
        c.u32(0);  // locals and arguments are declared by the code itself
        c.i32(layout.at[row] != 0 ? int32_t(layout.at[row]) - int32_t(entry + 12) : 0);
        c.u32(0);
    }
    // The code, with each operand that names a variable or function holding the distance to
    // the next occurrence of the same name (the engine follows the chains and patches ids in).
    std::vector<uint8_t> bytes;
    for (size_t row = 0; row < count; ++row) bytes.insert(bytes.end(), layout.code[row].bytes.begin(), layout.code[row].bytes.end());
    const uint32_t base = layout.entries_at + uint32_t(20 * count);
    for (const auto& [name, uses] : layout.variables) {
        for (size_t k = 0; k < uses.size(); ++k) {
            const uint32_t distance = k + 1 < uses.size() ? uses[k + 1].first - uses[k].first : 0;
            const size_t operand = uses[k].first + 4 - base;
            const uint32_t old = get_u32(bytes, operand);
            put_u32(bytes, operand, (old & 0xF0000000u) | (distance & 0x07FFFFFFu));
        }
    }
    for (const auto& [name, uses] : layout.functions) {
        for (size_t k = 0; k < uses.size(); ++k) {
            const uint32_t distance = k + 1 < uses.size() ? uses[k + 1] - uses[k] : 0;
            put_u32(bytes, uses[k] - base, distance);
        }
    }
    c.bytes(bytes.data(), bytes.size());
    for (size_t row = 0; row < count; ++row)
        for (const AssembledCode::Use& u : layout.code[row].strings) c.string_index_at(layout.at[row] + u.offset, u.name);
    return true;
}

bool write_code_chunks_vari(const Manifest& m, DataFileWriter& f, std::string* error)
{
    ChunkBuilder& c = f.add_chunk("VARI");
    if (m.bytecode.empty()) return true;
    Layout layout;
    if (!lay_out(m, &layout, error)) return false;
    if (layout.variables.empty()) return true;
    c.u32(0);  // the compiled game's own counts stand
    c.u32(0);
    c.u32(0);
    for (const auto& [name, uses] : layout.variables) {
        c.string_ref(name);
        c.i32(uses.front().second);
        c.i32(0);
        c.u32(uint32_t(uses.size()));
        c.chunk_ref("CODE", uses.front().first);
    }
    return true;
}

bool write_code_chunks_func(const Manifest& m, DataFileWriter& f, std::string* error)
{
    ChunkBuilder& c = f.add_chunk("FUNC");
    if (m.bytecode.empty()) return true;
    Layout layout;
    if (!lay_out(m, &layout, error)) return false;
    c.u32(uint32_t(layout.functions.size()));
    for (const auto& [name, uses] : layout.functions) {
        c.string_ref(name);
        c.u32(uint32_t(uses.size()));
        c.chunk_ref("CODE", uses.front());
    }
    return true;
}

} // namespace datapack

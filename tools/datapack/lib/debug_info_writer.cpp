// The debug-info file writer (layout in engine/datafile/format/debug_info_format.h).
#include "tools/datapack/lib/debug_info_writer.h"

#include <filesystem>
#include <system_error>

#include "engine/core/file_write.h"
#include "engine/datafile/format/debug_info_format.h"
#include "tools/datapack/lib/bytecode_asm.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/room_writer.h"

namespace datapack {

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    size_t size() const { return b.size(); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void tag(const char* t) { b.insert(b.end(), t, t + 4); }
    void text(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    void patch(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
};

} // namespace

bool build_debug_info_file(const Manifest& m, std::vector<uint8_t>* out, std::string* error)
{
    out->clear();
    if (m.bytecode.empty()) return true;
    std::vector<RoomSpec> rooms;
    if (!rooms_from_manifest(m, &rooms, error)) return false;

    Bytes f;
    f.tag("FORM");
    f.u32(0);

    // DBGI: one slot per function row; rows with bytecode point at their record.
    const size_t rows = m.functions.size();
    f.tag("DBGI");
    const size_t dbgi_length = f.size();
    f.u32(0);
    f.u32(uint32_t(rows));
    for (size_t i = 0; i < rows; ++i) f.u32(uint32_t(i));
    f.u32(uint32_t(rows));
    const size_t offsets_at = f.size();
    for (size_t i = 0; i < rows; ++i) f.u32(0);
    for (size_t row = 0; row < rows; ++row) {
        auto it = m.bytecode.find(m.functions[row].name);
        if (it == m.bytecode.end()) continue;
        AssembledCode code;
        std::string why;
        if (!assemble_listing(it->second, &code, &why)) {
            if (error) *error = m.functions[row].name + ": " + why;
            return false;
        }
        f.patch(offsets_at + 4 * row, uint32_t(f.size()));
        f.u32(uint32_t(2 * code.lines.size()));
        for (const AssembledCode::LinePos& l : code.lines) {
            f.u32(l.code_offset);
            f.u32(l.char_offset);
        }
        f.u32(uint32_t(it->second.size()));
        f.text(it->second);
    }
    f.patch(dbgi_length, uint32_t(f.size() - dbgi_length - 4));

    // INST: the names of the instances' creation code, in the order the engine counts them.
    std::vector<std::string> names;
    for (const RoomSpec& r : rooms) {
        if (!r.present) continue;
        for (const RoomInstanceSpec& s : r.instances)
            if (s.object >= 0 && s.creation_code >= 0 && size_t(s.creation_code) < rows)
                names.push_back(m.functions[size_t(s.creation_code)].name);
    }
    f.tag("INST");
    const size_t inst_length = f.size();
    f.u32(0);
    f.u32(uint32_t(names.size()));
    const size_t names_at = f.size();
    for (size_t i = 0; i < names.size(); ++i) f.u32(0);
    for (size_t i = 0; i < names.size(); ++i) {
        f.patch(names_at + 4 * i, uint32_t(f.size()));
        f.text(names[i]);
    }
    f.patch(inst_length, uint32_t(f.size() - inst_length - 4));
    f.patch(4, uint32_t(f.size() - 8));
    *out = std::move(f.b);
    return true;
}

bool write_debug_info_file(const Manifest& m, const std::string& data_path, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!build_debug_info_file(m, &bytes, error)) return false;
    const std::string path = datafile::debug_info_path(data_path);
    if (bytes.empty()) {
        // A file left by an earlier build with bytecode would hand the runner line maps and
        // instance names of code this data file no longer has.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) {
            if (error) *error = "cannot remove the stale debug-info file " + path + ": " + ec.message();
            return false;
        }
        return true;
    }
    return File_WriteWhole(path.c_str(), bytes.data(), bytes.size(), error);
}

} // namespace datapack

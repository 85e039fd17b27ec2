// The debug-info file: the same chunk container as the game data file, read whole.
#include "engine/datafile/debug_info.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/file_read.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/datafile/format/chunk_format.h"
#include "engine/datafile/format/debug_info_format.h"
#include "engine/datafile/game_data.h"

namespace {

struct DebugInfo {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> indices; // code index -> position in offsets
    std::vector<uint32_t> offsets; // record offsets (0 none), checked to lie inside the file
    uint32_t script_table = 0;
    uint32_t instances = 0;
    std::vector<uint32_t> instance_names;  // offsets of zero-terminated names inside the file
};

// Whether a zero-terminated text starts at offset inside bytes.
bool text_at(const std::vector<uint8_t>& bytes, uint32_t offset)
{
    if (offset == 0 || offset >= bytes.size()) return false;
    return std::memchr(bytes.data() + offset, 0, bytes.size() - offset) != nullptr;
}

DebugInfo g_info;

bool walk(DebugInfo& info)
{
    const uint32_t size = uint32_t(info.bytes.size());
    uint8_t* data = info.bytes.data();
    ReadErrors errors;
    DataReader file(data, size, 0, size, &errors);
    if (size < 8 || uint64_t(file.u32_at(4)) + 8 != size) return false;
    TConsole* trace = DataFile_TraceConsole();
    uint32_t pos = 8;
    while (pos < size && file.ok()) {
        DataReader head = file.window(pos, 8);
        uint32_t tag = head.u32_at(0);
        uint32_t length = head.u32_at(4);
        DataReader chunk = file.window(pos + 8 <= size ? pos + 8 : size, length);
        if (!chunk.ok()) break;
        char text[5];
        ChunkTagText(tag, text);
        if (trace) trace->Output("Process Chunk: %s   %d\n", text, int32_t(length));
        if (tag == datafile::make_tag("DBGI")) {
            uint32_t a = chunk.u32();
            if (!chunk.fits(a, 4)) break;
            info.indices.resize(a);
            for (uint32_t i = 0; i < a; ++i) info.indices[i] = chunk.u32();
            uint32_t b = chunk.u32();
            if (!chunk.fits(b, 4)) break;
            info.offsets.resize(b);
            for (uint32_t i = 0; i < b; ++i) {
                uint32_t off = chunk.u32();
                // A record must start inside the file; a stray offset is treated as none.
                info.offsets[i] = off < size ? off : 0;
            }
        } else if (tag == datafile::make_tag("SCPT")) {
            info.script_table = chunk.begin();
        } else if (tag == datafile::make_tag("INST")) {
            info.instances = chunk.begin();
            uint32_t n = chunk.u32();
            if (!chunk.fits(n, 4)) break;
            info.instance_names.resize(n);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t off = chunk.u32();
                info.instance_names[i] = text_at(info.bytes, off) ? off : 0;
            }
        }
        pos += 8 + length;
    }
    return file.ok() && !errors.failed();
}

} // namespace

bool DebugInfo_SetData(const uint8_t* bytes, uint32_t size)
{
    DebugInfo_Free();
    DebugInfo info;
    info.bytes.assign(bytes, bytes + size);
    if (!walk(info)) return false;
    g_info = std::move(info);
    return true;
}

bool DebugInfo_LoadFile(const char* path)
{
    const int fd = File_OpenRegular(path);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.insert(bytes.end(), buf, buf + n);
        if (bytes.size() > 0xFFFFFFFFull) break;
    }
    std::fclose(f);
    if (bytes.size() > 0xFFFFFFFFull) return false;
    return DebugInfo_SetData(bytes.data(), uint32_t(bytes.size()));
}

const uint8_t* DebugInfo_Find(int32_t code_index)
{
    if (code_index < 0 || uint32_t(code_index) >= g_info.indices.size()) return nullptr;
    uint32_t slot = g_info.indices[size_t(code_index)];
    if (slot >= g_info.offsets.size() || g_info.offsets[slot] == 0) return nullptr;
    return g_info.bytes.data() + g_info.offsets[slot];
}

uint32_t DebugInfo_ScriptTableOffset() { return g_info.script_table; }
uint32_t DebugInfo_InstanceListOffset() { return g_info.instances; }

const uint8_t* DebugInfo_Bytes(uint32_t* size)
{
    *size = uint32_t(g_info.bytes.size());
    return g_info.bytes.empty() ? nullptr : g_info.bytes.data();
}

bool DebugInfo_LineMap(int32_t code_index, const uint8_t** pairs, uint32_t* pair_count, const char** source)
{
    const uint8_t* record = DebugInfo_Find(code_index);
    if (record == nullptr) return false;
    // {u32 word count W (two words a pair), W words of pairs, u32 text length L, L bytes, 0}.
    const uint64_t start = uint64_t(record - g_info.bytes.data());
    const uint64_t size = g_info.bytes.size();
    const auto u32_at = [&](uint64_t at) {
        uint32_t v;
        std::memcpy(&v, g_info.bytes.data() + at, 4);
        return v;
    };
    if (start + 4 > size) return false;
    const uint64_t words = u32_at(start);
    const uint64_t text_at_pos = start + 4 + 4 * words;
    if (words % 2 != 0 || text_at_pos + 4 > size) return false;
    const uint64_t length = u32_at(text_at_pos);
    if (text_at_pos + 4 + length + 1 > size || g_info.bytes[size_t(text_at_pos + 4 + length)] != 0) return false;
    *pairs = record + 4;
    *pair_count = uint32_t(words / 2);
    *source = reinterpret_cast<const char*>(g_info.bytes.data() + text_at_pos + 4);
    return true;
}

const char* DebugInfo_InstanceName(int32_t k)
{
    if (k < 0 || size_t(k) >= g_info.instance_names.size() || g_info.instance_names[size_t(k)] == 0) return nullptr;
    return reinterpret_cast<const char*>(g_info.bytes.data() + g_info.instance_names[size_t(k)]);
}

std::string DebugInfo_PathFor(const std::string& game_path) { return datafile::debug_info_path(game_path); }

bool DebugInfo_LoadBeside(const char* game_path)
{
    if (game_path == nullptr || *game_path == 0) return false;
    return DebugInfo_LoadFile(DebugInfo_PathFor(game_path).c_str());
}

void DebugInfo_Free() { g_info = DebugInfo{}; }

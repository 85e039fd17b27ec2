// The game data file's container: reading it whole, the size check and the two chunk walks.
#include "engine/datafile/game_data.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/file_read.h"
#include "engine/core/large_pages.h"
#include "engine/core/memory_manager.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/debug_info.h"
#include "engine/datafile/format/chunk_format.h"

namespace {

GameDataState g_state;
DataFileHooks g_hooks;
bool g_in_a_window = false;
TConsole* g_trace = nullptr;

// The size check both passes make: the FORM payload size must be the file size less 8.
bool size_matches(const uint8_t* data, uint32_t size, uint32_t* form_size)
{
    *form_size = 0;
    if (size < datafile::k_form_header_size) return false;
    *form_size = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                 uint32_t(data[7]) << 24;
    return uint64_t(*form_size) + datafile::k_form_header_size == size;
}

enum class WalkEnd { Done, Malformed };

// Walks the chunks back to back from offset 8, handing each to its reader for the pass. A
// chunk header or payload that runs past the end of the file, or a reader's failed read,
// stops the walk with the message in *problem.
WalkEnd walk_chunks(uint8_t* data, uint32_t size, ChunkPass pass, bool* all_known,
                    std::string* problem)
{
    uint32_t pos = datafile::k_form_header_size;
    char text[5];
    while (pos < size) {
        if (size - pos < datafile::k_chunk_header_size) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "chunk header at offset %u runs past the end of the file (%u bytes)",
                          pos, size);
            *problem = buf;
            return WalkEnd::Malformed;
        }
        uint32_t tag = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 |
                       uint32_t(data[pos + 2]) << 16 | uint32_t(data[pos + 3]) << 24;
        uint32_t length = uint32_t(data[pos + 4]) | uint32_t(data[pos + 5]) << 8 |
                          uint32_t(data[pos + 6]) << 16 | uint32_t(data[pos + 7]) << 24;
        uint32_t payload = pos + datafile::k_chunk_header_size;
        ChunkTagText(tag, text);
        if (length > size - payload) {
            char buf[200];
            std::snprintf(buf, sizeof buf,
                          "chunk %s at offset %u: its length %u runs past the end of the file "
                          "(%u bytes)",
                          text, pos, length, size);
            *problem = buf;
            return WalkEnd::Malformed;
        }
        pos = payload + length;
        if (length == 0) continue;

        if (pass == ChunkPass::Second && g_trace)
            g_trace->Output("Process Chunk: %s   %u  (%4.2fMB)\n", text, length,
                            double(length) / (1024.0 * 1024.0));
        ChunkReaderFn reader = FindChunkReader(tag, pass);
        if (!reader) {
            if (pass == ChunkPass::Second) {
                DebugConsole().Output("unknown Chunk %s:%d\n", text, int32_t(tag));
                *all_known = false;
            }
            continue;
        }
        ReadErrors errors;
        ChunkContext chunk{tag, {}, DataReader(data, size, payload, length, &errors), g_state};
        std::memcpy(chunk.tag_text, text, 5);
        reader(chunk);
        if (errors.failed()) {
            if (!errors.reported()) *problem = std::string("chunk ") + text + ": " + errors.message();
            return WalkEnd::Malformed;
        }
    }
    return WalkEnd::Done;
}

} // namespace

GameDataState& GameData() { return g_state; }
DataFileHooks& DataFile_Hooks() { return g_hooks; }
void DataFile_SetInAWindow(bool in_a_window) { g_in_a_window = in_a_window; }
bool DataFile_InAWindow() { return g_in_a_window; }
void DataFile_SetTraceConsole(TConsole* console) { g_trace = console; }
TConsole* DataFile_TraceConsole() { return g_trace; }

static void free_data()
{
    // Background work that reads the file in place (texture pages decoding) ends first.
    if (g_state.data && g_hooks.before_release) g_hooks.before_release();
    if (g_state.data) KNL_FREE(g_state.data);
    g_state.data = nullptr;
    g_state.size = 0;
    g_state.alloc_size = 0;
}

bool DataFile_SetData(const uint8_t* bytes, uint32_t size)
{
    free_data();
    // The data block keeps 128 spare bytes past the file, as the original allocation did.
    uint64_t alloc = uint64_t(size) + 128;
    auto* block = static_cast<uint8_t*>(KNL_ALLOC(alloc, true));
    if (!block) return false;
    if (size) std::memcpy(block, bytes, size);
    g_state.data = block;
    g_state.size = size;
    g_state.alloc_size = alloc;
    return true;
}

bool DataFile_ReadFile(const char* path)
{
    // A FIFO or a device named as the game would block the reader or never end.
    const int fd = File_OpenRegular(path);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long end = ok ? std::ftell(f) : -1;
    // The container's offsets are 32-bit, so a larger file cannot be a game data file.
    ok = ok && end >= 0 && uint64_t(end) <= 0xFFFFFFFFull && std::fseek(f, 0, SEEK_SET) == 0;
    if (!ok) {
        std::fclose(f);
        return false;
    }
    free_data();
    uint32_t size = uint32_t(end);
    uint64_t alloc = uint64_t(size) + 128;
    // The file fills the block; only the spare bytes past it are cleared. Clearing all of it
    // first would touch every page of a file of many megabytes twice.
    auto* block = static_cast<uint8_t*>(KNL_ALLOC(alloc, false));
    if (block) {
        Memory_PreferLargePages(block, size_t(alloc));
        std::memset(block + size, 0, size_t(alloc - size));
    }
    if (!block || std::fread(block, 1, size, f) != size) {
        if (block) KNL_FREE(block);
        std::fclose(f);
        return false;
    }
    std::fclose(f);
    g_state.data = block;
    g_state.size = size;
    g_state.alloc_size = alloc;
    return true;
}

bool Code_Load(uint8_t* data, uint32_t size)
{
    uint32_t form_size = 0;
    if (!data || !size_matches(data, size, &form_size)) {
        RaiseError("Error attempting to load wad file with unexpected size %d szFORM %d\n",
                   int32_t(size), int32_t(form_size));
        return false;
    }
    bool all_known = true;
    std::string problem;
    if (walk_chunks(data, size, ChunkPass::First, &all_known, &problem) != WalkEnd::Done) {
        if (!problem.empty()) RaiseError("Error reading the game data file: %s\n", problem.c_str());
        return false;
    }
    return true;
}

bool LoadGameChunks(uint8_t* data, uint32_t size)
{
    if (g_trace) g_trace->Output("initialise everything! %p, %u\n", (void*)data, size);
    CompiledGame_PrepareTables();
    if (!data) return false;
    uint32_t form_size = 0;
    // The first pass has already reported a size mismatch; this pass then reads nothing.
    if (!size_matches(data, size, &form_size)) return true;
    bool all_known = true;
    std::string problem;
    if (walk_chunks(data, size, ChunkPass::Second, &all_known, &problem) != WalkEnd::Done) {
        if (!problem.empty()) RaiseError("Error reading the game data file: %s\n", problem.c_str());
        return false;
    }
    if (g_hooks.post_load) g_hooks.post_load();
    CompiledGame_ResolveSlots();
    return all_known;
}

bool LoadGameData()
{
    if (g_trace) g_trace->Output("LoadGameData()\n");
    return LoadGameChunks(g_state.data, g_state.size);
}

void Code_End()
{
    CompiledGame_End();
    free_data();
    DebugInfo_Free();
    g_state = GameDataState{};
}

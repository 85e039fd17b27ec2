// libFuzzer target of the "SEQN" reader: an input that is a data file with a "SEQN" chunk is
// read as it stands (seed it with datapack-built games); any other input is taken as a payload
// placed in a container made here (at file offset 16, so its absolute offsets point into it).
// Any input must
// load or fail with a message, never read outside the file, loop for ever or crash; the
// sequences, tracks and curves it made are released before the next input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/sequence/sequence_area.h"
#include "engine/sequence/sequence_chunk.h"

namespace {

void setup_once()
{
    static bool done = false;
    if (done) return;
    done = true;
    GC_Init();
    DebugConsole().SetEcho(false);
    MainConsole().SetEcho(false);
    SetRaiseErrorHandler([](const char*) {});
}

void put_u32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t get_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The payload of the container's "SEQN" chunk: its start and length inside the file, false
// when the input is no container with one.
bool find_chunk(const uint8_t* file, size_t size, uint32_t* begin, uint32_t* length)
{
    if (size < 8 || std::memcmp(file, "FORM", 4) != 0) return false;
    for (size_t at = 8; at + 8 <= size;) {
        const uint32_t n = get_u32(file + at + 4);
        if (std::memcmp(file + at, "SEQN", 4) == 0) {
            *begin = uint32_t(at + 8);
            *length = uint32_t(std::min<size_t>(n, size - at - 8));
            return true;
        }
        at += 8 + size_t(n);
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    setup_once();
    if (size > (1u << 20)) return 0;
    uint32_t begin = 16, length = uint32_t(size);
    const bool whole = find_chunk(input, size, &begin, &length);
    const size_t file_size = whole ? size : size + 16;
    // Exactly sized with malloc, so the sanitizer sees a read one byte past the end.
    auto* file = static_cast<uint8_t*>(std::malloc(file_size ? file_size : 1));
    if (whole) {
        std::memcpy(file, input, size);
    } else {
        std::memcpy(file, "FORM", 4);
        put_u32(file + 4, uint32_t(file_size - 8));
        std::memcpy(file + 8, "SEQN", 4);
        put_u32(file + 12, uint32_t(size));
        if (size) std::memcpy(file + 16, input, size);
    }
    ReadErrors errors;
    DataReader payload(file, uint32_t(file_size), begin, length, &errors);
    ChunkContext chunk{0, "SEQN", payload, GameData()};
    Sequence_ReadChunk(chunk);
    Sequences_FreeAll();
    GC_CollectNow();
    std::free(file);
    return 0;
}

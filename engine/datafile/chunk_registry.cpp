// The chunk-reader table: this container's own readers plus those other areas register.
#include "engine/datafile/chunk_registry.h"

#include <cstring>

#include "engine/datafile/format/chunk_format.h"

void DataFile_RegisterOwnReaders(); // code_tables.cpp and general_chunk.cpp

namespace {

struct ReaderEntry {
    uint32_t tag;
    ChunkPass pass;
    ChunkReaderFn reader;
};

// Fixed capacity: the data file has about forty chunk kinds in two passes.
constexpr int k_max_readers = 128;
ReaderEntry g_readers[k_max_readers];
int g_reader_count = 0;
bool g_own_registered = false;

void ensure_own_readers()
{
    if (g_own_registered) return;
    g_own_registered = true;
    DataFile_RegisterOwnReaders();
}

bool tag_of(const char* text, uint32_t* tag)
{
    if (!text || std::strlen(text) != 4) return false;
    char copy[5];
    std::memcpy(copy, text, 5);
    *tag = datafile::make_tag(copy);
    return true;
}

ReaderEntry* find_entry(uint32_t tag, ChunkPass pass)
{
    for (int i = 0; i < g_reader_count; ++i)
        if (g_readers[i].tag == tag && g_readers[i].pass == pass) return &g_readers[i];
    return nullptr;
}

} // namespace

bool RegisterChunkReader(const char* tag_text, ChunkPass pass, ChunkReaderFn reader)
{
    ensure_own_readers();
    uint32_t tag;
    if (!reader || !tag_of(tag_text, &tag) || find_entry(tag, pass) ||
        g_reader_count == k_max_readers)
        return false;
    g_readers[g_reader_count++] = {tag, pass, reader};
    return true;
}

void ReplaceChunkReader(const char* tag_text, ChunkPass pass, ChunkReaderFn reader)
{
    ensure_own_readers();
    uint32_t tag;
    if (!reader || !tag_of(tag_text, &tag)) return;
    if (ReaderEntry* e = find_entry(tag, pass)) {
        e->reader = reader;
        return;
    }
    if (g_reader_count < k_max_readers) g_readers[g_reader_count++] = {tag, pass, reader};
}

ChunkReaderFn FindChunkReader(uint32_t tag, ChunkPass pass)
{
    ensure_own_readers();
    ReaderEntry* e = find_entry(tag, pass);
    return e ? e->reader : nullptr;
}

void ResetChunkReaders()
{
    g_reader_count = 0;
    g_own_registered = false;
    ensure_own_readers();
}

void ChunkReader_Skip(ChunkContext&) {}

void ChunkTagText(uint32_t tag, char out[5])
{
    for (int i = 0; i < 4; ++i) out[i] = char((tag >> (8 * i)) & 0xFF);
    out[4] = '\0';
}

// The one table through which every chunk of the game data file finds its reader.
#pragma once

#include <cstdint>

#include "engine/datafile/data_reader.h"

struct GameDataState;

// The two walks over the chunk list: the first before the window exists (header, strings,
// variables, extensions), the second after the graphics device exists (all assets).
enum class ChunkPass { First, Second };

// What a reader is handed: its tag, a bounds-checked reader over its payload (cursor at the
// payload's start, absolute offsets reach the whole file) and the loaded game data.
struct ChunkContext {
    uint32_t tag;
    char tag_text[5];
    DataReader payload;
    GameDataState& game;
};

// A reader reports a malformed chunk by a failed read (or payload.errors()->fail(...)); the
// pass then stops with a clear message. Anything else a reader decides for itself.
using ChunkReaderFn = void (*)(ChunkContext& chunk);

// Registers the reader of a tag for one pass. False when the tag is not four characters or
// the pass already has a reader for it (the first registration stays).
bool RegisterChunkReader(const char* tag, ChunkPass pass, ChunkReaderFn reader);
// Replaces (or adds) a tag's reader; for tests that stand a fake in for a reader.
void ReplaceChunkReader(const char* tag, ChunkPass pass, ChunkReaderFn reader);
// The reader of a tag in a pass, or null when none is registered.
ChunkReaderFn FindChunkReader(uint32_t tag, ChunkPass pass);
// Forgets every registration except the container's own readers.
void ResetChunkReaders();

// A reader for tags that a pass knows and deliberately passes over.
void ChunkReader_Skip(ChunkContext& chunk);

// Tag text of a tag word (four characters and a NUL).
void ChunkTagText(uint32_t tag, char out[5]);

// The readers of sequence records: the "SEQN" chunk and the sequence a sprite embeds.
#pragma once

#include <cstdint>
#include <string>

class DataReader;
struct ChunkContext;
struct CSequence;

// Every sequence of the chunk in chunk order, each in the table slot of its position (an
// offset of 0 leaves the defaults), marked as game data. A malformed record fails the chunk
// with a message naming the sequence.
void Sequence_ReadChunk(ChunkContext& chunk);
// Reads the record at an absolute file offset into the sequence; false after a failure
// recorded on the reader.
bool Sequence_ReadRecord(CSequence* sequence, DataReader& file, uint32_t offset);
// A sprite's sequence: read, kept alive by the collector's container (never in the table),
// with its origin truncated to whole pixels. Null after a failure.
CSequence* Sequence_LoadForSprite(DataReader& file, uint32_t offset, float* xorigin, float* yorigin);
void Sequence_FreeSpriteSequence(CSequence* sequence);

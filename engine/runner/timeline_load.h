// The "TMLN" chunk reader: the timeline table and its names from the game data file.
#pragma once

struct ChunkContext;

// Reads the chunk {count, record offsets (0 = empty slot)} into the object area's timeline
// table; each record is {name offset, moment count, (step, event record offset) pairs}.
void TimeLine_Load(ChunkContext& chunk);

// The sequence area as start-up, rooms and shutdown see it: its chunk readers, the sequence
// list of room records, and its shutdown.
#pragma once

#include <cstdint>

class CRoom;
class DataReader;

// Registers the "ACRV" and "SEQN" readers for the asset pass.
void Sequence_RegisterReaders();
// A room record's sequence list {count, count x sequence index} at list_offset (0: none): a
// layer named "Sequence" at depth 0 with one sequence element per index naming a live
// sequence, in list order; other indices are skipped. False when the list does not fit.
bool Room_AddSequenceElement(CRoom* room, DataReader& file, uint32_t list_offset);
// Destroys every sequence asset and animation curve and starts the track ids again (the end
// of a pass).
void Sequences_FreeAll();

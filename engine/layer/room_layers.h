// Room layers from the game data: the layer and element records of ROOM records read into a
// room definition, run-length coded tilemap cells, and the running room's layers rebuilt from
// its definition at room start.
#pragma once

#include <cstdint>

class CRoom;
class DataReader;

// Reads the layer list at list_offset (0: none) into the room definition. False when a record
// does not fit inside the data (the reader's error sink has the reason).
bool Room_ReadLayers(CRoom* room, DataReader& file, uint32_t list_offset);
// Decodes runs from at most source_size bytes into at most expected cells; prints the size
// mismatch line on the main console when the runs describe another number of cells. Returns
// the number of cells the runs described.
int32_t Tilemap_DecodeRLE(const uint8_t* source, uint32_t source_size, uint32_t* destination, int32_t expected);
void Room_CreateLayersFromDefinition(CRoom* room, CRoom* definition);
// Called by room start before the new room becomes current; nothing to do on this platform.
void PlatformHook_RoomStart();

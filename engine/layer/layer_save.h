// Room layers in saved games: the layer record a saved room carries (placement, scroll,
// visibility, scripts as numbers, shader, and its backgrounds, tilemaps, sprites and tiles) and
// how a record becomes a layer again.
#pragma once

class CLayer;
class CRoom;
class IBuffer;
struct CLayerBackground;

// Writes one layer record.
void Layer_Serialise(CLayer* layer, IBuffer* buffer);
// Writes one background record (the element's background settings).
void BackgroundElement_Serialise(const CLayerBackground* background, IBuffer* buffer);
// Reads one layer record and rebuilds the layer in the room (null: read and dropped). Restored
// layers keep their saved ids; restored elements get new element ids and, in the current room,
// their run-time parts. False for a record the buffer does not hold whole (a size or count
// beyond the bytes left): nothing of it enters the room.
bool Room_ReadLayersFromBuffer(CRoom* room, IBuffer* buffer);

// The room record's layer part: the layer count, then each layer of the room's list. The
// reader stops at the first damaged record, with a line on the debug console, and answers
// false; with a null room it only reads the records (a check) and keeps nothing.
void Room_SerialiseLayers(CRoom* room, IBuffer* buffer);
bool Room_DeserialiseLayers(CRoom* room, IBuffer* buffer);

// The text form of every data-structure kind: uppercase hexadecimal of a little-endian record
// of a version, the kind's header fields and value records. Texts of the two older versions
// and, for maps, the legacy colon text still read.
//
// Readers build the whole structure apart and only then replace the old contents, so a text
// with a wrong version, a count, size or queue position that the bytes left cannot hold, or
// that ends inside a record leaves the structure as it was (a map has already been emptied).
#pragma once

#include "engine/core/rvalue.h"

class CDS_List;
class CDS_Map;
class CDS_Grid;
class CDS_Priority;
class CDS_Queue;
class CDS_Stack;

// out (uninitialised) becomes the string of the structure's text.
void DsText_WriteList(const CDS_List& list, RValue* out);
void DsText_WriteMap(const CDS_Map& map, RValue* out);
void DsText_WriteGrid(const CDS_Grid& grid, RValue* out);
void DsText_WritePriority(const CDS_Priority& priority, RValue* out);
void DsText_WriteQueue(const CDS_Queue& queue, RValue* out);
void DsText_WriteStack(const CDS_Stack& stack, RValue* out);

// True when the text was read into the structure. legacy: every value record is a kind, a
// number and a string, and the string becomes the value.
bool DsText_ReadList(CDS_List& list, const char* text, bool legacy);
// Empties the map first, whatever the text.
bool DsText_ReadMap(CDS_Map& map, const char* text);
bool DsText_ReadGrid(CDS_Grid& grid, const char* text, bool legacy);
bool DsText_ReadPriority(CDS_Priority& priority, const char* text, bool legacy);
bool DsText_ReadQueue(CDS_Queue& queue, const char* text, bool legacy);
bool DsText_ReadStack(CDS_Stack& stack, const char* text, bool legacy);

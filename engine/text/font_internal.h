// State shared by the font files: the FreeType library and the spread last given to it.
#pragma once

#include <cstdint>

struct FT_LibraryRec_;
struct FT_FaceRec_;

// The process's FreeType library, initialised on first use when Font_Init has not run; null
// when FreeType could not start.
FT_LibraryRec_* Font_FreeTypeLibrary();
// Starts FreeType and reads its "bsdf" spread; messages as Font_Init logs them.
void Font_StartFreeType();
void Font_SetDefaultSpread(int32_t spread);
// Gives FreeType's "bsdf" renderer the spread; false (nothing changed) when FreeType refuses it.
bool Font_SetFreeTypeSpread(int32_t spread);
// FT_Done_Face, kept here so the table's file needs no FreeType header.
void Font_DoneFace(FT_FaceRec_* face);

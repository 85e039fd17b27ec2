// State shared by the texture page files: the slot table and the installed loader.
#pragma once

#include <vector>

#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_services.h"

// Read inline: every drawn page is looked up in the table and asked of the loader.
extern std::vector<TexturePage*>& g_TexturePageTable;
extern TexturePageLoader* g_TexturePageLoader;
inline std::vector<TexturePage*>& TexturePage_Table() { return g_TexturePageTable; }
inline TexturePageLoader& TexturePage_CurrentLoader() { return *g_TexturePageLoader; }
// Lends lender's own texture to the page (which must not own one).
void TexturePage_Lend(TexturePage* page, GRTexture* texture);

// Where a registered texture-page entry lives.
enum class EntryOrigin { RunTime, PageEntries, EmbeddedImages };
// A reader of the data file starts registering entries of one origin: the entries of that
// origin from before are forgotten, and all data-file entries when the file itself changed.
void TextureEntry_BeginDataFile(EntryOrigin origin);
void TextureEntry_RegisterDataFile(TPE* entry, EntryOrigin origin);

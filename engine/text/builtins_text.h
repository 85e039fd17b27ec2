// The text and font built-ins, supplied to the rows the graphics and resource groups keep for them.
#pragma once

#include <cstdint>

// Supplies the text rows to the graphics group and the font rows to the resource group; the
// number of rows the groups took (every one of Text_BuiltinCount when the lists agree).
int32_t Text_ProvideBuiltins();
int32_t Text_BuiltinCount();
// The rows that describe fonts (font_get_info, font_cache_glyph, font_enable_effects).
int32_t Text_ProvideFontInfoBuiltins();
int32_t Text_FontInfoBuiltinCount();
// Supplies the built-ins and installs the FONT chunk reader.
void Text_Install();

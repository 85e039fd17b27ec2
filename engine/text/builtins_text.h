// The text and font built-ins' registrar, installed in the graphics group's text row.
#pragma once

#include <cstdint>

// Registers every text and font built-in in table order.
void Text_RegisterBuiltins();
int32_t Text_BuiltinCount();
// Installs Text_RegisterBuiltins as the GraphicsText registrar and the FONT chunk reader.
void Text_Install();

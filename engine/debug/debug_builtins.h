// The debug area's built-in rows: debug references and views, font glyphs and the overlay's
// input questions.
#pragma once

// Supplies the rows to their registrar by name.
void Debug_SupplyBuiltins();

// The runner's own built-in rows.
#pragma once

// Supplies knl_release_mode (platform group) and the high-score rows (interaction group).
void Runner_SupplyBuiltins();

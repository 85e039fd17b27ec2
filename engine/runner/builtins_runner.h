// The runner's own built-in rows.
#pragma once

// Supplies knl_release_mode to the platform group's rows.
void Runner_SupplyBuiltins();

// The "Limits" section of the engine's options.ini beside the game: the bounds of
// engine/core/engine_limits.h, each key an integer (milliseconds, bytes or a count).
#pragma once

class IniFile;

// Resets the bounds to their defaults, then applies the section's keys (null ini: defaults
// only). A key whose value is not a whole number is named on the debug console and passed over.
void Limits_ReadOptions(const IniFile* ini);

// The audio built-ins: argument handling over the audio interface layer.
#pragma once

// Supplies the sound registrar's rows by name. Rows whose areas are not built yet (emitter,
// bus and effect calls) answer neutral values: -1 for new ids, 0 or false for
// queries, nothing for settings.
void Sound_RegisterBuiltins();
// The rows of buffer sounds, play queues, streams, sync groups and recording (Sound_RegisterBuiltins
// supplies them too).
void Sound_SupplyMadeBuiltins();

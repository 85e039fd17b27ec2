// The audio built-ins: argument handling over the audio interface layer.
#pragma once

// Supplies the sound registrar's rows by name.
void Sound_RegisterBuiltins();
// The rows of buffer sounds, play queues, streams, sync groups and recording (Sound_RegisterBuiltins
// supplies them too).
void Sound_SupplyMadeBuiltins();
// The rows of emitters, the listener, buses and effects (Sound_RegisterBuiltins supplies them too).
void Sound_SupplyObjectBuiltins();

// The engine's start, per-frame work and end of the audio library below the audio layer:
// hooks, the output device with its context, the bus manager, device reopening and clocks.
//
// How the audio layer builds on the library:
// - The app picks the system output once (engine/app/audio_install.cpp sets
//   QJAL_SetOutputFactory to the SDL2 output); tests pick the manual output or none.
// - The layer's start-up calls AudioLibrary_Start (hooks, output, context, bus manager) and
//   then makes its listener and sources with the qjal calls; it hands its playback tracker
//   to QJAL_SetSourcesEndedCallback, which the mixing thread calls with the ids of sources
//   that ran out of data.
// - Its tick runs AudioLibrary_ReopenIfChanged first and AudioLibrary_StampClocks after its
//   tracker update; sources played during the frame start at the tick's instant.
// - Its shutdown deletes its sources and buffers and ends with AudioLibrary_Shutdown.
// Engine/app installs AudioLibrary_Start, AudioLibrary_Tick and AudioLibrary_Shutdown as the
// game's audio start, frame update and end until the layer's own functions replace them.
#pragma once

// Installs the engine's hook tables, opens the output (the platform output the app chose,
// else the null device) with the library context, makes it current and creates the bus
// manager. Prints "OpenAL error: %d (%s)\n" with "Initialising AL" for a pending library
// error. True when a context is current afterwards.
bool AudioLibrary_Start();
// After a device-change notification: closes the current device, opens the output again
// (with the same fallback), attaches it to the context and tells the bus manager's effects
// the new format. True when the device was replaced.
bool AudioLibrary_ReopenIfChanged();
// Sets the mix clock to now when it was never set, and the tick clock to now: sources played
// until the next tick take this instant as their play-request time.
void AudioLibrary_StampClocks();
// Both of the above, in that order.
void AudioLibrary_Tick();
// Closes the output and the context, destroys the bus manager and clears the clocks, so that
// AudioLibrary_Start can open everything afresh in the same process.
void AudioLibrary_Shutdown();

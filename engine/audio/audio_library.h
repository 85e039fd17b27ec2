// The engine's start, per-frame work and end of the audio library below the audio layer:
// hooks, the output device with its context, the bus manager, device reopening and clocks.
// The audio layer's start-up, tick and shutdown build on these three.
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

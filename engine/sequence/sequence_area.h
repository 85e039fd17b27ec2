// The sequence area as start-up and shutdown see it: its chunk readers and its shutdown.
#pragma once

// Registers the "ACRV" reader for the asset pass.
void Sequence_RegisterReaders();
// Destroys every animation curve (shutdown of a pass).
void Sequences_FreeAll();

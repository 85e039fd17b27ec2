// The engine's random-number generator (WELL512a) behind every random built-in.
#pragma once

#include <cstdint>

// The whole generator state: 16 words, the index (0-15) and the last seed; 72 bytes, in the
// layout the rollback code saves and restores.
struct RandomState {
    uint32_t words[16];
    uint32_t index;
    uint32_t seed;
};
static_assert(sizeof(RandomState) == 72, "RandomState is saved as 72 bytes");

// Stores the seed and fills each state word with a 16-bit number from the seed; returns the seed.
uint32_t Random_Seed(uint32_t seed);
// The last seed given to Random_Seed (or restored by Random_SetState).
uint32_t Random_GetSeed();
// The next 32-bit number of the sequence.
uint32_t Random_Next();
// Random_Next modulo |n|; a bound of 0 gives 0 and leaves the sequence where it is.
uint32_t Random_Below(int32_t n);
// A real in [0, x): Random_Next scaled by 2^-32, times x (x exactly 1 skips the product).
double Random_Real(double x);

void Random_GetState(RandomState* out);
void Random_SetState(const RandomState* state);

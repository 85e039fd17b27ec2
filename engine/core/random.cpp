// WELL512a random-number generator and its seeding.
#include "engine/core/random.h"

#include <cstring>

namespace {
// The random built-ins run on the main thread, so the state is a plain global without a lock.
RandomState g_state{};
constexpr uint32_t k_mask = 0xDA442D24u;
}  // namespace

uint32_t Random_Seed(uint32_t seed) {
    g_state.seed = seed;
    uint32_t x = seed;
    for (uint32_t& w : g_state.words) {
        // The linear-congruential step wraps in 32 bits; only its upper 16 bits seed a word.
        x = (x * 214013u + 2531011u) >> 16;
        w = x;
    }
    g_state.index = 0;
    return seed;
}

uint32_t Random_GetSeed() { return g_state.seed; }

uint32_t Random_Next() {
    uint32_t* s = g_state.words;
    uint32_t i = g_state.index & 15u;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    uint32_t b = a ^ (a << 16) ^ c ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = s[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & k_mask);
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_state.index = i;
    return s[i];
}

uint32_t Random_Below(int32_t n) {
    if (n == 0) return 0;
    // |INT32_MIN| does not fit an i32, so the magnitude is taken in 64 bits.
    uint32_t bound = static_cast<uint32_t>(n < 0 ? -static_cast<int64_t>(n) : n);
    return Random_Next() % bound;
}

double Random_Real(double x) {
    double r = static_cast<double>(Random_Next()) * (1.0 / 4294967296.0);
    if (x != 1.0) r *= x;
    return r;
}

void Random_GetState(RandomState* out) {
    if (out != nullptr) std::memcpy(out, &g_state, sizeof g_state);
}

void Random_SetState(const RandomState* state) {
    if (state == nullptr) return;
    std::memcpy(&g_state, state, sizeof g_state);
    g_state.index &= 15u;
}

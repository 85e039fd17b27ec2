// The engine's global start values: table sizes, the zero-seeded random state, fixed texts.
#include "engine/runner/engine_globals.h"

#include "engine/core/random.h"

namespace {
constexpr ChainedTableStart k_chained[] = {
    {"instance id map", 512, 511},
    {"surfaces by id", 128, 127},
    {"vertex formats by id", 128, 127},
    {"physics fixtures by id", 1024, 1023},
    {"physics second table", 512, 511},
};
constexpr int32_t k_rollback_limits[3] = {500, 250, 16000};
}  // namespace

const char* const k_HighScoreFont = "Times New Roman";
const char* const k_HighScoreEmptyName = "<nobody>";
const char* const k_UnnamedSoundText = "<undefined>";
const char* const k_RollbackStateTexts[3] = {"DISCONNECTED", "INTERRUPTED", "RESUMED"};
// The online service this runner talks to is our own; these are its host names.
const char* const k_RollbackProductionHosts[2] = {"play.kilnary.invalid", "play2.kilnary.invalid"};
const char* const k_RollbackStagingHosts[4] = {"staging1.kilnary.invalid", "staging2.kilnary.invalid",
                                               "staging3.kilnary.invalid", "staging4.kilnary.invalid"};

const ChainedTableStart* EngineGlobals_ChainedTables(int32_t* count) {
    *count = int32_t(sizeof k_chained / sizeof k_chained[0]);
    return k_chained;
}

void EngineGlobals_SeedZeroState(RandomState* out) {
    uint32_t x = 0;
    for (uint32_t& word : out->words) {
        x = (x * 214013u + 2531011u) >> 16;
        word = x;
    }
    out->index = 0;
    out->seed = 0;
}

int32_t EngineGlobals_BitWidth(int32_t n) {
    int32_t halvings = 0;
    for (int32_t v = n; v > 1; v /= 2) ++halvings;
    return halvings + 1;
}

int32_t EngineGlobals_RollbackBitWidth(int32_t which) {
    if (which < 0 || which > 2) return 0;
    return EngineGlobals_BitWidth(k_rollback_limits[which]);
}

const char* EngineGlobals_MachineName(uint16_t machine) {
    switch (machine) {
        case 0x8664: return "AMD64";
        case 0x014C: return "I386";
        case 0xAA64: return "ARM64";
        case 0x01C4: return "ARMNT";
        default: return "UNKNOWN";
    }
}

uint16_t EngineGlobals_HostMachine() { return 0x8664; }

void EngineGlobals_Reset() {
    RandomState state;
    EngineGlobals_SeedZeroState(&state);
    Random_SetState(&state);
}

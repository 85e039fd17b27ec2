// The start values of the engine's process-wide tables and settings: sizes and masks of the
// global containers, the random generator's state as seeded with 0, and fixed texts.
#pragma once

#include <cstdint>

struct RandomState;

// A chained hash table's start: buckets (a power of two) and the key mask (buckets - 1).
struct ChainedTableStart {
    const char* table;
    int32_t buckets;
    int32_t mask;
};
// The instance id map, surfaces, vertex formats and the two physics tables, in that order.
const ChainedTableStart* EngineGlobals_ChainedTables(int32_t* count);

// CHashMap tables start with 8 slots, mask 7 and a grow threshold of 4 (8 x 0.6, whole part).
constexpr int32_t k_StartMapCapacity = 8;
constexpr int32_t k_StartMapMask = 7;
constexpr int32_t k_StartMapThreshold = 4;
// The object table: 128 empty slots and a free-index stack from 127 down to 0.
constexpr int32_t k_StartObjectTableCapacity = 128;
// The deferred instance and particle-system lists.
constexpr int32_t k_StartDeferredListCapacity = 32;
// The variable-name tables' growable arrays.
constexpr int32_t k_StartVariableTableCapacity = 8;
// The collector's generations.
constexpr int32_t k_CollectorGenerations = 5;
// The view-camera records.
constexpr int32_t k_ViewCameraRecords = 16;

// The random generator's state after seeding with 0: x := 0, then for each word
// x := ((x * 214013 + 2531011) mod 2^32) >> 16 and the word takes x; index 0.
void EngineGlobals_SeedZeroState(RandomState* out);

// The number of halvings that take n to 1, plus one: the bit width a rollback field of at
// most n needs (500 -> 9, 250 -> 8, 16000 -> 14).
int32_t EngineGlobals_BitWidth(int32_t n);
int32_t EngineGlobals_RollbackBitWidth(int32_t which);  // 0 players, 1 inputs, 2 frames

// The name of a machine type of an executable's header, for the extension loader's
// diagnosis: 0x8664 is "AMD64", the machine this runner was built for.
const char* EngineGlobals_MachineName(uint16_t machine);
uint16_t EngineGlobals_HostMachine();

// Fixed texts other areas start with.
extern const char* const k_HighScoreFont;       // "Times New Roman"
extern const char* const k_HighScoreEmptyName;  // "<nobody>"
extern const char* const k_UnnamedSoundText;    // "<undefined>"
extern const char* const k_RollbackStateTexts[3];
extern const char* const k_RollbackProductionHosts[2];
extern const char* const k_RollbackStagingHosts[4];

// Puts the runner-owned start values back: the random generator as seeded with 0. The
// restart loop calls it at the top of each pass.
void EngineGlobals_Reset();

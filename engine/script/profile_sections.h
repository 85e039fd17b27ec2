// The profiler's sections as every area opens them: the flag that says whether the current
// frame is profiled, the section kinds, the engine steps, and a scope that opens a section
// through the profiler's hooks (the areas below the profiler reach it only that way).
#pragma once

#include <cstdint>

// True exactly while the current frame is being profiled. Callers test it before opening a
// section and again before closing it.
extern bool ProfilerActive;

// Section kinds.
constexpr int32_t k_ProfileKindBuiltin = 0;  // id: a built-in function's index
constexpr int32_t k_ProfileKindCode = 1;     // id: a code entry's index
constexpr int32_t k_ProfileKindEngine = 6;   // id: one of the engine steps below

// Engine steps (kind 6); the dump shows each as its name in square brackets.
enum ProfileEngineStep : int32_t {
    k_ProfHandleCollision = 0,
    k_ProfCollisionInstance = 1,
    k_ProfComputeBoundingBox = 2,
    k_ProfPreciseCollision = 3,
    k_ProfHandleStep = 4,
    k_ProfHandleInstanceMovement = 5,
    k_ProfPhysicsWorldUpdate = 6,
    k_ProfUpdateActiveLists = 7,
    k_ProfHandleAlarm = 8,
    k_ProfHandleMouse = 9,
    k_ProfHandleOther = 10,
    k_ProfParticleSystemUpdateAll = 11,
    k_ProfDrawRoom = 12,
    k_ProfDrawTheRoom = 13,
    k_ProfGraphicsFlush = 14,
    k_ProfSpriteDraw = 15,
    k_ProfSpriteDrawSimple = 16,
    k_ProfSoundTick = 17,
    k_ProfProcessMessages = 18,
    k_ProfMainloopProcess = 19,
    k_ProfRoomSpeedSync = 20,
    k_ProfDoAStep = 21,
    k_ProfRoundTrip = 22,
    k_ProfProfileCode = 23,
    k_ProfTickDebugger = 24,
    k_ProfStartFrame = 25,
    k_ProfEndFrame = 26,
};

// The profiler's side of the areas below it: each run of a code entry is a section of kind 1
// named by its code number, each built-in called through the function table one of kind 0
// named by its index, each timed engine step one of kind 6.
struct CodeProfileHooks {
    // Opens a section when the frame is profiled; answers whether it did.
    bool (*enter)(int32_t kind, int32_t id) = nullptr;
    // Closes the section enter opened.
    void (*leave)() = nullptr;
};
CodeProfileHooks& Code_ProfileHooks();

// Brackets a run as a profiler section; closes it also when an error unwinds the run. Outside
// a profiled frame it costs one test of ProfilerActive, so hot paths (collision tests, sprite
// draws, script calls) carry it.
class CodeProfileSection {
public:
    CodeProfileSection(int32_t kind, int32_t id)
    {
        if (!ProfilerActive) return;
        const CodeProfileHooks& hooks = Code_ProfileHooks();
        if (hooks.enter != nullptr && hooks.enter(kind, id)) m_leave = hooks.leave;
    }
    ~CodeProfileSection()
    {
        if (m_leave != nullptr) m_leave();
    }
    CodeProfileSection(const CodeProfileSection&) = delete;
    CodeProfileSection& operator=(const CodeProfileSection&) = delete;

private:
    void (*m_leave)() = nullptr;
};

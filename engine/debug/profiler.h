// The frame profiler: a call tree of timed sections per run of frames, written to a text file
// at intervals and at the end of the run, and reported to the debugger on request.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;

// True exactly while the current frame is being profiled. Callers test it before
// Profiler::Push and again before the matching Profiler::Pop.
extern bool ProfilerActive;
// The profiler's own bookkeeping time of the frame that ended last; the frame loop removes it
// from its frame-time measurement while ProfilerActive.
extern int64_t ProfilerPreviousOverhead;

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

// The engine step's name, or null outside the table.
const char* Profiler_EngineStepName(int32_t id);
// The dump's platform name for an operating-system type ("?" for an unknown one).
const char* Profiler_PlatformName(int32_t os_type);

struct Profiler {
    // Starts the profiler. With a dump file name profiling is on from the first frame and the
    // file is rewritten every interval seconds (never for 0) and at the end; a name without a
    // directory part lands in the save area. game_file is the path the dump's first line names.
    static void Init(const char* dump_file, int32_t interval_seconds, const char* game_file = nullptr);
    static void Free();
    static void FrameStart();
    static void FrameEnd();
    static void PushFrameSection();
    static void PopFrameSection();
    static void Push(int32_t kind, int32_t id);
    static void Pop();
    static void SetEnabled(bool on);
    static void SetPaused(bool on);
    static void DumpIfEnabled();
    // Writes the totals into the buffer for the debugger and empties the tree (see the source).
    static void WriteDebugReport(IBuffer* buffer);
    static void Dump();

    // Read-only views for the frame loop and tests.
    static bool Initialised();
    static bool Enabled();
    static const std::string& DumpFileName();
    static int32_t FrameCount();
    static int32_t NodeCount();
};

// Brackets a section: pushes when the frame is profiled and pops only if it pushed and the
// frame is still profiled (pausing in between skips the pop).
class ProfileScope {
public:
    ProfileScope(int32_t kind, int32_t id) : m_pushed(ProfilerActive) {
        if (m_pushed) Profiler::Push(kind, id);
    }
    ~ProfileScope() {
        if (m_pushed && ProfilerActive) Profiler::Pop();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool m_pushed;
};

// The frame profiler: a call tree of timed sections per run of frames, written to a text file
// at intervals and at the end of the run, and reported to the debugger on request.
#pragma once

#include <cstdint>
#include <string>

#include "engine/script/profile_sections.h"

class IBuffer;

// The profiler's bookkeeping time of the frame that ended last; the frame loop removes it
// from its frame-time measurement while ProfilerActive.
extern int64_t ProfilerPreviousOverhead;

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

// The main loop, the tick that keeps the game at its speed, and the frame it runs.
#include "engine/runner/frame.h"

#include <cmath>
#include <ctime>

#include "engine/core/console.h"
#include "engine/core/exception.h"
#include "engine/core/gc.h"
#include "engine/core/job_manager.h"
#include "engine/core/nursery.h"
#include "engine/core/object_table.h"
#include "engine/core/qj_object.h"
#include "engine/core/timing.h"
#include "engine/debug/profiler.h"
#include "engine/draw/builtins_draw.h"
#include "engine/runner/room.h"
#include "engine/runner/window.h"
#include "engine/runner/startup.h"
#include "engine/runner/update.h"
#include "engine/script/builtins_misc.h"
#include "engine/sprite/game_speed.h"

namespace {

class SystemClock : public FrameLoopClock {
public:
    int64_t NowMicros() override { return Timing_MonotonicMicros(); }
    void SleepPrecise(int64_t micros) override { Timing_Sleep(micros, true); }
};
SystemClock g_system_clock;
FrameLoopClock* g_clock = &g_system_clock;

FrameTiming g_timing;
FrameHooks g_frame_hooks;

constexpr int32_t k_deletions_per_clock_read = 8;

}  // namespace

int64_t FrameLoopClock::WallMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

FrameLoopClock& SystemLoopClock() { return g_system_clock; }
// The game speed clock reads the same time as the loop, so a test's clock drives both.
void Frame_SetClock(FrameLoopClock* clock) {
    g_clock = clock != nullptr ? clock : &g_system_clock;
    Game_Speed().SetClock(clock != nullptr ? +[] { return g_clock->NowMicros(); } : nullptr);
}
FrameLoopClock& Frame_Clock() { return *g_clock; }
FrameTiming& Frame_Timing() { return g_timing; }
FrameHooks& Frame_Hooks() { return g_frame_hooks; }

void GameSpeed_SetFPS(double fps) { Game_Speed().SetFPS(fps); }
double GameSpeed_GetFPS() { return Game_Speed().GetFPS(); }
double GameSpeed_GetSetFPS() { return Game_Speed().fps(); }
int32_t Frame_GameSpeedInt() { return int32_t(Game_Speed().GetFPS()); }

void GameSpeed_InstallHooks() {
    MiscBuiltinHooks& misc = Misc_Hooks();
    misc.game_speed_get = GameSpeed_GetFPS;
    misc.game_speed_set = GameSpeed_SetFPS;
    misc.game_speed_set_rate = GameSpeed_GetSetFPS;
}

std::recursive_mutex& Frame_Lock() {
    static std::recursive_mutex lock;
    return lock;
}

void Frame_ResetTiming() {
    int64_t now = g_clock->NowMicros();
    g_timing.frame_start = now;
    g_timing.second_start = now;
    g_timing.last_tick_time = now;
    g_timing.last_tick_valid = true;
    g_timing.frames_last_second = 0;
    g_timing.frames_this_second = 0;
    g_timing.previous_frame_time = now;
}

void Frame_ProcessMessages() {
    if (g_frame_hooks.process_messages) g_frame_hooks.process_messages();
}

int64_t Frame_ComputeWait(int32_t frame_rate, bool speed_set, int64_t used) {
    if (!speed_set || frame_rate <= 0) return 0;
    float wait = 1000000.0f / float(frame_rate) - float(used);
    if (wait < 0.0f) wait = 0.0f;
    if (wait > 1000000.0f) wait = 1000000.0f;
    return int64_t(wait);
}

int32_t Frame_SwapInterval(bool vsync, float refresh_rate, int32_t frame_rate, bool speed_set, bool* presents_pace) {
    int32_t interval = vsync ? 1 : 0;
    *presents_pace = false;
    if (!speed_set || frame_rate <= 0) return interval;
    float r = refresh_rate / float(frame_rate);
    // The whole number nearest r, a tie going down.
    float n = std::ceil(r - 0.5f);
    if (std::fabs(r - n) < 0.1f && n < 5.0f) {
        if (int32_t(n) > interval) interval = int32_t(n);
        *presents_pace = true;
    }
    return interval;
}

int64_t Run_FreePendingObjects(int64_t budget) {
    int64_t start = g_clock->NowMicros();
    int32_t since_read = 0;
    for (int32_t kind = 0; kind < k_ObjectKindCount; ++kind) {
        RecycleList& list = RecycleListOf(kind);
        while (list.head != nullptr) {
            QJObjectBase* obj = list.head;
            list.head = obj->m_recycle_next;
            if (list.head != nullptr) list.head->m_recycle_prev = nullptr;
            obj->m_recycle_next = obj->m_recycle_prev = nullptr;
            obj->DeleteThis(1);
            if (++since_read == k_deletions_per_clock_read) {
                since_read = 0;
                if (g_clock->NowMicros() - start > budget) return 0;
            }
        }
    }
    int64_t left = budget - (g_clock->NowMicros() - start);
    return left > 0 ? left : 0;
}

void SetSchedulerResolution(int32_t period) {
    if (g_timing.scheduler_period >= 0) {
        MainConsole().Output("Unsetting previous scheduler resolution of %d\n", g_timing.scheduler_period);
        if (g_timing.saved_sleep_margin >= 0) Timing_SetSleepMargin(g_timing.saved_sleep_margin);
        g_timing.scheduler_period = -1;
        g_timing.saved_sleep_margin = -1;
    }
    if (period <= 0) return;
    // Linux sleeps already resolve below a millisecond: the whole range is accepted.
    if (period > 1000) period = 1000;
    MainConsole().Output("Setting scheduler resolution to %d\n", period);
    g_timing.scheduler_period = period;
    if (Timing_GetSleepMargin() > period) {
        g_timing.saved_sleep_margin = Timing_GetSleepMargin();
        Timing_SetSleepMargin(period);
    }
}
int32_t GetSchedulerResolution() { return g_timing.scheduler_period; }

int64_t Runner_RunJobsFor(int64_t micros) {
    JobManager* jobs = JobManager_Get();
    return jobs != nullptr ? jobs->RunMainQueue(micros) : micros;
}

void Run_CollectGarbageTiming() {
    int64_t now = g_clock->NowMicros();
    g_timing.frame_delta = double(now - g_timing.previous_frame_time);
    g_timing.previous_frame_time = now;
    if (g_frame_hooks.render_state_flush) g_frame_hooks.render_state_flush();
}

void Run_IoUpdate() {
    if (g_frame_hooks.io_update) g_frame_hooks.io_update();
    if (g_frame_hooks.pause_event_update) g_frame_hooks.pause_event_update();
}

void Run_RollbackStep(void*) { Run_Update(); }

void Run_Draw(void*) {
    FrameHooks& h = g_frame_hooks;
    if (h.texture_loads_update) h.texture_loads_update();
    if (CRoom* room = Runner_CurrentRoom()) room->RemoveDeadInstances(false);
    // draw_enable_drawevent(false) skips the whole room drawing and the present.
    if (Draw_EventsEnabled()) {
        if (h.room_draw) {
            ProfileScope section(k_ProfileKindEngine, k_ProfDrawRoom);
            h.room_draw();
        }
        Run_ProcessDeferred();
    }
    if (h.video_update) h.video_update();
    Run_ProcessDeferred();
    ++g_timing.drawn_frames;
}

void Run_CollectGarbage(void*) {
    // The step itself does nothing while the collector is disabled, unless gc_collect asked.
    if (PendingRoom == -1) GC_Collect(-1);
}

bool Run_HandlePendingRoomForRollback() { return Run_HandlePendingRoom(); }

// A rollback game's replacement of the frame, installed while the game exists.
static void (*g_frame_callback)(void* state) = nullptr;

void Run_SetFrameCallback(void (*callback)(void* state)) { g_frame_callback = callback; }
void* Run_GetFrameState() { return &g_timing; }
void Run_SetRollbackActive(bool active) { g_timing.rollback_active = active; }
bool Run_IsRollbackActive() { return g_timing.rollback_active; }
void Run_SetRollbackFrame(int64_t frame) { g_timing.rollback_frame = frame; }
int64_t Run_GetRollbackFrame() { return g_timing.rollback_frame; }
void Run_SetConfirmedFrame(int64_t frame) { g_timing.confirmed_frame = frame; }
int64_t Run_GetConfirmedFrame() { return g_timing.confirmed_frame; }

void Run_Frame() {
    FrameHooks& h = g_frame_hooks;
    if (g_frame_callback != nullptr) {
        g_frame_callback(Run_GetFrameState());
        return;
    }
    Run_CollectGarbageTiming();
    if (h.apply_queued_load) h.apply_queued_load();
    Run_IoUpdate();
    if (h.freeze_when_inactive && h.freeze_when_inactive()) return;

    Run_RollbackStep(&g_timing);
    if (PendingRoom != -1) return;
    Run_Draw(&g_timing);
    Run_CollectGarbage(&g_timing);
}

int32_t Run_Tick() {
    FrameHooks& h = g_frame_hooks;
    RunnerGameState& game = Runner_GameState();
    Nursery_Reset();

    int64_t now = g_clock->NowMicros();
    const int64_t elapsed = g_timing.last_tick_valid ? now - g_timing.last_tick_time : 0;
    g_timing.last_tick_time = now;
    g_timing.last_tick_valid = true;
    if (g_timing.frame_start > now) g_timing.frame_start = now;
    if (h.feed_time_sources) h.feed_time_sources(elapsed);
    GameSpeed& speed = Game_Speed();
    speed.Tick();
    bool speed_set = speed.fps() > 0;
    g_timing.frame_rate = speed_set ? int32_t(speed.GetFPS()) : 60;

    int64_t used = now - g_timing.frame_start;
    // The profiler's own bookkeeping of the last frame is not the game's time.
    if (ProfilerActive) used -= ProfilerPreviousOverhead;
    int64_t wait = Frame_ComputeWait(g_timing.frame_rate, speed_set, used);
    if (g_timing.frame_wait && g_timing.timing_method != FrameTimingMethod::NoWait) {
        if (g_timing.timing_method == FrameTimingMethod::VBlank && !g_timing.display_fallback) {
            bool pace = false;
            g_timing.swap_interval =
                Frame_SwapInterval(g_timing.vsync_request, g_timing.refresh_rate, g_timing.frame_rate, speed_set, &pace);
            if (pace) wait = 0;
        }
        g_timing.last_wait = wait;
        ProfileScope section(k_ProfileKindEngine, k_ProfRoomSpeedSync);
        wait = Runner_RunJobsFor(wait);
        if (wait > 0) {
            int64_t before = g_clock->NowMicros();
            Run_FreePendingObjects(wait);
            wait -= g_clock->NowMicros() - before;
            if (wait < 0) wait = 0;
        }
        g_clock->SleepPrecise(wait);
    } else {
        g_timing.last_wait = 0;
    }
    if (game.running == 0) return 60;

    now = g_clock->NowMicros();
    g_timing.frame_start = now;
    if (now / 1000000 > g_timing.second_start / 1000000) {
        g_timing.frames_last_second = g_timing.frames_this_second;
        g_timing.frames_this_second = 0;
        g_timing.second_start = now;
    }
    ++g_timing.frames_this_second;

    std::lock_guard<std::recursive_mutex> guard(Frame_Lock());
    Profiler::FrameStart();
    try {
        if (h.audio_update) h.audio_update();
        if (!game.debugger_pause) {
            int32_t& resize = Window_PendingResizeCount();
            if (resize > 1) {
                if (h.apply_pending_window_size) h.apply_pending_window_size();
                --resize;
            } else if (resize == 1) {
                if (h.reset_graphics_device) h.reset_graphics_device();
                resize = 0;
            }
            if (h.begin_graphics_frame) {
                ProfileScope section(k_ProfileKindEngine, k_ProfStartFrame);
                h.begin_graphics_frame();
            }
            if (ProfilerActive) Profiler::PushFrameSection();
            Run_Frame();
            if (ProfilerActive) Profiler::PopFrameSection();
            if (h.draw_virtual_keys) h.draw_virtual_keys();
            if (h.end_graphics_frame) {
                ProfileScope section(k_ProfileKindEngine, k_ProfEndFrame);
                h.end_graphics_frame(PendingRoom < 0 && Draw_EventsEnabled());
            }
            if (h.game_change_pending && h.game_change_pending()) PendingRoom = -400;
            if (Run_HandlePendingRoom()) {
                Profiler::FrameEnd();
                return 60;
            }
        }
    } catch (QJKNLException& e) {
        HandleUncaughtException(e.Value());
    }
    Profiler::FrameEnd();
    // The debugger is served after the frame has been counted, so its profiler report holds it.
    try {
        if (h.debug_poll) h.debug_poll();
    } catch (QJKNLException& e) {
        HandleUncaughtException(e.Value());
    }
    ++g_timing.frame_counter;
    return int32_t(speed.GetFPS());
}

void Run_LoopTurn() {
    if (g_frame_hooks.copy_input_snapshot) g_frame_hooks.copy_input_snapshot();
    Run_Tick();
    Frame_ProcessMessages();
}

void Run_MainLoop() {
    RunnerGameState& game = Runner_GameState();
    while (game.running == 1) Run_LoopTurn();
}

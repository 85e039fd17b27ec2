// The frame loop: the main loop, one tick at the game's speed with jobs, deferred frees and a
// precise sleep while it waits, and one frame under the frame lock.
#pragma once

#include <cstdint>
#include <mutex>

// Where the tick takes its time from. Tests replace it with a clock they drive.
class FrameLoopClock {
public:
    virtual ~FrameLoopClock() = default;
    virtual int64_t NowMicros() = 0;
    // The precise sleep of the tick: returns when the clock has passed now + micros.
    virtual void SleepPrecise(int64_t micros) = 0;
    // The date and time of day: microseconds since 1970-01-01 00:00 UTC (the system's real-time
    // clock unless a clock says otherwise).
    virtual int64_t WallMicros();
};
// The monotonic clock and the precise Timing_Sleep.
FrameLoopClock& SystemLoopClock();
// Null puts the system clock back.
void Frame_SetClock(FrameLoopClock* clock);
FrameLoopClock& Frame_Clock();

enum class FrameTimingMethod : int32_t { Sleep = 0, VBlank = 1, NoWait = 2 };

struct FrameTiming {
    int64_t last_tick_time = 0;
    bool last_tick_valid = false;  // last_tick_time holds a tick (or the loop's start)
    int64_t frame_start = 0;
    int64_t second_start = 0;
    int32_t frames_this_second = 0;
    int32_t frames_last_second = 0;
    int32_t frame_rate = 60;
    FrameTimingMethod timing_method = FrameTimingMethod::VBlank;
    bool frame_wait = true;
    bool vsync_request = true;
    bool display_fallback = false;
    float refresh_rate = 60.0f;
    int32_t swap_interval = 0;
    int32_t scheduler_period = -1;
    int32_t saved_sleep_margin = -1;
    uint64_t frame_counter = 0;
    uint64_t drawn_frames = 0;
    int64_t previous_frame_time = 0;
    double frame_delta = 0;
    int64_t last_wait = 0;  // the wait the last tick computed (microseconds)
    int64_t confirmed_frame = 0;
    int64_t rollback_frame = 0;
    bool rollback_active = false;
};
FrameTiming& Frame_Timing();
void Frame_ResetTiming();

// The game speed clock (Game_Speed, ticked once per frame by Run_Tick) for callers that take
// plain functions: GameSpeed::SetFPS, GameSpeed::GetFPS (the frames per second in effect, the
// measured rate in real time), the set speed itself (0 or less in real time) and the integer
// frames per second.
void GameSpeed_SetFPS(double fps);
double GameSpeed_GetFPS();
double GameSpeed_GetSetFPS();
int32_t Frame_GameSpeedInt();
// Points the script built-ins' game speed hooks (game_set_speed, game_get_speed, room_speed)
// at the clock.
void GameSpeed_InstallHooks();

// Runs queued main-thread background jobs for up to micros microseconds; the time left, never
// below 0.
int64_t Runner_RunJobsFor(int64_t micros);

// The services of the frame in other areas; null entries are passed over.
struct FrameHooks {
    void (*copy_input_snapshot)() = nullptr;
    // The real time since the previous tick, handed to the real-time time sources each tick.
    void (*feed_time_sources)(int64_t elapsed_micros) = nullptr;
    void (*audio_update)() = nullptr;
    void (*begin_graphics_frame)() = nullptr;
    // Presents when present is true, else only waits for the vertical blank.
    void (*end_graphics_frame)(bool present) = nullptr;
    void (*apply_pending_window_size)() = nullptr;
    void (*reset_graphics_device)() = nullptr;
    void (*draw_virtual_keys)() = nullptr;
    void (*render_state_flush)() = nullptr;
    void (*apply_queued_load)() = nullptr;
    void (*io_update)() = nullptr;
    void (*pause_event_update)() = nullptr;
    bool (*freeze_when_inactive)() = nullptr;  // the options ask to freeze and the window is inactive
    void (*texture_loads_update)() = nullptr;
    void (*room_draw)() = nullptr;
    void (*video_update)() = nullptr;
    void (*debug_poll)() = nullptr;
    bool (*game_change_pending)() = nullptr;
    void (*process_messages)() = nullptr;
};
FrameHooks& Frame_Hooks();

// The frame lock ("g_pBufferMutex"): recursive, held for the whole frame.
std::recursive_mutex& Frame_Lock();

int32_t Run_Tick();
// One frame: the frame callback when one is installed, else the parts below in this order.
void Run_Frame();

// ---- the parts of a frame, which a rollback game's frame callback calls itself ----
// The frame time and the render-state flush.
void Run_CollectGarbageTiming();
// Device input and the pause events.
void Run_IoUpdate();
// One update of the game (the step); state is the frame-state record.
void Run_RollbackStep(void* state);
// Dead instances reaped, the room drawn, the video service, deferred work.
void Run_Draw(void* state);
// One collector step unless a room change is pending.
void Run_CollectGarbage(void* state);
// Acts on a pending room change; true when the game ends.
bool Run_HandlePendingRoomForRollback();

// ---- rollback hooks ----
// Replaces the frame (null puts the normal frame back); the callback receives Run_GetFrameState.
void Run_SetFrameCallback(void (*callback)(void* state));
void* Run_GetFrameState();
void Run_SetRollbackActive(bool active);
bool Run_IsRollbackActive();
void Run_SetRollbackFrame(int64_t frame);
int64_t Run_GetRollbackFrame();
// The newest frame every player has confirmed; scheduled destroys before it are carried out.
void Run_SetConfirmedFrame(int64_t frame);
int64_t Run_GetConfirmedFrame();
// Deletes objects waiting on the collector's recycle lists until the budget is spent,
// reading the clock after every 8 deletions; returns the budget left.
int64_t Run_FreePendingObjects(int64_t budget_micros);
// Runs turns of the loop while the running flag is 1.
void Run_MainLoop();
// One turn of the main loop: the input snapshot, a tick, then the window's messages. A host
// that runs the frames itself calls it once a frame.
void Run_LoopTurn();
void Frame_ProcessMessages();

void SetSchedulerResolution(int32_t period_millis);
int32_t GetSchedulerResolution();

// The wait of a tick for a frame budget: 1,000,000 / rate - used, clamped to 0..1,000,000 in
// single precision; 0 when the game speed is unset.
int64_t Frame_ComputeWait(int32_t frame_rate, bool speed_set, int64_t used);
// The swap interval for a refresh rate and game speed under vertical-blank timing; sets
// *wait_cleared when the presents pace the game.
int32_t Frame_SwapInterval(bool vsync, float refresh_rate, int32_t frame_rate, bool speed_set, bool* presents_pace);

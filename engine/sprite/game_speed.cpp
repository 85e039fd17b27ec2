// The game speed clock: fixed 1,000,000 / speed microsecond steps, or the measured real time.
#include "engine/sprite/game_speed.h"

#include "engine/core/timing.h"

int64_t GameSpeed::now() const { return m_clock ? m_clock() : Timing_NowMicros(); }

void GameSpeed::Init()
{
    m_last_tick_length.exchange(0);
    m_last_tick_time.exchange(m_fps.load() > 0.0 ? now() : 0);
}

void GameSpeed::SetFPS(double fps)
{
    m_fps.exchange(fps);
    Init();
}

void GameSpeed::Tick()
{
    const double fps = m_fps.load();
    const int64_t last = m_last_tick_time.load();
    const int64_t next = fps > 0.0 ? last + int64_t(1000000.0 / fps) : now();
    m_last_tick_length.exchange(next - last);
    m_last_tick_time.exchange(next);
}

constinit GameSpeed g_GameSpeed;

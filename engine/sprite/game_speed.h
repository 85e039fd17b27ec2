// The game speed in frames per second and the clock that advances once per frame: a fixed
// step when a speed is set, the real time otherwise.
#pragma once

#include <atomic>
#include <cstdint>

class GameSpeed {
public:
    void Init();
    void SetFPS(double fps);
    void Tick();
    // The set speed, else the rate of the last tick (30 before the first); inline, as the image
    // advance of every instance asks for it.
    double GetFPS() const
    {
        const double fps = m_fps.load();
        if (fps > 0.0) return fps;
        const int64_t length = m_last_tick_length.load();
        return length > 0 ? 1000000.0 / double(length) : 30.0;
    }

    double fps() const { return m_fps.load(); }
    int64_t lastTickTime() const { return m_last_tick_time.load(); }
    int64_t lastTickLength() const { return m_last_tick_length.load(); }

    // The clock's source of microseconds since start (the program timer unless a test sets one).
    using Clock = int64_t (*)();
    void SetClock(Clock clock) { m_clock = clock; }

private:
    int64_t now() const;

    // Each field is stored whole with an atomic exchange: the collector thread reads the
    // speed while the main thread ticks.
    std::atomic<double> m_fps{0.0};
    std::atomic<int64_t> m_last_tick_time{0};
    std::atomic<int64_t> m_last_tick_length{0};
    Clock m_clock = nullptr;
};

// The one global clock (constant-initialised, so it is there before any other static).
extern GameSpeed g_GameSpeed;
inline GameSpeed& Game_Speed() { return g_GameSpeed; }

// The engine's bounds on peers and files, kept under a lock: worker threads read them while the
// main thread (start-up, tests) may set them.
#include "engine/core/engine_limits.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex& limits_lock()
{
    static std::mutex lock;
    return lock;
}

EngineLimits& limits()
{
    static EngineLimits value;
    return value;
}

}  // namespace

EngineLimits Limits_Clamp(const EngineLimits& in)
{
    constexpr int64_t k_day_ms = int64_t(24) * 3600 * 1000;
    constexpr int64_t k_kib = 1024;
    constexpr int64_t k_gib = int64_t(1) << 30;
    EngineLimits out = in;
    out.http_connect_ms = std::clamp<int64_t>(in.http_connect_ms, 1, k_day_ms);
    out.http_stall_ms = std::clamp<int64_t>(in.http_stall_ms, 1, k_day_ms);
    out.http_quiet_hold_ms = std::clamp<int64_t>(in.http_quiet_hold_ms, 1, k_day_ms);
    out.http_max_body = std::clamp<int64_t>(in.http_max_body, 1, k_gib);
    out.net_read_per_frame = std::clamp<int64_t>(in.net_read_per_frame, k_kib, 64 * k_kib * k_kib);
    out.net_read_per_frame_total = std::clamp<int64_t>(in.net_read_per_frame_total, k_kib, k_gib);
    out.net_queued_events = std::clamp<int32_t>(in.net_queued_events, 1, 1000000);
    out.net_held_bytes = std::clamp<int64_t>(in.net_held_bytes, k_kib, 4 * k_gib);
    out.zip_entry_bytes = std::clamp<int64_t>(in.zip_entry_bytes, k_kib, 4 * k_gib);
    out.zip_archive_bytes = std::clamp<int64_t>(in.zip_archive_bytes, k_kib, 4 * k_gib);
    out.zip_entries = std::clamp<int64_t>(in.zip_entries, 1, 10000000);
    return out;
}

EngineLimits Limits_Get()
{
    std::lock_guard<std::mutex> hold(limits_lock());
    return limits();
}

void Limits_Set(const EngineLimits& next)
{
    const EngineLimits clamped = Limits_Clamp(next);
    std::lock_guard<std::mutex> hold(limits_lock());
    limits() = clamped;
}

void Limits_Reset() { Limits_Set(EngineLimits{}); }

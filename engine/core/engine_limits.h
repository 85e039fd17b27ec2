// The bounds the engine puts on what peers and files may make it spend: HTTP time-outs and body
// size, the network's per-frame reads, queued events and held partial packets, and the size and
// entry count of an unpacked zip archive. Each has a default here; the engine's options.ini
// beside the game may change them (section "Limits"), and tests set them directly.
#pragma once

#include <cstdint>

struct EngineLimits {
    // HTTP: the most a connect may take, and how long a transfer may move less than one byte a
    // second before it is given up (both milliseconds; a stall is measured in whole seconds).
    int64_t http_connect_ms = 30000;
    int64_t http_stall_ms = 60000;
    // How long a transfer that has received nothing keeps its place among the eight requests
    // that run at once (milliseconds): past it, a waiting request gets a worker beside it, so
    // stalled servers cannot hold up a game's new requests for the whole stall time-out.
    int64_t http_quiet_hold_ms = 1000;
    // The largest response body a request accepts (1 byte to 1 GiB).
    int64_t http_max_body = int64_t(256) << 20;
    // Network: the bytes one frame reads from one socket, and the data events of one socket
    // that may wait undelivered; past either, the data stays in the system's buffers.
    int64_t net_read_per_frame = 256 * 1024;
    int32_t net_queued_events = 512;
    // The bytes one frame reads from all sockets together (a debugger's connection aside): past
    // it, the sockets not read yet wait for the next frame, which starts with them.
    int64_t net_read_per_frame_total = int64_t(4) << 20;
    // The bytes every socket's partial packets may hold together (the memory their buffers
    // take); the peer that would pass it is dropped.
    int64_t net_held_bytes = int64_t(64) << 20;
    // Zip unpacking: the most one entry and one archive may unpack to, and the most entries an
    // archive may have.
    int64_t zip_entry_bytes = int64_t(256) << 20;
    int64_t zip_archive_bytes = int64_t(1) << 30;
    int64_t zip_entries = 65536;
};

// A copy of the bounds in force (any thread).
EngineLimits Limits_Get();
// Replaces them, each cut into its allowed range (see Limits_Clamp).
void Limits_Set(const EngineLimits& limits);
// Back to the defaults above.
void Limits_Reset();
// The bounds with each value cut into its range: time-outs 1 ms to 1 day, the HTTP body 1 byte
// to 1 GiB, the per-frame read 1 KiB to 64 MiB (of all sockets 1 KiB to 1 GiB), queued events 1 to 1,000,000, held bytes and
// zip sizes 1 KiB to 4 GiB, zip entries 1 to 10,000,000.
EngineLimits Limits_Clamp(const EngineLimits& limits);

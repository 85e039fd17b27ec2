// The callbacks through which the Ogg Vorbis decoder (Tremor's vorbisfile interface) reads a
// compressed sound image held in memory.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>

// The decoder's data source: the sound's image (which it does not own) and a read position.
struct OggMemorySource {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t position = 0;
};

// Copies min(size x count, length - position) bytes from the position and moves it on.
size_t OggMemoryRead(void* destination, size_t size, size_t count, void* source);
// whence 0: offset from the start, 1: from the position, 2: from the end. A position outside
// 0..length (a relative seek below the start included) becomes the length and the answer -1;
// an unknown whence answers -1 and leaves the position; otherwise 0.
int OggMemorySeek(void* source, ogg_int64_t offset, int whence);
int OggMemoryClose(void* source);  // 0; the image belongs to the sound
long OggMemoryTell(void* source);
// The four in the decoder's callback record (read, seek, close, tell).
ov_callbacks OggMemoryCallbacks();

// The table of contents of a WebM file: its first video track, where each of that track's
// frames lies in the file, and the cue points that say where playback may start again. Made
// once when a clip opens, by one pass of the parser over the element headers (frame bytes are
// skipped, not read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::video {

enum class VideoCodec { Vp8, Vp9 };

struct ClipFrame {
    int64_t time = 0;     // presentation time in 100-nanosecond units
    uint64_t offset = 0;  // of the frame's bytes in the file
    uint32_t size = 0;
    bool key = false;
    uint64_t cluster = 0; // the position of the frame's cluster in the file
};

struct ClipCue {
    int64_t time = 0;      // 100-nanosecond units
    uint64_t cluster = 0;  // the position of the cluster it points at, in the file
};

struct ClipIndex {
    VideoCodec codec = VideoCodec::Vp8;
    int32_t width = 0, height = 0;  // the track's frame size
    int64_t duration = 0;           // 100-nanosecond units
    std::vector<ClipFrame> frames;  // in file order
    std::vector<ClipCue> cues;      // of the video track, by time
};

// Frames and cue points each file may hold at most; a file with more is refused, so a forged
// file cannot make the index grow without bound.
constexpr size_t k_clip_max_frames = 4 * 1024 * 1024;
constexpr size_t k_clip_max_cues = 1024 * 1024;
// The largest single frame read; a larger one ends the index there.
constexpr uint32_t k_clip_max_frame_bytes = 64 * 1024 * 1024;

// Reads the index of the file at path. False with *reason when the file cannot be read, is not
// a WebM file, has no VP8 or VP9 track or no frame of it.
bool ClipIndex_Read(const std::string& path, ClipIndex* index, std::string* reason);

// The index of the frame playback starts from to show time: the frame of the latest cue at or
// before time (or the first key frame of that cue's cluster); the first frame when no cue lies
// at or before it. -1 without cues.
int64_t ClipIndex_SeekFrame(const ClipIndex& index, int64_t time);

}  // namespace platform::video

// The one video player the video built-ins drive, over the back end the app installs (the null
// player until a decoder is built in). Times are in units of 100 nanoseconds.
#pragma once

#include <cstdint>
#include <string>

namespace platform::video {
class IVideoPlayer;
}

// The back end (null: no player at all; every operation then answers as with nothing open).
void VideoPlayer_SetBackEnd(platform::video::IVideoPlayer* player);
platform::video::IVideoPlayer* VideoPlayer_BackEnd();

// Opens the file (a resolved path): "Please close video player before attempting to play a new
// one\n" and nothing more while a clip is open and not closed; a file the back end cannot play
// is reported on the debug console with its reason, then "Video player being freed\n", and
// leaves no clip.
void VideoPlayer_Open(const std::string& path);
// A clip open and not closed (state neither 0 nor 9).
bool VideoPlayer_Exists();
// From state 2 or 5 to 6.
void VideoPlayer_RequestClose();
// Pauses unless paused already ("Error pausing video %d\n"); resumes ("Error resuming video %d\n").
void VideoPlayer_Pause();
void VideoPlayer_Resume();
// "Error seeking video (No capability)\n" for a clip that cannot seek, "Error seeking video
// 0x%x\n" for a failure.
void VideoPlayer_Seek(int64_t time);
void VideoPlayer_SetLooping(bool on);
bool VideoPlayer_Looping();
void VideoPlayer_SetVolume(float volume);
float VideoPlayer_GetVolume();
int64_t VideoPlayer_Duration();
int64_t VideoPlayer_Position();
// 1, 2 or 3 for the states 1, 2 and 5; else 0.
int32_t VideoPlayer_GetStatus();
void VideoPlayer_GetSize(int32_t* width, int32_t* height);
bool VideoPlayer_CopyFrame(uint8_t* destination, int32_t width, int32_t height);
// The frame's service (the runner's video update): each start of playback queues the social
// async event {"type": "video_start"}, each release of a clip {"type": "video_end"}.
void VideoPlayer_Update();
// The engine's shutdown: whatever plays stops at once, without events.
void VideoPlayer_Shutdown();

// The one video player, over the installed back end.
#include "engine/io/video_player.h"

#include <vector>

#include "engine/core/console.h"
#include "engine/io/async_requests.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_map.h"
#include "platform/video/video.h"

using platform::video::IVideoPlayer;

namespace {

IVideoPlayer* g_player = nullptr;

int32_t state() { return g_player != nullptr ? g_player->State() : platform::video::k_StateNone; }

// The async event number of social events.
constexpr int32_t k_SocialEvent = 70;

// The social async event {"type": type}.
void queue_social(const char* type)
{
    DsLock ds;
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddString(map, "type", type);
    Async_QueueEvent(map, k_SocialEvent);
}

} // namespace

void VideoPlayer_SetBackEnd(IVideoPlayer* player) { g_player = player; }
IVideoPlayer* VideoPlayer_BackEnd() { return g_player; }

bool VideoPlayer_Exists()
{
    const int32_t s = state();
    return s != platform::video::k_StateNone && s != platform::video::k_StateClosed;
}

void VideoPlayer_Open(const std::string& path)
{
    if (VideoPlayer_Exists()) {
        DebugConsole().Output("Please close video player before attempting to play a new one\n");
        return;
    }
    std::string reason;
    if (g_player == nullptr) reason = "no player to open \"" + path + "\"";
    else if (g_player->Open(path, &reason)) return;
    DebugConsole().Output("Video player: %s\n", reason.c_str());
    DebugConsole().Output("Video player being freed\n");
}

void VideoPlayer_RequestClose()
{
    const int32_t s = state();
    if (s == platform::video::k_StatePlaying || s == platform::video::k_StatePaused) g_player->RequestClose();
}

void VideoPlayer_Pause()
{
    if (!VideoPlayer_Exists() || state() == platform::video::k_StatePaused) return;
    int32_t code = 0;
    if (!g_player->Pause(&code)) DebugConsole().Output("Error pausing video %d\n", code);
}

void VideoPlayer_Resume()
{
    if (!VideoPlayer_Exists()) return;
    int32_t code = 0;
    if (!g_player->Resume(&code)) DebugConsole().Output("Error resuming video %d\n", code);
}

void VideoPlayer_Seek(int64_t time)
{
    if (!VideoPlayer_Exists()) return;
    int32_t code = 0;
    switch (g_player->Seek(time, &code)) {
    case platform::video::SeekResult::Done: break;
    case platform::video::SeekResult::NoCapability: DebugConsole().Output("Error seeking video (No capability)\n"); break;
    case platform::video::SeekResult::Failed: DebugConsole().Output("Error seeking video 0x%x\n", unsigned(code)); break;
    }
}

void VideoPlayer_SetLooping(bool on)
{
    if (g_player != nullptr) g_player->SetLooping(on);
}

bool VideoPlayer_Looping() { return g_player != nullptr && g_player->Looping(); }

void VideoPlayer_SetVolume(float volume)
{
    if (g_player != nullptr && volume != g_player->Volume()) g_player->SetVolume(volume);
}

float VideoPlayer_GetVolume() { return VideoPlayer_Exists() ? g_player->Volume() : 1.0f; }
int64_t VideoPlayer_Duration() { return VideoPlayer_Exists() ? g_player->Duration() : 0; }
int64_t VideoPlayer_Position() { return VideoPlayer_Exists() ? g_player->Position() : 0; }

int32_t VideoPlayer_GetStatus()
{
    switch (state()) {
    case platform::video::k_StateOpened: return 1;
    case platform::video::k_StatePlaying: return 2;
    case platform::video::k_StatePaused: return 3;
    default: return 0;
    }
}

void VideoPlayer_GetSize(int32_t* width, int32_t* height)
{
    *width = *height = 0;
    if (VideoPlayer_Exists()) g_player->VideoSize(width, height);
}

bool VideoPlayer_CopyFrame(uint8_t* destination, int32_t width, int32_t height)
{
    return VideoPlayer_Exists() && destination != nullptr && width > 0 && height > 0 &&
           g_player->CopyFrame(destination, width, height);
}

void VideoPlayer_Update()
{
    if (g_player == nullptr) return;
    std::vector<platform::video::PlayerEvent> events;
    g_player->Update(&events);
    for (platform::video::PlayerEvent e : events)
        queue_social(e == platform::video::PlayerEvent::Started ? "video_start" : "video_end");
}

void VideoPlayer_Shutdown()
{
    if (g_player != nullptr) g_player->Shutdown();
}

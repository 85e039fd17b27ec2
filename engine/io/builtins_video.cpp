// The video built-ins of the platform group: thin adapters over the one video player, and
// video_draw, which keeps an RGBA surface and a buffer of the clip's size and copies the newest
// frame through the buffer into the surface each time it is called.
#include "engine/io/builtins_video.h"

#include <climits>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/surface.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_table.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/video_player.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

namespace {

constexpr int32_t k_rgba8 = 6;  // the surface format of the frames
constexpr int64_t k_ticks_per_ms = 10000;

// What video_draw keeps. The surface and the buffer are the table's, so a game end may free
// them under it: each is used only while the table still holds the very record made here.
struct VideoDraw {
    int32_t surface = -1;
    const SurfaceRecord* surface_record = nullptr;
    int32_t buffer = -1;
    const IBuffer* buffer_record = nullptr;
    int32_t width = -1, height = -1;
};
VideoDraw g_draw;

bool surface_ours() { return g_draw.surface >= 0 && Surface_Find(g_draw.surface) == g_draw.surface_record && g_draw.surface_record != nullptr; }
bool buffer_ours() { return g_draw.buffer >= 0 && Buffer_Get(g_draw.buffer) == g_draw.buffer_record && g_draw.buffer_record != nullptr; }

void free_surface()
{
    if (surface_ours()) Surface_Free(g_draw.surface, true);
    g_draw.surface = -1;
    g_draw.surface_record = nullptr;
}

void free_buffer()
{
    if (buffer_ours()) Buffer_Delete(g_draw.buffer);
    g_draw.buffer = -1;
    g_draw.buffer_record = nullptr;
}

void make_surface(int32_t width, int32_t height)
{
    g_draw.surface = Surface_Create(width, height, -1, k_rgba8);
    g_draw.surface_record = g_draw.surface >= 0 ? Surface_Find(g_draw.surface) : nullptr;
}

void make_buffer(int32_t size)
{
    g_draw.buffer = Buffer_Create(size, int32_t(BufferType::Fixed), 1);
    g_draw.buffer_record = g_draw.buffer >= 0 ? Buffer_Get(g_draw.buffer) : nullptr;
}

void draw_result(RValue& r, double status, int32_t surface)
{
    RefArray* array = RefArray_Create();
    RefArray_EnsureLength(array, 3);
    value_from_real(&array->m_items[0], status);
    value_from_ref(&array->m_items[1], k_RefSurface, surface);
    value_from_ref(&array->m_items[2], k_RefSurface, -1);
    free_value(&r);
    r.arr = array;
    r.kind = uint32_t(RValueKind::Array);
    r.flags = 0;
}

void set_real(RValue& r, double value)
{
    value_from_real(&r, value);
    r.flags = 0;
}

void F_VideoOpen(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const std::string name = a.s(0);
    std::string path = name;
    if (BundleArea_FileExists(name.c_str())) {
        std::string resolved;
        BundleArea_ResolvePath(name.c_str(), &resolved);
        if (!resolved.empty() && resolved.size() <= 1023) path = resolved;
    }
    VideoPlayer_Open(path);
    set_real(r, 0);
}

void F_VideoClose(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    VideoPlayer_RequestClose();
    set_real(r, 0);
}

void F_VideoDraw(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    if (VideoPlayer_GetStatus() == 3) {
        // Paused: the last frame's surface, nothing copied.
        const int32_t surface = surface_ours() ? g_draw.surface : -1;
        draw_result(r, VideoPlayer_Exists() ? 0 : -1, surface);
        return;
    }
    if (!VideoPlayer_Exists()) {
        free_surface();
        free_buffer();
        g_draw.width = g_draw.height = -1;
        draw_result(r, -1, -1);
        return;
    }
    if (!surface_ours()) {
        g_draw.width = g_draw.height = 1;
        make_surface(1, 1);
        free_buffer();
        make_buffer(4);
    }
    int32_t width = 0, height = 0;
    VideoPlayer_GetSize(&width, &height);
    if (width > 0 && height > 0 && (width != g_draw.width || height != g_draw.height) &&
        int64_t(width) * height * 4 <= INT32_MAX) {
        g_draw.width = width;
        g_draw.height = height;
        free_surface();
        free_buffer();
        // The frame surface needs no depth buffer, whatever the setting says.
        const bool depth = Surface_GetDepthEnabled();
        Surface_SetDepthEnabled(false);
        make_surface(width, height);
        Surface_SetDepthEnabled(depth);
        make_buffer(width * height * 4);
    }
    IBuffer* buffer = buffer_ours() ? Buffer_Get(g_draw.buffer) : nullptr;
    if (buffer != nullptr && surface_ours() && buffer->m_size >= g_draw.width * g_draw.height * 4 &&
        VideoPlayer_CopyFrame(buffer->m_data, g_draw.width, g_draw.height)) {
        buffer->SetSurface(g_draw.surface, 0);
        draw_result(r, 0, g_draw.surface);
        return;
    }
    draw_result(r, -1, -1);
}

void F_VideoPause(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    VideoPlayer_Pause();
    set_real(r, 0);
}

void F_VideoResume(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    VideoPlayer_Resume();
    set_real(r, 0);
}

void F_VideoSeekTo(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const double ms = QJGR(a.get(), 0);
    // Times beyond what 100-nanosecond units can hold are held to the range.
    const double ticks = ms * double(k_ticks_per_ms);
    VideoPlayer_Seek(ticks != ticks ? 0 : ticks >= 9.2e18 ? INT64_MAX : ticks <= -9.2e18 ? INT64_MIN : int64_t(ticks));
    set_real(r, 0);
}

void F_VideoEnableLoop(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    if (VideoPlayer_Exists()) VideoPlayer_SetLooping(QJGR(a.get(), 0) > 0.5);
    set_real(r, 0);
}

void F_VideoIsLooping(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, VideoPlayer_Looping() ? 1 : 0); }

void F_VideoSetVolume(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    VideoPlayer_SetVolume(a.f(0));
    set_real(r, 0);
}

void F_VideoGetVolume(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, VideoPlayer_GetVolume()); }
void F_VideoGetDuration(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    set_real(r, double(VideoPlayer_Duration() / k_ticks_per_ms));
}
void F_VideoGetPosition(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    set_real(r, double(VideoPlayer_Position() / k_ticks_per_ms));
}
void F_VideoGetStatus(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, VideoPlayer_GetStatus()); }
void F_VideoGetFormat(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, 0); }

const BuiltinSupply k_supplies[] = {
    {"video_open", F_VideoOpen},
    {"video_close", F_VideoClose},
    {"video_draw", F_VideoDraw},
    {"video_set_volume", F_VideoSetVolume},
    {"video_pause", F_VideoPause},
    {"video_resume", F_VideoResume},
    {"video_enable_loop", F_VideoEnableLoop},
    {"video_seek_to", F_VideoSeekTo},
    {"video_get_duration", F_VideoGetDuration},
    {"video_get_position", F_VideoGetPosition},
    {"video_get_status", F_VideoGetStatus},
    {"video_get_format", F_VideoGetFormat},
    {"video_is_looping", F_VideoIsLooping},
    {"video_get_volume", F_VideoGetVolume},
};

} // namespace

void VideoDraw_Forget()
{
    free_surface();
    free_buffer();
    g_draw.width = g_draw.height = -1;
}

void Video_SupplyBuiltins() { Builtin_SupplyAll(k_supplies); }

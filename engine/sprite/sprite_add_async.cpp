// sprite_add_ext: a sprite whose frames arrive later. The file is read (a bundle-area file on a
// job worker), decoded on a job worker, and the frames are built on the main thread in the
// next delivery pass of the async request list, which then reports an "Image Loaded" event
// (subtype 60) with {"filename", "id", "http_status", "status"}: 0 loaded, -2 the sprite was
// deleted meanwhile, -3 no such file, -4 unreadable (or a download that failed or was not
// answered 200), -5 not an image, -6 the frames could not be built. A web address is
// downloaded first; its event carries the answer's HTTP status.

#include <cstring>
#include <string>
#include <vector>

#include "engine/draw/texture_formats/image_format.h"
#include "engine/draw/texture_formats/png_decoder.h"
#include "engine/gfx/image/image_decoders.h"
#include "engine/io/async_requests.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/http.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_load.h"
#include "engine/sprite/sprite_table.h"

namespace {

constexpr int32_t k_image_loaded = 60;

// One pending load. Workers only fill it and hand it back; the main thread owns the sprite.
struct PendingLoad {
    std::string name;
    int32_t sprite = -1;
    int32_t count = 1;
    int32_t xorigin = 0, yorigin = 0;
    std::vector<uint8_t> bytes;  // kept until the decoder has run
    SpriteImageKind kind = SpriteImageKind::Unknown;
    uint8_t* pixels = nullptr;
    void (*free_pixels)(void*) = nullptr;
    int32_t width = 0, height = 0;
    int32_t status = 0;
    int32_t http_status = 200;  // a download's answer; files report 200
};

void report(const std::string& name, int32_t id, int32_t http_status, int32_t status)
{
    const int32_t map = DsMap_CreateFromPairs(4, "filename", 0.0, name.c_str(), "id", double(id), nullptr,
                                              "http_status", double(http_status), nullptr, "status", double(status),
                                              nullptr);
    Async_QueueEvent(map, k_image_loaded);
}

void release(PendingLoad* p)
{
    if (p->pixels && p->free_pixels) p->free_pixels(p->pixels);
    delete p;
}

void dropped(void* arg) { release(static_cast<PendingLoad*>(arg)); }

// Main thread: the frames from the decoded pixels, then the report.
void finish(void* arg)
{
    auto* p = static_cast<PendingLoad*>(arg);
    CSprite* s = Sprite_AtIndex(p->sprite);
    int32_t status = p->status;
    if (!s) {
        status = -2;
    } else if (status == 0) {
        const char* name = s->name;
        const int32_t index = s->index;
        if (!s->LoadFromPixels(p->pixels, p->width, p->height, p->count, false, false, false, p->xorigin, p->yorigin,
                               true))
            status = -6;
        s->name = name;
        s->index = index;
    }
    report(p->name, p->sprite, p->http_status, status);
    release(p);
}

void decoded(uint8_t* pixels, int32_t w, int32_t h, void* user)
{
    auto* p = static_cast<PendingLoad*>(user);
    p->pixels = pixels;
    p->width = w;
    p->height = h;
    if (!pixels || w <= 0 || h <= 0) p->status = -5;
    Async_RunOnMainThread(finish, p, dropped);
}

void decoded_jpeg(uint8_t* pixels, int32_t w, int32_t h, void* user, bool) { decoded(pixels, w, h, user); }

// Starts the decode on a job worker; the answer comes back through the delivery pass.
void decode(PendingLoad* p)
{
    p->kind = Sprite_ImageKind(p->bytes);
    const uint8_t* b = p->bytes.data();
    const uint32_t n = uint32_t(p->bytes.size());
    bool posted = false;
    switch (p->kind) {
    case SpriteImageKind::Png:
        p->free_pixels = Image_FreePixels;
        posted = ReadPNG_Async(b, n, decoded, p, -1, false);
        break;
    case SpriteImageKind::Gif:
        p->free_pixels = GIF_FreePixels;
        posted = ReadGIF_Async(b, n, decoded, p, -1, false);
        break;
    case SpriteImageKind::Jpeg:
        p->free_pixels = JPEG_FreePixels;
        posted = ReadJPEG_Async(b, n, decoded_jpeg, p, -1, false);
        break;
    default: break;
    }
    if (!posted) {
        p->status = -5;
        Async_RunOnMainThread(finish, p, dropped);
    }
}

void bundle_read(const uint8_t* bytes, size_t size, void* user)
{
    auto* p = static_cast<PendingLoad*>(user);
    if (!bytes || size == 0) {
        p->status = -4;
        Async_RunOnMainThread(finish, p, dropped);
        return;
    }
    p->bytes.assign(bytes, bytes + size);
    decode(p);
}

// A load of source into a new sprite.
PendingLoad* new_load(const char* source, int32_t count, int32_t xorigin, int32_t yorigin)
{
    auto* p = new PendingLoad();
    p->name = source;
    p->sprite = Sprite_CreateNew();
    p->count = count > 0 ? count : 1;
    p->xorigin = xorigin;
    p->yorigin = yorigin;
    return p;
}

// Main thread, when the download has ended: its bytes go to the decoder, or the load ends
// as unreadable (-4) with the answer's status. The event comes from the load, not the request.
int32_t http_result(HTTP_REQ_CONTEXT* request, void* user, int32_t* map_index)
{
    auto* p = static_cast<PendingLoad*>(user);
    request->m_user_data = nullptr;  // the load owns itself from here
    if (map_index != nullptr) *map_index = -1;
    if (p == nullptr) return -1;
    p->http_status = request->m_http_status;
    const int32_t size = request->m_received.load();
    if (request->m_http_status != 200 || request->m_data == nullptr || size <= 0 || !Sprite_AtIndex(p->sprite)) {
        p->status = -4;
        finish(p);
        return -1;
    }
    p->bytes.assign(request->m_data, request->m_data + size);
    decode(p);
    return -1;
}

// A request dropped before it ended takes its load with it.
void http_dropped(HTTP_REQ_CONTEXT* request)
{
    if (request->m_user_data != nullptr) release(static_cast<PendingLoad*>(request->m_user_data));
    request->m_user_data = nullptr;
}

}  // namespace

int32_t Sprite_AddFromSourceAsync(const char* source, int32_t count, int32_t xorigin, int32_t yorigin, bool prefetch)
{
    (void)prefetch;  // the frames are always uploaded when built
    if (!source) return -1;
    if (Sprite_IsWebSource(source)) {
        PendingLoad* p = new_load(source, count, xorigin, yorigin);
        const int32_t index = p->sprite;
        Http_SetUsed();
        if (Http_Get(source, http_result, http_dropped, p) < 0) {
            p->status = -4;
            p->http_status = 0;
            Async_RunOnMainThread(finish, p, dropped);
        }
        return index;
    }
    if (Sprite_IsSkeletonFileName(source)) {
        // The skeleton, its atlas and its pages are read in the background; the report comes
        // when the sprite has them, or with status -4 when they are missing or do not make a
        // skeleton.
        return Skeleton_AddAsync(source, Sprite_CreateNew());
    }
    const bool in_save = SaveArea_FileExists(source);
    if (!in_save && !BundleArea_FileExists(source)) {
        report(source, -1, 0, -3);
        return -1;
    }
    if (Sprite_IsVectorFileName(source)) {
        const int32_t index = Sprite_AddFromSource(source, count, false, false, false, xorigin, yorigin);
        if (index < 0) report(source, -1, 0, -4);
        return index;
    }
    PendingLoad* p = new_load(source, count, xorigin, yorigin);
    const int32_t index = p->sprite;
    if (in_save) {
        if (!SaveArea_LoadFile(source, &p->bytes) || p->bytes.empty()) {
            p->status = -4;
            Async_RunOnMainThread(finish, p, dropped);
        } else {
            decode(p);
        }
    } else if (!BundleArea_LoadFileAsync(source, bundle_read, p)) {
        p->status = -4;
        Async_RunOnMainThread(finish, p, dropped);
    }
    return index;
}

// Texture objects and their device records: creation, decoding on first use, mip chains,
// release, flushing, region uploads and the pixel copy with edge padding.
#include "engine/gfx/texture.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/message_box.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/image/image_decoders.h"
#include "engine/gfx/image/image_jobs.h"
#include "engine/gfx/image/mip_chain.h"
#include "engine/gfx/render_state.h"

using namespace platform::gpu;

namespace {

constexpr int32_t k_device_max_side = 16384;

GRTexture* g_head = nullptr;
int32_t g_max_size = 2048;
uint32_t g_generation = 1;
TextureImageDecoders g_decoders;
TexturePageHooks g_page_hooks;

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
bool StartsWith(const uint8_t* blob, uint32_t size, const char* tag, uint32_t n) {
    return blob && size >= n && std::memcmp(blob, tag, n) == 0;
}
bool IsPng(const uint8_t* b, uint32_t n) { return StartsWith(b, n, "\x89PNG", 4); }
bool IsQoi(const uint8_t* b, uint32_t n) { return StartsWith(b, n, "fioq", 4) || StartsWith(b, n, "2zoq", 4); }
bool IsJpeg(const uint8_t* b, uint32_t n) { return StartsWith(b, n, "\xFF\xD8\xFF", 3); }

// Decoded data of SetupD3DTexture and how to give it back.
struct Decoded {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    void (*free_fn)(void*) = nullptr;
    void (*release_fn)() = nullptr;
    uint8_t* owned = nullptr;
    ~Decoded() {
        if (owned && free_fn) free_fn(owned);
        if (release_fn) release_fn();
    }
};

bool TakeDecodedAhead(GRTexture* t, Decoded* d);

void DecodeBlob(GRTexture* t, Decoded* d) {
    if (TakeDecodedAhead(t, d)) return;
    const uint8_t* b = t->blob;
    const uint32_t n = t->blobSize;
    if (StartsWith(b, n, "RAW ", 4) && n >= 16) {
        d->width = int32_t(Word(b + 4));
        d->height = int32_t(Word(b + 8));
        // The header's size must be covered by the blob, or the upload would read past it.
        const size_t need = size_t(std::max(0, d->width)) * size_t(std::max(0, d->height)) *
                            size_t(Word(b + 12) == 1 ? 2 : 4);
        if (d->width > 0 && d->height > 0 && need <= n - 16) d->pixels = b + 16;
        return;
    }
    if (IsPng(b, n)) {
        if (!g_decoders.png_decode) return;
        d->pixels = g_decoders.png_decode(b, n, &d->width, &d->height, (t->flags & k_tex_full_size) == 0);
        d->release_fn = g_decoders.png_release;
    } else if (IsQoi(b, n)) {
        if (!g_decoders.qoi_decode) return;
        d->owned = g_decoders.qoi_decode(b, n, &d->width, &d->height);
        d->pixels = d->owned;
        d->free_fn = g_decoders.qoi_free;
    } else if (StartsWith(b, n, "GIF8", 4)) {
        d->owned = ReadGIF(b, n, &d->width, &d->height, 1, true);
        d->pixels = d->owned;
        d->free_fn = GIF_FreePixels;
    } else if (IsJpeg(b, n)) {
        d->owned = ReadJPEG(b, n, &d->width, &d->height);
        d->pixels = d->owned;
        d->free_fn = JPEG_FreePixels;
    } else if (StartsWith(b, n, "DDS ", 4)) {
        d->owned = DDS_ReadPixels(b, n, &d->width, &d->height);
        d->pixels = d->owned;
        d->free_fn = DDS_FreePixels;
    }
}

// ---- Decodes ahead of first use ----
//
// A record is shared by its texture and its job, and goes when both have let it go. Its stage
// moves Queued -> Running -> Done on the worker, or Queued -> Skipped when the texture (or a
// join) gets there first; every change happens under the one lock below. The texture's side
// never leaves a Running decode behind: it waits for Done, so no job reads a blob after its
// texture has let it go.

// Pixels decoded ahead may wait this much for their first use; pages past it decode at their
// first use. The default game's pages take about half of it.
constexpr uint64_t k_decode_ahead_budget = uint64_t(256) << 20;

enum class AheadStage { Queued, Running, Done, Skipped };

struct AheadState {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<GRTextureDecode*> queued_or_running;  // records whose job has not ended
    // Decodes of blobs started before any texture was made for them (GRTexture_DecodeBlobAhead);
    // the list holds the share a texture takes over.
    std::vector<GRTextureDecode*> unclaimed;
    uint64_t bytes = 0;                               // pixels reserved by records of textures
    int32_t running = 0;
};

// Never destroyed: a job may still end while the process exits.
AheadState& Ahead() {
    static AheadState& state = *new AheadState();
    return state;
}

}  // namespace

struct GRTextureDecode {
    const uint8_t* blob = nullptr;
    uint32_t size = 0;
    bool png = false;
    AheadStage stage = AheadStage::Queued;
    int32_t refs = 2;  // the texture and the job
    uint64_t bytes = 0;
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
};

namespace {

// Lock held.
void Unref(GRTextureDecode* a) {
    if (--a->refs > 0) return;
    if (a->pixels && g_decoders.qoi_free) g_decoders.qoi_free(a->pixels);
    delete a;
}

// Lock held: the job's share ends.
void EndJob(AheadState& s, GRTextureDecode* a) {
    auto& list = s.queued_or_running;
    list.erase(std::remove(list.begin(), list.end(), a), list.end());
    Unref(a);
}

void RunDecodeAhead(void* record) {
    auto* a = static_cast<GRTextureDecode*>(record);
    AheadState& s = Ahead();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (a->stage != AheadStage::Queued) {
            EndJob(s, a);
            return;
        }
        a->stage = AheadStage::Running;
        ++s.running;
    }
    int32_t w = 0, h = 0;
    uint8_t* pixels = a->png ? g_decoders.png_decode_quiet(a->blob, a->size, &w, &h)
                             : g_decoders.qoi_decode(a->blob, a->size, &w, &h);
    std::lock_guard<std::mutex> guard(s.lock);
    a->pixels = pixels;
    a->width = w;
    a->height = h;
    a->stage = AheadStage::Done;
    --s.running;
    EndJob(s, a);
    s.changed.notify_all();
}

// The texture lets its record go: a decode not begun never begins, one under way is waited
// for. Gives the pixels (null when there are none) with their size and the record's kind.
uint8_t* DetachAhead(GRTexture* t, int32_t* width, int32_t* height, bool* png) {
    GRTextureDecode* a = t->decodeAhead;
    t->decodeAhead = nullptr;
    AheadState& s = Ahead();
    std::unique_lock<std::mutex> guard(s.lock);
    if (a->stage == AheadStage::Queued) a->stage = AheadStage::Skipped;
    s.changed.wait(guard, [a] { return a->stage != AheadStage::Running; });
    uint8_t* pixels = a->pixels;
    a->pixels = nullptr;
    *width = a->width;
    *height = a->height;
    *png = a->png;
    s.bytes -= a->bytes;
    Unref(a);
    return pixels;
}

// The first use takes what was decoded ahead. False when nothing was (no decode ahead, one
// that had not begun, or one that failed): the blob is decoded here then, as it was always.
bool TakeDecodedAhead(GRTexture* t, Decoded* d) {
    if (!t->decodeAhead) return false;
    bool png = false;
    int32_t w = 0, h = 0;
    uint8_t* pixels = DetachAhead(t, &w, &h, &png);
    if (!pixels) return false;
    // The global scale is the one in force now, at the first use, as for a decode made here.
    if (png && !(t->flags & k_tex_full_size) && g_decoders.png_apply_scale) g_decoders.png_apply_scale(pixels, &w, &h);
    d->owned = pixels;
    d->pixels = pixels;
    d->width = w;
    d->height = h;
    d->free_fn = g_decoders.qoi_free;
    return true;
}

void ReportReady(GRTexture* t) {
    if (g_page_hooks.notify_ready) g_page_hooks.notify_ready(t->pageIndex);
}

bool DebugMessages() { return g_page_hooks.debug_messages && g_page_hooks.debug_messages(); }

// A texture's first making is reported once, as its page unpacked and ready.
void ReportMade(GRTexture* t) {
    if (t->flags & k_tex_reported) return;
    t->flags |= k_tex_reported;
    if (DebugMessages() && g_page_hooks.log_unpacked) g_page_hooks.log_unpacked(t->pageIndex);
    ReportReady(t);
}

}  // namespace

void Texture_SetImageDecoders(const TextureImageDecoders& decoders) { g_decoders = decoders; }
const TextureImageDecoders& Texture_ImageDecoders() { return g_decoders; }
void Texture_SetPageHooks(const TexturePageHooks& hooks) { g_page_hooks = hooks; }
const TexturePageHooks& Texture_PageHooks() { return g_page_hooks; }
uint32_t Texture_DeviceGeneration() { return g_generation; }
void Texture_BumpDeviceGeneration() { ++g_generation; }
GRTexture* GRTexture_ListHead() { return g_head; }
void GRTexture_Unlink(GRTexture* t) {
    for (GRTexture** p = &g_head; *p; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            return;
        }
    }
}
int32_t Texture_GetMaxSize() { return g_max_size; }

int32_t GRTexture_FormatToDXGI(int32_t kind) {
    switch (kind) {
        case 1: case 2: return 71;
        case 3: case 4: return 74;
        case 5: return 77;
        case 6: return 28;
        case 9: return 54;
        case 10: return 41;
        case 11: return 115;
        case 12: return 61;
        case 13: return 49;
        case 14: return 10;
        case 15: return 2;
        case 16: return 98;
        default: return 0;
    }
}

bool GRTexture_DeviceFormat(int32_t kind, TextureFormat* out) {
    switch (kind) {
        case 1: case 2: *out = TextureFormat::Bc1; return true;
        case 3: case 4: *out = TextureFormat::Bc2; return true;
        case 5: *out = TextureFormat::Bc3; return true;
        case 6: *out = TextureFormat::Rgba8; return true;
        case 9: *out = TextureFormat::R16F; return true;
        case 10: *out = TextureFormat::R32F; return true;
        case 11: *out = TextureFormat::Bgra4; return true;
        case 12: *out = TextureFormat::R8; return true;
        case 13: *out = TextureFormat::Rg8; return true;
        case 14: *out = TextureFormat::Rgba16F; return true;
        case 15: *out = TextureFormat::Rgba32F; return true;
        case 16: *out = TextureFormat::Bc7; return true;
        default: return false;
    }
}

int32_t Texture_FormatBytesPerPixel(int32_t kind) {
    switch (kind) {
        case 6: case 10: return 4;
        case 9: case 11: case 13: return 2;
        case 14: return 8;
        case 15: return 16;
        default: return 1;
    }
}

void Texture_SetMaxSizeForFeatureLevel(int32_t level) {
    switch (level) {
        case 0x9100: case 0x9200: g_max_size = 2048; break;
        case 0x9300: g_max_size = 4096; break;
        case 0xa000: case 0xa100: g_max_size = 8192; break;
        case 0xb000: case 0xb100: g_max_size = 16384; break;
        default: g_max_size = 2048; break;
    }
}

GRTexture* GRTexture_Create(int32_t width, int32_t height, int32_t mipLimit, uint32_t cflags, int32_t format) {
    GRTexture* t = new GRTexture();
    t->format = format;
    if (width > 0 && height > 0) {
        if (cflags & k_create_render_target) {
            t->width = width;
            t->height = height;
            t->mipLimit = 0;
            if (cflags & k_create_depth) t->flags |= k_tex_depth;
        } else {
            t->width = std::min(width, g_max_size);
            t->height = std::min(height, g_max_size);
            t->mipLimit = mipLimit;
            const size_t bytes = size_t(t->width) * size_t(t->height) * size_t(Texture_FormatBytesPerPixel(format));
            t->pixelMemory = static_cast<uint8_t*>(std::calloc(bytes, 1));
        }
    }
    if (cflags & k_create_wants_mips) t->flags |= k_tex_wants_mips;
    if (cflags & k_create_keep_on_flush) t->flags |= k_tex_keep_on_flush;
    t->next = g_head;
    g_head = t;
    return t;
}

GRTexture* GRTexture_CreateFromPixels(const uint8_t* pixels, uint32_t bytes, int32_t width, int32_t height,
                                      GRTextureInfo* info, int32_t format) {
    if (info) {
        info->width = std::min(width, g_max_size);
        info->height = std::min(height, g_max_size);
        info->bitsPerPixel = Texture_FormatBytesPerPixel(format) * 8;
        info->format = format;
    }
    GRTexture* t = GRTexture_Create(width, height, 0, 0, format);
    Graphics::CopySurface(t, width, height, pixels, bytes, format);
    return t;
}

GRTexture* GRTexture_CreateFromImage(const uint8_t* blob, uint32_t size, GRTextureInfo* info, bool applyScale) {
    if (!blob || size < 4) return nullptr;
    int32_t w = 1, h = 1, format = 6, mip_limit = 0;
    uint32_t flags = 0;
    if (StartsWith(blob, size, "RAW ", 4)) {
        if (size < 16) return nullptr;
        w = int32_t(Word(blob + 4));
        h = int32_t(Word(blob + 8));
        format = Word(blob + 12) == 1 ? 11 : 6;
    } else if (IsPng(blob, size) || StartsWith(blob, size, "GIF8", 4) || IsJpeg(blob, size) || IsQoi(blob, size)) {
        if (!applyScale) flags |= k_tex_full_size;
        bool ok = false;
        int32_t iw = 0, ih = 0;
        if (IsPng(blob, size)) ok = g_decoders.png_info && g_decoders.png_info(blob, size, &iw, &ih);
        else if (IsQoi(blob, size)) ok = g_decoders.qoi_info && g_decoders.qoi_info(blob, size, &iw, &ih);
        else if (IsJpeg(blob, size)) ok = JPEG_GetInfo(blob, size, &iw, &ih);
        else ok = GIF_GetInfo(blob, size, &iw, &ih);
        if (ok) {
            w = iw;
            h = ih;
        } else {
            DebugConsole().Output("an error occured");
        }
    } else if (StartsWith(blob, size, "DDS ", 4)) {
        int32_t iw = 0, ih = 0, f = 0;
        if (DDS_GetInfo(blob, size, &iw, &ih, &f)) {
            w = iw;
            h = ih;
            format = f;
        }
    } else {
        return nullptr;
    }
    GRTexture* t = new GRTexture();
    t->width = w;
    t->height = h;
    t->mipLimit = mip_limit;
    t->format = format;
    t->flags = flags;
    t->blob = blob;
    t->blobSize = size;
    t->next = g_head;
    g_head = t;
    if (info) {
        info->width = w;
        info->height = h;
        info->bitsPerPixel = format == 6 ? 32 : 16;
        info->format = format;
    }
    return t;
}

void SetupD3DTexture(GRTexture* t, int32_t mode, const uint8_t* pixels, int32_t width, int32_t height) {
    IDevice* dev = gfx::Graphics_Device();
    if (!t || !dev) return;
    Decoded d;
    const bool render_target = !t->blob && !t->pixelMemory;
    if (!t->blob) {
        d.pixels = t->pixelMemory;
        d.width = t->width;
        d.height = t->height;
    } else if (pixels) {
        d.pixels = pixels;
        d.width = width;
        d.height = height;
    } else {
        DecodeBlob(t, &d);
    }
    if (d.width > k_device_max_side || d.height > k_device_max_side) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
                      "maximum allowable dimension (%d)\n",
                      t->width, t->height, k_device_max_side);
        ShowMessageBox(text);
        return;
    }
    TextureFormat format;
    if (!GRTexture_DeviceFormat(t->format, &format)) {
        gfx::Graphics_CheckResult(Result::InvalidCall, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
        return;
    }
    // A blob that gave no data is not made on the device: the white texture stands in.
    if (t->blob && !d.pixels) return;
    if (!render_target) {
        // Sizes come from the decoder; the object's own size is only the header's.
    } else {
        d.width = t->width;
        d.height = t->height;
    }
    if (d.width <= 0 || d.height <= 0) return;

    GRTextureDevice* rec = new GRTextureDevice();
    if (format == TextureFormat::Rgba8 && !render_target) rec->state |= k_dev_mip_capable;
    int levels = 1;
    if ((rec->state & k_dev_mip_capable) && (mode == 1 || (mode == 2 && (t->flags & k_tex_wants_mips))))
        levels = Mip_LevelCount(d.width, d.height, t->mipLimit);
    TextureDesc desc;
    desc.width = d.width;
    desc.height = d.height;
    desc.format = format;
    desc.mip_levels = levels;
    if (render_target) {
        desc.render_target = true;
        desc.depth = (t->flags & k_tex_depth) != 0;
        const int aa = gfx::Graphics_GetAntialias();
        if (aa >= 2 && dev->SupportsSamples(format, aa)) {
            desc.samples = aa;
            rec->state |= k_dev_multisampled;
        }
    }
    rec->texture = dev->CreateTexture(desc, render_target ? nullptr : d.pixels);
    if (!rec->texture)
        gfx::Graphics_CheckResult(Result::Failed, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    if (levels >= 2 && rec->texture) {
        const std::vector<MipLevel> chain =
            Mip_BuildChain(reinterpret_cast<const uint32_t*>(d.pixels), d.width, d.height, levels);
        for (size_t i = 1; i < chain.size(); ++i)
            dev->WriteTextureLevel(rec->texture, int(i), 0, 0, chain[i].width, chain[i].height,
                                   chain[i].pixels.data());
        rec->state |= k_dev_mips_built;
    }
    rec->desc = desc;
    rec->generation = g_generation;
    t->device = rec;
    ReportMade(t);
}

namespace {

// An owed record of the current device generation (see GRTexture_PrefetchAhead). One of an
// older generation stands for a texture lost with its device, as any record of one does.
bool Owed(const GRTexture* t) {
    return t->device && (t->device->state & k_dev_pixels_owed) && t->device->generation == g_generation;
}

// Makes an owed texture as its prefetch would have made it, had the device said it pays. It
// was reported ready then; if its image gives nothing now, it is reported gone.
void SettleOwed(GRTexture* t) {
    const int32_t mode = t->device->owed_mode;
    delete t->device;
    t->device = nullptr;
    SetupD3DTexture(t, mode, nullptr, 0, 0);
    if (!t->device && (t->flags & k_tex_reported)) {
        t->flags &= ~k_tex_reported;
        ReportReady(t);
    }
}

// Whether a prefetch of the texture may be owed: a QOI image (its pixels do not depend on the
// global scale in force when it is decoded) that SetupD3DTexture makes from its own header's
// size and format without a complaint.
bool MayOwe(const GRTexture* t) {
    TextureFormat format;
    return t->blob && !t->pixelMemory && !t->decodeAhead && IsQoi(t->blob, t->blobSize) && g_decoders.qoi_decode &&
           t->width > 0 && t->height > 0 && t->width <= k_device_max_side && t->height <= k_device_max_side &&
           GRTexture_DeviceFormat(t->format, &format);
}

}  // namespace

bool GRTexture_DeviceCurrent(const GRTexture* t, int32_t mode) {
    const GRTextureDevice* rec = t ? t->device : nullptr;
    if (!rec || rec->generation != g_generation || (rec->state & k_dev_pixels_owed)) return false;
    if (mode == -1) return true;
    const bool capable = (rec->state & k_dev_mip_capable) != 0;
    const bool built = (rec->state & k_dev_mips_built) != 0;
    if (mode == 1) return !(!built && capable);
    if (mode == 0) return !built;
    if (mode == 2) return !(((t->flags & k_tex_wants_mips) && !built) || (!(t->flags & k_tex_wants_mips) && built));
    return true;
}

void GRTexture_EnsureDeviceTexture(GRTexture* t, bool resolve, int32_t mode, const uint8_t* pixels, int32_t width,
                                   int32_t height) {
    if (!t) return;
    if (Owed(t)) SettleOwed(t);
    if (!GRTexture_DeviceCurrent(t, mode)) {
        GRTexture_ReleaseDevice(t);
        SetupD3DTexture(t, mode, pixels, width, height);
    }
    GRTextureDevice* rec = t->device;
    if (resolve && rec && (rec->state & k_dev_multisampled) && (rec->state & k_dev_resolve_pending)) {
        if (IDevice* dev = gfx::Graphics_Device()) dev->ResolveTexture(rec->texture);
        rec->state &= ~k_dev_resolve_pending;
    }
}

void GRTexture_Prefetch(GRTexture* t) {
    GRTexture_EnsureDeviceTexture(t, true, int32_t(gfx::RenderStates().GetSamplerState(0, gfx::k_ss_mipenable)),
                                  nullptr, 0, 0);
}

void GRTexture_PrefetchAhead(GRTexture* t) {
    IDevice* dev = gfx::Graphics_Device();
    if (!t || !dev) return;
    const int32_t mode = int32_t(gfx::RenderStates().GetSamplerState(0, gfx::k_ss_mipenable));
    if (GRTexture_DeviceCurrent(t, mode)) return;
    if (Owed(t) && t->device->owed_mode == mode) return;
    if (dev->Info().prefetch_pays || Owed(t) || !MayOwe(t)) {
        GRTexture_EnsureDeviceTexture(t, true, mode, nullptr, 0, 0);
        return;
    }
    // What GRTexture_EnsureDeviceTexture does up to the decode: a record of a lost device goes,
    // and the texture is reported made as SetupD3DTexture reports it.
    GRTexture_ReleaseDevice(t);
    GRTextureDevice* rec = new GRTextureDevice();
    rec->state = k_dev_pixels_owed;
    rec->owed_mode = mode;
    rec->generation = g_generation;
    t->device = rec;
    ReportMade(t);
}

namespace {

// Whether a blob of this kind can be decoded ahead at all.
bool decodable_ahead(const uint8_t* blob, uint32_t size, bool* png) {
    if (!blob || !g_decoders.qoi_free) return false;
    *png = IsPng(blob, size);
    if (*png ? !g_decoders.png_decode_quiet : !(IsQoi(blob, size) && g_decoders.qoi_decode)) return false;
    // Without workers the decode would only move to the reading of the file.
    return ImageJobs_Submitter() != nullptr;
}

// Starts a record's job for the blob within the budget: the record holds one share for its
// holder (a texture, or the list of unclaimed decodes) and one for the job. Null when nothing
// was started; a record whose job could not be submitted is handed back ended (Skipped).
GRTextureDecode* start_ahead(const uint8_t* blob, uint32_t size, bool png, uint64_t bytes, bool unclaimed) {
    AheadState& s = Ahead();
    auto* a = new GRTextureDecode();
    a->blob = blob;
    a->size = size;
    a->png = png;
    a->bytes = bytes;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (bytes > k_decode_ahead_budget - std::min(s.bytes, k_decode_ahead_budget)) {
            delete a;
            return nullptr;
        }
        s.bytes += bytes;
        s.queued_or_running.push_back(a);
        if (unclaimed) s.unclaimed.push_back(a);
    }
    // Outside the lock: a submitter without workers runs the job here and now.
    if (ImageJobs_Submit(RunDecodeAhead, a, -1) == -1) {
        std::lock_guard<std::mutex> guard(s.lock);
        a->stage = AheadStage::Skipped;
        EndJob(s, a);
    }
    return a;
}

// Lock held: the holder's share of an unclaimed record ends (a decode not begun never begins).
void drop_unclaimed(AheadState& s, GRTextureDecode* a) {
    if (a->stage == AheadStage::Queued) a->stage = AheadStage::Skipped;
    s.bytes -= a->bytes;
    Unref(a);
}

}  // namespace

bool GRTexture_DecodeAhead(GRTexture* t) {
    bool png = false;
    if (!t || t->device || t->decodeAhead || t->pixelMemory || !decodable_ahead(t->blob, t->blobSize, &png))
        return false;
    AheadState& s = Ahead();
    bool claimed = false, skipped = false;
    {
        // A decode of the same blob started before the texture was made becomes the texture's.
        std::lock_guard<std::mutex> guard(s.lock);
        for (auto it = s.unclaimed.begin(); it != s.unclaimed.end(); ++it) {
            GRTextureDecode* a = *it;
            if (a->blob != t->blob || a->size != t->blobSize) continue;
            s.unclaimed.erase(it);
            t->decodeAhead = a;
            claimed = true;
            skipped = a->stage == AheadStage::Skipped;
            break;
        }
    }
    if (claimed) {
        if (skipped) GRTexture_DropDecodeAhead(t);
        return !skipped;
    }
    const uint64_t bytes = uint64_t(std::max(0, t->width)) * uint64_t(std::max(0, t->height)) * 4u;
    GRTextureDecode* a = start_ahead(t->blob, t->blobSize, png, bytes, false);
    if (!a) return false;
    t->decodeAhead = a;
    if (a->stage == AheadStage::Skipped) {
        GRTexture_DropDecodeAhead(t);
        return false;
    }
    return true;
}

bool GRTexture_DecodeBlobAhead(const uint8_t* blob, uint32_t size) {
    bool png = false;
    if (!decodable_ahead(blob, size, &png)) return false;
    int32_t w = 0, h = 0;
    const bool sized = png ? g_decoders.png_info && g_decoders.png_info(blob, size, &w, &h)
                           : g_decoders.qoi_info && g_decoders.qoi_info(blob, size, &w, &h);
    if (!sized) return false;
    AheadState& s = Ahead();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        for (GRTextureDecode* a : s.unclaimed)
            if (a->blob == blob && a->size == size) return true;
    }
    const uint64_t bytes = uint64_t(std::max(0, w)) * uint64_t(std::max(0, h)) * 4u;
    GRTextureDecode* a = start_ahead(blob, size, png, bytes, true);
    return a != nullptr && a->stage != AheadStage::Skipped;
}

void GRTexture_DropUnclaimedDecodes() {
    AheadState& s = Ahead();
    std::lock_guard<std::mutex> guard(s.lock);
    for (GRTextureDecode* a : s.unclaimed) drop_unclaimed(s, a);
    s.unclaimed.clear();
}

void GRTexture_DropDecodeAhead(GRTexture* t) {
    if (!t || !t->decodeAhead) return;
    bool png = false;
    int32_t w = 0, h = 0;
    if (uint8_t* pixels = DetachAhead(t, &w, &h, &png)) g_decoders.qoi_free(pixels);
}

void GRTexture_JoinDecodes() {
    AheadState& s = Ahead();
    std::unique_lock<std::mutex> guard(s.lock);
    for (GRTextureDecode* a : s.unclaimed) drop_unclaimed(s, a);
    s.unclaimed.clear();
    for (GRTextureDecode* a : s.queued_or_running)
        if (a->stage == AheadStage::Queued) a->stage = AheadStage::Skipped;
    s.changed.wait(guard, [&s] { return s.running == 0; });
}

uint64_t GRTexture_DecodeAheadBytes() {
    AheadState& s = Ahead();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.bytes;
}

void GRTexture_CreateWithData(GRTexture* t, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!pixels) return;
    GRTexture_EnsureDeviceTexture(t, true, int32_t(gfx::RenderStates().GetSamplerState(0, gfx::k_ss_mipenable)),
                                  pixels, width, height);
}

void GRTexture_ReleaseDevice(GRTexture* t) {
    if (!t || !t->device) return;
    if (t->flags & k_tex_reported) {
        t->flags &= ~k_tex_reported;
        if (DebugMessages() && g_page_hooks.log_flushed) g_page_hooks.log_flushed(t->pageIndex);
        ReportReady(t);
    }
    if (IDevice* dev = gfx::Graphics_Device();
        dev && t->device->generation == g_generation && !(t->device->state & k_dev_pixels_owed))
        dev->Release(t->device->texture);
    delete t->device;
    t->device = nullptr;
}

void GRTexture_FlushAll(bool all) {
    for (GRTexture* t = g_head; t; t = t->next)
        if (all || !(t->flags & k_tex_keep_on_flush)) GRTexture_Unload(t);
}

bool GRTexture_UploadRegion(GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!t || !t->pixelMemory) return false;
    if (!t->device) return true;
    const int32_t left = std::max(0, x), top = std::max(0, y);
    const int32_t right = std::min(t->width, x + w), bottom = std::min(t->height, y + h);
    if (right <= left || bottom <= top) return true;
    const int bpp = Texture_FormatBytesPerPixel(t->format);
    std::vector<uint8_t> block(size_t(right - left) * size_t(bottom - top) * size_t(bpp));
    for (int32_t row = top; row < bottom; ++row)
        std::memcpy(&block[size_t(row - top) * size_t(right - left) * bpp],
                    t->pixelMemory + (size_t(row) * size_t(t->width) + size_t(left)) * bpp, size_t(right - left) * bpp);
    if (IDevice* dev = gfx::Graphics_Device())
        dev->WriteTexture(t->device->texture, left, top, right - left, bottom - top, block.data());
    return true;
}

namespace Graphics {

bool CopySurface(GRTexture* t, int32_t w, int32_t h, const uint8_t* pixels, uint32_t n, int32_t format) {
    if (!t) return false;
    const int32_t W = t->width, H = t->height;
    if (H == 0 || W == 0 || w == 0 || h == 0) return true;
    if (format != t->format) {
        DebugConsole().Output("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    const int b = Texture_FormatBytesPerPixel(format);
    const int32_t rows = std::min(H, h);
    if (!pixels || !t->pixelMemory || uint64_t(n) < uint64_t(b) * uint64_t(rows) * uint64_t(w)) {
        DebugConsole().Output(
            "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    const int32_t cols = std::min(W, w);
    uint8_t* dst = t->pixelMemory;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* src_row = pixels + size_t(r) * size_t(w) * b;
        uint8_t* dst_row = dst + size_t(r) * size_t(W) * b;
        std::memcpy(dst_row, src_row, size_t(cols) * b);
        // One pixel of padding repeats the edge, so filtering at the border finds no black.
        if (w < W) std::memcpy(dst_row + size_t(w) * b, src_row + size_t(w - 1) * b, size_t(b));
    }
    if (h < H) {
        const uint8_t* last = pixels + size_t(h - 1) * size_t(w) * b;
        std::memcpy(dst + size_t(h) * size_t(W) * b, last, size_t(std::min(W, w)) * b);
        if (w < W)
            std::memcpy(dst + (size_t(h) * size_t(W) + size_t(w)) * b, last + size_t(w - 1) * b, size_t(b));
    }
    if (t->device && t->device->texture) {
        if (IDevice* dev = gfx::Graphics_Device()) dev->WriteTexture(t->device->texture, 0, 0, W, H, t->pixelMemory);
    }
    return true;
}

}  // namespace Graphics

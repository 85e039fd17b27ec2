// Device textures: texture objects made from images or pixels, their device records made on
// first use, stage binding, the white and frame textures, and the render-target stack.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct GRTextureDevice;
struct GRTextureDecode;

// Texture flag bits.
constexpr uint32_t k_tex_full_size = 0x2;
constexpr uint32_t k_tex_wants_mips = 0x10;
constexpr uint32_t k_tex_reported = 0x80;
constexpr uint32_t k_tex_keep_on_flush = 0x100;
constexpr uint32_t k_tex_depth = 0x200;
// Creation flag bits of GRTexture_Create.
constexpr uint32_t k_create_render_target = 0x2;
constexpr uint32_t k_create_depth = 0x4;
constexpr uint32_t k_create_wants_mips = 0x20;
constexpr uint32_t k_create_keep_on_flush = 0x40;
// State bits of the device record.
constexpr uint32_t k_dev_resolve_pending = 0x1;
constexpr uint32_t k_dev_multisampled = 0x2;
constexpr uint32_t k_dev_mip_capable = 0x4;
constexpr uint32_t k_dev_mips_built = 0x8;
// A record made by GRTexture_PrefetchAhead on a device where prefetching does not pay: the
// texture counts as made, but holds no device texture until its first use makes it.
constexpr uint32_t k_dev_pixels_owed = 0x10;

struct GRTexture {
    int32_t format = 6;
    int32_t width = 0, height = 0;
    int32_t mipLimit = 0;
    int32_t pageIndex = -1;
    uint32_t flags = 0;
    GRTextureDevice* device = nullptr;
    uint8_t* pixelMemory = nullptr;
    const uint8_t* blob = nullptr;
    uint32_t blobSize = 0;
    bool ownsBlob = false;  // the texture frees the blob (set by the caller that hands it over)
    GRTextureDecode* decodeAhead = nullptr;  // the blob's decode started on a worker, if any
    GRTexture* next = nullptr;
};

// The device objects of a resident texture.
struct GRTextureDevice {
    platform::gpu::TextureDesc desc;
    platform::gpu::TextureHandle texture;
    uint32_t generation = 0;
    uint32_t state = 0;
    int32_t owed_mode = 0;  // the mip mode an owed record is made with at its first use
};

// What GRTexture_CreateFromPixels and GRTexture_CreateFromImage report.
struct GRTextureInfo {
    int32_t width = 0, height = 0, bitsPerPixel = 0, format = 0;
};

// Decoders of the texture-page image formats, which live above this library; the drawing code
// installs them. Without them PNG and QOI blobs give no data.
struct TextureImageDecoders {
    bool (*png_info)(const uint8_t*, uint32_t, int32_t*, int32_t*) = nullptr;
    uint8_t* (*png_decode)(const uint8_t*, uint32_t, int32_t*, int32_t*, bool apply_scale) = nullptr;
    void (*png_release)() = nullptr;
    bool (*qoi_info)(const uint8_t*, uint32_t, int32_t*, int32_t*) = nullptr;
    uint8_t* (*qoi_decode)(const uint8_t*, uint32_t, int32_t*, int32_t*) = nullptr;
    void (*qoi_free)(void*) = nullptr;
    // For decodes ahead of use, on any thread: a PNG decoded into pixels the caller owns (freed
    // with qoi_free), without the global scale and without a console line when it fails; and
    // the global scale applied afterwards, on the main thread, as png_decode applies it.
    uint8_t* (*png_decode_quiet)(const uint8_t*, uint32_t, int32_t*, int32_t*) = nullptr;
    void (*png_apply_scale)(uint8_t* pixels, int32_t* width, int32_t* height) = nullptr;
};
void Texture_SetImageDecoders(const TextureImageDecoders& decoders);
const TextureImageDecoders& Texture_ImageDecoders();

// The texture-page tracker's calls (texture pages sit above this library; empty by default).
struct TexturePageHooks {
    void (*notify_ready)(int32_t page_index) = nullptr;
    void (*log_unpacked)(int32_t page_index) = nullptr;
    void (*log_flushed)(int32_t page_index) = nullptr;
    bool (*debug_messages)() = nullptr;
};
void Texture_SetPageHooks(const TexturePageHooks& hooks);
const TexturePageHooks& Texture_PageHooks();

int32_t GRTexture_FormatToDXGI(int32_t kind);
// The device format of a kind; false for kinds the device cannot hold (7, 8, unknown).
bool GRTexture_DeviceFormat(int32_t kind, platform::gpu::TextureFormat* out);
int32_t Texture_FormatBytesPerPixel(int32_t kind);
void Texture_SetMaxSizeForFeatureLevel(int32_t feature_level);
int32_t Texture_GetMaxSize();

GRTexture* GRTexture_Create(int32_t width, int32_t height, int32_t mipLimit, uint32_t creation_flags, int32_t format);
GRTexture* GRTexture_CreateFromPixels(const uint8_t* pixels, uint32_t bytes, int32_t width, int32_t height,
                                      GRTextureInfo* info, int32_t format);
GRTexture* GRTexture_CreateFromImage(const uint8_t* blob, uint32_t size, GRTextureInfo* info, bool applyScale);
// Makes the device texture now, with the mip mode of stage 0 (a reader that needs its pixels).
void GRTexture_Prefetch(GRTexture* texture);
// The game's own prefetch (texture_prefetch, sprite_prefetch, a loaded group's pages): as
// GRTexture_Prefetch where the device says prefetching pays. Elsewhere a QOI page's texture
// only counts as made from now on (resident, reported ready); its image is decoded and made
// at its first use (a draw, a pixel read, GRTexture_EnsureDeviceTexture), with the mip mode
// of now, so every use sees the texture this call would have made.
void GRTexture_PrefetchAhead(GRTexture* texture);
// Decoding ahead of use: an image texture's PNG or QOI blob is decoded on a worker thread
// while start-up goes on, and the first use of the texture takes the pixels instead of
// decoding them itself (or, when the worker has not begun yet, decodes them there as before).
// A blob that fails ahead is decoded again at its first use, which reports the failure as
// it always has. Pixels waiting for their first use are kept within a budget; past it, and
// for other kinds of texture, nothing is started. True when a decode was started.
bool GRTexture_DecodeAhead(GRTexture* texture);
// Forgets the texture's decode ahead: one not begun is not begun at all, one under way is
// waited for, and pixels waiting are freed. Freeing a texture does this first.
void GRTexture_DropDecodeAhead(GRTexture* texture);
// Starts decoding a PNG or QOI blob before any texture is made for it (the first reading of
// the data file, while the window opens); the first GRTexture_DecodeAhead of a texture made
// from the same blob takes it over. Counted in the budget from the start. True when a decode
// was started (or one of the blob is already waiting).
bool GRTexture_DecodeBlobAhead(const uint8_t* blob, uint32_t size);
// Lets go of the blob decodes no texture took over: their pixels are freed as their jobs end.
void GRTexture_DropUnclaimedDecodes();
// Returns once no decode ahead reads a blob any more: those not begun never will, those under
// way are waited for, and unclaimed blob decodes are let go. Called before the memory the
// blobs live in is released.
void GRTexture_JoinDecodes();
// Pixels decoded ahead and waiting for their first use (tests and the budget).
uint64_t GRTexture_DecodeAheadBytes();
void GRTexture_CreateWithData(GRTexture* texture, const uint8_t* pixels, int32_t width, int32_t height);
void GRTexture_EnsureDeviceTexture(GRTexture* texture, bool resolve, int32_t mip_mode, const uint8_t* pixels,
                                   int32_t width, int32_t height);
// Whether the texture's device record is made, under the current generation, as the mip mode
// asks (-1 takes it as it is): GRTexture_EnsureDeviceTexture then makes nothing.
bool GRTexture_DeviceCurrent(const GRTexture* texture, int32_t mip_mode);
void SetupD3DTexture(GRTexture* texture, int32_t mip_mode, const uint8_t* pixels, int32_t width, int32_t height);
void GRTexture_ReleaseDevice(GRTexture* texture);
void GRTexture_Unload(GRTexture* texture);
void GRTexture_Free(GRTexture* texture);
void GRTexture_FlushAll(bool all);
bool GRTexture_UploadRegion(GRTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// The newest texture of the global list (tests walk it).
GRTexture* GRTexture_ListHead();
// Takes a texture out of the global list (GRTexture_Free's last step).
void GRTexture_Unlink(GRTexture* texture);
// The device generation textures are made under; bumped whenever device objects are dropped.
uint32_t Texture_DeviceGeneration();
void Texture_BumpDeviceGeneration();

// Copies pixels into the texture's pixel block with one pixel of edge padding and sends the
// block when the texture is resident.
namespace Graphics {
bool CopySurface(GRTexture* texture, int32_t width, int32_t height, const uint8_t* pixels, uint32_t bytes,
                 int32_t format);
}

void WhiteTexture_Create();
GRTexture* WhiteTexture_Get();
void BackBuffer_Create();
GRTexture* FrameTexture_Get();
void FrameTextures_Release();
void FrameTextures_Recreate();
void FrameTexture_Recreate();

bool RenderTarget_Push();
bool RenderTarget_Pop();
bool RenderTarget_Set(int slot, GRTexture* texture);
void RenderTarget_Apply();
int RenderTarget_TopIndex();
GRTexture* RenderTarget_Get(int slot);  // colour 0..3 of the top entry; 4 is the depth slot

void Graphics_SetTexture(int stage, GRTexture* texture);
void GRTexture_BindStage(int stage, GRTexture* texture, bool forced);
// Makes and binds the image textures set on stages while draws were dropped and not made then
// (the batcher calls it before each draw it hands the device).
void GRTexture_BindOwedStages();
void Graphics_ResetStageTextures();
GRTexture* GRTexture_StageTexture(int stage);
int64_t Texture_SwapCount();
// Forgets every texture object (device shutdown in tests); device data is released first.
void Texture_FreeAll();

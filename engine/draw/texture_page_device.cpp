// Connects texture pages to the device texture objects of the graphics library, and hands the
// graphics library the texture-page image decoders that live in this area.
#include "engine/draw/texture_formats/png_decoder.h"
#include "engine/draw/texture_formats/qoi_decoder.h"
#include "engine/draw/texture_formats/image_format.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_services.h"
#include "engine/gfx/texture.h"

namespace {

void log_with_size(void (*log)(int32_t, int32_t, int32_t), int32_t page)
{
    const TexturePage* p = TexturePage_Lookup(page);
    log(page, p ? p->width : 0, p ? p->height : 0);
}

}  // namespace

void TexturePage_UseDeviceTextures()
{
    PageTextureServices s;
    s.create_from_image = [](const uint8_t* blob, uint32_t size, bool flag, int32_t* w, int32_t* h) {
        GRTextureInfo info;
        GRTexture* t = GRTexture_CreateFromImage(blob, size, &info, flag);
        *w = info.width;
        *h = info.height;
        return t;
    };
    s.create_from_pixels = [](const uint8_t* px, uint32_t bytes, int32_t w, int32_t h, int32_t format, int32_t* tw,
                              int32_t* th) {
        GRTextureInfo info;
        GRTexture* t = GRTexture_CreateFromPixels(px, bytes, w, h, &info, format);
        *tw = t ? t->width : w;
        *th = t ? t->height : h;
        return t;
    };
    s.create = [](int32_t w, int32_t h, uint32_t flags, int32_t format) {
        return GRTexture_Create(w, h, 0, flags, format);
    };
    s.free = [](GRTexture* t) { GRTexture_Free(t); };
    s.set_page_index = [](GRTexture* t, int32_t page) { t->pageIndex = page; };
    s.size = [](GRTexture* t, int32_t* w, int32_t* h) {
        *w = t->width;
        *h = t->height;
    };
    s.mark_mips = [](GRTexture* t, int32_t count) {
        t->flags |= k_tex_wants_mips;
        t->mipLimit = count;
    };
    s.copy_pixels = [](GRTexture* t, int32_t w, int32_t h, const uint8_t* px, uint32_t bytes, int32_t format) {
        return Graphics::CopySurface(t, w, h, px, bytes, format);
    };
    s.prefetch = [](GRTexture* t) { GRTexture_PrefetchAhead(t); };
    s.decode_ahead = [](GRTexture* t) { GRTexture_DecodeAhead(t); };
    s.decode_blob_ahead = [](const uint8_t* blob, uint32_t size) { GRTexture_DecodeBlobAhead(blob, size); };
    s.drop_unclaimed_decodes = GRTexture_DropUnclaimedDecodes;
    s.format_supported = [](int32_t format) {
        platform::gpu::TextureFormat device_format;
        return GRTexture_DeviceFormat(format, &device_format);
    };
    s.is_resident = [](GRTexture* t) { return t->device != nullptr; };
    s.unload = [](GRTexture* t) { GRTexture_Unload(t); };
    s.render_target_flag = k_create_render_target;
    s.depth_flag = k_create_depth;
    TexturePage_SetTextureServices(s);

    TexturePageHooks hooks;
    hooks.notify_ready = [](int32_t page) { TexturePage_NotifyTextureReady(page); };
    hooks.log_unpacked = [](int32_t page) { log_with_size(TexturePage_LogUnpacked, page); };
    hooks.log_flushed = [](int32_t page) { log_with_size(TexturePage_LogFlushed, page); };
    hooks.debug_messages = TexturePage_DebugMessagesOn;
    Texture_SetPageHooks(hooks);

    TextureImageDecoders decoders;
    decoders.png_info = PNG_GetInfo;
    decoders.png_decode = PNG_DecodeToRGBA;
    decoders.png_release = PNG_ReleaseDecoder;
    decoders.qoi_info = QOI_GetInfo;
    decoders.qoi_decode = ReadQOI;
    decoders.qoi_free = Image_FreePixels;
    decoders.png_decode_quiet = PNG_DecodeQuiet;
    decoders.png_apply_scale = Image_ApplyGlobalScale;
    Texture_SetImageDecoders(decoders);
}

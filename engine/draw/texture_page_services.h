// What texture pages need from the texture objects below them and from the page loader and
// groups beside them. Both are installed at start-up; the defaults do nothing.
#pragma once

#include <cstdint>

struct GRTexture;

// Texture objects. Every function may be left null: creation then gives no texture.
struct PageTextureServices {
    // An encoded image; only its header is read now. Reports the image size.
    GRTexture* (*create_from_image)(const uint8_t* blob, uint32_t size, bool flag, int32_t* width,
                                    int32_t* height) = nullptr;
    // Raw pixels of the format; reports the device texture size.
    GRTexture* (*create_from_pixels)(const uint8_t* pixels, uint32_t bytes, int32_t width, int32_t height,
                                     int32_t format, int32_t* texture_width, int32_t* texture_height) = nullptr;
    // An empty texture; creation flags as the texture object defines them.
    GRTexture* (*create)(int32_t width, int32_t height, uint32_t creation_flags, int32_t format) = nullptr;
    void (*free)(GRTexture* texture) = nullptr;
    void (*set_page_index)(GRTexture* texture, int32_t page) = nullptr;
    // Device texture size (may differ from the image size).
    void (*size)(GRTexture* texture, int32_t* width, int32_t* height) = nullptr;
    // Marks a texture to build a mip chain of count levels.
    void (*mark_mips)(GRTexture* texture, int32_t count) = nullptr;
    bool (*copy_pixels)(GRTexture* texture, int32_t width, int32_t height, const uint8_t* pixels, uint32_t bytes,
                        int32_t format) = nullptr;
    bool (*format_supported)(int32_t format) = nullptr;
    // Makes the device texture now (texture_preload).
    void (*prefetch)(GRTexture* texture) = nullptr;
    // Starts decoding the texture's image in the background, ahead of its first use.
    void (*decode_ahead)(GRTexture* texture) = nullptr;
    // Starts decoding an image blob of the data file before its page is made (the file's
    // first reading); the page's decode_ahead takes it over.
    void (*decode_blob_ahead)(const uint8_t* blob, uint32_t size) = nullptr;
    // Lets go of the blob decodes no page took over.
    void (*drop_unclaimed_decodes)() = nullptr;
    // Whether the device texture exists; releasing it keeps the texture object (texture_flush).
    bool (*is_resident)(GRTexture* texture) = nullptr;
    void (*unload)(GRTexture* texture) = nullptr;
    // Creation flag bits of create().
    uint32_t render_target_flag = 0x2;
    uint32_t depth_flag = 0x4;
};
void TexturePage_SetTextureServices(const PageTextureServices& services);
const PageTextureServices& TexturePage_TextureServices();

// The page loader and texture groups. Implementations take the texture-load lock themselves
// around their request lists; pages never hold it while a request runs.
class TexturePageLoader {
public:
    virtual ~TexturePageLoader() = default;
    // Whether pages load when first drawn (cleared in explicit group mode).
    virtual bool ImplicitLoading() const { return true; }
    // A dynamic group (load type 1) loads as a whole.
    virtual bool GroupIsDynamic(int32_t group) const { return false; }
    virtual bool GroupLoaded(int32_t group) const { return false; }
    // A pending group request with its prefetch flag exists.
    virtual bool GroupRequestPending(int32_t group) { return false; }
    // Creates and runs a group request (prefetch set).
    virtual void RequestGroup(int32_t group, bool synchronous) {}
    // A pending decode request for the page exists.
    virtual bool PageRequestPending(int32_t page) { return false; }
    // Creates and runs a texture request for the page; a loaded page arrives through
    // TexturePage_InstallTexture.
    virtual void RequestPage(int32_t page, bool synchronous) {}
    // The page of the default sprite's first frame, or -1 when no default sprite is named.
    virtual int32_t DefaultSpritePage() const { return -1; }
    // Name of the group whose page list holds the page, or null.
    virtual const char* GroupNameOfPage(int32_t page) const { return nullptr; }
    // Groups' loaded flags are cleared when a page of theirs is freed.
    virtual void PageFreed(int32_t page) {}
    virtual void AllPagesFreed() {}
    // A page's device texture was made or released.
    virtual void PageTextureReady(int32_t page) {}
    // The TXTR reader made the data file's pages (page_ids[i] is the page of record i); groups
    // rewrite their page lists and mark their pages.
    virtual void PagesLoaded(const int32_t* page_ids, int32_t count) {}
};
// Installs the loader (null: a loader that loads nothing and has no groups).
void TexturePage_SetLoader(TexturePageLoader* loader);
// Whether a loader other than the default one is installed.
bool TexturePage_HasLoader();

// Called by TexturePage_FreeAll to empty the surface table.
void TexturePage_SetFreeSurfacesHook(void (*free_surfaces)());
using FreeSurfacesHook = void (*)();
FreeSurfacesHook TexturePage_FreeSurfacesHook();

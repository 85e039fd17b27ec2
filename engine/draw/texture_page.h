// The texture page table, texture-page entries (TPE), texture values and embedded images.
#pragma once

#include <cstdint>

#include "engine/script/knl/knl_constants.h"

struct GRTexture;  // the texture object; pages hold it only through the services below

// One slot of the texture page table; a page is named by its index (its texture page id).
struct TexturePage {
    GRTexture* texture;      // null while not loaded; another page's texture while borrowed
    int16_t width;           // page image size in pixels
    int16_t height;
    float texelWidth;        // 1 / device texture width
    float texelHeight;
    uint16_t textureWidth;   // device texture size
    uint16_t textureHeight;
    int32_t mipLevels;       // mip-map count of the TXTR record, 0 none
    int32_t sourceIndex;     // TXTR record index, -1 for pages made at run time
    int32_t groupPageNumber; // number of the page inside its group's files
    int32_t group;           // texture group index, -1 none
    int32_t loadError;       // 0, or -1 once loading the page's file failed
    bool inUse;
    bool borrowed;           // texture is a fallback lent by another page, not owned
    bool internalGroup;      // group name begins with "__QJ__": always loaded on demand
};

// A texture-page entry: eleven 16-bit fields, 22 bytes, the TPAG record used in place. Packed,
// so an entry at any offset of the data file is read without a misaligned access.
struct __attribute__((packed)) TPE {
    int16_t x, y;                            // rectangle on the page
    int16_t width, height;
    int16_t xoffset, yoffset;                // trimmed image inside the full image
    int16_t targetWidth, targetHeight;       // trimmed image in full-image pixels
    int16_t boundingWidth, boundingHeight;   // full, untrimmed image
    int16_t page;                            // texture page id
};
static_assert(sizeof(TPE) == 22, "a TPE is stored exactly as in the data file");

// Surface format codes that size raw pixel data.
constexpr int32_t k_surface_rgba8unorm = knl::surface_rgba8unorm;
constexpr int32_t k_surface_r16float = knl::surface_r16float;
constexpr int32_t k_surface_r32float = knl::surface_r32float;
constexpr int32_t k_surface_rgba4unorm = knl::surface_rgba4unorm;
constexpr int32_t k_surface_rg8unorm = knl::surface_rg8unorm;
constexpr int32_t k_surface_rgba16float = knl::surface_rgba16float;
constexpr int32_t k_surface_rgba32float = knl::surface_rgba32float;
int32_t TexturePage_BytesPerPixel(int32_t format);

// ---- The table and page creation ----
int32_t TexturePage_Alloc();
int32_t TexturePage_Count();
int32_t TexturePage_CreateFromTXTR(const uint8_t* blob, uint32_t blob_size, bool flag);
int32_t TexturePage_CreateFromData(int32_t width, int32_t height, const uint8_t* data, uint32_t size,
                                   int32_t format);
// A bitmap of 32-bit RGBA pixels (the CBitmap32 fields); -1 for null pixels.
int32_t TexturePage_CreateFromBitmap(int32_t width, int32_t height, const uint8_t* pixels);
int32_t TexturePage_CreateFromImage(const uint8_t* blob, uint32_t size);
int32_t TexturePage_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha);
int32_t TexturePage_CreateEmpty(int32_t width, int32_t height, bool render_target, int32_t depth_option,
                                int32_t format);
void TexturePage_Free(int32_t id);
void TexturePage_FreeAll();
void TexturePage_ClearTable();
// The page's own texture arrives (the loader of page files calls this): ends any lending.
void TexturePage_InstallTexture(int32_t id, GRTexture* texture);

// ---- Lookup ----
bool TexturePage_EnsureLoaded(int32_t id, bool any_state, bool force, bool synchronous, bool by_group);
TexturePage* TexturePage_Get(int32_t id, bool any_state = false, bool force = false, bool synchronous = false,
                             bool by_group = true);
TexturePage* TexturePage_Lookup(int32_t id);
GRTexture* TexturePage_GetTexture(int32_t id);
void TexturePage_Preload(int32_t id);
TexturePage* TexturePage_Touch(int32_t id);
bool Texture_FormatIsSupported(int32_t format);

// ---- Notifications from the texture object ----
void TexturePage_NotifyTextureReady(int32_t id);
void TexturePage_LogFlushed(int32_t page_id, int32_t width, int32_t height);
void TexturePage_LogUnpacked(int32_t page_id, int32_t width, int32_t height);
// texture_debug_messages: messages at level 1 and up, group-less pages at level 2 and up.
void TexturePage_SetDebugLevel(int32_t level);
bool TexturePage_DebugMessagesOn();

// ---- Texture values ----
// A script's texture value: a page id, -1 for none, or an entry. Entries are only ever taken
// from the registry of live entries: a number that is neither a page nor a registered entry
// is refused, never followed as an address.
enum class TextureValueKind { None, Page, Entry, Invalid };
struct TextureRef {
    TextureValueKind kind = TextureValueKind::Invalid;
    int32_t page = -1;       // the page id (also an entry's page)
    TPE* entry = nullptr;
};
TextureRef Texture_Resolve(int64_t value);
// The value a script holds for an entry.
int64_t Texture_ValueOfEntry(const TPE* entry);
// The texture coordinates of an entry on its page (the page through TexturePage_Get, so its
// load starts): left, top, right, bottom in single precision, then the trimmed image's x and y
// offset in the full image and its width and height as fractions of the full image. Without an
// entry or a page: 0, 0, 1, 1, 0, 0, 1, 1 and false.
bool TextureEntry_UVs(const TPE* entry, double out[8]);
// Entries made at run time (sprites added from files) join and leave the registry here.
void TextureEntry_Register(TPE* entry);
void TextureEntry_Unregister(TPE* entry);
bool TextureEntry_IsLive(const TPE* entry);
// Forgets every entry that lives in the loaded data file (before it is read again or freed).
void TextureEntry_ForgetDataFile();

// ---- Embedded images (EMBI) ----
// Reads the chunk payload (version, count, {name offset, entry offset} pairs) from the file;
// false when the version is not 1 or a record lies outside the file.
class DataReader;
bool EmbeddedImage_Load(DataReader& payload);
TPE* EmbeddedImage_Find(const char* name, bool substring);
void EmbeddedImage_FindFallback();
TPE* EmbeddedImage_Fallback();
int32_t EmbeddedImage_Count();
void EmbeddedImage_Clear();

// ---- Data-file readers ----
// Registers the "TXTR" and "EMBI" readers of the second pass.
void TexturePages_RegisterReaders();

// Start-up: pages make their textures with the graphics library's texture objects, which get
// this area's PNG and QOI-style decoders.
void TexturePage_UseDeviceTextures();

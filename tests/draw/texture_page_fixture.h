// Shared set-up of the texture page tests: texture objects stood in by plain records that
// read image headers with the real decoders, a scripted page loader, and clean loader state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/texture_formats/image_format.h"
#include "engine/draw/texture_formats/png_decoder.h"
#include "engine/draw/texture_formats/qoi_decoder.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_internal.h"
#include "engine/draw/texture_page_services.h"

// What the stand-in texture object remembers.
struct FakeTexture {
    int32_t width = 0, height = 0;
    int32_t page = -1;
    int32_t mips = 0;
    uint32_t flags = 0;
    int32_t format = 0;
    bool from_image = false;
    std::vector<uint8_t> pixels;
};

inline std::set<FakeTexture*>& LiveTextures()
{
    static std::set<FakeTexture*> live;
    return live;
}
inline FakeTexture* Fake(GRTexture* t) { return reinterpret_cast<FakeTexture*>(t); }
inline GRTexture* AsTexture(FakeTexture* t) { return reinterpret_cast<GRTexture*>(t); }
inline bool IsLive(GRTexture* t) { return LiveTextures().count(Fake(t)) != 0; }

inline GRTexture* NewFake(int32_t w, int32_t h)
{
    FakeTexture* t = new FakeTexture;
    t->width = w;
    t->height = h;
    LiveTextures().insert(t);
    return AsTexture(t);
}

inline PageTextureServices FakeTextureServices()
{
    PageTextureServices s;
    s.create_from_image = [](const uint8_t* blob, uint32_t size, bool, int32_t* w, int32_t* h) -> GRTexture* {
        int32_t iw = -1, ih = -1;
        bool ok = false;
        switch (Image_DetectFormat(blob, size)) {
        case ImageFormat::PNG: ok = PNG_GetInfo(blob, size, &iw, &ih); break;
        case ImageFormat::QOI:
        case ImageFormat::QOIBzip2: ok = QOI_GetInfo(blob, size, &iw, &ih); break;
        default: break;
        }
        if (!ok) return nullptr;
        GRTexture* t = NewFake(iw, ih);
        Fake(t)->from_image = true;
        *w = iw;
        *h = ih;
        return t;
    };
    s.create_from_pixels = [](const uint8_t* px, uint32_t bytes, int32_t w, int32_t h, int32_t format, int32_t* tw,
                              int32_t* th) -> GRTexture* {
        GRTexture* t = NewFake(w, h);
        Fake(t)->format = format;
        Fake(t)->pixels.assign(px, px + bytes);
        *tw = w;
        *th = h;
        return t;
    };
    s.create = [](int32_t w, int32_t h, uint32_t flags, int32_t format) -> GRTexture* {
        GRTexture* t = NewFake(w, h);
        Fake(t)->flags = flags;
        Fake(t)->format = format;
        return t;
    };
    s.free = [](GRTexture* t) {
        ASSERT_TRUE(IsLive(t)) << "a texture was freed twice";
        LiveTextures().erase(Fake(t));
        delete Fake(t);
    };
    s.set_page_index = [](GRTexture* t, int32_t page) { Fake(t)->page = page; };
    s.size = [](GRTexture* t, int32_t* w, int32_t* h) {
        *w = Fake(t)->width;
        *h = Fake(t)->height;
    };
    s.mark_mips = [](GRTexture* t, int32_t count) { Fake(t)->mips = count; };
    s.copy_pixels = [](GRTexture* t, int32_t, int32_t, const uint8_t* px, uint32_t bytes, int32_t) {
        Fake(t)->pixels.assign(px, px + bytes);
        return true;
    };
    s.format_supported = [](int32_t format) { return format == k_surface_rgba8unorm; };
    return s;
}

// A loader whose answers the tests set; it records the requests it is given and can deliver a
// page's own texture at once (as a synchronous load does).
class ScriptedLoader : public TexturePageLoader {
public:
    bool implicit = true;
    int32_t default_sprite_page = -1;
    std::set<int32_t> dynamic_groups, loaded_groups, pending_groups, pending_pages;
    bool deliver = false;  // a page request installs a texture at once
    std::vector<int32_t> page_requests, group_requests;
    std::vector<std::pair<int32_t, std::string>> group_names;

    bool ImplicitLoading() const override { return implicit; }
    bool GroupIsDynamic(int32_t g) const override { return dynamic_groups.count(g) != 0; }
    bool GroupLoaded(int32_t g) const override { return loaded_groups.count(g) != 0; }
    bool GroupRequestPending(int32_t g) override { return pending_groups.count(g) != 0; }
    bool PageRequestPending(int32_t page) override { return pending_pages.count(page) != 0; }
    void RequestGroup(int32_t g, bool) override { group_requests.push_back(g); }
    void RequestPage(int32_t page, bool) override
    {
        page_requests.push_back(page);
        if (deliver) TexturePage_InstallTexture(page, NewFake(TexturePage_Lookup(page)->width, TexturePage_Lookup(page)->height));
    }
    int32_t DefaultSpritePage() const override { return default_sprite_page; }
    const char* GroupNameOfPage(int32_t page) const override
    {
        for (const auto& [p, name] : group_names)
            if (p == page) return name.c_str();
        return nullptr;
    }
};

class TexturePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Code_End();
        TexturePage_FreeAll();
        TextureEntry_ForgetDataFile();
        TexturePage_SetTextureServices(FakeTextureServices());
        TexturePage_SetLoader(&m_loader);
        TexturePage_SetDebugLevel(0);
        ResetChunkReaders();
        TexturePages_RegisterReaders();
        DebugConsole().SetCapture(&m_debug);
        DebugConsole().SetEcho(false);
    }
    void TearDown() override
    {
        TexturePage_FreeAll();
        TextureEntry_ForgetDataFile();
        EXPECT_TRUE(LiveTextures().empty()) << LiveTextures().size() << " textures were never freed";
        for (FakeTexture* t : LiveTextures()) delete t;
        LiveTextures().clear();
        TexturePage_SetLoader(nullptr);
        TexturePage_SetTextureServices(PageTextureServices{});
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(true);
        Code_End();
        ResetChunkReaders();
    }

    // Both passes over a data file's bytes.
    bool load(std::vector<uint8_t> bytes)
    {
        m_bytes = std::move(bytes);
        if (!DataFile_SetData(m_bytes.data(), uint32_t(m_bytes.size()))) return false;
        return Code_Load(GameData().data, GameData().size) && LoadGameData();
    }

    ScriptedLoader m_loader;
    std::string m_debug;
    std::vector<uint8_t> m_bytes;
};

// width x height pixels of one colour (bytes r, g, b, a).
inline std::vector<uint8_t> SolidPixels(int32_t w, int32_t h, uint32_t rgba)
{
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        for (int k = 0; k < 4; ++k) px[i + size_t(k)] = uint8_t(rgba >> (8 * k));
    return px;
}

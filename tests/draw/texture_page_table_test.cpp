// Tests of the texture page table: creation from each source, freeing and slot reuse, and the
// texture debug messages.
#include <cstring>

#include "texture_page_fixture.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

using TexturePageTable = TexturePageTest;

TEST_F(TexturePageTable, AllocReusesTheFirstFreeSlotAndResetsIt)
{
    const int32_t a = TexturePage_CreateEmpty(4, 4, false, 0, k_surface_rgba8unorm);
    const int32_t b = TexturePage_CreateEmpty(8, 8, false, 0, k_surface_rgba8unorm);
    const int32_t c = TexturePage_CreateEmpty(2, 2, false, 0, k_surface_rgba8unorm);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    TexturePage_Lookup(b)->group = 5;
    TexturePage_Free(b);  // made at run time: the slot is released
    EXPECT_EQ(TexturePage_Lookup(b), nullptr);
    const int32_t d = TexturePage_Alloc();
    EXPECT_EQ(d, b);
    EXPECT_EQ(TexturePage_Count(), 3);
    TexturePage* p = TexturePage_Table()[size_t(d)];
    EXPECT_EQ(p->group, -1);
    EXPECT_EQ(p->sourceIndex, -1);
    EXPECT_EQ(p->texture, nullptr);
    EXPECT_FALSE(p->inUse);  // the creator sets it
}

TEST_F(TexturePageTable, DataFilePagesKeepTheirSlotWhenFreed)
{
    std::vector<uint8_t> png;
    ASSERT_TRUE(datapack::encode_png(SolidPixels(16, 8, 0xFF0000FF).data(), 16, 8, &png));
    const int32_t id = TexturePage_CreateFromTXTR(png.data(), uint32_t(png.size()), false);
    TexturePage* p = TexturePage_Lookup(id);
    ASSERT_NE(p, nullptr);
    p->sourceIndex = 3;
    EXPECT_EQ(p->width, 16);
    EXPECT_EQ(p->height, 8);
    EXPECT_EQ(p->textureWidth, 16);
    EXPECT_FLOAT_EQ(p->texelWidth, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(p->texelHeight, 1.0f / 8.0f);
    EXPECT_EQ(Fake(p->texture)->page, id);

    TexturePage_Free(id);
    EXPECT_EQ(TexturePage_Lookup(id), p);  // still in use, same id
    EXPECT_EQ(p->texture, nullptr);
    EXPECT_EQ(p->sourceIndex, 3);
    EXPECT_NE(TexturePage_Alloc(), id);
}

TEST_F(TexturePageTable, TxtrWithoutABlobIsAOneByOnePlaceholder)
{
    const int32_t id = TexturePage_CreateFromTXTR(nullptr, 0, false);
    const TexturePage* p = TexturePage_Lookup(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->texture, nullptr);
    EXPECT_EQ(p->width, 1);
    EXPECT_EQ(p->height, 1);
    EXPECT_EQ(p->texelWidth, 1.0f);
    EXPECT_EQ(p->sourceIndex, -1);
}

TEST_F(TexturePageTable, CreateFromDataTakesRawPixelsOnlyAtTheExactSize)
{
    std::vector<uint8_t> png;
    ASSERT_TRUE(datapack::encode_png(SolidPixels(4, 4, 0xFF00FF00).data(), 4, 4, &png));
    struct Case {
        const char* name;
        int32_t format;
        uint32_t size;
        bool raw;
    };
    const Case cases[] = {
        {"rgba8 exact", k_surface_rgba8unorm, 4 * 4 * 4, true},
        {"rgba8 one more", k_surface_rgba8unorm, 4 * 4 * 4 + 1, false},
        {"rgba8 one less", k_surface_rgba8unorm, 4 * 4 * 4 - 1, false},
        {"r16float", k_surface_r16float, 4 * 4 * 2, true},
        {"rgba16float", k_surface_rgba16float, 4 * 4 * 8, true},
        {"rgba32float", k_surface_rgba32float, 4 * 4 * 16, true},
        {"unknown format is one byte", 99, 4 * 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The encoded case hands the PNG (padded to the asked size) to the image path.
        std::vector<uint8_t> data(std::max<size_t>(c.size, png.size()), 0x7F);
        if (!c.raw) std::memcpy(data.data(), png.data(), png.size());
        const int32_t id = TexturePage_CreateFromData(4, 4, data.data(), c.size, c.format);
        const TexturePage* p = TexturePage_Lookup(id);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->texture, nullptr);
        EXPECT_EQ(Fake(p->texture)->from_image, !c.raw);
        if (c.raw) {
            EXPECT_EQ(Fake(p->texture)->pixels.size(), c.size);
        }
        EXPECT_EQ(p->width, 4);
        TexturePage_Free(id);
    }
}

TEST_F(TexturePageTable, CreateFromBitmapAndImage)
{
    EXPECT_EQ(TexturePage_CreateFromBitmap(2, 2, nullptr), -1);
    const std::vector<uint8_t> px = SolidPixels(3, 2, 0x80402010);
    const int32_t b = TexturePage_CreateFromBitmap(3, 2, px.data());
    ASSERT_NE(TexturePage_Lookup(b), nullptr);
    EXPECT_EQ(Fake(TexturePage_Lookup(b)->texture)->pixels, px);

    std::vector<uint8_t> qoi;
    ASSERT_TRUE(datapack::encode_qoi(SolidPixels(5, 7, 0xFFFFFFFF).data(), 5, 7, &qoi));
    const int32_t i = TexturePage_CreateFromImage(qoi.data(), uint32_t(qoi.size()));
    const TexturePage* p = TexturePage_Lookup(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 5);
    EXPECT_EQ(p->height, 7);
    EXPECT_EQ(p->textureHeight, 7);
}

TEST_F(TexturePageTable, Alpha8BecomesWhiteWithAlpha)
{
    const uint8_t alpha[6] = {0, 1, 127, 128, 254, 255};
    const int32_t id = TexturePage_CreateFromAlpha8(3, 2, alpha);
    const TexturePage* p = TexturePage_Lookup(id);
    ASSERT_NE(p, nullptr);
    const std::vector<uint8_t>& px = Fake(p->texture)->pixels;
    ASSERT_EQ(px.size(), 24u);
    for (int i = 0; i < 6; ++i) {
        uint32_t v;
        std::memcpy(&v, &px[size_t(i) * 4], 4);
        EXPECT_EQ(v, uint32_t(alpha[i]) << 24 | 0xFFFFFF);
    }
}

TEST_F(TexturePageTable, Alpha8FailedCopyFreesThePage)
{
    PageTextureServices s = FakeTextureServices();
    s.copy_pixels = [](GRTexture*, int32_t, int32_t, const uint8_t*, uint32_t, int32_t) { return false; };
    TexturePage_SetTextureServices(s);
    const uint8_t alpha[4] = {1, 2, 3, 4};
    EXPECT_EQ(TexturePage_CreateFromAlpha8(2, 2, alpha), -1);
    EXPECT_EQ(TexturePage_Lookup(0), nullptr);  // slot released, texture freed (checked at tear-down)
}

TEST_F(TexturePageTable, EmptyPagesAskForRenderTargetAndDepth)
{
    const struct { bool rt; int32_t depth; uint32_t flags; } cases[] = {
        {false, 0, 0}, {false, 1, 0}, {true, 0, 0x2}, {true, 1, 0x6},
    };
    for (const auto& c : cases) {
        const int32_t id = TexturePage_CreateEmpty(32, 16, c.rt, c.depth, k_surface_rgba8unorm);
        EXPECT_EQ(Fake(TexturePage_Lookup(id)->texture)->flags, c.flags);
        TexturePage_Free(id);
    }
}

TEST_F(TexturePageTable, FormatSupportAsksTheTextureObjects)
{
    EXPECT_TRUE(Texture_FormatIsSupported(k_surface_rgba8unorm));
    EXPECT_FALSE(Texture_FormatIsSupported(k_surface_rgba32float));
}

TEST_F(TexturePageTable, DebugMessagesByLevelAndGroup)
{
    m_loader.group_names = {{3, "Board"}};
    struct Case {
        int32_t level;
        int32_t page;
        const char* want;
    };
    const Case cases[] = {
        {0, 3, ""},
        {1, 3, "Texture flushed - Group: \"Board\", Texture ID: 3, Width: 64, Height 32\n"},
        {1, 4, ""},
        {2, 4, "Texture flushed - Group: None, Texture ID: 4, Width: 64, Height 32\n"},
        {2, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " page " << c.page);
        m_debug.clear();
        TexturePage_SetDebugLevel(c.level);
        TexturePage_LogFlushed(c.page, 64, 32);
        EXPECT_EQ(m_debug, c.want);
    }
    m_debug.clear();
    TexturePage_SetDebugLevel(1);
    TexturePage_LogUnpacked(3, 1, 2);
    EXPECT_EQ(m_debug, "Texture unpacked - Group: \"Board\", Texture ID: 3, Width: 1, Height 2\n");
}

}  // namespace

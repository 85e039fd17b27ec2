// Texture pages over the graphics library's texture objects: a data-file page image is read
// only to its header, the texture knows its page, and freeing the page frees the texture.
#include <gtest/gtest.h>

#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_services.h"
#include "engine/gfx/texture.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

TEST(TexturePageDevice, PagesMakeDeviceTextureObjects)
{
    TexturePage_FreeAll();
    TexturePage_UseDeviceTextures();
    std::vector<uint8_t> px(20 * 12 * 4, 0xFF), png;
    ASSERT_TRUE(datapack::encode_png(px.data(), 20, 12, &png));
    const int32_t id = TexturePage_CreateFromTXTR(png.data(), uint32_t(png.size()), false);
    TexturePage* p = TexturePage_Lookup(id);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->texture, nullptr);
    EXPECT_EQ(p->width, 20);
    EXPECT_EQ(p->height, 12);
    EXPECT_EQ(p->texture->pageIndex, id);
    GRTexture* texture = p->texture;
    EXPECT_EQ(GRTexture_ListHead(), texture);
    p->sourceIndex = 0;  // a data-file page keeps its slot when freed
    TexturePage_Free(id);
    ASSERT_EQ(TexturePage_Lookup(id), p);
    EXPECT_EQ(p->texture, nullptr);
    EXPECT_NE(GRTexture_ListHead(), texture);
    TexturePage_FreeAll();
    TexturePage_SetTextureServices(PageTextureServices{});
}

}  // namespace

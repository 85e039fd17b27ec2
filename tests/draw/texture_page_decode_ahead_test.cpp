// Data-file pages decoded ahead with the real PNG and QOI-style decoders: the pixels a page's
// first use uploads are the ones its own decode gives, the global scale in force at the first
// use applies to PNG pages, and a page that does not decode reports it at its first use only.
#include "engine/draw/texture_formats/image_format.h"
#include "engine/gfx/image/image_jobs.h"
#include "tests/draw/draw_fixture.h"
#include "tests/gfx/held_image_jobs.h"

using namespace draw_test;
using gfx_test::HoldImageJob;
using gfx_test::RunHeldImageJobs;

namespace {

class PageDecodeAheadTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        ImageJobs_SetSubmitter(HoldImageJob);
    }
    void TearDown() override {
        RunHeldImageJobs();
        ImageJobs_SetSubmitter(nullptr);
        Texture_SetGlobalScale(1);
        DrawTest::TearDown();
    }

    // A data-file page of the blob (kept alive by the test), its decode started as the
    // texture chunk's reader starts it.
    int32_t AheadPage(const std::vector<uint8_t>& blob, bool apply_scale) {
        const int32_t id = TexturePage_CreateFromTXTR(blob.data(), uint32_t(blob.size()), apply_scale);
        TexturePage* page = TexturePage_Lookup(id);
        EXPECT_NE(page->texture, nullptr);
        TexturePage_TextureServices().decode_ahead(page->texture);
        return id;
    }
    std::vector<uint32_t> DevicePixels(int32_t id) {
        TexturePage_Preload(id);
        GRTexture* t = TexturePage_GetTexture(id);
        if (!t || !t->device) return {};
        const platform::gpu::TextureDesc& desc = t->device->desc;
        std::vector<uint32_t> out(size_t(desc.width * desc.height));
        EXPECT_TRUE(gfx::Graphics_Device()->ReadTextureLevel(t->device->texture, 0, out.data()));
        return out;
    }
};

std::vector<uint32_t> Pattern(int w, int h)
{
    std::vector<uint32_t> px(size_t(w * h));
    for (int i = 0; i < w * h; ++i) px[size_t(i)] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return px;
}

TEST_F(PageDecodeAheadTest, PagesUploadThePixelsTheirOwnDecodeGives)
{
    const std::vector<uint32_t> px = Pattern(6, 5);
    const auto* rgba = reinterpret_cast<const uint8_t*>(px.data());
    std::vector<uint8_t> qoi, qoi_bz, png;
    ASSERT_TRUE(datapack::encode_qoi(rgba, 6, 5, &qoi));
    ASSERT_TRUE(datapack::encode_qoi_bzip2(rgba, 6, 5, &qoi_bz));
    ASSERT_TRUE(datapack::encode_png(rgba, 6, 5, &png));
    const std::vector<uint8_t>* blobs[] = {&qoi, &qoi_bz, &png};
    std::vector<int32_t> ids;
    for (const std::vector<uint8_t>* blob : blobs) ids.push_back(AheadPage(*blob, false));
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 3u * 6 * 5 * 4);
    RunHeldImageJobs();
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DevicePixels(ids[i]), px);
    }
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);

    // A PNG page that takes the global scale gets the one in force at its first use.
    const int32_t scaled = AheadPage(png, true);
    RunHeldImageJobs();
    Texture_SetGlobalScale(2);
    EXPECT_EQ(DevicePixels(scaled).size(), 3u * 2);
}

TEST_F(PageDecodeAheadTest, APageThatDoesNotDecodeSaysSoAtItsFirstUse)
{
    const std::vector<uint32_t> px = Pattern(8, 8);
    std::vector<uint8_t> png, qoi;
    ASSERT_TRUE(datapack::encode_png(reinterpret_cast<const uint8_t*>(px.data()), 8, 8, &png));
    ASSERT_TRUE(datapack::encode_qoi(reinterpret_cast<const uint8_t*>(px.data()), 8, 8, &qoi));
    // The header survives, the image data does not.
    png.resize(png.size() - 40);
    qoi.resize(qoi.size() / 2);
    const int32_t bad_png = AheadPage(png, false);
    const int32_t bad_qoi = AheadPage(qoi, false);
    RunHeldImageJobs();
    EXPECT_EQ(m_capture.Console(), "") << "nothing is reported while the pages decode ahead";

    EXPECT_TRUE(DevicePixels(bad_png).empty());
    EXPECT_EQ(m_capture.Console(), "ReadPNG :: a PNG error occured\n");
    EXPECT_TRUE(DevicePixels(bad_qoi).empty());
    EXPECT_EQ(TexturePage_GetTexture(bad_qoi)->device, nullptr);
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);
}

}  // namespace

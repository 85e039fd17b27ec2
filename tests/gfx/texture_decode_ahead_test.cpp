// Image textures decoded ahead of their first use: the first use takes the worker's pixels, or
// decodes itself when the worker has not begun; a failed decode fails again at the first use;
// freeing a texture and joining the decodes leave no job reading a blob; the budget.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/gfx/backend_fixture.h"
#include "tests/gfx/held_image_jobs.h"

using namespace gfx_test;

namespace {

// A stand-in image format under the QOI magic: "fioq", u16 width, u16 height, u32 0, then
// width x height RGBA words. A blob whose byte 8 is 0xEE does not decode. The decoder counts
// its calls and, when asked, waits inside a decode until it is let go.
std::atomic<int> g_decodes{0};
std::atomic<bool> g_hold_decode{false};
std::atomic<bool> g_decode_started{false};
std::atomic<bool> g_decode_finished{false};

std::vector<uint8_t> Blob(int w, int h, uint32_t first, bool bad = false)
{
    std::vector<uint8_t> b = {'f', 'i', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                              uint8_t(bad ? 0xEE : 0), 0, 0, 0};
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 4; ++c) b.push_back(uint8_t((first + uint32_t(i)) >> (8 * c)));
    return b;
}

bool StandInInfo(const uint8_t* b, uint32_t n, int32_t* w, int32_t* h)
{
    if (n < 12) return false;
    *w = b[4] | b[5] << 8;
    *h = b[6] | b[7] << 8;
    return true;
}

uint8_t* StandInDecode(const uint8_t* b, uint32_t n, int32_t* w, int32_t* h)
{
    g_decode_started = true;
    while (g_hold_decode) std::this_thread::yield();
    ++g_decodes;
    int32_t iw = 0, ih = 0;
    uint8_t* out = nullptr;
    if (StandInInfo(b, n, &iw, &ih) && b[8] != 0xEE && n >= 12 + uint32_t(iw * ih * 4)) {
        out = static_cast<uint8_t*>(std::malloc(size_t(iw * ih * 4)));
        std::memcpy(out, b + 12, size_t(iw * ih * 4));
        *w = iw;
        *h = ih;
    }
    g_decode_finished = true;
    return out;
}

class TextureDecodeAheadTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        m_saved = Texture_ImageDecoders();
        TextureImageDecoders d;
        d.qoi_info = StandInInfo;
        d.qoi_decode = StandInDecode;
        d.qoi_free = std::free;
        Texture_SetImageDecoders(d);
        ImageJobs_SetSubmitter(HoldImageJob);
        g_decodes = 0;
        g_hold_decode = false;
        g_decode_started = g_decode_finished = false;
    }
    void TearDown() override {
        RunHeldImageJobs();
        ImageJobs_SetSubmitter(nullptr);
        Texture_SetImageDecoders(m_saved);
        BackendTest::TearDown();
    }

    GRTexture* Make(const std::vector<uint8_t>& blob) {
        GRTextureInfo info;
        return GRTexture_CreateFromImage(blob.data(), uint32_t(blob.size()), &info, true);
    }
    // The device texture's pixels after the texture's first use.
    std::vector<uint8_t> FirstUse(GRTexture* t) {
        GRTexture_Prefetch(t);
        if (!t->device) return {};
        std::vector<uint8_t> back(size_t(t->width * t->height * 4));
        EXPECT_TRUE(gfx::Graphics_Device()->ReadTextureLevel(t->device->texture, 0, back.data()));
        return back;
    }

    TextureImageDecoders m_saved;
};

TEST_F(TextureDecodeAheadTest, TheFirstUseTakesThePixelsOrDecodesWhenTheWorkerHasNotBegun)
{
    const std::vector<uint8_t> a = Blob(3, 2, 0x11223344u), b = Blob(2, 2, 0x55667788u);
    GRTexture* ta = Make(a);
    GRTexture* tb = Make(b);
    ASSERT_TRUE(GRTexture_DecodeAhead(ta));
    ASSERT_TRUE(GRTexture_DecodeAhead(tb));
    EXPECT_FALSE(GRTexture_DecodeAhead(ta)) << "one decode ahead per texture";
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), uint64_t(3 * 2 * 4 + 2 * 2 * 4));

    // b is used before any worker has begun: it decodes itself, and its job finds nothing to do.
    EXPECT_EQ(FirstUse(tb), std::vector<uint8_t>(b.begin() + 12, b.end()));
    EXPECT_EQ(g_decodes, 1);
    RunHeldImageJobs();
    EXPECT_EQ(g_decodes, 2) << "only a's job decoded";
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), uint64_t(3 * 2 * 4));

    // a's pixels were made on the worker; its first use uploads them without decoding again.
    EXPECT_EQ(FirstUse(ta), std::vector<uint8_t>(a.begin() + 12, a.end()));
    EXPECT_EQ(g_decodes, 2);
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);
    GRTexture_Free(ta);
    GRTexture_Free(tb);
}

TEST_F(TextureDecodeAheadTest, ABlobThatFailsAheadFailsAgainAtItsFirstUse)
{
    const std::vector<uint8_t> bad = Blob(2, 2, 7, true);
    GRTexture* t = Make(bad);
    ASSERT_TRUE(GRTexture_DecodeAhead(t));
    RunHeldImageJobs();
    EXPECT_EQ(g_decodes, 1);
    // The first use decodes for itself, so whatever a failed decode reports is reported there.
    EXPECT_TRUE(FirstUse(t).empty());
    EXPECT_EQ(g_decodes, 2);
    EXPECT_EQ(t->device, nullptr);
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);
    GRTexture_Free(t);
}

TEST_F(TextureDecodeAheadTest, FreeingATextureEndsItsDecodeBeforeTheBlobGoes)
{
    // Not begun: the job, run after the texture and its blob are gone, does nothing.
    auto queued = std::make_unique<std::vector<uint8_t>>(Blob(2, 2, 1));
    GRTexture* t = Make(*queued);
    ASSERT_TRUE(GRTexture_DecodeAhead(t));
    GRTexture_Free(t);
    queued.reset();
    RunHeldImageJobs();
    EXPECT_EQ(g_decodes, 0);
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);

    // Under way: the free waits until the decode has ended.
    auto running = std::make_unique<std::vector<uint8_t>>(Blob(2, 2, 1));
    t = Make(*running);
    ASSERT_TRUE(GRTexture_DecodeAhead(t));
    g_hold_decode = true;
    std::thread worker = StartHeldImageJobs();
    while (!g_decode_started) std::this_thread::yield();
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_hold_decode = false;
    });
    GRTexture_Free(t);
    EXPECT_TRUE(g_decode_finished) << "the texture went while its blob was still being read";
    running.reset();
    release.join();
    worker.join();
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);
}

TEST_F(TextureDecodeAheadTest, JoiningLeavesQueuedDecodesToTheFirstUse)
{
    const std::vector<uint8_t> blob = Blob(2, 1, 0xA0B0C0D0u);
    GRTexture* t = Make(blob);
    ASSERT_TRUE(GRTexture_DecodeAhead(t));
    GRTexture_JoinDecodes();
    RunHeldImageJobs();
    EXPECT_EQ(g_decodes, 0) << "a joined decode that had not begun never begins";
    EXPECT_EQ(FirstUse(t), std::vector<uint8_t>(blob.begin() + 12, blob.end()));
    EXPECT_EQ(g_decodes, 1);
    GRTexture_Free(t);
}

TEST_F(TextureDecodeAheadTest, NothingStartsPastTheBudgetWithoutWorkersOrForOtherTextures)
{
    // A header announcing 65535 x 65535 pixels would hold 16 GiB until its first use.
    const std::vector<uint8_t> huge = {'f', 'i', 'o', 'q', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    GRTexture* t = Make(huge);
    EXPECT_FALSE(GRTexture_DecodeAhead(t));
    GRTexture_Free(t);
    // Raw pixels, and textures made from pixels, have nothing to decode.
    std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    t = Make(raw);
    EXPECT_FALSE(GRTexture_DecodeAhead(t));
    GRTexture_Free(t);
    t = MakeRgba(1, 1, {0xFFFFFFFFu});
    EXPECT_FALSE(GRTexture_DecodeAhead(t));
    GRTexture_Free(t);
    // Without a background submitter the decode would only move into the reading of the file.
    ImageJobs_SetSubmitter(nullptr);
    const std::vector<uint8_t> small = Blob(1, 1, 5);
    t = Make(small);
    EXPECT_FALSE(GRTexture_DecodeAhead(t));
    GRTexture_Free(t);
    EXPECT_EQ(HeldImageJobs().size(), 0u);
    EXPECT_EQ(g_decodes, 0);
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);
}

TEST_F(TextureDecodeAheadTest, ATextureOfABlobDecodedAheadTakesThatDecodeOver)
{
    const std::vector<uint8_t> a = Blob(3, 2, 0x01020304u), b = Blob(2, 2, 0x0A0B0C0Du);
    ASSERT_TRUE(GRTexture_DecodeBlobAhead(a.data(), uint32_t(a.size())));
    ASSERT_TRUE(GRTexture_DecodeBlobAhead(b.data(), uint32_t(b.size())));
    EXPECT_TRUE(GRTexture_DecodeBlobAhead(a.data(), uint32_t(a.size()))) << "one is waiting already";
    EXPECT_EQ(HeldImageJobs().size(), 2u) << "one job per blob";
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), uint64_t(3 * 2 * 4 + 2 * 2 * 4)) << "counted from the start";
    RunHeldImageJobs();
    EXPECT_EQ(g_decodes, 2);

    // a's texture takes a's pixels without a job or a decode of its own.
    GRTexture* ta = Make(a);
    ASSERT_TRUE(GRTexture_DecodeAhead(ta));
    EXPECT_EQ(HeldImageJobs().size(), 0u);
    EXPECT_EQ(FirstUse(ta), std::vector<uint8_t>(a.begin() + 12, a.end()));
    EXPECT_EQ(g_decodes, 2);

    // b is never claimed: letting the unclaimed go frees its pixels from the budget.
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), uint64_t(2 * 2 * 4));
    GRTexture_DropUnclaimedDecodes();
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);
    GRTexture* tb = Make(b);
    ASSERT_TRUE(GRTexture_DecodeAhead(tb)) << "a texture made later starts its own";
    EXPECT_EQ(HeldImageJobs().size(), 1u);
    GRTexture_Free(ta);
    GRTexture_Free(tb);
}

TEST_F(TextureDecodeAheadTest, JoiningLetsUnclaimedBlobDecodesGoBeforeTheBlobs)
{
    // Not begun: the job never reads the blob.
    auto queued = std::make_unique<std::vector<uint8_t>>(Blob(2, 2, 1));
    ASSERT_TRUE(GRTexture_DecodeBlobAhead(queued->data(), uint32_t(queued->size())));
    GRTexture_JoinDecodes();
    queued.reset();
    RunHeldImageJobs();
    EXPECT_EQ(g_decodes, 0);
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);

    // Under way: the join waits until the decode has ended.
    auto running = std::make_unique<std::vector<uint8_t>>(Blob(2, 2, 1));
    ASSERT_TRUE(GRTexture_DecodeBlobAhead(running->data(), uint32_t(running->size())));
    g_hold_decode = true;
    std::thread worker = StartHeldImageJobs();
    while (!g_decode_started) std::this_thread::yield();
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_hold_decode = false;
    });
    GRTexture_JoinDecodes();
    EXPECT_TRUE(g_decode_finished) << "the join returned while the blob was still being read";
    running.reset();
    release.join();
    worker.join();
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);
    // A blob of another kind, or with no workers, starts nothing.
    const std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_FALSE(GRTexture_DecodeBlobAhead(raw.data(), uint32_t(raw.size())));
    ImageJobs_SetSubmitter(nullptr);
    const std::vector<uint8_t> small = Blob(1, 1, 5);
    EXPECT_FALSE(GRTexture_DecodeBlobAhead(small.data(), uint32_t(small.size())));
    EXPECT_EQ(GRTexture_DecodeAheadBytes(), 0u);
}

// While draws are dropped, an image set on a stage is neither decoded nor made on the device;
// the first draw made decodes it and binds it to the stage, also when that draw's own setting
// of the stage found it set already. The dropped draw itself leaves no pixels.
TEST_F(TextureDecodeAheadTest, AnImageSetWhileDrawsAreDroppedIsMadeByTheFirstDrawMade)
{
    struct Dropped {
        Dropped() { Batch_SetDrawsDropped(true); }
        ~Dropped() { Batch_SetDrawsDropped(false); }
    };
    constexpr uint32_t k_red = 0xFF0000FFu, k_black = 0xFF000000u;
    const std::vector<uint8_t> red = Blob(1, 1, k_red);
    GRTexture* t = Make(red);
    {
        Dropped dropped;
        Quad24(t, 0, 0, 8, 8);
        Batch_Flush();
        EXPECT_EQ(GRTexture_StageTexture(0), t);
        EXPECT_EQ(g_decodes, 0) << "an image was decoded for a dropped draw";
        EXPECT_EQ(t->device, nullptr);
    }
    Quad24(t, 10, 0, 18, 8);
    EXPECT_EQ(Pixel(14, 4), k_red);
    EXPECT_EQ(g_decodes, 1);
    ASSERT_NE(t->device, nullptr);
    EXPECT_EQ(Pixel(4, 4), k_black);

    // Made once, the texture is bound by dropped draws as by any other.
    {
        Dropped dropped;
        Quad24(nullptr, 20, 0, 28, 8);
        Quad24(t, 20, 0, 28, 8);
        Batch_Flush();
    }
    Quad24(t, 30, 0, 38, 8);
    EXPECT_EQ(Pixel(34, 4), k_red);
    EXPECT_EQ(Pixel(24, 4), k_black);
    EXPECT_EQ(g_decodes, 1);
    GRTexture_Free(t);
}

}  // namespace

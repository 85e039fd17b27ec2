// The precise sprite-against-sprite test of a card-sized box against a large flat haze: a
// 256 x 64 elliptical mask drawn at 9.2 x 2, as a void king's haze is. Beside the haze (the boxes
// overlapping in the corner of the haze's box, where its mask is empty) every sample of the
// overlap answers no; inside it the first sample answers yes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/sprite/sprite.h"

namespace {

struct Haze {
    CSprite haze, card;
    std::vector<uint8_t> bits;

    Haze()
    {
        const int32_t w = 256, h = 64, stride = (w + 7) / 8;
        bits.assign(size_t(stride * h), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const double dx = (x + 0.5 - 128) / 128, dy = (y + 0.5 - 32) / 32;
                if (dx * dx + dy * dy < 1) bits[size_t(y * stride + x / 8)] |= uint8_t(0x80u >> (x & 7));
            }
        haze.width = w, haze.height = h, haze.frameCount = 1;
        haze.xOrigin = 128, haze.yOrigin = 32;
        haze.bboxLeft = 0, haze.bboxTop = 0, haze.bboxRight = float(w - 1), haze.bboxBottom = float(h - 1);
        haze.collisionKind = k_collide_precise;
        haze.dataMasks = bits.data();
        haze.dataMaskCount = 1;
        card.width = 140, card.height = 200, card.frameCount = 1;
        card.xOrigin = 70, card.yOrigin = 100;
        card.bboxLeft = 0, card.bboxTop = 0, card.bboxRight = 139, card.bboxBottom = 199;
        card.collisionKind = k_collide_box;
    }
    ~Haze() { haze.dataMasks = nullptr; }

    // The haze at (4000, 5243), the card (at half size) centred at (cx, cy).
    bool test(float cx, float cy)
    {
        const float hx = 4000, hy = 5243, hxs = 9.2f, hys = 2.0f;
        const float hb[4] = {hx - 128 * hxs, hy - 32 * hys, hx + 128 * hxs, hy + 32 * hys};
        const float cb[4] = {cx - 35, cy - 50, cx + 35, cy + 50};
        return card.CollideSprite(0, cb, cx, cy, 0.5f, 0.5f, 0, &haze, 0, hb, hx, hy, hxs, hys, 0);
    }
};

void BM_CardBesideTheHaze(benchmark::State& state)
{
    Haze h;
    if (h.test(5120, 5150)) state.SkipWithError("the card meets the haze");
    for (auto _ : state) benchmark::DoNotOptimize(h.test(5120, 5150));
}
BENCHMARK(BM_CardBesideTheHaze)->Unit(benchmark::kMicrosecond);

void BM_CardInTheHaze(benchmark::State& state)
{
    Haze h;
    if (!h.test(4000, 5243)) state.SkipWithError("the card misses the haze");
    for (auto _ : state) benchmark::DoNotOptimize(h.test(4000, 5243));
}
BENCHMARK(BM_CardInTheHaze)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

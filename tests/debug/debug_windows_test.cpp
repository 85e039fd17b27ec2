// The figures behind the overlay's windows: the texture preview's size and tooltip zoom, the
// mixer plot's sample getter, and the console's completion list and its order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/library/qjal_device.h"
#include "engine/datafile/game_data.h"
#include "engine/debug/debug_console.h"
#include "engine/debug/debug_windows.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"

namespace {

TEST(TextureView, PreviewIsThePowerOfTwoBelowTheRoomLessOne)
{
    struct Case {
        float content;
        int32_t page_w, page_h;
        int32_t w, h;
    };
    const Case cases[] = {
        {300.0f, 2048, 1024, 256, 128},  // room 299
        {257.9f, 64, 64, 256, 256},      // trunc 257, room 256
        {256.0f, 64, 64, 128, 128},      // room 255
        {2.0f, 8, 4, 1, 0},              // room 1: a one-pixel row rounds to no height
        {1.0f, 8, 8, 0, 0},              // no room
        {300.0f, 0, 8, 0, 0},            // an empty page
        {520.0f, 100, 300, 512, 1536},   // taller than wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content << " " << c.page_w << "x" << c.page_h);
        const TexturePreview p = TextureView_Preview(c.content, c.page_w, c.page_h);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
    }
}

TEST(TextureView, ZoomRegionFollowsTheMouseAndStaysInside)
{
    TexturePreview preview;
    preview.width = 256;
    preview.height = 128;
    struct Case {
        float mouse_x, mouse_y;
        int32_t zoom;
        float ox, oy, region, image;
    };
    // The preview's top-left is at (10, 20).
    const Case cases[] = {
        {10 + 100, 20 + 50, 3, 92, 42, 16, 256},   // 2^3: 16 preview pixels shown at 256
        {10 + 100, 20 + 50, 1, 68, 18, 64, 128},   // 2^1: 64 at 128
        {10 + 100, 20 + 50, 2, 84, 34, 32, 256},   // 64 x 4 = 256
        {10 + 100, 20 + 50, 5, 98, 48, 4, 256},    // capped at 256
        {10 + 1, 20 + 1, 3, 0, 0, 16, 256},        // top-left corner: clamped to 0
        {10 + 255, 20 + 127, 3, 240, 112, 16, 256},  // bottom-right: clamped to S - R, H - R
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mouse_x << "," << c.mouse_y << " zoom " << c.zoom);
        const TextureZoom z = TextureView_Zoom(c.mouse_x, c.mouse_y, 10, 20, preview, c.zoom);
        EXPECT_FLOAT_EQ(z.origin_x, c.ox);
        EXPECT_FLOAT_EQ(z.origin_y, c.oy);
        EXPECT_FLOAT_EQ(z.region, c.region);
        EXPECT_FLOAT_EQ(z.image, c.image);
    }
    // A preview lower than the region keeps the region at its top.
    preview.height = 32;
    const TextureZoom low = TextureView_Zoom(10 + 100, 20 + 30, 10, 20, preview, 1);
    EXPECT_FLOAT_EQ(low.origin_y, 0);
}

QJALMixerRecord stereo16(const std::vector<int16_t>& samples)
{
    QJALMixerRecord m;
    m.channels = 2;
    m.bytes_per_sample = 2;
    m.total_samples = int32_t(samples.size());
    m.samples.resize(samples.size() * 2);
    std::memcpy(m.samples.data(), samples.data(), m.samples.size());
    return m;
}

TEST(AudioWindow, SampleGetterReadsEachWidthAndWidensTheRange)
{
    const QJALMixerRecord m16 = stereo16({16384, -32768, 0, 8192});
    QJALMixerRecord mfloat;
    mfloat.channels = 1;
    mfloat.bytes_per_sample = 4;
    mfloat.total_samples = 2;
    const float fl[2] = {0.25f, 1.5f};
    mfloat.samples.resize(8);
    std::memcpy(mfloat.samples.data(), fl, 8);
    QJALMixerRecord m8 = stereo16({100, 100});
    m8.bytes_per_sample = 1;

    struct Case {
        const QJALMixerRecord* mixer;
        int32_t n, channel;
        float y;
    };
    const Case cases[] = {
        {&m16, 0, 0, 0.5f},   {&m16, 0, 1, -1.0f}, {&m16, 1, 0, 0.0f}, {&m16, 1, 1, 0.25f},
        {&m16, 2, 0, 0.0f},   // beyond the block
        {&m16, -1, 0, 0.0f},  // before it
        {&mfloat, 1, 0, 1.5f}, {&mfloat, 0, 0, 0.25f},
        {&m8, 0, 0, 0.0f},    // a width the plot does not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " ch " << c.channel << " width " << c.mixer->bytes_per_sample);
        float lo = FLT_MAX, hi = FLT_MIN;
        EXPECT_FLOAT_EQ(AudioWindow_Sample(*c.mixer, c.n, c.channel, &lo, &hi), c.y);
        EXPECT_FLOAT_EQ(lo, c.y);
        EXPECT_FLOAT_EQ(hi, std::max(c.y, FLT_MIN));
    }
    // The range only grows.
    float lo = -0.5f, hi = 0.75f;
    AudioWindow_Sample(m16, 1, 1, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, -0.5f);
    EXPECT_FLOAT_EQ(hi, 0.75f);
    AudioWindow_Sample(m16, 0, 1, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, -1.0f);
}

TEST(DebugConsole, CandidatesBeginningWithTheTextComeFirstShortestFirst)
{
    std::vector<const char*> names = {"xdr", "draw_self", "dr_a", "adr", "draw", "zdr_long", "drb"};
    std::sort(names.begin(), names.end(),
              [](const char* a, const char* b) { return DebugConsole_CompareCandidates(a, b, "dr"); });
    const std::vector<std::string> expected = {"drb", "dr_a", "draw", "draw_self", "adr", "xdr", "zdr_long"};
    ASSERT_EQ(names.size(), expected.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], expected[i]) << i;
    // Bytes compare unsigned: a high byte sorts after ASCII.
    EXPECT_TRUE(DebugConsole_CompareCandidates("drz", "dr\xc3", "dr"));
}

TEST(DebugConsole, TheWordBeforeTheCursorStartsAfterItsWhiteSpace)
{
    struct Case {
        const char* line;
        int32_t cursor, start;
    };
    const Case cases[] = {
        {"dr", 2, 0},
        {"show_debug_message dr", 21, 19},  // the space stays: a completion keeps the words apart
        {"f a\tbc", 6, 4},
        {"abc def", 5, 4},                  // the cursor inside a word: only what lies before it
        {"abc ", 4, 4},                     // right after white space: an empty word
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(DebugConsole_WordStart(c.line, c.cursor), c.start);
    }
}

void nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
bool no_value(CInstance*, int32_t, RValue*) { return false; }

TEST(DebugConsole, CandidatesComeFromFunctionsVariablesAndCodeEntries)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        ASSERT_TRUE(Builtin_Register("qzv_alpha", nothing, 0));
        ASSERT_TRUE(Builtin_Register("@@qzv_hidden", nothing, 0));
        ASSERT_TRUE(Builtin_Register("a@qzv_hidden2", nothing, 0));
        ASSERT_TRUE(BuiltinVar_Add("qzv_var", no_value, nullptr));
    }
    std::vector<CodeEntryRecord> saved = GameData().code_entries;
    GameData().code_entries.clear();
    for (const char* name : {"knl_qzv", "qzv alpha", "qzv@x", "qzv_alpha", "xqzv_code"}) {
        CodeEntryRecord r;
        r.name = name;
        GameData().code_entries.push_back(r);
    }
    std::vector<const char*> out;
    DebugConsole_BuildCandidates("qzv", &out);
    GameData().code_entries = saved;
    std::vector<std::string> got(out.begin(), out.end());
    // No "@" built-ins, no code entry with white space or "@", none twice; then the order.
    const std::vector<std::string> expected = {"qzv_var", "qzv_alpha", "knl_qzv", "xqzv_code"};
    EXPECT_EQ(got, expected);
    DebugConsole_BuildCandidates("nothing_has_this_zz", &out);
    EXPECT_TRUE(out.empty());
}

}  // namespace

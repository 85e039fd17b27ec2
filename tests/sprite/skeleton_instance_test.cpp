// Skeleton sprites and states without a window: frame stepping forwards, backwards and across
// a wrap, frames at the sprite's rate, slot colours, attachment name lists, path splitting
// and the page queue of a paged block; skeleton blocks of each version read from a data file,
// twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/draw/texture_page.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/game_speed.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"
#include "tests/sprite/sprite_fixture.h"
#include "tools/datapack/lib/skeleton_writer.h"
#include "tests/support/source_tree.h"

namespace {

std::string fixture(const char* name)
{
    std::ifstream in(kilnary_test::SourceDir() + "/tests/fixtures/skeleton/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SkeletonStates : ::testing::Test {
    CSkeletonSprite data;
    CSprite sprite;
    double saved_fps = 0;
    void SetUp() override
    {
        saved_fps = Game_Speed().GetFPS();
        const std::string a = fixture("trio.atlas"), j = fixture("trio.json");
        ASSERT_TRUE(data.Build(j.data(), uint32_t(j.size()), a.data(), uint32_t(a.size()), "", nullptr))
            << data.ErrorText();
        sprite.playbackSpeed = 30;
        sprite.playbackSpeedType = 0;
    }
    void TearDown() override { Game_Speed().SetFPS(saved_fps); }
};

TEST_F(SkeletonStates, FramesStepForwardsAcrossTheWrapAndBackwards)
{
    // walk is 1 s long: 30 frames at the sprite's 30 frames a second.
    CSkeletonInstance st(&data);
    ASSERT_NE(st.skeleton, nullptr);
    EXPECT_EQ(st.GetTrackAnimationName(0), "walk");
    struct Step {
        float frame;
        float time;       // track time after the pose
        int32_t direction;
    } steps[] = {
        {28, 28 / 30.0f, 0},  // a jump of half the length or more counts as a wrap
        {29, 29 / 30.0f, 1},
        {0, 30 / 30.0f, 0},   // 29 to 0 after a forward step: one frame on, not 29 back
        {1, 31 / 30.0f, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        st.Update(s.frame, 0, 0, 1, 1, 0, nullptr, &sprite);
        EXPECT_NEAR(st.state->GetCurrent(0)->track_time, s.time, 1e-5f);
        EXPECT_EQ(st.lastDirection, s.direction);
    }
    // Stepping back from frame 3 to 2 (after a backward step) moves every track back a frame.
    st.lastDirection = -1;
    st.lastFrame = 3;
    const float before = st.state->GetCurrent(0)->track_time;
    st.Update(2, 0, 0, 1, 1, 0, nullptr, &sprite);
    EXPECT_NEAR(st.state->GetCurrent(0)->track_time, before - 1 / 30.0f, 1e-5f);
    // The same frame, position, scale and angle again: no new pose.
    EXPECT_FALSE(st.Update(2, 0, 0, 1, 1, 0, nullptr, &sprite));
}

TEST_F(SkeletonStates, FramesAreTimesTheSpritesRate)
{
    CSkeletonInstance st(&data);
    // A 1.5 s animation: at the sprite's 30 frames a second whatever the game speed; without a
    // sprite, or for a sprite counted in game frames, at the game speed.
    skel::Animation* idle = data.skeletonData->FindAnimation("idle");
    const float saved = idle->duration;
    idle->duration = 1.5f;
    CSprite per_game_frame;
    per_game_frame.playbackSpeed = 1;
    per_game_frame.playbackSpeedType = 1;
    struct Case {
        double fps;
        const CSprite* sprite;
        int32_t frames;
    } cases[] = {{60, &sprite, 45}, {59.9, &sprite, 45}, {60, nullptr, 90}, {59.9, nullptr, 90},
                 {30, &per_game_frame, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + (c.sprite == &sprite ? " sprite at 30" : " game speed"));
        Game_Speed().SetFPS(c.fps);
        EXPECT_EQ(st.GetAnimationFrames(c.sprite, "idle"), c.frames);
    }
    // walk (1 s) plays on track 0: frame 15 of the sprite's 30 is half a second at any game
    // speed, and reads back as 15.
    Game_Speed().SetFPS(60);
    st.SetTrackFrame(&sprite, 0, 15);
    EXPECT_NEAR(st.state->GetCurrent(0)->track_time, 0.5f, 1e-6f);
    EXPECT_NEAR(st.GetTrackFrame(&sprite, 0), 15.0f, 1e-4f);
    EXPECT_NEAR(st.GetTrackFrameCount(&sprite, 0), 30.0f, 1e-4f);
    // A frame before the start wraps from the end.
    st.SetTrackFrame(&sprite, 0, -1);
    EXPECT_NEAR(st.state->GetCurrent(0)->track_time, 29 / 30.0f, 1e-5f);
    // A sprite without a rate has no frames.
    CSprite still;
    still.playbackSpeed = 0;
    still.playbackSpeedType = 0;
    EXPECT_EQ(st.GetTrackFrame(&still, 0), 0.0f);
    EXPECT_EQ(st.GetAnimationFrames(&sprite, "nope"), 0);
    EXPECT_FALSE(st.SetTrackAnimation("walk", 2, true, nullptr));  // other tracks answer false
    EXPECT_EQ(st.GetTrackAnimationName(2), "walk");
    idle->duration = saved;
}

TEST_F(SkeletonStates, SlotColoursAndAttachmentNames)
{
    CSkeletonInstance st(&data);
    st.skeleton->FindSlot("body")->color.Set(1, 0.5f, 0, 1);
    EXPECT_EQ(st.GetSlotColour("body"), 0xFF007FFFu);
    EXPECT_EQ(st.GetSlotColour("nope"), 0xFFFFFFFFu);
    EXPECT_EQ(st.GetSlotAlpha("nope"), 1.0f);
    st.SetSlotColour("body", 0x0000FF);
    st.SetSlotAlpha("body", 0.25f);
    EXPECT_FLOAT_EQ(st.skeleton->FindSlot("body")->color.r, 1.0f);
    EXPECT_FLOAT_EQ(st.skeleton->FindSlot("body")->color.a, 0.25f);
    // Two skins give the hat b, a and b (and hat): each once, in byte order.
    EXPECT_EQ(data.GetSlotAttachmentNames("hat"), (std::vector<std::string>{"a", "b", "hat"}));
    EXPECT_TRUE(data.GetSlotAttachmentNames("nope").empty());
    // A name no skin holds leaves the slot as it was.
    st.SetSkinByName("red");
    const skel::Attachment* before = st.skeleton->FindSlot("hat")->attachment;
    st.SetAttachment("hat", "zzz", false);
    EXPECT_EQ(st.skeleton->FindSlot("hat")->attachment, before);
    st.SetAttachment("hat", "b", false);
    EXPECT_EQ(st.GetSlotAttachmentName("hat"), "b");
}

TEST(SkeletonFiles, PathsSplitIntoDirectoryAndBaseName)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* base;
    } cases[] = {
        {"sprites/hero.json", "sprites/", "hero"},
        {"data\\hero.walk.json", "data\\", "hero.walk"},
        {"my.dir/hero", "my.dir/", "hero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string dir, base;
        Skeleton_SplitPath(c.path, &dir, &base);
        EXPECT_EQ(dir, c.dir);
        EXPECT_EQ(base, c.base);
    }
}

TEST(SkeletonData, PagesBeyondThePageRecordsTakeTheLastDescriptor)
{
    skel::SetAtlasHooks({Skeleton_CreatePageTexture, Skeleton_DisposePageTexture});
    const std::string json = "{\"bones\": [{\"name\": \"root\"}]}";
    std::string atlas;
    for (int i = 0; i < 5; ++i) atlas += "\np" + std::to_string(i) + ".png\nsize: 8, 8\n";
    // The block's texts as the game data holds them: scrambled.
    std::vector<uint8_t> text(json.begin(), json.end());
    text.insert(text.end(), atlas.begin(), atlas.end());
    auto scramble = [](uint8_t* p, size_t n) {
        // The inverse of the reader's unscrambling: applying both leaves the text as it was.
        std::vector<uint8_t> zero(n, 0);
        Skeleton_Unscramble(zero.data(), uint32_t(n));  // zero - key sequence
        for (size_t i = 0; i < n; ++i) p[i] = uint8_t(p[i] - zero[i]);
    };
    scramble(text.data(), json.size());
    scramble(text.data() + json.size(), atlas.size());
    const uint8_t records[36] = {16, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
                                 64, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0};
    TPE entries[3] = {};
    for (int i = 0; i < 3; ++i) entries[i].page = int16_t(10 + i);
    TPE* list[3] = {&entries[0], &entries[1], &entries[2]};
    CSprite sprite;
    sprite.frameTPEs = list;
    {
        CSkeletonSprite data;
        data.LoadFromPagedData(text.data(), uint32_t(json.size()), uint32_t(atlas.size()), 3, records, &sprite);
        ASSERT_TRUE(data.IsValid()) << data.ErrorText();
        EXPECT_EQ(data.GetAtlasPageCount(), 5);
        const int32_t want[5] = {10, 11, 12, 12, 12};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(data.GetAtlasPageTexture(i), want[i]) << i;
        EXPECT_EQ(data.GetAtlasPageTexture(7), 10);   // past the list: the first page
        EXPECT_EQ(data.GetAtlasPageTexture(-5), 10);
        EXPECT_EQ(data.atlas->pages->next->next->next->width, 64);  // the last descriptor's size
    }
    sprite.frameTPEs = nullptr;
    CSkeletonSprite empty;
    EXPECT_EQ(empty.GetAtlasPageCount(), 0);
    EXPECT_EQ(empty.GetAtlasPageTexture(0), -1);
    skel::SetAtlasHooks({});
}

using SkeletonBlocks = sprite_test::SpriteTest;

// Blocks of versions 0 and 1 carry one page size and take their page from the record's first
// frame entry; versions 2 and 3 take one entry per page record. The texts are scrambled in the
// file: reading the same file again must give the same skeleton.
TEST_F(SkeletonBlocks, EveryVersionFindsItsPagesAndReadsAgain)
{
    skel::SetAtlasHooks({Skeleton_CreatePageTexture, Skeleton_DisposePageTexture});
    const std::string json = "{\"bones\": [{\"name\": \"root\"}]}";
    const std::string atlas = "\np0.png\nsize: 8,8\n\np1.png\nsize: 8,8\n";
    std::vector<TPE> entries(2);
    entries[0].page = 21;
    entries[1].page = 22;
    struct Case {
        int32_t version;
        int32_t pages[2];
    } cases[] = {{0, {21, 21}}, {1, {21, 21}}, {2, {21, 22}}, {3, {21, 22}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        datapack::SpriteSpec spec = sprite_test::Spec("sprBones", 8, 8, {0, 1});
        spec.sprite_type = 2;
        spec.skeleton_block = datapack::build_skeleton_block(c.version, json, atlas, {{8, 8}, {8, 8}});
        sprite_test::SpriteFile file;
        ASSERT_TRUE(file.build(entries, {spec}));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            ASSERT_TRUE(file.load());
            const CSprite* s = Sprite_AtIndex(0);
            ASSERT_NE(s, nullptr);
            ASSERT_NE(s->skeleton, nullptr);
            ASSERT_TRUE(s->skeleton->IsValid()) << s->skeleton->ErrorText();
            ASSERT_EQ(s->skeleton->GetAtlasPageCount(), 2);
            for (int i = 0; i < 2; ++i) EXPECT_EQ(s->skeleton->GetAtlasPageTexture(i), c.pages[i]) << i;
            Sprite_FreeAll();
        }
    }
    skel::SetAtlasHooks({});
}

}  // namespace

// Sprites from image files in the save and bundle areas: kinds by their first bytes, strips cut
// into frames, raw images (and raw files shorter than their header says), skeleton names,
// missing and damaged files giving their slot back, sprite_replace, and skeleton atlas pages
// whose names lead out of the file areas.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/core/console.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/io/file_sandbox.h"
#include "engine/sprite/sprite_load.h"
#include "tests/sprite/sprite_fixture.h"
#include "tools/datapack/lib/image_encode.h"

using namespace sprite_test;

namespace {

std::string& SaveDir()
{
    static std::string dir;
    return dir;
}

class SpriteLoadTest : public SpriteTest {
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        char tmpl[] = "/tmp/kilnary_sprite_load_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        SaveDir() = std::string(tmpl) + "/";
        m_saved = FileSandbox_Hooks();
        FileSandbox_Hooks().save_directory = [] { return SaveDir(); };
        FileSandbox_Hooks().program_directory = [] { return SaveDir() + "bundle/"; };
    }
    void TearDown() override
    {
        FileSandbox_Hooks() = m_saved;
        std::string cmd = "rm -rf '" + SaveDir() + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << SaveDir();
        SpriteTest::TearDown();
    }
    // A w x h PNG whose column x has red x and alpha 255.
    static std::vector<uint8_t> Png(int w, int h)
    {
        std::vector<uint8_t> rgba(size_t(w * h * 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &rgba[size_t(y * w + x) * 4];
                p[0] = uint8_t(x), p[1] = 0, p[2] = 0, p[3] = 255;
            }
        std::vector<uint8_t> png;
        datapack::encode_png(rgba.data(), w, h, &png);
        return png;
    }
    void Put(const char* name, const std::vector<uint8_t>& bytes) { ASSERT_TRUE(SaveArea_WriteFile(name, bytes.data(), bytes.size())); }
    FileSandboxHooks m_saved;
};

TEST_F(SpriteLoadTest, KindsComeFromTheFirstBytes)
{
    const struct {
        std::vector<uint8_t> bytes;
        SpriteImageKind kind;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, SpriteImageKind::Jpeg}, {{'G', 'I', 'F', '8', '9'}, SpriteImageKind::Gif},
        {{0x89, 'P', 'N', 'G'}, SpriteImageKind::Png},      {{0x13, 0xAB, 0xA1, 0x5C}, SpriteImageKind::Raw},
        {{0x13, 0xAB, 0xA1}, SpriteImageKind::Unknown},     {{'B', 'M', 0, 0}, SpriteImageKind::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(Sprite_ImageKind(c.bytes), c.kind);
    for (const char* name : {"hero.JSON", "x.json", ".json"}) EXPECT_TRUE(Sprite_IsSkeletonFileName(name)) << name;
    for (const char* name : {"json", "hero.jsonx", "a.png"}) EXPECT_FALSE(Sprite_IsSkeletonFileName(name)) << name;
}

TEST_F(SpriteLoadTest, AStripIsCutIntoFramesSideBySide)
{
    Put("strip.png", Png(100, 20));
    struct Case {
        int32_t count, frames, width;
    };
    for (const Case& c : {Case{3, 3, 33}, Case{0, 1, 100}, Case{-2, 1, 100}}) {
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        const int32_t index = Sprite_AddFromSource("strip.png", c.count, false, false, false, 0, 0);
        ASSERT_GE(index, 0);
        const CSprite* s = Sprite_AtIndex(index);
        EXPECT_EQ(s->frameCount, c.frames);
        EXPECT_EQ(s->width, c.width);
        EXPECT_EQ(s->height, 20);
        EXPECT_EQ(Sprite_Find(Sprite_GetName(index)), index);
        if (c.count == 3) {
            // Frame i starts at column 33 i: its first pixel's red is that column.
            for (int32_t f = 0; f < 3; ++f) {
                int32_t size = 0;
                const uint32_t* px = s->bitmaps[f]->GetBits(&size);
                ASSERT_NE(px, nullptr);
                EXPECT_EQ(px[0] & 0xFF, uint32_t(33 * f));
            }
        }
    }
}

TEST_F(SpriteLoadTest, MissingDamagedAndShortFilesGiveTheirSlotBack)
{
    const std::vector<uint8_t> png = Png(8, 8);
    Put("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + 30));
    Put("text.png", {'h', 'e', 'l', 'l', 'o'});
    // A raw image of 16 x 16 needs 1024 bytes; this one has 20.
    std::vector<uint8_t> raw = {0x13, 0xAB, 0xA1, 0x5C, 0, 0, 0, 16, 0, 0, 16, 0, 0};
    raw.resize(20, 0x7F);
    Put("short.raw", raw);
    const int32_t before = Sprite_Count();
    for (const char* name : {"absent.png", "cut.png", "text.png", "short.raw", "hero.JSON"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Sprite_AddFromSource(name, 1, false, false, false, 0, 0), -1);
        EXPECT_EQ(Sprite_Count(), before);
    }
    EXPECT_NE(m_console.find("Raw image is 16 x 16 pixels but its file holds only 20 bytes"), std::string::npos);
}

TEST_F(SpriteLoadTest, RawImagesTakeTheirPixelsFromTheFileStart)
{
    std::vector<uint8_t> raw(2 * 2 * 4, 0xFF);
    const uint8_t header[13] = {0x13, 0xAB, 0xA1, 0x5C, 0, 0, 0, 2, 0, 0, 2, 0, 0};
    std::memcpy(raw.data(), header, 13);
    Put("tiny.raw", raw);
    const int32_t index = Sprite_AddFromSource("tiny.raw", 5, false, false, false, 1, 1);
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_AtIndex(index);
    EXPECT_EQ(s->frameCount, 1) << "a raw image is one frame whatever the count";
    EXPECT_EQ(s->width, 2);
    EXPECT_EQ(s->height, 2);
    EXPECT_EQ(s->xOrigin, 1);
    int32_t size = 0;
    const uint32_t* px = s->bitmaps[0]->GetBits(&size);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], 0x5CA1AB13u) << "the header's bytes are pixels too";
    EXPECT_EQ(px[3], 0xFFFFFF00u) << "byte 12, the header's last, starts the last pixel";
}

TEST_F(SpriteLoadTest, ReplaceLoadsIntoTheSlotAndKeepsItsName)
{
    Put("a.png", Png(6, 4));
    const int32_t index = Sprite_CreateNew();
    const std::string name = Sprite_GetName(index);
    EXPECT_TRUE(Sprite_Replace(index, "a.png", 2, true, false, false, 0, 0));
    EXPECT_EQ(Sprite_AtIndex(index)->frameCount, 2);
    EXPECT_EQ(Sprite_AtIndex(index)->width, 3);
    EXPECT_EQ(Sprite_GetName(index), name);
    EXPECT_EQ(Sprite_Find(name.c_str()), index);
    EXPECT_FALSE(Sprite_Replace(index, "absent.png", 1, true, false, false, 0, 0));
    EXPECT_FALSE(Sprite_Replace(99, "a.png", 1, true, false, false, 0, 0));
}

TEST_F(SpriteLoadTest, AtlasPagesWhoseNamesLeadOutOfTheAreasAreRefused)
{
    // The save area is save/ beside a readable outside.png, and the sandbox is off: only the
    // page-name check stands between an atlas file and that file.
    FileSandbox_Hooks().save_directory = [] { return SaveDir() + "save/"; };
    FileSandbox_Hooks().sandbox_off = [] { return true; };
    const std::vector<uint8_t> png = Png(4, 4);
    std::ofstream(SaveDir() + "outside.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                     std::streamsize(png.size()));
    Put("art/inside.png", Png(8, 8));
    Put("art/sub/../near.png", Png(8, 8));
    const std::string pages[] = {"inside.png", "../../outside.png", SaveDir() + "outside.png", "..\\..\\outside.png",
                                 "sub/../near.png"};
    std::string atlas;
    for (const std::string& p : pages) atlas += "\n" + p + "\nsize: 4,4\n";
    const std::string json = "{\"bones\": [{\"name\": \"root\"}]}";
    skel::SetAtlasHooks({Skeleton_CreatePageTexture, Skeleton_DisposePageTexture});
    Skeleton_PageQueue().count = 0;
    std::string console;
    DebugConsole().SetCapture(&console);
    {
        CSkeletonSprite data;
        ASSERT_TRUE(data.Build(json.data(), uint32_t(json.size()), atlas.data(), uint32_t(atlas.size()), "art/", nullptr))
            << data.ErrorText();
        ASSERT_EQ(data.GetAtlasPageCount(), 5);
        const bool loaded[5] = {true, false, false, false, true};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(pages[i]);
            EXPECT_EQ(data.GetAtlasPageTexture(i) >= 0, loaded[i]);
            const std::string line = "Skeleton atlas page '" + pages[i] + "' refused";
            EXPECT_EQ(console.find(line) != std::string::npos, !loaded[i]) << console;
        }
    }
    DebugConsole().SetCapture(nullptr);
    skel::SetAtlasHooks({});
}

}  // namespace

// Whole-app check of background (tileset) assets: a datapack-built tileset whose image is a
// texture entry draws part of itself scaled; an image held in memory becomes a texture page of
// its own, keeps its colours, draws turned by degrees, and leaves with its asset.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "engine/draw/texture_page.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/object/room_commands.h"
#include "engine/runner/background.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;

using AppBackgroundsTest = ProbeTest;

constexpr uint32_t k_white = 0xFFFFFFFFu;
constexpr uint32_t k_red = 0xFF0000FFu, k_black = 0xFF000000u;

TEST_F(AppBackgroundsTest, TilesetsDrawFromTheirEntryAndImagesInMemoryMakeTheirOwnTexture)
{
    std::string manifest = FixtureManifest(
        60, "", R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}, {"event": "Draw"}]})",
        R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})");
    // Texture entry 3 is the fixture's 8 x 8 red image.
    manifest.insert(1, R"("backgrounds": [{"index": 0, "name": "bgRed", "entry": 3, "tile_width": 4,
                                            "tile_height": 4, "columns": 2, "tiles": 4}], )");
    FixtureGame game;
    Build(game, manifest, {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}, {"knl_Object_oProbe_Draw_0", Event(ProbeOther)}});

    CBackgroundAsset* held = nullptr;
    int32_t held_texture = -1;
    int32_t file_width = -1;
    bool drew_file = false, drew_held = false;
    std::map<std::string, uint32_t> px;
    bool page_freed = false;
    TheProbe().other = [&](CInstance*) {
        CBackgroundAsset* file = Background_AtIndex(0);
        ASSERT_NE(file, nullptr);
        // The whole 8 x 8 image at twice its size: (10, 10) to (26, 26).
        drew_file = file->DrawGeneral(0, 0, 8, 8, 10, 10, 2, 2, 0, k_white, k_white, k_white, k_white, 1);
        // 90 degrees counter-clockwise about (40, 30): the 4 x 4 image covers (40, 26) to (44, 30).
        if (held != nullptr)
            drew_held = held->DrawGeneral(0, 0, 4, 4, 40, 30, 1, 1, 90, k_white, k_white, k_white, k_white, 1);
    };
    TheProbe().step = [&](CInstance*, int frame) {
        if (frame == 1) {
            file_width = Background_AtIndex(0)->GetWidth();
            held = new CBackgroundAsset();
            // Red as the engine's colours hold it (red in the low byte): a fill that swapped
            // red and blue on the way to the texture would draw blue.
            held->bitmap = new CBitmap32(4, 4, 0x0000FF);
            held->preload = true;
            held->CreateTexture();
            held->BuildOwnEntry(4, 4);
            held_texture = held->GetTexture();
        }
        if (frame == 3) {
            for (auto [name, x, y] : {std::tuple{"file inside", 24, 24}, {"file outside", 28, 12},
                                      {"held inside", 42, 28}, {"held unturned", 42, 32}})
                px[name] = AppSurfacePixel(x, y);
            delete held;
            held = nullptr;
            const TexturePage* page = TexturePage_Lookup(held_texture);
            page_freed = page == nullptr || !page->inUse;
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(file_width, 8) << "the size comes from the entry";
    EXPECT_TRUE(drew_file);
    EXPECT_TRUE(drew_held);
    EXPECT_GE(held_texture, 0);
    EXPECT_EQ(px["file inside"], k_red);
    EXPECT_EQ(px["file outside"], k_black);
    EXPECT_EQ(px["held inside"], k_red) << std::hex << px["held inside"];
    EXPECT_EQ(px["held unturned"], k_black);
    EXPECT_TRUE(page_freed) << "the asset's texture goes with it";
}

}  // namespace

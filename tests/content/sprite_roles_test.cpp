// The sprites' roles on the shipped content (the manifest, the card table, the art as the recipes
// draw it and the tables the game's code draws from), and the same check on copies with one
// fault each, among them the manifest rows as they stood when card art held night pictures.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "game/pinned_sprites.h"
#include "tests/content/sprite_roles.h"
#include "tests/support/scenario/shipped_game.h"
#include "tests/support/source_tree.h"
#include "tools/datapack/lib/generated_content.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/texture_page_writer.h"

namespace {

using sprite_roles::Inputs;

std::string content_dir()
{
    return kilnary_test::SourcePath("content/");
}

// The highest alpha of the two top corners of each sprite's first frame, as the recipes draw it.
std::map<int32_t, float> drawn_corners()
{
    std::map<int32_t, float> out;
    datapack::Manifest m;
    std::string error;
    datapack::TextureSet set;
    EXPECT_TRUE(datapack::load_manifest(content_dir() + "manifest.json", m, &error)) << error;
    EXPECT_TRUE(datapack::texture_set_from_manifest(m, &set, &error)) << error;
    const artgen::GeneratedArt* art = datapack::manifest_art(m, set.entries, &error);
    EXPECT_NE(art, nullptr) << error;
    if (!art) return out;
    for (const auto& [index, frames] : art->sprite_frames) {
        const artgen::ArtEntry& e = art->entries.at(size_t(frames.at(0)));
        const std::vector<uint8_t>& page = *m.generated->page_pixels.at(size_t(e.page));
        const int32_t width = art->pages.at(size_t(e.page)).width;
        float a = 0;
        for (int32_t x : {e.x, e.x + e.width - 1}) a = std::max(a, page.at((size_t(e.y) * size_t(width) + size_t(x)) * 4 + 3) / 255.0f);
        out[index] = a;
    }
    return out;
}

std::vector<std::string> art_recipe_texts(const std::string& manifest)
{
    std::vector<std::string> out;
    json_object* root = json_tokener_parse(manifest.c_str());
    json_object *art = nullptr, *files = nullptr;
    if (root && json_object_object_get_ex(root, "art", &art) && json_object_object_get_ex(art, "recipes", &files))
        for (size_t i = 0; i < json_object_array_length(files); ++i)
            out.push_back(scenario::ReadWholeFile(content_dir() + json_object_get_string(json_object_array_get_idx(files, i))));
    json_object_put(root);
    return out;
}

const Inputs& shipped()
{
    static const Inputs in = [] {
        Inputs r;
        r.manifest_json = scenario::ReadWholeFile(content_dir() + "manifest.json");
        r.card_csv = scenario::ReadWholeFile(content_dir() + "card_stats.csv");
        r.art_recipes = art_recipe_texts(r.manifest_json);
        for (const auto& uses : {game::NightPictureUses(), game::WitchPortraitUses(), game::QuestIconUses()})
            for (const game::PinnedSpriteUse& u : uses) r.code_uses.push_back({u.sprite, u.role, u.where});
        r.corner_alpha = drawn_corners();
        return r;
    }();
    return in;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The manifest's line of the sprite at `index`, replaced by `row` (empty: removed).
std::string with_row(std::string manifest, int index, const std::string& row)
{
    const std::string start = "{\"index\": " + std::to_string(index) + ", ";
    const size_t at = manifest.find(start, manifest.find("\"sprites\": ["));
    EXPECT_NE(at, std::string::npos) << index;
    const size_t end = manifest.find('\n', at);
    if (row.empty()) {
        const size_t line = manifest.rfind('\n', at);
        manifest.erase(line, end - line);
    } else {
        manifest.replace(at, end - at, row + (manifest[end - 1] == ',' ? "," : ""));
    }
    return manifest;
}

// A manifest row as it stood before its sprite moved to a free index: the row back at `index` and
// the moved one (from 787 on) gone.
void put_back(std::string& manifest, int index, const std::string& row)
{
    const std::string name = row.substr(row.find("\"name\": "), row.find(", \"frames\"") - row.find("\"name\": "));
    manifest = with_row(manifest, index, row);
    const size_t moved = manifest.find(name, manifest.find("{\"index\": 787, "));
    manifest = with_row(manifest, std::stoi(manifest.substr(manifest.rfind("\"index\": ", moved) + 9)), "");
}

TEST(SpriteRoles, EveryShippedSpriteHoldsTheOneRoleItIsUsedIn)
{
    const Inputs& in = shipped();
    ASSERT_FALSE(in.code_uses.empty());
    ASSERT_GT(in.corner_alpha.size(), 700u);
    EXPECT_EQ(joined(sprite_roles::Check(in)), "");
}

TEST(SpriteRoles, EachFaultIsNamed)
{
    const struct Case {
        const char* what;
        std::function<void(Inputs&)> change;
        std::vector<std::string> expected;
    } cases[] = {
        {"the full moon's index holds the Witch's Wheat card again",
         [](Inputs& in) {
             put_back(in.manifest_json, 596, R"({"index": 596, "name": "sCardWitchsWheat", "frames": [3], "origin": [128, 128], "width": 256, "height": 256})");
         },
         {"sprite 596 (sCardWitchsWheat) has two roles: a card face (its role in the manifest), a card face (the card table's cWitchsWheat), "
          "a night picture (pinned by the game's rules), a night picture (the picture of \"full\")"}},
        {"a witch's portrait index holds a counter icon again",
         [](Inputs& in) {
             put_back(in.manifest_json, 607, R"({"index": 607, "name": "sHUDEnemy", "frames": [7], "origin": [16, 16]})");
         },
         {"sprite 607 (sHUDEnemy) has two roles: a HUD icon (its role in the manifest), a portrait (pinned by the game's rules), "
          "a portrait (the portrait of celestial)"}},
        {"a night picture with a card's size and origin",
         [](Inputs& in) {
             in.manifest_json = with_row(in.manifest_json, 599, R"({"index": 599, "name": "sEndOfDayNewMoon", "frames": [3], "origin": [64, 64]})");
         },
         {"sprite 599 (sEndOfDayNewMoon, a night picture) is 128 x 128; a night picture is at least 480 x 320",
          "sprite 599 (sEndOfDayNewMoon, a night picture) has its origin at [64, 64]; a night picture has it at its bottom centre [64, 128]"}},
        {"a quest icon centred wrong",
         [](Inputs& in) {
             in.manifest_json = with_row(in.manifest_json, 579, R"({"index": 579, "name": "sQuestIconGolden", "frames": [21], "origin": [0, 0]})");
         },
         {"sprite 579 (sQuestIconGolden, a quest icon) has its origin at [0, 0]; a quest icon has it at its centre [24, 24]"}},
        {"the code draws a quest icon as a night picture",
         [](Inputs& in) { in.code_uses.push_back({562, "night picture", "the picture of \"judge\""}); },
         {"sprite 562 (sQuestIconCouncil0) has two roles: a quest icon (its role in the manifest), a quest icon (pinned by the game's rules), "
          "a quest icon (the icon of cCouncilQuest0), a night picture (the picture of \"judge\")"}},
        {"a sprite two roles list",
         [](Inputs& in) {
             const std::string from = "\"sprites\": [\"sCursor*\"]";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "\"sprites\": [\"sCursor*\", \"sSpark\"]");
         },
         {"sprite 676 (sSpark) is claimed by two roles: a cursor and a decoration"}},
        {"a sprite no role lists",
         [](Inputs& in) {
             const std::string from = "\"sVine\", ";
             in.manifest_json.erase(in.manifest_json.find(from, in.manifest_json.find("\"sprite_roles\"")), from.size());
         },
         {"sprite 766 (sVine) has no role: no entry of \"sprite_roles\" names it"}},
        {"a night picture drawn as an opaque square",
         [](Inputs& in) { in.corner_alpha[598] = 1; },
         {"sprite 598 (sEndOfDayWonderMoon, a night picture) fills its top corners; a night picture stands free over what lies behind it"}},
        {"a portrait drawn by the card op",
         [](Inputs& in) { in.art_recipes.insert(in.art_recipes.begin(), R"({"sprites": [{"match": "sSelectChef", "layers": [{"op": "card"}]}]})"); },
         {"sprite 611 (sSelectChef, a portrait) is drawn as a card's face, which only a card face is"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in = shipped();
        c.change(in);
        const std::vector<std::string> got = sprite_roles::Check(in);
        EXPECT_EQ(joined(got), joined(c.expected));
    }
}

}  // namespace

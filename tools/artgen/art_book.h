// The art book: recipe files that say how every sprite of a game is drawn, and the renderer
// that draws a game's sprites from them and packs the frames onto texture pages.
//
// A recipe file is JSON: {"palettes": {NAME: {"light", "base", "dark", "accent", "ink"}},
// "motif_words": {MOTIF: [words]}, "sprites": [{"match": "sName" or "sPrefix*", "palette",
// "layers": [ops]}], "page_groups": [{"name", "sprites": [names or patterns], "fonts": [names
// or patterns], "card_faces": true|false, "page_size": side}]}. The first rule whose pattern matches a sprite's name draws it;
// every frame is drawn by the same layers (an op with "frames": [...] is drawn on those frames
// only). A page group gathers sprites that are drawn one after another (a card's shadow, face,
// frame and badges) onto texture pages of their own, so that drawing them keeps to one texture;
// the fonts it names put their glyph atlases there too (the card's name and numbers).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/artgen/canvas.h"
#include "tools/artgen/emblem.h"

struct json_object;

namespace artgen {

// One sprite to draw: its size and frame count as the game pins them, and its card when the
// card table names it.
struct ArtSprite {
    int index = 0;
    std::string name;
    int32_t width = 0, height = 0;
    int frames = 1;
    std::string card_key;   // empty when no card shows this sprite
    std::string card_type;  // "Resource", "Blueprint", ...
    // A picture made elsewhere (a font's glyph atlas), width x height RGBA: packed as it stands,
    // one frame, with no rule drawing it; its entry is found by name among the pictures.
    std::vector<uint8_t> picture;
};

struct ArtRule {
    std::string pattern;  // a name, or a prefix ending in '*'
    std::string palette;
    json_object* layers = nullptr;  // owned by the book's documents
};

constexpr int32_t k_art_page_size = 2048;

// Sprites packed together onto pages of their own side (a power of two, so that a frame's
// texture coordinates are exact fractions). A sprite joins the first group that names it, or
// that takes card faces when the card table shows it.
struct PageGroup {
    std::string name;
    std::vector<std::string> patterns;
    std::vector<std::string> fonts;  // names or patterns of the fonts whose atlases join the group
    bool card_faces = false;
    int32_t page_size = k_art_page_size;
};

class ArtBook {
public:
    ArtBook() = default;
    ArtBook(const ArtBook&) = delete;
    ArtBook& operator=(const ArtBook&) = delete;
    ~ArtBook();

    // Adds one recipe file's text; `where` names it in messages.
    bool add_recipes(const std::string& json_text, const std::string& where, std::string* error);
    bool add_recipe_file(const std::string& path, std::string* error);

    const ArtRule* rule_for(const std::string& sprite_name) const;
    bool palette(const std::string& name, Palette* out) const;
    // The motif the words of a name suggest (the longest word found wins), or one picked by the
    // name's hash.
    std::string motif_for(const std::string& name) const;

    const std::vector<PageGroup>& page_groups() const { return m_groups; }
    // The index of the page group the sprite joins, or -1 when it joins none. A picture joins
    // the first group whose "fonts" name it.
    int page_group_of(const ArtSprite& sprite) const;
    // Whether some page group takes the atlas of the font of this name.
    bool groups_font(const std::string& font_name) const;

    // Draws one frame of a sprite at its size. False (with the sprite named) when no rule
    // matches or a layer is malformed.
    bool render(const ArtSprite& sprite, int frame, Canvas* out, std::string* error) const;

private:
    std::vector<json_object*> m_documents;
    std::vector<ArtRule> m_rules;
    std::map<std::string, Palette> m_palettes;
    std::vector<std::pair<std::string, std::string>> m_words;  // {word, motif}
    std::vector<PageGroup> m_groups;
};

// Texture pages of generated frames: every frame whole (no trimming) with two clear pixels on
// every side, page edges included; each page group's frames first, on pages of their own, then
// the rest.
struct ArtPage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
struct ArtEntry {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t page = 0;  // index into GeneratedArt::pages
};
struct GeneratedArt {
    std::vector<ArtPage> pages;
    std::vector<ArtEntry> entries;
    std::map<int, std::vector<int>> sprite_frames;  // sprite index -> entry per frame
    std::map<std::string, int> picture_entries;     // a picture's name -> its entry
};

// Draws every sprite's frames and packs them; identical frames share one entry. The result
// depends on the book and the sprites alone.
bool generate_art(const ArtBook& book, const std::vector<ArtSprite>& sprites, GeneratedArt* out, std::string* error);

// Whether a name fits a pattern: a name, or a name with one '*' standing for any run of
// characters ("sCard*", "sSelect*Outline").
bool glob_match(const std::string& pattern, const std::string& name);

// The rows of a CSV text (quoted fields may hold commas, doubled quotes and line breaks).
std::vector<std::vector<std::string>> parse_csv(const std::string& text);

}  // namespace artgen

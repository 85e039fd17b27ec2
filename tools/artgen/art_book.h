// The art book: recipe files that say how every sprite of a game is drawn, and the renderer
// that draws a game's sprites from them and packs the frames onto texture pages.
//
// A recipe file is JSON: {"palettes": {NAME: {"light", "base", "dark", "accent", "ink"}},
// "motif_words": {MOTIF: [words]}, "sprites": [{"match": "sName" or "sPrefix*", "palette",
// "layers": [ops]}]}. The first rule whose pattern matches a sprite's name draws it; every frame
// is drawn by the same layers (an op with "frames": [...] is drawn on those frames only).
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
};

struct ArtRule {
    std::string pattern;  // a name, or a prefix ending in '*'
    std::string palette;
    json_object* layers = nullptr;  // owned by the book's documents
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

    // Draws one frame of a sprite at its size. False (with the sprite named) when no rule
    // matches or a layer is malformed.
    bool render(const ArtSprite& sprite, int frame, Canvas* out, std::string* error) const;

private:
    std::vector<json_object*> m_documents;
    std::vector<ArtRule> m_rules;
    std::map<std::string, Palette> m_palettes;
    std::vector<std::pair<std::string, std::string>> m_words;  // {word, motif}
};

// Texture pages of generated frames: every frame whole (no trimming), two pixels apart.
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
};

constexpr int32_t k_art_page_size = 2048;

// Draws every sprite's frames and packs them; identical frames share one entry. The result
// depends on the book and the sprites alone.
bool generate_art(const ArtBook& book, const std::vector<ArtSprite>& sprites, GeneratedArt* out, std::string* error);

// The rows of a CSV text (quoted fields may hold commas, doubled quotes and line breaks).
std::vector<std::vector<std::string>> parse_csv(const std::string& text);

}  // namespace artgen

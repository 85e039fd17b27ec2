// Clips: short looping animations drawn by code, such as the tutorial boxes' videos, made of the
// game's own pictures (cards, the pointer, buttons, key caps) moved over a board by key frames.
//
// A clip file is JSON: {"clips": {NAME: {"background": [top, bottom], "actors": [actor]}}}. An
// actor is one of {"card": card key} (drawn with the board's own card frame, badges and picture), {"sprite": name, "frame"}, {"text": text, "colour",
// "outline"}, {"rect": colour, "radius"}, {"ring": colour, "width"}, with its "size" [width,
// height] in pixels, "keys" [[frame, centre x, centre y, alpha, scale], ...] (alpha and scale
// default to 1; between keys the actor eases from one to the next; it is hidden before its first
// key and stays at its last), "show" [first frame, last frame] and "reveal" [[frame, fraction],
// ...] (the part from the left that is drawn, for a filling bar). Actors are drawn in order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/artgen/canvas.h"

struct json_object;

namespace artgen {

// A picture handed to a clip: RGBA8 rows from the top, straight alpha.
struct ClipPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// What the board shows of a card: its picture's sprite, its name, its colour and the numbers on
// its badges (-1 or 0 where it shows none). A card drawn whole (a witch whose card is one picture)
// takes no frame and no name over its picture.
struct ClipCard {
    std::string sprite, name;
    Colour colour;
    int value = -1, hp = -1, attack = -1;
    bool whole = false;
};

// Where a clip finds the game's pictures and cards; each returns false when it has none by that name.
struct ClipSources {
    std::function<bool(const std::string& sprite, int frame, ClipPicture* out)> sprite;
    std::function<bool(const std::string& key, ClipCard* out)> card;
};

class ClipBook {
public:
    ClipBook() = default;
    ClipBook(const ClipBook&) = delete;
    ClipBook& operator=(const ClipBook&) = delete;
    ~ClipBook();

    bool add_recipes(const std::string& json_text, const std::string& where, std::string* error);
    bool add_recipe_file(const std::string& path, std::string* error);
    bool has(const std::string& name) const;
    // Draws every frame of the clip at the size given: RGB8 rows from the top, one vector a frame.
    // `witch_art`, when given, is the sprite the board draws the player's witch card with, whole
    // (the witches whose card is one picture); without it the witch card is drawn as any card.
    bool render(const std::string& name, int32_t width, int32_t height, int32_t frames, const ClipSources& sources,
                std::vector<std::vector<uint8_t>>* out, std::string* error, const std::string& witch_art = "") const;

private:
    json_object* find(const std::string& name) const;
    std::vector<json_object*> m_documents;
};

}  // namespace artgen

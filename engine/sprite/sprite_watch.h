// A watcher of the sprites drawn: test support sets it to learn where each sprite lands. The game
// leaves it empty and pays one test a draw.
#pragma once

class CSprite;

struct SpriteWatch {
    // A sprite drawn with its frame's corners (top-left, top-right, bottom-right, bottom-left) in
    // the coordinates of the world in force.
    void (*drawn)(const CSprite* sprite, const float xs[4], const float ys[4]) = nullptr;
};

SpriteWatch& Sprite_Watch();

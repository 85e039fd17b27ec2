// draw_sprite_ext and draw_sprite_part_ext with their arguments already converted, as the
// built-ins convert them: for native game code that draws many sprites a frame and would
// otherwise make an argument array and go through the built-in table for each.
#pragma once

#include <cstdint>

class CInstance;

// The sprite with that index, or an error when there is none ("Unable to render sprite"). A
// negative sub-image means self's image index when self is an instance. The colour is taken
// as its low 24 bits.
void Sprite_DrawExt(CInstance* self, int32_t sprite, float subimg, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
// The part of the frame from (left, top), width by height; vector and skeleton sprites are
// refused with the built-in's errors.
void Sprite_DrawPartExt(CInstance* self, int32_t sprite, float subimg, float left, float top, float width,
                        float height, float x, float y, float xscale, float yscale, uint32_t colour, float alpha);

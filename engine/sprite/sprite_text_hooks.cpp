// Sprites as fonts and text drawing see them: the text area's sprite hooks.
#include "engine/sprite/sprite_install.h"

#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"
#include "engine/text/text_services.h"

namespace {

bool text_sprite_get(int32_t index, TextSprite* out)
{
    const CSprite* s = Sprite_AtIndex(index);
    if (!s) return false;
    out->name = Sprite_GetName(index);
    out->frames = s->frameCount;
    out->width = s->width;
    out->height = s->height;
    out->xorigin = float(s->xOrigin);
    out->yorigin = float(s->yOrigin);
    out->entries.clear();
    if (s->frameTPEs && s->spriteType == k_sprite_bitmap)
        for (int32_t i = 0; i < s->frameCount; ++i) out->entries.push_back(s->frameTPEs[i]);
    return true;
}

bool text_sprite_frame_rect(int32_t index, int32_t frame, float* left, float* right)
{
    const CSprite* s = Sprite_AtIndex(index);
    if (!s) return false;
    const float* box = s->GetFrameRect(frame);
    *left = box[0];
    *right = box[2];
    delete[] box;
    return true;
}

void text_sprite_draw(int32_t index, int32_t frame, float x, float y, float xs, float ys, float angle, uint32_t colour,
                      float alpha)
{
    if (CSprite* s = Sprite_AtIndex(index)) s->Draw(float(frame), x, y, xs, ys, angle, colour, alpha);
}

void text_sprite_draw_general(int32_t index, int32_t frame, float x, float y, float xs, float ys, float angle,
                              uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    CSprite* s = Sprite_AtIndex(index);
    if (!s) return;
    s->DrawGeneral(float(frame), 0.0f, 0.0f, float(s->width), float(s->height), x, y, xs, ys, angle, c1, c2, c3, c4,
                   alpha);
}

}  // namespace

void Sprite_InstallTextHooks()
{
    TextServices& t = Text_Services();
    t.sprite_get = text_sprite_get;
    t.sprite_frame_rect = text_sprite_frame_rect;
    t.sprite_draw = text_sprite_draw;
    t.sprite_draw_general = text_sprite_draw_general;
}

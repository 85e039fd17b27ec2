// The sprite forms in the sprite hooks: nine-slice settings read from records, switched,
// drawn and freed, and vector frames drawn.
#include "engine/sprite/nine_slice.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/vector_sprite.h"

void Sprite_InstallFormHooks()
{
    SpriteAreaHooks& h = Sprite_AreaHooks();
    h.nine_slice_load = NineSlice_Load;
    h.nine_slice_enabled = NineSlice_Enabled;
    h.nine_slice_draw = NineSlice_DrawHook;
    h.nine_slice_free = NineSlice_Free;
    h.vector_draw = VectorSprite_Draw;
}

// The texture built-ins of the graphics group: size and coordinates of texture values, preload,
// priority and the global texture scale of later page decodes.
#include <cstdint>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/texture_formats/image_format.h"
#include "engine/draw/texture_page.h"
#include "engine/script/builtin_rows.h"

namespace {

// The page a texture value names (its own or its entry's), -1 for none.
int32_t page_of(RValue* args)
{
    const TextureRef ref = Texture_Resolve(GetArgPtrOrNumber(args, 0));
    return ref.kind == TextureValueKind::Page || ref.kind == TextureValueKind::Entry ? ref.page : -1;
}

// The share of the device texture the page's image covers along one axis; 1 without a page.
template <bool Width>
void F_TextureGetSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    value_from_real(&result, 1.0);
    const int32_t id = page_of(args);
    if (id < 0) return;
    // Asking starts the page's on-demand load, whatever state it is in.
    TexturePage_EnsureLoaded(id, true, false, false, true);
    const TexturePage* page = TexturePage_Lookup(id);
    if (!page) return;
    const double size = Width ? page->width : page->height;
    const double texture = Width ? page->textureWidth : page->textureHeight;
    if (texture > 0) value_from_real(&result, size / texture);
}

void F_TextureGetUVs(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const TextureRef ref = Texture_Resolve(GetArgPtrOrNumber(args, 0));
    double uvs[8];
    TextureEntry_UVs(ref.kind == TextureValueKind::Entry ? ref.entry : nullptr, uvs);
    Array_CreateFromReals(&result, 8, uvs);
}

void F_TexturePreload(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = page_of(args);
    if (id >= 0) TexturePage_Preload(id);
}

// The priority is read and has no effect; the page is looked up as drawing would.
void F_TextureSetPriority(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    (void)QJGI32(args, 1);
    const int32_t id = page_of(args);
    if (id >= 0) TexturePage_Touch(id);
}

void F_TextureGlobalScale(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t scale = QJGI32(args, 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        RaiseError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    Texture_SetGlobalScale(scale);
}

const BuiltinSupply k_supplies[] = {
    {"texture_get_width", F_TextureGetSize<true>},
    {"texture_get_height", F_TextureGetSize<false>},
    {"texture_preload", F_TexturePreload},
    {"texture_set_priority", F_TextureSetPriority},
    {"texture_global_scale", F_TextureGlobalScale},
    {"texture_get_uvs", F_TextureGetUVs},
};

}  // namespace

void Texture_ProvideBuiltins() { Builtin_SupplyAll(k_supplies); }

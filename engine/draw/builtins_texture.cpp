// The texture built-ins of the graphics group that are built so far: texture_get_uvs.
#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/texture_page.h"
#include "engine/script/builtin_rows.h"

namespace {

// texture_get_uvs(texture): where an entry lies on its page, in texture coordinates, with its
// trim: [left, top, right, bottom, xoffset, yoffset, width share, height share]. A value that
// is no entry (-1, a page, anything else) or an entry whose page is gone gives the whole page.
void F_TextureGetUvs(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const TextureRef ref = Texture_Resolve(GetArgPtrOrNumber(args, 0));
    const TexturePage* page = ref.kind == TextureValueKind::Entry ? TexturePage_Lookup(ref.page) : nullptr;
    if (page != nullptr && page->textureWidth > 0 && page->textureHeight > 0) {
        const TPE& e = *ref.entry;
        const double w = page->textureWidth, h = page->textureHeight;
        uvs[0] = e.x / w;
        uvs[1] = e.y / h;
        uvs[2] = (e.x + e.width) / w;
        uvs[3] = (e.y + e.height) / h;
        uvs[4] = e.xoffset;
        uvs[5] = e.yoffset;
        uvs[6] = e.boundingWidth != 0 ? double(e.targetWidth) / e.boundingWidth : 1;
        uvs[7] = e.boundingHeight != 0 ? double(e.targetHeight) / e.boundingHeight : 1;
    }
    Array_CreateFromReals(&result, 8, uvs);
}

const BuiltinSupply k_supplies[] = {
    {"texture_get_uvs", F_TextureGetUvs},
};

} // namespace

void Texture_ProvideBuiltins() { Builtin_SupplyAll(k_supplies); }

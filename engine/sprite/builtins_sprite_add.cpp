// The resource rows that make sprites from files: sprite_add, sprite_add_ext and
// sprite_replace.
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/sprite_table.h"

namespace {

void sprite_ref(RValue& result, int32_t index)
{
    value_from_asset_ref(&result, int64_t(k_RefSprite) << 32 | int64_t(uint32_t(index)));
}

void F_SpriteAdd(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 6);
    const std::string file = a.s(0);
    const int32_t count = a.i(1);
    const bool remove_background = QJGR(a.get(), 2) > 0.0, smooth = QJGR(a.get(), 3) > 0.0;
    sprite_ref(r, Sprite_AddFromSource(file.c_str(), count, false, remove_background, smooth, a.i(4), a.i(5)));
}

void F_SpriteAddExt(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 5);
    const std::string file = a.s(0);
    sprite_ref(r, Sprite_AddFromSourceAsync(file.c_str(), a.i(1), a.i(2), a.i(3), a.b(4)));
}

void F_SpriteReplace(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 7);
    const int32_t index = AssetArg_Index(a.get(), 0, k_AssetSprite, AssetArgMode::Name);
    if (!Sprite_AtIndex(index)) {
        sprite_ref(r, -1);
        return;
    }
    const std::string file = a.s(1);
    const bool remove_background = QJGR(a.get(), 3) > 0.0, smooth = QJGR(a.get(), 4) > 0.0;
    const bool ok = Sprite_Replace(index, file.c_str(), a.i(2), true, remove_background, smooth, a.i(5), a.i(6));
    sprite_ref(r, ok ? 1 : 0);
}

const BuiltinSupply k_rows[] = {
    {"sprite_add", F_SpriteAdd},
    {"sprite_add_ext", F_SpriteAddExt},
    {"sprite_replace", F_SpriteReplace},
};

}  // namespace

int32_t Sprite_ProvideAddBuiltins() { return Builtin_SupplyAll(k_rows); }

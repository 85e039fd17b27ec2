// The nine-slice rows of the resource group: a sprite's struct read (made on demand), set or
// removed, and free-standing structs.
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "engine/sprite/nine_slice.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/sprite_table.h"

namespace {

// The sprite of the first argument; "Sprite id %d not found" when absent.
CSprite* found_sprite(RValue* args)
{
    const int32_t id = AssetArg_Index(args, 0, k_AssetSprite, AssetArgMode::Name);
    CSprite* s = Sprite_AtIndex(id);
    if (!s) DebugConsole().Output("Sprite id %d not found\n", id);
    return s;
}

void F_SpriteGetNineslice(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&r, -1.0);
    if (argc != 1) {
        RaiseError("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    CSprite* s = found_sprite(args);
    if (!s) return;
    if (!s->nineSlice) s->SetNineSliceData(new CNineSliceData());
    value_from_object(&r, s->nineSlice);
}

void F_SpriteSetNineslice(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 2) {
        RaiseError("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    CSprite* s = found_sprite(args);
    if (!s) return;
    const RValue& v = args[1];
    if (!v.Is(RValueKind::Object)) {
        const bool number = v.Is(RValueKind::Number) || v.Is(RValueKind::Int32) || v.Is(RValueKind::Int64) ||
                            v.Is(RValueKind::Bool) || v.Is(RValueKind::Ref);
        if (number && QJGI32(args, 1) == -1) {
            s->SetNineSliceData(nullptr);
            return;
        }
    } else if (CNineSliceData* n = NineSlice_FromValue(&v)) {
        s->SetNineSliceData(n);
        return;
    }
    DebugConsole().Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

void F_SpriteNinesliceCreate(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    value_from_object(&r, new CNineSliceData());
}

const BuiltinSupply k_rows[] = {
    {"sprite_get_nineslice", F_SpriteGetNineslice},
    {"sprite_set_nineslice", F_SpriteSetNineslice},
    {"sprite_nineslice_create", F_SpriteNinesliceCreate},
};

}  // namespace

int32_t Sprite_ProvideNineSliceBuiltins() { return Builtin_SupplyAll(k_rows); }

// The GIF rows of the misc group: thin adapters over the GIF table.
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/io/gif_writer.h"
#include "engine/script/builtin_rows.h"

namespace {

void set_number(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

void F_GifOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_number(result, -1);
    if (argc < 2) {
        RaiseError("gif_open: must specify dimensions for gif");
        return;
    }
    const int64_t background = argc >= 3 ? int64_t(QJGU32(args, 2) & 0xFFFFFFu) : -1;
    set_number(result, Gif_Open(QJGI32(args, 0), QJGI32(args, 1), background));
}

void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_number(result, -1);
    int32_t x = 0, y = 0;
    if (argc >= 5) {
        x = QJGI32(args, 3);
        y = QJGI32(args, 4);
    }
    const bool quantise = argc < 6 || QJGI32(args, 5) != 0;
    set_number(result, Gif_AddSurface(QJGI32(args, 0), QJGI32(args, 1), QJGI32(args, 2), x, y, quantise));
}

void F_GifSave(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const int32_t gif = QJGI32(args, 0);
    if (!Gif_IsOpen(gif)) return;
    set_number(result, Gif_Save(gif, QJGS(args, 1)));
}

void F_GifSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, Gif_SaveBuffer(QJGI32(args, 0)));
}

const BuiltinSupply k_rows[] = {
    {"gif_add_surface", F_GifAddSurface},
    {"gif_save", F_GifSave},
    {"gif_save_buffer", F_GifSaveBuffer},
    {"gif_open", F_GifOpen},
};

}  // namespace

void Gif_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }

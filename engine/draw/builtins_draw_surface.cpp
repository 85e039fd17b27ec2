// The surface built-ins and the built-ins that draw surfaces: thin adapters over the surface
// table's typed functions, supplied to the graphics group's registrar.
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/script/builtin_rows.h"
#include "engine/draw/display.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/surface.h"
#include "engine/draw/surface_script.h"

namespace {

int32_t SurfaceArg(RValue* a, int i) { return Ref_Index(RValue_ToRefIndex(a, i, k_RefSurface, false)); }

// The surface of a drawing built-in; false after "Trying to use non-existing surface.".
bool DrawnSurface(RValue* a, int32_t* id)
{
    *id = SurfaceArg(a, 0);
    if (Surface_Exists(*id)) return true;
    RaiseError("Trying to use non-existing surface.");
    return false;
}

uint32_t C(RValue* a, int i) { return uint32_t(QJGI32(a, i)); }
void Bool(RValue& r, bool b) { value_from_real(&r, b ? 1.0 : 0.0); }

void F_DrawSurface(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id;
    if (DrawnSurface(a, &id)) Surface_Draw(id, QJGF(a, 1), QJGF(a, 2));
}

void F_DrawSurfaceExt(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id;
    if (!DrawnSurface(a, &id)) return;
    Surface_DrawExt(id, QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5), C(a, 6), QJGF(a, 7));
}

void F_DrawSurfaceStretched(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id;
    if (!DrawnSurface(a, &id)) return;
    Surface_DrawStretched(id, QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), 0xFFFFFFu, Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id;
    if (!DrawnSurface(a, &id)) return;
    Surface_DrawStretched(id, QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), C(a, 5), QJGF(a, 6));
}

void F_DrawSurfacePart(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id;
    if (!DrawnSurface(a, &id)) return;
    Surface_DrawPart(id, QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5), QJGF(a, 6), 1, 1, 0xFFFFFFu,
                     Draw_GetAlpha());
}

void F_DrawSurfacePartExt(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id;
    if (!DrawnSurface(a, &id)) return;
    Surface_DrawPart(id, QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5), QJGF(a, 6), QJGF(a, 7),
                     QJGF(a, 8), C(a, 9), QJGF(a, 10));
}

void F_DrawSurfaceGeneral(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id;
    if (!DrawnSurface(a, &id)) return;
    Surface_DrawGeneral(id, QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5), QJGF(a, 6), QJGF(a, 7),
                        QJGF(a, 8), QJGF(a, 9), C(a, 10), C(a, 11), C(a, 12), C(a, 13), QJGF(a, 14));
}

void DrawTiled(RValue* a, float xscale, float yscale, uint32_t colour, float alpha, int32_t id)
{
    int32_t rw, rh;
    const DisplayServices& s = Display_Services();
    if (!s.room_size || !s.room_size(&rw, &rh)) return;
    Surface_DrawTiled(id, QJGF(a, 1), QJGF(a, 2), xscale, yscale, true, true, 0, 0, float(rw), float(rh), colour, alpha);
}

void F_DrawSurfaceTiled(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id;
    if (DrawnSurface(a, &id)) DrawTiled(a, 1, 1, 0xFFFFFFu, Draw_GetAlpha(), id);
}

void F_DrawSurfaceTiledExt(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t id;
    if (DrawnSurface(a, &id)) DrawTiled(a, QJGF(a, 3), QJGF(a, 4), C(a, 5), QJGF(a, 6), id);
}

// ---- the surface table ----

void F_SurfaceCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    const int32_t w = argc > 0 ? QJGI32(a, 0) : 0;
    const int32_t h = argc > 1 ? QJGI32(a, 1) : 0;
    const std::optional<int32_t> format = argc > 2 ? std::optional<int32_t>(QJGI32(a, 2)) : std::nullopt;
    value_from_ref(&r, k_RefSurface, SurfaceFn_Create(w, h, format));
}

void F_SurfaceCreateExt(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RaiseError("surface_create_ext() not supported");
    value_from_real(&r, -1);
}

void F_SurfaceFormatIsSupported(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Bool(r, SurfaceFn_FormatIsSupported(QJGI32(a, 0)));
}

void F_SurfaceGetFormat(RValue& r, CInstance*, CInstance*, int, RValue* a) { value_from_real(&r, Surface_GetFormat(SurfaceArg(a, 0))); }

void F_SurfaceResize(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Bool(r, SurfaceFn_Resize(SurfaceArg(a, 0), QJGI32(a, 1), QJGI32(a, 2)));
}

void F_SurfaceFree(RValue&, CInstance*, CInstance*, int, RValue* a) { SurfaceFn_Free(SurfaceArg(a, 0)); }

// Any value that names no surface only answers false here: surface_exists is how scripts ask.
void F_SurfaceExists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const RValue& v = a[0];
    int32_t id = -1;
    if (v.Is(RValueKind::Ref)) {
        if (Ref_Type(v.v64) == k_RefSurface) id = Ref_Index(v.v64);
    } else if (v.Is(RValueKind::Number) || v.Is(RValueKind::Int32) || v.Is(RValueKind::Int64) ||
               v.Is(RValueKind::Bool)) {
        id = QJGI32(a, 0);
    }
    Bool(r, id >= 0 && Surface_Exists(id));
}

void F_SurfaceGetWidth(RValue& r, CInstance*, CInstance*, int, RValue* a) { value_from_real(&r, Surface_GetWidth(SurfaceArg(a, 0))); }
void F_SurfaceGetHeight(RValue& r, CInstance*, CInstance*, int, RValue* a) { value_from_real(&r, Surface_GetHeight(SurfaceArg(a, 0))); }

void F_SurfaceGetTexture(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    value_from_int64(&r, Surface_GetTexture(SurfaceArg(a, 0)));
}

void F_SurfaceGetTarget(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_real(&r, Surface_GetTarget()); }
void F_SurfaceSetTarget(RValue& r, CInstance*, CInstance*, int, RValue* a) { Bool(r, Surface_SetTargetExt(0, SurfaceArg(a, 0))); }

void F_SurfaceGetTargetExt(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&r, Surface_GetTargetExt(QJGI32(a, 0)));
}

void F_SurfaceSetTargetExt(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Bool(r, Surface_SetTargetExt(QJGI32(a, 0), SurfaceArg(a, 1)));
}

void F_SurfaceResetTarget(RValue& r, CInstance*, CInstance*, int, RValue*) { Bool(r, Surface_ResetTarget()); }
void F_SurfaceDepthDisable(RValue&, CInstance*, CInstance*, int, RValue* a) { Surface_SetDepthEnabled(!QJGB(a, 0)); }
void F_SurfaceGetDepthDisable(RValue& r, CInstance*, CInstance*, int, RValue*) { Bool(r, !Surface_GetDepthEnabled()); }

void SurfacePixelResult(RValue& r, const SurfacePixel& p)
{
    if (p.is_array) Array_CreateFromReals(&r, int32_t(p.values.size()), p.values.data());
    else value_from_real(&r, p.number);
}

void F_SurfaceGetPixel(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    SurfacePixelResult(r, SurfaceFn_GetPixel(SurfaceArg(a, 0), QJGI32(a, 1), QJGI32(a, 2), false));
}

void F_SurfaceGetPixelExt(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    SurfacePixelResult(r, SurfaceFn_GetPixel(SurfaceArg(a, 0), QJGI32(a, 1), QJGI32(a, 2), true));
}

void F_SurfaceSave(RValue& r, CInstance*, CInstance*, int, RValue* a) { Bool(r, SurfaceFn_Save(SurfaceArg(a, 0), QJGS(a, 1))); }

void F_SurfaceSavePart(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Bool(r, SurfaceFn_SavePart(SurfaceArg(a, 0), QJGS(a, 1), QJGI32(a, 2), QJGI32(a, 3), QJGI32(a, 4), QJGI32(a, 5)));
}

void F_SurfaceCopy(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    SurfaceFn_Copy(SurfaceArg(a, 0), QJGI32(a, 1), QJGI32(a, 2), SurfaceArg(a, 3));
}

void F_SurfaceCopyPart(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    SurfaceFn_CopyPart(SurfaceArg(a, 0), QJGI32(a, 1), QJGI32(a, 2), SurfaceArg(a, 3), QJGI32(a, 4), QJGI32(a, 5),
                       QJGI32(a, 6), QJGI32(a, 7));
}

void F_ScreenSave(RValue& r, CInstance*, CInstance*, int, RValue* a) { Bool(r, ScreenFn_Save(QJGS(a, 0))); }

void F_ScreenSavePart(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Bool(r, ScreenFn_SavePart(QJGS(a, 0), QJGI32(a, 1), QJGI32(a, 2), QJGI32(a, 3), QJGI32(a, 4)));
}

const BuiltinSupply k_supplies[] = {
    {"screen_save", F_ScreenSave},
    {"screen_save_part", F_ScreenSavePart},
    {"surface_create", F_SurfaceCreate},
    {"surface_create_ext", F_SurfaceCreateExt},
    {"surface_format_is_supported", F_SurfaceFormatIsSupported},
    {"surface_get_format", F_SurfaceGetFormat},
    {"surface_resize", F_SurfaceResize},
    {"surface_free", F_SurfaceFree},
    {"surface_exists", F_SurfaceExists},
    {"surface_get_width", F_SurfaceGetWidth},
    {"surface_get_height", F_SurfaceGetHeight},
    {"surface_get_texture", F_SurfaceGetTexture},
    {"surface_get_target", F_SurfaceGetTarget},
    {"surface_set_target", F_SurfaceSetTarget},
    {"surface_get_target_ext", F_SurfaceGetTargetExt},
    {"surface_set_target_ext", F_SurfaceSetTargetExt},
    {"surface_reset_target", F_SurfaceResetTarget},
    {"surface_depth_disable", F_SurfaceDepthDisable},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable},
    {"draw_surface", F_DrawSurface},
    {"draw_surface_ext", F_DrawSurfaceExt},
    {"draw_surface_stretched", F_DrawSurfaceStretched},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt},
    {"draw_surface_part", F_DrawSurfacePart},
    {"draw_surface_part_ext", F_DrawSurfacePartExt},
    {"draw_surface_general", F_DrawSurfaceGeneral},
    {"draw_surface_tiled", F_DrawSurfaceTiled},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt},
    {"surface_save", F_SurfaceSave},
    {"surface_save_part", F_SurfaceSavePart},
    {"surface_getpixel", F_SurfaceGetPixel},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt},
    {"surface_copy", F_SurfaceCopy},
    {"surface_copy_part", F_SurfaceCopyPart},
};

}  // namespace

void DrawSurface_ProvideBuiltins()
{
    Builtin_SupplyAll(k_supplies);
}

// The direct form compiled scripts call for surface_set_target.
bool Surface_SetTarget(int32_t id) { return Surface_SetTargetExt(0, id); }

// Resource rows over sprites, textures, tilesets and paths that the owning areas do not supply
// themselves: the cache-size rows that do nothing, sprite_get_tpe, saving frames and strips as
// PNG files, sprite speeds, the texture debug level, tileset_get_name and _get_info, and the
// path rows over the path table.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_page.h"
#include "engine/object/path_asset.h"
#include "engine/core/reference.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/runner/background.h"
#include "engine/runner/resource.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

using Args = PaddedArgs;
using Mode = AssetArgMode;
constexpr uint32_t k_attr = 7;

const char* current_name()
{
    const char* name = GetFunctionName(Builtin_Current());
    return name ? name : "<unknown>";
}

CSprite* sprite_arg(RValue* args, int i) { return Sprite_AtIndex(AssetArg_Index(args, i, k_AssetSprite, Mode::Strict)); }

// ---- sprites ----

void F_DoesNothing(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_real(&r, 0); }

void F_SpriteGetTpe(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    value_from_real(&r, 0);
    if (!sprite_arg(a.get(), 0)) return;
    if (!a.get()[1].Is(RValueKind::Number)) RaiseError("%s argument %d should be a Real!", current_name(), 1);
}

// The pixels of a frame as 8-bit RGBA words, from its bitmap or read back from its page;
// false when the frame has none.
bool frame_pixels(CSprite* s, int32_t frame, std::vector<uint32_t>* out, int32_t* w, int32_t* h)
{
    CBitmap32* owned = nullptr;
    const CBitmap32* b = frame < s->bitmapCount && s->bitmaps ? s->bitmaps[frame] : nullptr;
    if (!b) b = owned = s->GenerateBitmapDataForFrame(frame);
    bool ok = false;
    if (b && b->IsValid()) {
        int32_t bytes = 0;
        const uint32_t* bits = b->GetBits(&bytes);
        *w = b->GetWidth();
        *h = b->GetHeight();
        if (bits && bytes >= *w * *h * 4) {
            out->assign(bits, bits + size_t(*w) * size_t(*h));
            ok = true;
        }
    }
    delete owned;
    return ok;
}

void F_SpriteSaveStrip(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CSprite* s = sprite_arg(a.get(), 0);
    const std::string file = a.s(1);
    if (!s || file.empty()) return;
    if (s->spriteType == k_sprite_vector) {
        RaiseError("sprite_save_strip: not supported for vector sprites");
        return;
    }
    if (s->frameCount <= 0) return;
    const int32_t w = s->width, h = s->height, n = s->frameCount;
    std::vector<uint32_t> strip(size_t(w) * size_t(n) * size_t(h), 0xFF000000u);
    for (int32_t f = 0; f < n; ++f) {
        std::vector<uint32_t> pixels;
        int32_t fw = 0, fh = 0;
        if (!frame_pixels(s, f, &pixels, &fw, &fh)) {
            DebugConsole().Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // Row by row into its place; a frame larger than the sprite is cut to it.
        for (int32_t y = 0; y < h && y < fh; ++y)
            std::memcpy(&strip[size_t(y) * size_t(w) * size_t(n) + size_t(f) * size_t(w)], &pixels[size_t(y) * size_t(fw)],
                        size_t(std::min(w, fw)) * 4);
    }
    write_png_file(file.c_str(), reinterpret_cast<const uint8_t*>(strip.data()), w * n, h);
}

void F_SpriteSave(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    CSprite* s = sprite_arg(a.get(), 0);
    if (!s) return;
    if (s->spriteType == k_sprite_vector) {
        RaiseError("sprite_save: not supported for vector sprites");
        return;
    }
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    const int32_t frame = a.i(1);
    if (frame < 0 || frame >= s->frameCount || !frame_pixels(s, frame, &pixels, &w, &h)) {
        DebugConsole().Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    write_png_file(a.s(2).c_str(), reinterpret_cast<const uint8_t*>(pixels.data()), w, h);
}

// The speed rows print the not-found notice for a sprite the strict read let through as absent.
CSprite* speed_sprite(RValue* args)
{
    const int32_t index = AssetArg_Index(args, 0, k_AssetSprite, Mode::Strict);
    CSprite* s = Sprite_AtIndex(index);
    if (!s) DebugConsole().Output("Sprite id %d not found\n", index);
    return s;
}

void F_SpriteGetSpeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    CSprite* s = speed_sprite(a.get());
    value_from_real(&r, s ? s->playbackSpeed : -1);
}

void F_SpriteGetSpeedType(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    CSprite* s = speed_sprite(a.get());
    value_from_real(&r, s ? s->playbackSpeedType : -1);
}

void F_SpriteSetSpeed(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    if (CSprite* s = speed_sprite(a.get())) {
        s->playbackSpeed = a.f(1);
        s->playbackSpeedType = a.i(2);
    }
}

void F_TextureDebugMessages(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    TexturePage_SetDebugLevel(a.i(0));
    value_from_real(&r, -1);
}

// ---- tilesets ----

void F_TilesetGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    RValue_InitString(&r, Background_GetName(a.i(0)));
}

// The tileset's texture value: its page entry when it has one, else its texture id; a tileset
// that does not exist raises and gives -1.
const CBackgroundAsset* texture_tileset(RValue& r, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, -1.0);
    const CBackgroundAsset* b = Background_AtIndex(a.i(0));
    if (!b) RaiseError("Trying to get texture from non-existing background.");
    return b;
}

void F_TilesetGetTexture(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    const CBackgroundAsset* b = texture_tileset(r, argc, args);
    if (!b) return;
    if (const BackgroundPageEntry* e = b->GetEntry())
        value_from_ptr(&r, reinterpret_cast<void*>(Texture_ValueOfEntry(reinterpret_cast<const TPE*>(e))));
    else
        value_from_real(&r, b->GetTexture());
}

// As texture_get_uvs on the tileset's entry.
void F_TilesetGetUVs(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    const CBackgroundAsset* b = texture_tileset(r, argc, args);
    if (!b) return;
    double uvs[8];
    TextureEntry_UVs(reinterpret_cast<const TPE*>(b->GetEntry()), uvs);
    Array_CreateFromReals(&r, 8, uvs);
}

void F_TilesetGetInfo(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    const CBackgroundAsset* b = Background_AtIndex(a.i(0));
    if (!b) return;
    RValue_NewStruct(&r);
    QJObjectBase* s = r.obj;
    const BackgroundPageEntry* e = b->GetEntry();
    const struct {
        const char* name;
        int32_t value;
    } ints[] = {{"width", b->GetWidth()},
                {"height", b->GetHeight()},
                {"texture", e ? e->page : b->GetTexture()},
                {"tile_width", b->tile_width},
                {"tile_height", b->tile_height},
                {"tile_horizontal_separator", b->sep_h},
                {"tile_vertical_separator", b->sep_v},
                {"tile_columns", b->tile_columns},
                {"tile_count", b->tile_count},
                {"frame_count", b->frame_count}};
    for (const auto& i : ints) s->AddInt(i.name, i.value, k_attr);
    s->AddReal("frame_length_ms", double(b->frame_length) / 1000.0, k_attr);
    // One member per animated tile: its frames up to the first 0. A tile whose row starts
    // with 0, or shows only itself, is not animated.
    RValue frames;
    RValue_NewStruct(&frames);
    const int32_t per_tile = b->frame_count;
    for (int32_t t = 0; per_tile > 0 && t < b->tile_count; ++t) {
        const size_t at = size_t(t) * size_t(per_tile);
        if (at + size_t(per_tile) > b->tile_frames.size()) break;
        const uint32_t* row = &b->tile_frames[at];
        if (row[0] == 0) continue;
        int32_t used = 0;
        bool only_itself = true;
        while (used < per_tile && row[used] != 0) {
            only_itself = only_itself && row[used] == uint32_t(t);
            ++used;
        }
        if (only_itself) continue;
        RValue list;
        list.arr = RefArray_Create();
        list.kind = uint32_t(RValueKind::Array);
        list.flags = 0;
        RefArray_EnsureLength(list.arr, used);
        for (int32_t k = 0; k < used; ++k) value_from_real(&list.arr->m_items[k], row[k]);
        frames.obj->AddRValue(std::to_string(t).c_str(), &list, k_attr);
        free_value(&list);
    }
    s->AddRValue("frames", &frames, k_attr);
    free_value(&frames);
}

// ---- paths ----
// Getters of an absent path answer -1 (0 for the closed flag); edits of an absent path do
// nothing; duplicate, assign, append and delete raise their own messages.

void F_PathExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, Path_Exists(AssetArg_Index(a.get(), 0, k_AssetPath, Mode::Exists)) ? 1 : 0);
}

void F_PathGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    bool ok = true;
    const int32_t index = AssetArg_Index(a.get(), 0, k_AssetPath, Mode::Name, &ok);
    if (!ok) return;
    RValue_InitString(&r, Path_GetName(index));
}

// The path index a strict argument names; false when the argument was refused.
bool path_index_arg(RValue* args, int i, int32_t* index)
{
    bool ok = true;
    *index = AssetArg_Index(args, i, k_AssetPath, Mode::Strict, &ok);
    return ok;
}

// The path a strict argument names, null when refused or absent (the result preset first).
CPathAsset* path_arg(RValue& r, RValue* args, int i, double absent)
{
    value_from_real(&r, absent);
    int32_t index = -1;
    return path_index_arg(args, i, &index) ? Path_AtIndex(index) : nullptr;
}

// A getter of the path's own fields.
template <double (*Get)(const CPathAsset&), int Absent>
void F_PathGet(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    if (CPathAsset* p = path_arg(r, a.get(), 0, Absent)) value_from_real(&r, Get(*p));
}
double get_length(const CPathAsset& p) { return p.GetLength(); }
double get_kind(const CPathAsset& p) { return p.GetKind(); }
double get_closed(const CPathAsset& p) { return p.GetClosed() ? 1 : 0; }
double get_precision(const CPathAsset& p) { return p.GetPrecision(); }
double get_number(const CPathAsset& p) { return p.GetPointCount(); }

// A getter of one control point (index) or one position (fraction).
template <int Component, bool Point>
void F_PathGetAt(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CPathAsset* p = path_arg(r, a.get(), 0, -1);
    if (!p) return;
    const PathPoint q = Point ? p->GetPoint(QJGI32(a.get(), 1)) : p->GetPosition(QJGF(a.get(), 1));
    value_from_real(&r, Component == 0 ? q.x : Component == 1 ? q.y : q.speed);
}

// An edit of an existing path; absent paths are left alone.
template <int N, void (*Edit)(CPathAsset&, RValue*)>
void F_PathEdit(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, N);
    if (CPathAsset* p = path_arg(r, a.get(), 0, 0)) Edit(*p, a.get());
}
void edit_kind(CPathAsset& p, RValue* a) { p.SetKind(QJGI32(a, 1)); }
void edit_closed(CPathAsset& p, RValue* a) { p.SetClosed(QJGB(a, 1)); }
void edit_precision(CPathAsset& p, RValue* a) { p.SetPrecision(QJGI32(a, 1)); }
void edit_add_point(CPathAsset& p, RValue* a) { p.AddPoint(QJGF(a, 1), QJGF(a, 2), QJGF(a, 3)); }
void edit_insert_point(CPathAsset& p, RValue* a) { p.InsertPoint(QJGI32(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4)); }
void edit_change_point(CPathAsset& p, RValue* a) { p.ChangePoint(QJGI32(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4)); }
void edit_delete_point(CPathAsset& p, RValue* a) { p.DeletePoint(QJGI32(a, 1)); }
void edit_clear(CPathAsset& p, RValue*) { p.ClearPoints(); }
void edit_reverse(CPathAsset& p, RValue*) { p.Reverse(); }
void edit_mirror(CPathAsset& p, RValue*) { p.Mirror(); }
void edit_flip(CPathAsset& p, RValue*) { p.Flip(); }
void edit_rotate(CPathAsset& p, RValue* a) { p.Rotate(QJGF(a, 1)); }
void edit_rescale(CPathAsset& p, RValue* a) { p.Scale(QJGF(a, 1), QJGF(a, 2)); }
void edit_shift(CPathAsset& p, RValue* a) { p.Shift(QJGF(a, 1), QJGF(a, 2)); }

// draw_path (path, x, y, absolute): the path as a line strip of one vertex per 4 pixels of its
// length, from (x, y) unless absolute, in the drawing colour at the drawing depth.
void F_DrawPath(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 4);
    const CPathAsset* p = path_arg(r, a.get(), 0, 0);
    if (!p) return;
    float x = QJGF(a.get(), 1), y = QJGF(a.get(), 2);
    if (!QJGB(a.get(), 3)) {
        const PathPoint start = p->GetPosition(0.0f);
        x -= start.x;
        y -= start.y;
    }
    int32_t m = int32_t(std::nearbyint(p->GetLength() * 0.25f));
    if (m == 0) return;
    if (p->GetClosed()) ++m;
    TexVertex* v = Draw_AllocVerts(k_prim_line_strip, Draw_WhiteTexture(), m);
    const float z = Draw_GetDepth();
    const uint32_t colour = Draw_GetColour();
    for (int32_t k = 0; k < m; ++k) {
        const PathPoint q = p->GetPosition(float(k) / float(m));
        Draw_SetVertex(v[k], q.x + x, q.y + y, z, colour);
    }
}

void F_PathAdd(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_ref(&r, k_RefPath, Path_Add()); }

void F_PathDuplicate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, 0);
    int32_t index = -1;
    if (!path_index_arg(a.get(), 0, &index)) return;
    if (!Path_Exists(index)) {
        RaiseError("Trying to duplicate non-existing path.");
        return;
    }
    value_from_real(&r, Path_Duplicate(index));
}

void F_PathAssign(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    value_from_real(&r, 0);
    int32_t target = -1, source = -1;
    if (!path_index_arg(a.get(), 0, &target) || !path_index_arg(a.get(), 1, &source)) return;
    if (target == source && Path_Exists(source)) {
        RaiseError("ERROR: Can not assign a path to itself!");
        return;
    }
    if (!Path_Assign(target, source)) RaiseError("Error assigning a path.");
}

void F_PathAppend(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    value_from_real(&r, 0);
    int32_t target = -1, source = -1;
    if (!path_index_arg(a.get(), 0, &target) || !path_index_arg(a.get(), 1, &source)) return;
    CPathAsset* to = Path_AtIndex(target);
    if (!to) {
        RaiseError("Appending to non-existing path.");
        return;
    }
    if (CPathAsset* from = Path_AtIndex(source)) to->Append(*from);
}

void F_PathDelete(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, 0);
    int32_t index = -1;
    if (!path_index_arg(a.get(), 0, &index)) return;
    if (!Path_Exists(index)) {
        RaiseError("Trying to delete non-existing path.");
        return;
    }
    value_from_real(&r, Path_Delete(index) ? 1 : 0);
}

const BuiltinFunction k_rows[] = {
    {"sprite_set_cache_size", F_DoesNothing, 2},
    {"sprite_set_cache_size_ext", F_DoesNothing, 3},
    {"font_set_cache_size", F_DoesNothing, 2},
    {"sprite_get_tpe", F_SpriteGetTpe, 2},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_set_speed", F_SpriteSetSpeed, 3},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1},
    {"texture_debug_messages", F_TextureDebugMessages, 1},
    {"tileset_get_texture", F_TilesetGetTexture, 1},
    {"tileset_get_uvs", F_TilesetGetUVs, 1},
    {"tileset_get_name", F_TilesetGetName, 1},
    {"tileset_get_info", F_TilesetGetInfo, 1},
    {"path_exists", F_PathExists, 1},
    {"path_get_name", F_PathGetName, 1},
    {"path_get_length", F_PathGet<get_length, -1>, 1},
    {"path_get_kind", F_PathGet<get_kind, -1>, 1},
    {"path_get_closed", F_PathGet<get_closed, 0>, 1},
    {"path_get_precision", F_PathGet<get_precision, -1>, 1},
    {"path_get_number", F_PathGet<get_number, -1>, 1},
    {"path_get_point_x", F_PathGetAt<0, true>, 2},
    {"path_get_point_y", F_PathGetAt<1, true>, 2},
    {"path_get_point_speed", F_PathGetAt<2, true>, 2},
    {"path_get_x", F_PathGetAt<0, false>, 2},
    {"path_get_y", F_PathGetAt<1, false>, 2},
    {"path_get_speed", F_PathGetAt<2, false>, 2},
    {"path_set_kind", F_PathEdit<2, edit_kind>, 2},
    {"path_set_closed", F_PathEdit<2, edit_closed>, 2},
    {"path_set_precision", F_PathEdit<2, edit_precision>, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathEdit<4, edit_add_point>, 4},
    {"path_insert_point", F_PathEdit<5, edit_insert_point>, 5},
    {"path_change_point", F_PathEdit<5, edit_change_point>, 5},
    {"path_delete_point", F_PathEdit<2, edit_delete_point>, 2},
    {"path_clear_points", F_PathEdit<1, edit_clear>, 1},
    {"path_reverse", F_PathEdit<1, edit_reverse>, 1},
    {"path_mirror", F_PathEdit<1, edit_mirror>, 1},
    {"path_flip", F_PathEdit<1, edit_flip>, 1},
    {"path_rotate", F_PathEdit<2, edit_rotate>, 2},
    {"path_rescale", F_PathEdit<3, edit_rescale>, 3},
    {"path_shift", F_PathEdit<3, edit_shift>, 3},
    {"draw_path", F_DrawPath, 4},
};

}  // namespace

int32_t Resource_SupplyMediaRows() { return Builtin_SupplyAll(k_rows); }

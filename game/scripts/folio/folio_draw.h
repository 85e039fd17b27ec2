// The draw path of a text element taken struct to struct: an element draws its model, the model
// its page and the page its vertex buffers, every one a struct the library made itself, so the
// bodies are run straight rather than found by name on each struct for every draw.
#pragma once

#include <cstring>

#include "engine/core/hash_map.h"
#include "engine/core/qj_object.h"
#include "engine/gfx/matrix.h"
#include "engine/script/knl/knl.h"


namespace folio_draw {

// A watcher of every page of text drawn, told the page and its element just before the page's
// vertex buffers are submitted, with the world matrix of the text's placement in force: test
// support sets it to learn where each text's glyphs land. The game leaves it empty. While one
// is set, plain texts too are drawn through the text shader rather than in the sprite batch, so
// that every page is submitted under its own world matrix as the watcher is told.
using PageWatch = void (*)(const knl::Value& page, const knl::Value& element);
void SetPageWatch(PageWatch watch);
PageWatch GetPageWatch();

// Runs a method body with the struct as self and the running frame's self as other, as a call
// of the struct's method would, and drops the result.
void RunOn(knl::MethodBody body, const knl::Value& self, RValue** argv, int argc);

// current_time as global.current_time reads it, through the built-in variable's own getter: a
// text draw reads it twice.
knl::Value CurrentTime();

// Whether the struct takes the method from its class, made by the class's constructor (whose
// statics are its prototype), rather than holding one of its own or being of another class.
bool ClassMethod(const knl::Value& object, const QJObjectBase* statics, const knl::Var& method);

// element.draw(x, y) from outside the library (the method runs with the caller's self as
// other, as a method call would run it).
void Element(const knl::Value& element, const knl::Value& x, const knl::Value& y);

// model.draw(x, y, element), page.__submit(element) and vertex_buffer.__submit(): the class's
// body run straight when the struct takes the method from its class, else the struct's method.
void Model(const knl::Value& model, const knl::Value& x, const knl::Value& y, const knl::Value& element);
// Whether Model runs the model class's own body for this model.
bool ModelClassDraws(const knl::Value& model);
// The model class's own body run for a model ModelClassDraws has answered true for.
void ModelByClass(const knl::Value& model, const knl::Value& x, const knl::Value& y, const knl::Value& element);
void Page(const knl::Value& page, const knl::Value& element);
void VertexBuffer(const knl::Value& buffer);
// Whether VertexBuffer runs the class's own body for this struct, and that body run for a
// struct it has answered true for.
bool VertexBufferByClass(const knl::Value& buffer);
void VertexBufferOfClass(const knl::Value& buffer);
// The class prototypes ModelClassDraws, VertexBufferByClass and Element test a struct's
// prototype against (null before the class's first struct), and the ids of the methods whose
// absence from the struct itself they test.
const QJObjectBase* ModelStatics();
const QJObjectBase* VertexBufferStatics();
const QJObjectBase* ElementStatics();
int32_t ModelDrawId();
int32_t VertexBufferSubmitId();
int32_t ElementDrawId();

// Plain texts in the sprite batch. KeepQuads keeps the glyph quads of an engine vertex buffer
// the library has just built from its bytes (nothing when a glyph of it has an effect);
// ForgetQuads drops them when the library deletes that buffer. BatchDrawsPlainText tells
// whether the draw state lets a plain text join the batch (no shader of the caller's, no fog or
// alpha test, no page watcher). PageInBatch appends every quad of a page, moved by the
// placement, to the batch and answers true; false, with nothing drawn, when a vertex buffer of
// the page has no quads kept, another shader or a texture it cannot take as it stands.
void KeepQuads(const knl::Value& built);
void ForgetQuads(const knl::Value& buffer);
bool BatchDrawsPlainText();
bool PageInBatch(const knl::Value& page, const gfx::Matrix& placement);
// The model class's draw of an element whose own settings draw its text plainly: the model's
// page in the batch, with the model's bookkeeping of a draw. False, with nothing drawn, when
// the page cannot be drawn that way.
bool ModelInBatch(const knl::Value& model, const knl::Value& x, const knl::Value& y, const knl::Value& element);

// The placement of an element's text made of plain numbers: the moves of its origin and
// vertical alignment, its scales with the model's fitting scale, and its angle. Placement-
// OfNumbers reads them from the model and element (false when any is not a plain number, the
// valign member undefined aside); PlacementAt makes the matrix at (x, y) as a draw makes it.
struct Placement {
    bool moved_only = true;
    double x_move = 0, y_move = 0, sx = 1, sy = 1, a = 0;
};
bool PlacementOfNumbers(const knl::Value& model, const knl::Value& element, Placement* out);
gfx::Matrix PlacementAt(const Placement& p, double x, double y);

// A text drawn again. The names and numbers of the board's cards are a few elements (one per
// text) drawn hundreds of times a frame, each draw reading the same members and working the
// same answers out. KeepDraw, at the end of an element's draw that put its page in the batch,
// keeps every member that draw read (of the element, its model, the page shown and its vertex
// buffers) as the draw left them, with the time it was drawn at; the first such draw of an
// element at a time is only noted, so that a text drawn once a frame pays nothing for it. DrawAgain draws the element at
// (x, y) the way that draw did when the time and every kept member are still the same (so the
// draw's own bookkeeping would change nothing) and the element still takes its draw from its
// class: the model stamped, the page's quads moved to the new place in the batch, and the
// library's clean-up asked as the draw asks it. It answers false, with nothing done, when
// anything differs or the draw state no longer lets the text join the batch; the caller then
// draws the element itself, as Element does.
void KeepDraw(const knl::Value& element, const knl::Value& now);
bool DrawAgain(const knl::Value& element, const knl::Value& x, const knl::Value& y);
// Forgets every kept draw (tests compare a draw kept with one made afresh).
void ForgetDraws();

// The cell of a member the struct holds itself, read in place and not kept: null when the
// struct holds no such member (or is not a struct). The library's structs of one class are made
// by one constructor and so share the shape of their member maps: the place the variable's slot
// last found it is looked at first. Always inline: a text draw reads some thirty members.
[[gnu::always_inline]] inline const RValue* OwnIn(const QJObjectBase* o, const knl::Var& var)
{
    const CHashMap* map = o != nullptr ? o->m_members : nullptr;
    if (map == nullptr) return nullptr;
    const int32_t id = var.id();
    const CHashMap::Entry& e = map->m_entries[*var.hint() & map->m_mask];
    const RValue* cell =
        e.hash == CHashMap::HashOf(id) ? e.value : knl::detail::find_member_and_hint(map, id, var.hint());
    return cell != nullptr && !cell->Is(RValueKind::Unset) ? cell : nullptr;
}
[[gnu::always_inline]] inline const RValue* Own(const knl::Value& object, const knl::Var& var)
{
    return OwnIn(object.object(), var);
}
[[gnu::always_inline]] inline const RValue* Own(const knl::Frame& f, const knl::Var& var)
{
    return OwnIn(f.self_instance(), var);
}

// A member's value as object[var] and f[var] read it: taken where it lies when the struct holds
// the member itself, else through the general read (and its error).
[[gnu::always_inline]] inline knl::Value Read(const knl::Value& object, const knl::Var& var)
{
    if (const RValue* held = Own(object, var)) return knl::Value(*held);
    return knl::Value(object[var]);
}
[[gnu::always_inline]] inline knl::Value Read(const knl::Frame& f, const knl::Var& var)
{
    if (const RValue* held = Own(f, var)) return knl::Value(*held);
    return knl::Value(f[var]);
}
// Whether the struct holds, in the member itself, exactly this number (the same bits and
// flags): writing it again would change nothing.
[[gnu::always_inline]] inline bool HoldsNumber(const RValue* held, const knl::Value& v)
{
    const RValue& n = v.raw();
    return held != nullptr && held->Is(RValueKind::Number) && n.Is(RValueKind::Number) && held->flags == n.flags &&
           std::memcmp(&held->real, &n.real, sizeof n.real) == 0;
}
// object[var] = time, left out when the member holds that time already. The draw path stamps
// each text and model with the time of its draw, and a text that many cards share (their names
// and numbers) is drawn hundreds of times with one time in a frame; a member write through the
// general path costs more than the rest of the stamp's checks.
inline void Stamp(const knl::Value& object, const knl::Var& var, const knl::Value& time)
{
    if (!HoldsNumber(Own(object, var), time)) object[var] = time;
}
inline void Stamp(const knl::Frame& f, const knl::Var& var, const knl::Value& time)
{
    if (!HoldsNumber(Own(f, var), time)) f[var] = time;
}

// Whether a member read as Read reads it is true, without a copy of a held value.
[[gnu::always_inline]] inline bool Truthy(const knl::Value& object, const knl::Var& var)
{
    if (const RValue* held = Own(object, var)) return knl::Value::View(*held).truthy();
    return knl::Value(object[var]).truthy();
}
[[gnu::always_inline]] inline bool Truthy(const knl::Frame& f, const knl::Var& var)
{
    if (const RValue* held = Own(f, var)) return knl::Value::View(*held).truthy();
    return knl::Value(f[var]).truthy();
}

} // namespace folio_draw

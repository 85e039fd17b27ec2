// Script file __folio_class_model: the laid-out form of one text under one set of layout
// settings, shared by every element whose model cache name matches. Construction registers
// the model in the model cache and lays the text out (fitted into a box when the element asks
// for it); the model draws one page under the element's transform and answers size queries.
#include <cstring>

#include "engine/gfx/matrix.h"
#include "engine/gfx/matrix_functions.h"
#include "engine/gfx/matrix_world_state.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_draw.h"
#include "game/scripts/folio/folio_model_cache.h"

using namespace knl;

namespace {

const gfx::Matrix k_identity = gfx::Matrix_Identity();

Fn folio_class_model{"__folio_class_model"};
Fn folio_class_page{"__folio_class_page"};
Fn folio_generate_model{"__folio_generate_model"};
Fn folio_trace{"__folio_trace"};
Fn folio_error{"__folio_error"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_set{"ds_map_set"};
Fn ds_map_delete{"ds_map_delete"};
Fn ds_list_add{"ds_list_add"};
Fn weak_ref_create{"weak_ref_create"};
Fn weak_ref_alive{"weak_ref_alive"};
Fn array_length{"array_length"};

Var v_folio_class_model{"__folio_class_model"};
Var v_mcache_dict{"__folio_mcache_dict"}, v_mcache_name_list{"__folio_mcache_name_list"};
Var v_default_element{"__folio_default_element"};
Var current_time{"current_time"};

Var cache_name{"cache_name"}, last_drawn{"last_drawn"}, flushed{"flushed"}, generation{"__generation"};
Var uses_standard_font{"uses_standard_font"}, uses_msdf_font{"uses_msdf_font"}, characters{"characters"};
Var lines{"lines"}, pages{"pages"}, width{"width"}, height{"height"}, min_x{"min_x"}, max_x{"max_x"};
Var valign{"valign"}, fit_scale{"fit_scale"}, wrapped{"wrapped"}, pages_array{"pages_array"};
Var character_array{"character_array"}, glyph_ltrb_array{"glyph_ltrb_array"};
Var events_char_array{"events_char_array"}, events_name_array{"events_name_array"};
Var events_data_array{"events_data_array"};
Var ref{"ref"};
Var wrap_no_pages{"wrap_no_pages"}, wrap_max_height{"wrap_max_height"};
Var e_page{"__page"}, origin_x{"origin_x"}, origin_y{"origin_y"}, xscale{"xscale"}, yscale{"yscale"}, angle{"angle"};
Var left{"left"}, top{"top"}, right{"right"}, bottom{"bottom"};

Var m_draw{"draw"}, m_flush{"flush"}, m_reset{"reset"}, m_get_bbox{"get_bbox"}, m_get_width{"get_width"};
Var m_get_height{"get_height"}, m_get_page_array{"get_page_array"}, m_get_pages{"get_pages"};
Var m_get_page_height{"get_page_height"}, m_get_page_width{"get_page_width"}, m_get_wrapped{"get_wrapped"};
Var m_get_line_count{"get_line_count"}, m_get_ltrb_array{"get_ltrb_array"}, m_new_page{"__new_page"};
Var m_new_event{"__new_event"}, m_page_flush{"__flush"};


// A page argument that names one page: given and not negative.
bool names_a_page(const Value& page) { return !page.is_undefined() && page >= 0; }

// The page a page query answers for: the one given, or page 0.
Value page_or_first(const Frame& f, const Value& page)
{
    return f[pages_array].get().at(names_a_page(page) ? page.to_int() : 0);
}

KNL_METHOD(model_reset)
{
    const Value all = f[pages_array];
    const int n = array_length(all).to_int();
    for (int i = 0; i < n; ++i) all.at(i)[m_page_flush]();
    for (const Var* zero : {&characters, &lines, &pages, &width, &height, &min_x, &max_x}) f[*zero] = 0;
    f[valign] = Value();
    f[fit_scale] = 1;
    f[pages_array] = Array({});
    f[character_array] = Value();
    f[glyph_ltrb_array] = Value();
    f[events_char_array] = Array({});
    f[events_name_array] = Array({});
    f[events_data_array] = Array({});
    return f.ret();
}

KNL_METHOD(model_flush)
{
    if (f[flushed].get().truthy()) return f.ret();
    f[m_reset]();
    ds_map_delete(global[v_mcache_dict].get(), f[cache_name].get());
    f[flushed] = true;
    return f.ret();
}

KNL_METHOD(model_new_page)
{
    const Value page = New(folio_class_page);
    const Value index = f[pages];
    f[pages_array][index] = page;
    f[pages] += 1;
    return f.ret(page);
}

KNL_METHOD(model_new_event)
{
    const Value n = array_length(f[events_char_array].get());
    f[events_char_array][n] = f.arg(0);
    f[events_name_array][n] = f.arg(1);
    f[events_data_array][n] = f.arg(2);
    return f.ret();
}

// The placement matrix of an element's text at (x, y): its origin, scale and angle with the
// model's fitting scale and vertical alignment, worked out over script values.
void placement(const Value& self, const Value& element, const Value& x, const Value& y, gfx::Matrix* m)
{
    const Value h = folio_draw::Read(self, height);
    Value x_move = -folio_draw::Read(element, origin_x), y_move = -folio_draw::Read(element, origin_y);
    const Value element_xscale = folio_draw::Read(element, xscale);
    const Value fit = folio_draw::Read(self, fit_scale);
    const Value sx = element_xscale * fit;
    const Value sy = folio_draw::Read(element, yscale) * fit;
    const Value a = folio_draw::Read(element, angle);
    const Value align = folio_draw::Read(self, valign);
    // Middle alignment moves up by half the height taken as a whole number, halved whole.
    if (align == 1) y_move = y_move - double(int64_t(h.real()) / 2);
    else if (align == 2) y_move = y_move - h;

    const auto translation = [](const Value& tx, const Value& ty) {
        return gfx::Matrix_BuildTransform(float(tx.real()), float(ty.real()), 0, 0, 0, 0, 1, 1, 1);
    };
    if (sx == 1 && sy == 1 && a == 0) {
        *m = translation(x_move + x, y_move + y);
    } else {
        const gfx::Matrix placed = gfx::Matrix_BuildTransform(float(x.real()), float(y.real()), 0, 0, 0,
                                                              float(a.real()), float(sx.real()), float(sy.real()), 1);
        gfx::Matrix_Multiply(m, translation(x_move, y_move), placed);
    }
}

} // namespace

// The parts of the same placement when every value it is made of is a plain number held where
// it is read (the valign member may be undefined too), worked out in doubles as the script
// operators work them: false, and nothing made, when any is not.
bool folio_draw::PlacementOfNumbers(const Value& self, const Value& element, Placement* out)
{
    const RValue* cells[] = {folio_draw::Own(self, height),   folio_draw::Own(element, origin_x),
                             folio_draw::Own(element, origin_y), folio_draw::Own(element, xscale),
                             folio_draw::Own(self, fit_scale),   folio_draw::Own(element, yscale),
                             folio_draw::Own(element, angle)};
    for (const RValue* c : cells)
        if (c == nullptr || !c->Is(RValueKind::Number)) return false;
    const RValue* align = folio_draw::Own(self, valign);
    if (align == nullptr || !(align->Is(RValueKind::Number) || align->Is(RValueKind::Undefined))) return false;
    const double h = cells[0]->real, fit = cells[4]->real;
    Placement p;
    p.x_move = -cells[1]->real;
    p.y_move = -cells[2]->real;
    p.sx = cells[3]->real * fit, p.sy = cells[5]->real * fit, p.a = cells[6]->real;
    // Equality of numbers as the script operators test it, within the math epsilon.
    const auto equals = [](double l, double r) { return knl::Value(l) == knl::Value(r); };
    if (align->Is(RValueKind::Number)) {
        if (equals(align->real, 1)) p.y_move = p.y_move - double(int64_t(h) / 2);
        else if (equals(align->real, 2)) p.y_move = p.y_move - h;
    }
    p.moved_only = equals(p.sx, 1) && equals(p.sy, 1) && equals(p.a, 0);
    *out = p;
    return true;
}

gfx::Matrix folio_draw::PlacementAt(const Placement& p, double x, double y)
{
    if (p.moved_only)
        return gfx::Matrix_BuildTransform(float(p.x_move + x), float(p.y_move + y), 0, 0, 0, 0, 1, 1, 1);
    gfx::Matrix m;
    const gfx::Matrix placed =
        gfx::Matrix_BuildTransform(float(x), float(y), 0, 0, 0, float(p.a), float(p.sx), float(p.sy), 1);
    gfx::Matrix_Multiply(&m, gfx::Matrix_BuildTransform(float(p.x_move), float(p.y_move), 0, 0, 0, 0, 1, 1, 1), placed);
    return m;
}

namespace {

bool placement_of_numbers(const Value& self, const Value& element, const Value& x, const Value& y, gfx::Matrix* m)
{
    folio_draw::Placement p;
    if (!x.raw().Is(RValueKind::Number) || !y.raw().Is(RValueKind::Number) ||
        !folio_draw::PlacementOfNumbers(self, element, &p))
        return false;
    *m = folio_draw::PlacementAt(p, x.raw().real, y.raw().real);
    return true;
}

// The page an element shows of the model and its placement matrix at (x, y), with the model's
// bookkeeping of a draw; false for a flushed model, which draws nothing.
bool page_and_placement(const Value& self, const Value& x, const Value& y, const Value& given, Value* page,
                        gfx::Matrix* m)
{
    if (folio_draw::Truthy(self, flushed)) return false;
    // The element is read where the caller holds it (the default one is taken when none is given).
    Value default_element;
    const Value& element = given.is_undefined() ? (default_element = Value(global[v_default_element])) : given;
    folio_draw::Stamp(self, last_drawn, folio_draw::CurrentTime());

    const int shown = folio_draw::Read(element, e_page).to_int();
    const RValue* pages = folio_draw::Own(self, pages_array);
    *page = pages != nullptr && pages->Is(RValueKind::Array) && pages->arr != nullptr &&
                    uint32_t(shown) < uint32_t(pages->arr->m_length)
                ? Value(pages->arr->m_items[shown])
                : self[pages_array].get().at(shown);
    // The matrices are made and combined in single precision, as matrix_build, matrix_multiply
    // and matrix_set would make them, without a script array for each.
    if (!placement_of_numbers(self, element, x, y, m)) placement(self, element, x, y, m);
    return true;
}

// Draws the element's page under a world matrix made of the element's origin, scale and
// angle, the fitting scale and the model's vertical alignment, inside the world transform in
// force, which it restores.
// ModelByClass runs it for a model of the class without a frame of its own.
void draw_model(const Value& self, const Value& x, const Value& y, const Value& given)
{
    Value default_element;
    const Value& element = given.is_undefined() ? (default_element = Value(global[v_default_element])) : given;
    Value page;
    gfx::Matrix m;
    if (!page_and_placement(self, x, y, element, &page, &m)) return;
    // The world in force is put back afterwards with the products it had. Under an identity
    // world (texts drawn in room space) the placement is the world itself.
    const gfx::WorldState old = gfx::Matrix_SaveWorld();
    if (std::memcmp(&old.world, &k_identity, sizeof k_identity) == 0) {
        gfx::Matrix_SetWorld(m);
    } else {
        gfx::Matrix world;
        gfx::Matrix_Multiply(&world, m, old.world);
        gfx::Matrix_SetWorld(world);
    }
    if (folio_draw::PageWatch watch = folio_draw::GetPageWatch()) watch(page, element);
    folio_draw::Page(page, element);
    gfx::Matrix_RestoreWorld(old);
}

KNL_METHOD(model_draw)
{
    draw_model(f.self(), f.arg(0), f.arg(1), f.arg(2));
    return f.ret();
}

KNL_METHOD(model_get_bbox)
{
    const Value page = f.arg(0);
    if (names_a_page(page)) {
        const Value p = f[pages_array].get().at(page.to_int());
        return f.ret(Struct({{left, p[min_x].get()}, {top, 0}, {right, p[max_x].get()}, {bottom, p[height].get()},
                             {width, p[width].get()}, {height, p[height].get()}}));
    }
    return f.ret(Struct({{left, f[min_x].get()}, {top, 0}, {right, f[max_x].get()}, {bottom, f[height].get()},
                         {width, f[width].get()}, {height, f[height].get()}}));
}

KNL_METHOD(model_get_width)
{
    const Value page = f.arg(0);
    return f.ret(names_a_page(page) ? Value(f[pages_array].get().at(page.to_int())[width]) : Value(f[width]));
}

KNL_METHOD(model_get_height)
{
    const Value page = f.arg(0);
    return f.ret(names_a_page(page) ? Value(f[pages_array].get().at(page.to_int())[height]) : Value(f[height]));
}

KNL_METHOD(model_get_page_array)
{
    return f.ret(f[pages_array].get());
}

KNL_METHOD(model_get_pages)
{
    return f.ret(f[pages].get());
}

KNL_METHOD(model_get_page_height)
{
    return f.ret(page_or_first(f, f.arg(0))[height].get());
}

KNL_METHOD(model_get_page_width)
{
    return f.ret(page_or_first(f, f.arg(0))[width].get());
}

KNL_METHOD(model_get_wrapped)
{
    return f.ret(f[wrapped].get());
}

KNL_METHOD(model_get_line_count)
{
    return f.ret(page_or_first(f, f.arg(0))[lines].get());
}

KNL_METHOD(model_get_ltrb_array)
{
    folio_error("FOLIO_CREATE_GLYPH_LTRB_ARRAY is not enabled\nPlease set this macro to <true> to use this function");
    return f.ret();
}

const struct {
    const Var* name;
    MethodBody body;
} k_methods[] = {
    {&m_draw, model_draw},
    {&m_flush, model_flush},
    {&m_reset, model_reset},
    {&m_get_bbox, model_get_bbox},
    {&m_get_width, model_get_width},
    {&m_get_height, model_get_height},
    {&m_get_page_array, model_get_page_array},
    {&m_get_pages, model_get_pages},
    {&m_get_page_height, model_get_page_height},
    {&m_get_page_width, model_get_page_width},
    {&m_get_wrapped, model_get_wrapped},
    {&m_get_line_count, model_get_line_count},
    {&m_get_ltrb_array, model_get_ltrb_array},
    {&m_new_page, model_new_page},
    {&m_new_event, model_new_event},
};

// Lays the text out again at a new fitting scale, after freeing the previous attempt.
void layout_at(const Frame& f, const Value& element, const Value& scale)
{
    f[m_reset]();
    f[fit_scale] = scale;
    folio_generate_model(element);
}

// Finds the largest scale, to within an eighth of the first interval, at which the laid-out
// height fits the element's maximum height.
void fit_to_height(const Frame& f, const Value& element)
{
    const Value max_height = element[wrap_max_height];
    const auto too_tall = [&] { return f[height].get() * f[fit_scale].get() > max_height; };
    Value lower = max_height / f[height].get(), upper = 1;
    layout_at(f, element, lower);
    while (too_tall()) {
        upper = f[fit_scale];
        lower = lower - 0.1;
        layout_at(f, element, lower);
    }
    for (int i = 0; i < 3; ++i) {
        layout_at(f, element, lower + 0.5 * (upper - lower));
        if (too_tall()) upper = f[fit_scale];
        else lower = f[fit_scale];
    }
    if (too_tall()) layout_at(f, element, lower);
    f[width] = f[width].get() * f[fit_scale].get();
    f[height] = f[height].get() * f[fit_scale].get();
    const Value first = f[pages_array].get().at(0);
    first[width] = first[width].get() * f[fit_scale].get();
    first[height] = first[height].get() * f[fit_scale].get();
}

int64_t g_generation = 0;

} // namespace

namespace {
const QJObjectBase* g_statics = nullptr;
} // namespace

bool folio_draw::ModelClassDraws(const Value& model) { return ClassMethod(model, g_statics, m_draw); }
const QJObjectBase* folio_draw::ModelStatics() { return g_statics; }
int32_t folio_draw::ModelDrawId() { return m_draw.id(); }

void folio_draw::Model(const Value& model, const Value& x, const Value& y, const Value& element)
{
    if (!ModelClassDraws(model)) {
        model[m_draw](x, y, element);
        return;
    }
    ModelByClass(model, x, y, element);
}

void folio_draw::ModelByClass(const Value& model, const Value& x, const Value& y, const Value& element)
{
    draw_model(model, x, y, element);
}

bool folio_draw::ModelInBatch(const Value& model, const Value& x, const Value& y, const Value& element)
{
    Value page;
    gfx::Matrix m;
    if (!page_and_placement(model, x, y, element, &page, &m)) return true;
    return PageInBatch(page, m);
}

int64_t folio_model_cache::Generation() { return g_generation; }
void folio_model_cache::NewGeneration() { ++g_generation; }

KNL_CONSTRUCTOR(__folio_class_model)
{
    if (f.statics_once()) {
        const Value statics = f.statics();
        for (const auto& m : k_methods) statics[*m.name] = Method(m.body);
        g_statics = statics.object();
    }
    const Value element = f.arg(0);
    f[cache_name] = f.arg(1);

    // A live, unflushed model under the name is flushed first; a dead or flushed one is
    // simply replaced.
    const Value dict = global[v_mcache_dict];
    const Value previous = ds_map_find_value(dict, f[cache_name].get());
    if (!previous.is_undefined() && weak_ref_alive(previous).truthy()) {
        const Value model = previous[ref];
        if (!model[flushed].get().truthy()) {
            folio_trace("Warning! Rebuilding model \"", f[cache_name].get(), "\"");
            model[m_flush]();
        }
    }
    ds_map_set(dict, f[cache_name].get(), weak_ref_create(f.self()));
    ds_list_add(global[v_mcache_name_list].get(), f[cache_name].get());
    f[generation] = double(folio_model_cache::Generation());

    f[last_drawn] = global[current_time].get();
    f[flushed] = false;
    f[uses_standard_font] = false;
    f[uses_msdf_font] = false;
    for (const Var* zero : {&characters, &lines, &pages, &width, &height, &min_x, &max_x}) f[*zero] = 0;
    f[valign] = Value();
    f[fit_scale] = 1;
    f[wrapped] = false;
    f[pages_array] = Array({});
    f[character_array] = Value();
    f[glyph_ltrb_array] = Value();
    f[events_char_array] = Array({});
    f[events_name_array] = Array({});
    f[events_data_array] = Array({});

    // A layout that fails leaves nothing behind: the model frees what it built and leaves the
    // cache before the error goes on.
    try {
        folio_generate_model(element);
        // A maximum height of zero or below is no box to fit into.
        const Value max_height = element[wrap_max_height];
        if (element[wrap_no_pages].get().truthy() && max_height > 0 && f[height].get() > max_height)
            fit_to_height(f, element);
    } catch (const Thrown&) {
        f[m_flush]();
        throw;
    }
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__folio_class_model)
{
    global[v_folio_class_model] = Bind(folio_class_model.method(), f.self());
}

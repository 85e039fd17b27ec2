// Script file __folio_class_page: one page of a laid-out model: its lines and one vertex-buffer
// struct per texture it draws from, submitted in creation order with each struct's shader.
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_draw.h"
#include "game/scripts/folio/folio_shader.h"

using namespace knl;

namespace {

Fn folio_class_page{"__folio_class_page"};
Fn folio_class_line{"__folio_class_line"};
Fn folio_class_vertex_buffer{"__folio_class_vertex_buffer"};
Fn array_length{"array_length"};
Fn buffer_tell{"buffer_tell"};
Fn to_string{"string"};
Fn variable_struct_get{"variable_struct_get"};
Fn variable_struct_set{"variable_struct_set"};
Fn gpu_get_tex_filter{"gpu_get_tex_filter"};
Fn gpu_set_tex_filter{"gpu_set_tex_filter"};
Var v_folio_class_page{"__folio_class_page"};
Var v_msdf_u_texel{"__folio_msdf_u_vTexel"};
Var v_msdf_u_range{"__folio_msdf_u_fMSDFRange"};
folio_shader::HandleSet<2> k_msdf_handles{{&v_msdf_u_texel, &v_msdf_u_range}};

Var lines{"lines"}, start_char{"start_char"}, last_char{"last_char"}, lines_array{"lines_array"};
Var vertex_buffer_array{"vertex_buffer_array"}, start_event{"start_event"}, max_x{"max_x"}, min_x{"min_x"};
Var width{"width"}, height{"height"}, texture_to_buffer_dict{"texture_to_buffer_dict"};
Var buffer{"buffer"}, word_start_tell{"word_start_tell"}, shader{"shader"};
Var texel_width{"texel_width"}, texel_height{"texel_height"}, msdf_range{"msdf_range"};
Var msdf_feather_thickness{"msdf_feather_thickness"};
Var m_new_line{"__new_line"}, m_new_vertex_buffer{"__new_vertex_buffer"}, m_find_vertex_buffer{"__find_vertex_buffer"};
Var m_reset_word_start{"__reset_word_start"}, m_clean_up{"__clean_up"}, m_flush{"__flush"}, m_submit{"__submit"};

constexpr double k_msdf_shader = 1;
constexpr double k_standard_shader = 2;

KNL_METHOD(page_new_line)
{
    const Value line = New(folio_class_line);
    const Value index = f[lines];
    f[lines_array][index] = line;
    f[lines] += 1;
    return f.ret(line);
}

// A struct for the texture, not entered in the texture index: a page break uses it to carry
// quads over to a new page.
KNL_METHOD(page_new_vertex_buffer)
{
    const Value made = New(folio_class_vertex_buffer, f.arg(0), f.arg(1));
    const Value structs = f[vertex_buffer_array];
    f[vertex_buffer_array][array_length(structs)] = made;
    return f.ret(made);
}

KNL_METHOD(page_find_vertex_buffer)
{
    const Value key = to_string(f.arg(0));
    Value found = variable_struct_get(f[texture_to_buffer_dict].get(), key);
    if (found.is_undefined()) {
        found = f[m_new_vertex_buffer](f.arg(0), f.arg(1));
        variable_struct_set(f[texture_to_buffer_dict].get(), key, found);
    }
    return f.ret(found);
}

KNL_METHOD(page_reset_word_start)
{
    const Value structs = f[vertex_buffer_array];
    const int n = array_length(structs).to_int();
    for (int i = 0; i < n; ++i) {
        const Value s = structs.at(i);
        s[word_start_tell] = buffer_tell(s[buffer].get());
    }
    return f.ret();
}

KNL_METHOD(page_clean_up)
{
    f[texture_to_buffer_dict] = Value();
    const Value structs = f[vertex_buffer_array];
    const int n = array_length(structs).to_int();
    for (int i = 0; i < n; ++i) structs.at(i)[m_clean_up](f.arg(0));
    return f.ret();
}

KNL_METHOD(page_flush)
{
    f[m_clean_up](true);
    const Value structs = f[vertex_buffer_array];
    const int n = array_length(structs).to_int();
    for (int i = 0; i < n; ++i) structs.at(i)[m_flush]();
    return f.ret();
}

// The shader is set only when it changes between consecutive structs; linear filtering is
// switched on around each distance-field struct alone and restored after it. Page runs it
// for a page of the class without a frame of its own: the page only reads its own members.
// The common page: every struct in its array a vertex-buffer struct of the class, drawn with
// the standard shader. Nothing but the engine runs while they are submitted, so the array and
// its structs are read where they lie, without a counted copy of each.
bool submit_plain(const Value& self)
{
    const RValue* held = folio_draw::Own(self, vertex_buffer_array);
    if (held == nullptr || !held->Is(RValueKind::Array) || held->arr == nullptr) return false;
    const RefArray* items = held->arr;
    for (int32_t i = 0; i < items->m_length; ++i) {
        const RValue& s = items->m_items[i];
        if (!s.Is(RValueKind::Object) || !folio_draw::VertexBufferByClass(Value::View(s))) return false;
        const RValue* wanted = folio_draw::Own(Value::View(s), shader);
        if (wanted == nullptr || !wanted->Is(RValueKind::Number) || wanted->real != k_standard_shader) return false;
    }
    const int32_t n = items->m_length;
    if (n > 0) folio_shader::Set(Value(k_standard_shader));
    for (int32_t i = 0; i < n; ++i) folio_draw::VertexBufferOfClass(Value::View(items->m_items[i]));
    folio_shader::Reset();
    return true;
}

void submit(const Value& self, const Value& element)
{
    if (submit_plain(self)) return;
    const RValue* held = folio_draw::Own(self, vertex_buffer_array);
    const Value structs = held != nullptr ? Value(*held) : Value(self[vertex_buffer_array]);
    const RefArray* items = structs.is_array() ? structs.raw().arr : nullptr;
    const int n = items != nullptr ? items->m_length : array_length(structs).to_int();
    Value current;
    for (int i = 0; i < n; ++i) {
        // A struct in the array is taken from where it lies, anything else read as structs[i]
        // reads it.
        const Value s = items != nullptr && i < items->m_length && items->m_items[i].Is(RValueKind::Object)
                            ? Value(items->m_items[i])
                            : structs.at(i);
        const Value wanted = folio_draw::Read(s, shader);
        if (wanted != current) {
            current = wanted;
            folio_shader::Set(current);
        }
        if (current == k_msdf_shader) {
            const Value old = gpu_get_tex_filter();
            gpu_set_tex_filter(true);
            const int32_t* handles = k_msdf_handles.get();
            folio_shader::Floats(handles[0], {s[texel_width].get(), s[texel_height].get()});
            folio_shader::Floats(handles[1], {element[msdf_feather_thickness].get() * s[msdf_range].get()});
            folio_draw::VertexBuffer(s);
            gpu_set_tex_filter(old);
        } else {
            folio_draw::VertexBuffer(s);
        }
    }
    folio_shader::Reset();
}

KNL_METHOD(page_submit)
{
    submit(f.self(), f.arg(0));
    return f.ret();
}

} // namespace

namespace {
const QJObjectBase* g_statics = nullptr;
} // namespace

void folio_draw::Page(const Value& page, const Value& element)
{
    if (!ClassMethod(page, g_statics, m_submit)) {
        page[m_submit](element);
        return;
    }
    submit(page, element);
}

KNL_CONSTRUCTOR(__folio_class_page)
{
    if (f.statics_once()) {
        const Value statics = f.statics();
        statics[m_new_line] = Method(page_new_line);
        statics[m_new_vertex_buffer] = Method(page_new_vertex_buffer);
        statics[m_find_vertex_buffer] = Method(page_find_vertex_buffer);
        statics[m_reset_word_start] = Method(page_reset_word_start);
        statics[m_clean_up] = Method(page_clean_up);
        statics[m_flush] = Method(page_flush);
        statics[m_submit] = Method(page_submit);
        g_statics = statics.object();
    }
    f[lines] = 0;
    f[start_char] = 0;
    f[last_char] = 0;
    f[lines_array] = Array({});
    f[vertex_buffer_array] = Array({});
    f[start_event] = 0;
    f[max_x] = 0;
    f[min_x] = 0;
    f[width] = 0;
    f[height] = 0;
    f[texture_to_buffer_dict] = Struct({});
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__folio_class_page)
{
    global[v_folio_class_page] = Bind(folio_class_page.method(), f.self());
}

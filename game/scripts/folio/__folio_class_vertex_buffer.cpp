// Script file __folio_class_vertex_buffer: the quads of one texture on one page. Layout writes
// them into the struct's growable byte buffer; when it is done the bytes become an engine
// vertex buffer (frozen on request) that the clean-up watches, and the byte buffer goes.
#include "engine/draw/vertex_buffer.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_draw.h"

using namespace knl;

namespace {

Fn folio_class_vertex_buffer{"__folio_class_vertex_buffer"};
Fn folio_gc_add_vbuff{"__folio_gc_add_vbuff"};
Fn folio_gc_remove_vbuff{"__folio_gc_remove_vbuff"};
Fn texture_get_texel_width{"texture_get_texel_width"};
Fn texture_get_texel_height{"texture_get_texel_height"};
Fn buffer_create{"buffer_create"};
Fn buffer_delete{"buffer_delete"};
Fn buffer_tell{"buffer_tell"};
Fn vertex_create_buffer_from_buffer_ext{"vertex_create_buffer_from_buffer_ext"};
Fn vertex_freeze{"vertex_freeze"};
Fn vertex_delete_buffer{"vertex_delete_buffer"};
Var v_folio_class_vertex_buffer{"__folio_class_vertex_buffer"};
Var v_vertex_format{"__folio_vertex_format"};

Var texture{"texture"}, texel_width{"texel_width"}, texel_height{"texel_height"}, shader{"shader"};
Var buffer{"buffer"}, line_start_array{"line_start_array"}, vertex_buffer{"vertex_buffer"};
Var char_start_tell{"char_start_tell"}, word_start_tell{"word_start_tell"}, msdf_range{"msdf_range"};
Var m_clean_up{"__clean_up"}, m_build_vertex_buffer{"__build_vertex_buffer"}, m_flush{"__flush"};
Var m_submit{"__submit"};

constexpr double k_standard_shader = 2;
constexpr double k_vertex_bytes = 44;
constexpr double k_quad_bytes = 6 * k_vertex_bytes;

KNL_METHOD(vertex_buffer_clean_up)
{
    f[char_start_tell] = Value();
    f[word_start_tell] = Value();
    f[line_start_array] = Value();
    if (f.arg(0).truthy() && !f[buffer].get().is_undefined()) {
        buffer_delete(f[buffer].get());
        f[buffer] = Value();
    }
    return f.ret();
}

KNL_METHOD(vertex_buffer_build)
{
    const Value count = buffer_tell(f[buffer].get()) / k_vertex_bytes;
    const Value built = vertex_create_buffer_from_buffer_ext(f[buffer].get(), global[v_vertex_format].get(), 0, count);
    // The quads are kept for the sprite batch while the vertices are still on this side.
    folio_draw::KeepQuads(built);
    if (f.arg(0).truthy()) vertex_freeze(built);
    f[vertex_buffer] = built;
    folio_gc_add_vbuff(f.self(), built);
    return f.ret();
}

KNL_METHOD(vertex_buffer_flush)
{
    f[m_clean_up](true);
    const Value built = f[vertex_buffer];
    if (!built.is_undefined()) {
        folio_gc_remove_vbuff(built);
        folio_draw::ForgetQuads(built);
        vertex_delete_buffer(built);
        f[vertex_buffer] = Value();
    }
    return f.ret();
}

// A struct whose buffer was freed under it (everything flushed while its model was kept) has
// nothing to draw. The buffer and texture are read where the struct holds them.
void submit(const Value& self)
{
    const RValue* held = folio_draw::Own(self, vertex_buffer);
    const RValue* page = held != nullptr ? folio_draw::Own(self, texture) : nullptr;
    if (held != nullptr && page != nullptr) {
        if (held->Is(RValueKind::Undefined)) return;
        VertexBuffer_SubmitValues(*held, pr_trianglelist, *page);
        return;
    }
    const Value buffer_value = folio_draw::Read(self, vertex_buffer);
    if (buffer_value.is_undefined()) return;
    VertexBuffer_SubmitValues(buffer_value.raw(), pr_trianglelist, folio_draw::Read(self, texture).raw());
}

KNL_METHOD(vertex_buffer_submit)
{
    submit(f.self());
    return f.ret();
}

} // namespace

namespace {
const QJObjectBase* g_statics = nullptr;
} // namespace

// The class's body is run without a frame of its own: it reads two members and submits.
void folio_draw::VertexBuffer(const Value& buffer)
{
    if (ClassMethod(buffer, g_statics, m_submit)) submit(buffer);
    else buffer[m_submit]();
}

bool folio_draw::VertexBufferByClass(const Value& buffer) { return ClassMethod(buffer, g_statics, m_submit); }
const QJObjectBase* folio_draw::VertexBufferStatics() { return g_statics; }
int32_t folio_draw::VertexBufferSubmitId() { return m_submit.id(); }

void folio_draw::VertexBufferOfClass(const Value& buffer) { submit(buffer); }

KNL_CONSTRUCTOR(__folio_class_vertex_buffer)
{
    if (f.statics_once()) {
        const Value statics = f.statics();
        statics[m_clean_up] = Method(vertex_buffer_clean_up);
        statics[m_build_vertex_buffer] = Method(vertex_buffer_build);
        statics[m_flush] = Method(vertex_buffer_flush);
        statics[m_submit] = Method(vertex_buffer_submit);
        g_statics = statics.object();
    }
    const Value for_text = f.arg(1);
    f[texture] = f.arg(0);
    f[texel_width] = texture_get_texel_width(f.arg(0));
    f[texel_height] = texture_get_texel_height(f.arg(0));
    f[shader] = k_standard_shader;
    // Room for 100 glyph quads, or for one sprite or surface quad; either grows as written.
    f[buffer] = buffer_create(for_text.truthy() ? 100 * k_quad_bytes : k_quad_bytes, buffer_grow, 1);
    f[line_start_array] = Array({});
    f[vertex_buffer] = Value();
    f[char_start_tell] = 0;
    f[word_start_tell] = 0;
    f[msdf_range] = Value();
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__folio_class_vertex_buffer)
{
    global[v_folio_class_vertex_buffer] = Bind(folio_class_vertex_buffer.method(), f.self());
}

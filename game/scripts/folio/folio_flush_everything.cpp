// Script file folio_flush_everything: retires every cached element, frees every vertex buffer
// the library built, and empties the element cache, the model cache and the clean-up records.
// Fonts, colours, effects and typewriter registrations stay. A vertex-buffer struct that is
// still alive (a model the game kept) forgets the buffer freed here, so a later flush of that
// model deletes nothing: the engine hands freed ids out again, to other models' buffers.
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_draw.h"
#include "game/scripts/folio/folio_model_cache.h"

using namespace knl;

namespace {

Fn folio_flush_everything{"folio_flush_everything"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_clear{"ds_list_clear"};
Fn ds_map_clear{"ds_map_clear"};
Fn array_length{"array_length"};
Fn vertex_delete_buffer{"vertex_delete_buffer"};
Fn weak_ref_alive{"weak_ref_alive"};
Var v_folio_flush_everything{"folio_flush_everything"};
Var v_ecache_dict{"__folio_ecache_dict"}, v_ecache_list{"__folio_ecache_list"};
Var v_ecache_list_index{"__folio_ecache_list_index"}, v_ecache_name_list{"__folio_ecache_name_list"};
Var v_ecache_name_index{"__folio_ecache_name_index"}, v_mcache_dict{"__folio_mcache_dict"};
Var v_mcache_name_list{"__folio_mcache_name_list"}, v_mcache_name_index{"__folio_mcache_name_index"};
Var v_gc_vbuff_index{"__folio_gc_vbuff_index"}, v_gc_vbuff_refs{"__folio_gc_vbuff_refs"};
Var v_gc_vbuff_ids{"__folio_gc_vbuff_ids"};
Var flushed{"flushed"}, ref{"ref"}, vertex_buffer{"vertex_buffer"};

} // namespace

KNL_SCRIPT(folio_flush_everything)
{
    const Value elements = global[v_ecache_list];
    const int count = ds_list_size(elements).to_int();
    for (int i = 0; i < count; ++i) ds_list_find_value(elements, i)[flushed] = true;

    const Value ids = global[v_gc_vbuff_ids], owners = global[v_gc_vbuff_refs];
    const int buffers = array_length(ids).to_int();
    for (int i = 0; i < buffers; ++i) {
        folio_draw::ForgetQuads(ids.at(i));
        vertex_delete_buffer(ids.at(i));
        const Value owner = owners.at(i);
        if (weak_ref_alive(owner).truthy()) owner[ref][vertex_buffer] = Value();
    }

    ds_map_clear(global[v_ecache_dict].get());
    ds_list_clear(global[v_ecache_name_list].get());
    global[v_ecache_name_index] = 0;
    ds_list_clear(elements);
    global[v_ecache_list_index] = 0;

    ds_map_clear(global[v_mcache_dict].get());
    folio_model_cache::NewGeneration();
    ds_list_clear(global[v_mcache_name_list].get());
    global[v_mcache_name_index] = 0;

    global[v_gc_vbuff_index] = 0;
    global[v_gc_vbuff_refs] = Array({});
    global[v_gc_vbuff_ids] = Array({});
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_flush_everything)
{
    global[v_folio_flush_everything] = Bind(folio_flush_everything.method(), f.self());
}

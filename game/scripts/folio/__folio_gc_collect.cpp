// Script file __folio_gc_collect: the library's cache clean-up. At most about once a frame it
// makes four short sweeps: it lets go of elements not drawn for 120 ms, forgets element and
// model cache names whose object has died, and deletes the vertex buffers whose owning struct
// has died (the garbage collector frees structs, not engine vertex buffers). Each sweep walks
// its list backwards from where it stopped last time, a budget of entries a run.
#include <algorithm>
#include <cmath>

#include "engine/script/builtins_misc.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_draw.h"

using namespace knl;

namespace {

Fn folio_gc_collect{"__folio_gc_collect"};
Fn folio_gc_add_vbuff{"__folio_gc_add_vbuff"};
Fn folio_gc_remove_vbuff{"__folio_gc_remove_vbuff"};
Fn folio_array_find_index{"__folio_array_find_index"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_delete{"ds_list_delete"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_delete{"ds_map_delete"};
Fn weak_ref_create{"weak_ref_create"};
Fn weak_ref_alive{"weak_ref_alive"};
Fn array_length{"array_length"};
Fn array_push{"array_push"};
Fn array_delete{"array_delete"};
Fn vertex_delete_buffer{"vertex_delete_buffer"};

Var v_folio_gc_collect{"__folio_gc_collect"};
Var v_folio_gc_add_vbuff{"__folio_gc_add_vbuff"};
Var v_folio_gc_remove_vbuff{"__folio_gc_remove_vbuff"};
Var current_time{"current_time"};
Var v_cache_check_time{"__folio_cache_check_time"};
Var v_ecache_list{"__folio_ecache_list"}, v_ecache_list_index{"__folio_ecache_list_index"};
Var v_ecache_name_list{"__folio_ecache_name_list"}, v_ecache_name_index{"__folio_ecache_name_index"};
Var v_ecache_dict{"__folio_ecache_dict"};
Var v_mcache_name_list{"__folio_mcache_name_list"}, v_mcache_name_index{"__folio_mcache_name_index"};
Var v_mcache_dict{"__folio_mcache_dict"};
Var v_gc_vbuff_refs{"__folio_gc_vbuff_refs"}, v_gc_vbuff_ids{"__folio_gc_vbuff_ids"};
Var v_gc_vbuff_index{"__folio_gc_vbuff_index"};
Var last_drawn{"last_drawn"};

// One sweep over a list of n entries from a start position: examines max(3, ceil(sqrt(n)))
// entries going backwards and wrapping, asking `gone` of each (which removes the entry when it
// is to go; the next step then looks at the entry before it). Answers the position to keep.
template <class Size, class Gone>
double sweep(Size size, double start, Gone gone)
{
    const double n = size();
    const int budget = int(std::max(3.0, std::ceil(std::sqrt(n))));
    double position = start;
    for (int step = 0; step < budget; ++step) {
        position -= 1;
        if (position < 0) {
            position += size();
            if (position < 0) return 0;
        }
        gone(position);
    }
    return position;
}

// Whether a cache name's map entry is missing or holds a reference to a struct that died.
bool dead_entry(const Value& dict, const Value& name)
{
    const Value weak = ds_map_find_value(dict, name);
    return weak.is_undefined() || !weak_ref_alive(weak).truthy();
}

void sweep_names(const Var& list_var, const Var& index_var, const Var& dict_var)
{
    const Value list = global[list_var], dict = global[dict_var];
    global[index_var] = sweep([&] { return ds_list_size(list).real(); }, global[index_var].get().real(),
                              [&](double position) {
                                  const Value name = ds_list_find_value(list, position);
                                  if (!dead_entry(dict, name)) return;
                                  ds_map_delete(dict, name);
                                  ds_list_delete(list, position);
                              });
}

} // namespace

KNL_SCRIPT(__folio_gc_collect)
{
    const double frame_ms = Game_GetSpeed(1) / 1000;
    const Value now = global[current_time];
    if ((now - global[v_cache_check_time].get()).real() < 0.95 * frame_ms) return f.ret();
    global[v_cache_check_time] = now;

    // Elements not drawn for more than 120 ms leave the list that keeps them alive.
    const Value elements = global[v_ecache_list];
    const auto element_count = [&] { return ds_list_size(elements).real(); };
    global[v_ecache_list_index] =
        sweep(element_count, std::min(global[v_ecache_list_index].get().real(), element_count()), [&](double position) {
            const Value element = ds_list_find_value(elements, position);
            if (element[last_drawn].get() + 120 < now) ds_list_delete(elements, position);
        });

    sweep_names(v_ecache_name_list, v_ecache_name_index, v_ecache_dict);
    sweep_names(v_mcache_name_list, v_mcache_name_index, v_mcache_dict);

    // A registered vertex buffer whose owner died is deleted, then both entries go.
    const Value refs = global[v_gc_vbuff_refs], ids = global[v_gc_vbuff_ids];
    const auto vbuff_count = [&] { return array_length(refs).real(); };
    global[v_gc_vbuff_index] =
        sweep(vbuff_count, std::min(global[v_gc_vbuff_index].get().real(), vbuff_count()), [&](double position) {
            const int at = int(position);
            if (weak_ref_alive(refs.at(at)).truthy()) return;
            folio_draw::ForgetQuads(ids.at(at));
            vertex_delete_buffer(ids.at(at));
            array_delete(refs, at, 1);
            array_delete(ids, at, 1);
        });
    return f.ret();
}

KNL_SCRIPT(__folio_gc_add_vbuff)
{
    array_push(global[v_gc_vbuff_refs].get(), weak_ref_create(f.arg(0)));
    array_push(global[v_gc_vbuff_ids].get(), f.arg(1));
    return f.ret();
}

// Forgets a vertex buffer without deleting it (its owner does) and without moving the sweep.
KNL_SCRIPT(__folio_gc_remove_vbuff)
{
    const Value ids = global[v_gc_vbuff_ids];
    const Value position = folio_array_find_index(ids, f.arg(0));
    if (position >= 0) {
        array_delete(global[v_gc_vbuff_refs].get(), position, 1);
        array_delete(ids, position, 1);
    }
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__folio_gc_collect)
{
    global[v_folio_gc_collect] = Bind(folio_gc_collect.method(), f.self());
    global[v_folio_gc_add_vbuff] = Bind(folio_gc_add_vbuff.method(), f.self());
    global[v_folio_gc_remove_vbuff] = Bind(folio_gc_remove_vbuff.method(), f.self());
}

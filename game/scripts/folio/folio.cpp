// Script file folio: the library's front door. A text and a unique id give the cached element
// for the pair, or a new one; with no arguments at all, a new element with the empty text and
// a fresh "anonymous" id.
#include <string>

#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_draw.h"
#include "game/scripts/folio/folio_escape.h"

using namespace knl;

namespace {

Fn folio{"folio"};
Fn folio_class_element{"__folio_class_element"};
Fn folio_random{"__folio_random"};
Fn to_string{"string"};
Fn floor_{"floor"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_exists{"ds_map_exists"};
Fn weak_ref_alive{"weak_ref_alive"};
Var v_folio{"folio"};
Var v_ecache_dict{"__folio_ecache_dict"};
Var ref{"ref"}, flushed{"flushed"};

} // namespace

KNL_SCRIPT(folio)
{
    const Value dict = global[v_ecache_dict];
    if (f.argc() == 0) {
        Value id;
        do {
            id = Value("anonymous ") + to_string(floor_(999999 * folio_random()));
        } while (ds_map_exists(dict, Value(":") + id).truthy());
        return f.ret(New(folio_class_element, Value(""), id));
    }
    // Texts are looked up here for every label of every frame: a string is its own text, and the
    // cache name is put together at once (the library runs on the main thread only).
    const auto as_text = [](const Value& v) { return v.is_string() ? v : to_string(v); };
    // A text past the library's limit is laid out cut, and cached under its cut form.
    bool cut = false;
    int64_t size = 0;
    const Value text = folio_markup::bounded(as_text(f.arg(0)), &cut, &size);
    const Value id = f.argc() >= 2 ? as_text(f.arg(1)) : Value("default");
    static std::string name;
    name.clear();
    for (const Value* side : {&text, &id}) {
        if (side == &id) name += ':';
        const RefString* held = side->raw().str;
        if (held != nullptr && held->m_text != nullptr) name.append(held->m_text, size_t(held->Length()));
    }
    // A text with a zero byte in it is joined by the operator, which keeps the whole of it.
    const Value key = name.find('\0') == std::string::npos ? Value(name) : text + Value(":") + id;
    const Value weak = ds_map_find_value(dict, key);
    if (!weak.is_undefined() && weak_ref_alive(weak).truthy()) {
        const Value element = weak[ref];
        if (!folio_draw::Truthy(element, flushed)) return f.ret(element);
    }
    if (cut) folio_markup::report_cut(size);
    return f.ret(New(folio_class_element, text, id));
}

KNL_GLOBAL_SCRIPT(folio)
{
    global[v_folio] = Bind(folio.method(), f.self());
}

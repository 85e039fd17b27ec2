// Script file folio_typewriter_add_event: binds an event name to a function, so that a tag of
// that name fires it when the typewriter reaches it. Names of colours and effects are refused
// with a warning, as markup would read them as those.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_typewriter_add_event{"folio_typewriter_add_event"};
Fn folio_error{"__folio_error"};
Fn folio_trace{"__folio_trace"};
Fn variable_global_exists{"variable_global_exists"};
Fn ds_map_create{"ds_map_create"};
Fn ds_map_exists{"ds_map_exists"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_set{"ds_map_set"};
Fn is_method{"is_method"};
Fn script_exists{"script_exists"};
Fn script_get_name{"script_get_name"};
Fn to_string{"string"};
Var v_self{"folio_typewriter_add_event"};
Var v_typewriter_events{"__folio_typewriter_events"}, v_colours{"__folio_colours"}, v_effects{"__folio_effects"};
} // namespace

KNL_SCRIPT(folio_typewriter_add_event)
{
    const Value name = f.arg(0), function = f.arg(1);
    if (!variable_global_exists("__folio_typewriter_events").truthy()) global[v_typewriter_events] = ds_map_create();
    if (!name.is_string()) folio_error("Event names should be strings.\n(Input to script was \"", name, "\")");
    const bool method = is_method(function).truthy();
    if (!method) {
        if (!function.is_number() && !function.is_ref())
            folio_error("Invalid function provided\n(Input datatype was \"", TypeOf(function), "\")");
        if (!script_exists(function).truthy())
            folio_error("Script with asset index ", function, " doesn't exist\n ", to_string(false));
    }
    const Value events = global[v_typewriter_events];
    if (ds_map_exists(global[v_colours].get(), name).truthy()) {
        folio_trace("WARNING! Event name \"", name, "\" has already been defined as a colour");
        return f.ret();
    }
    if (ds_map_exists(global[v_effects].get(), name).truthy()) {
        folio_trace("WARNING! Event name \"", name, "\" has already been defined as an effect");
        return f.ret();
    }
    const Value previous = ds_map_find_value(events, name);
    if (!previous.is_undefined()) {
        const Value shown = is_method(previous).truthy() ? to_string(previous) : script_get_name(previous);
        folio_trace("WARNING! Overwriting event [", name, "] tied to \"", shown, "\"");
    }
    ds_map_set(events, name, function);
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_typewriter_add_event)
{
    global[v_self] = Bind(folio_typewriter_add_event.method(), f.self());
}

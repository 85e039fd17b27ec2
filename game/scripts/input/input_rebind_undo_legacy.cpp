// Script file input_rebind_undo_legacy: puts back what the last legacy rebinding of the player the
// last rebinding call touched replaced (the target slot's old binding and, after a collision,
// the colliding slot's); and its retired name input_rebind_undo.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn self_fn{"input_rebind_undo_legacy"};
Fn retired_fn{"input_rebind_undo"};
Fn binding_overwrite{"__input_binding_overwrite"};
Var m_rebind_source{"rebind_source"};
Var m_rebind_verb{"rebind_verb"};
Var m_rebind_alternate{"rebind_alternate"};
Var m_rebind_backup_val{"rebind_backup_val"};
Var m_rebind_backup_collision_ref{"rebind_backup_collision_ref"};
Var m_rebind_backup_collision_val{"rebind_backup_collision_val"};
Var m_rebind_backup_collision_verb{"rebind_backup_collision_verb"};
Var m_rebind_backup_collision_alternate{"rebind_backup_collision_alternate"};

RValue& failed(Frame& f)
{
    input_trace("Rebinding undo failed");
    return f.ret(Value(false));
}

} // namespace

// The copies are made in place and the backups are kept, so a second undo repeats the first.
// A target that was empty when the rebinding started is emptied again, and a colliding slot
// the rebinding emptied gets its binding back.
KNL_SCRIPT(input_rebind_undo_legacy)
{
    Value player = global[g_rebind_last_player];
    if (!player.is_struct() || !InstanceOf(player, class_player)) return failed(f);
    const Value source = player[m_rebind_source];
    if (source.is_undefined()) return failed(f);
    const Value verb = player[m_rebind_verb], alternate = player[m_rebind_alternate];
    const Value source_verbs = variable_struct_get(player[m_config], SourceName(source));
    if (!source_verbs.is_struct()) return failed(f);
    const Value slots = variable_struct_get(source_verbs, verb);
    if (!slots.is_array() || !(alternate >= Value(0) && alternate < Value(LengthOf(slots)))) return failed(f);
    const Value found = slots.at(alternate.to_int());
    if (!found.is_struct()) return failed(f);

    const Value collision = player[m_rebind_backup_collision_ref];
    if (collision.is_struct()) {
        input_trace("Rebinding undoing collision");
        binding_overwrite(player[m_rebind_backup_collision_val], collision);
        const Value collision_verb = player[m_rebind_backup_collision_verb];
        const Value collision_alternate = player[m_rebind_backup_collision_alternate];
        const Value held = player[m_get_binding](source, collision_verb, collision_alternate);
        if (!held.is_struct()) player[m_set_binding](source, collision_verb, collision_alternate, collision);
    }
    const Value backup = player[m_rebind_backup_val];
    input_trace("Rebinding undo successful (source=", source, ", verb=", verb, ", alternate=", alternate, "). Overwriting ",
                found, " with backup ", backup);
    if (backup.is_struct()) binding_overwrite(backup, found);
    else player[m_set_binding](source, verb, alternate, Value());
    return f.ret(Value(true));
}

// input_rebind_undo(): retired.
KNL_SCRIPT(input_rebind_undo)
{
    Fail({"input_rebind_undo() has been deprecated, please use input_rebind_undo_legacy() instead\nThis feature will be "
          "replaced in a future update"});
}

KNL_GLOBAL_SCRIPT(input_rebind_undo_legacy)
{
    Publish(f, self_fn);
    Publish(f, retired_fn);
}

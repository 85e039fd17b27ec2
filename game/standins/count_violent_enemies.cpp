// Stand-in for the menu helper count_violent_enemies until the menu helpers are written: counts
// the enemy cards of `enemyIDList` that still exist.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var enemyIDList{"enemyIDList"};

Fn ds_exists{"ds_exists"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn instance_exists{"instance_exists"};
Fn variable_global_exists{"variable_global_exists"};

// ds_type_list
constexpr int k_list_type = 2;

} // namespace

KNL_SCRIPT(count_violent_enemies)
{
    int count = 0;
    if (!variable_global_exists("enemyIDList").truthy()) return f.ret(Value(0));
    const Value list = global[enemyIDList];
    if (!ds_exists(list, k_list_type).truthy()) return f.ret(Value(0));
    for (int i = 0; i < ds_list_size(list).to_int(); ++i)
        if (instance_exists(ds_list_find_value(list, i)).truthy()) ++count;
    return f.ret(Value(count));
}

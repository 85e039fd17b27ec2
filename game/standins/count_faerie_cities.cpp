// Stand-in for the menu helper count_faerie_cities until the menu helpers are written: counts the
// cards of type "City" on the board, the void's nests and hives and the ancient empire left out.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var key{"key"};
Var type{"type"};

} // namespace

KNL_SCRIPT(count_faerie_cities)
{
    int count = 0;
    With(knl_asset::object::oCard, [&] {
        const Value own = f[key];
        if (f[type] == "City" && own != "cVoidNest" && own != "cVoidHive" && own != "cAncientEmpire") ++count;
    });
    return f.ret(Value(count));
}

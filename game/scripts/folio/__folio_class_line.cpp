// Script file __folio_class_line: the record of one laid-out line of a page; the layout fills
// its members.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_class_line{"__folio_class_line"};
Var v_folio_class_line{"__folio_class_line"};
Var start_char{"start_char"}, last_char{"last_char"}, y{"y"}, width{"width"}, height{"height"}, halign{"halign"};
} // namespace

KNL_CONSTRUCTOR(__folio_class_line)
{
    f[start_char] = 0;
    f[last_char] = 0;
    f[y] = 0;
    f[width] = 0;
    f[height] = 0;
    f[halign] = 0;
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__folio_class_line)
{
    global[v_folio_class_line] = Bind(folio_class_line.method(), f.self());
}

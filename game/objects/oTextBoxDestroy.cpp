// oTextBoxDestroy, the fading copy a closing text box leaves: it fades out and ends itself in the
// box drawing, and takes no input.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var y{"y"}, depth{"depth"};
Fn text_box_create{"text_box_create"};
Fn text_box_draw{"text_box_draw"};
} // namespace

KNL_EVENT(oTextBoxDestroy, Create, 0) { text_box_create(); }

KNL_EVENT(oTextBoxDestroy, Draw, 64)
{
    f[depth] = -f[y] - f[y] - f[y] - f[y];
    text_box_draw();
}

// oTextBoxTutorial, the box of a tutorial step: it announces itself, opens its step's video once,
// counts the steps until it offers its close mark, and closes the video when it goes.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var y{"y"}, depth{"depth"}, videoOpened{"videoOpened"}, videoFile{"videoFile"}, destroyTimer{"destroyTimer"};
Fn text_box_create{"text_box_create"};
Fn text_box_draw{"text_box_draw"};
Fn text_box_destroy{"text_box_destroy"};
Fn audio_play_sound{"audio_play_sound"};
Fn video_open{"video_open"};
Fn video_close{"video_close"};
Fn instance_exists{"instance_exists"};
} // namespace

KNL_EVENT(oTextBoxTutorial, Create, 0)
{
    text_box_create();
    f[videoOpened] = false;
    f[videoFile] = "";
    audio_play_sound(knl_asset::sound::sndHover, 0, false);
}

// The requester sets the video after the Create event, so it is opened at the next Begin Step.
KNL_EVENT(oTextBoxTutorial, Step, 1)
{
    if (!Value(f[videoOpened]).truthy() && Value(f[videoFile]) != "") {
        video_open(f[videoFile]);
        f[videoOpened] = true;
    }
}

KNL_EVENT(oTextBoxTutorial, Step, 0) { f[destroyTimer] -= 1; }

// While the spell choice takes the window, a tutorial box open on the board waits unseen: drawn,
// it would lie over the choice's title and its middle card, and under the choice's prompt. It
// shows again, as it was, once the choice is made.
KNL_EVENT(oTextBoxTutorial, Draw, 64)
{
    f[depth] = -f[y] - f[y] - f[y] - f[y];
    if (instance_exists(knl_asset::object::oSpellChoice).truthy()) return;
    text_box_draw();
}

KNL_EVENT(oTextBoxTutorial, Destroy, 0)
{
    text_box_destroy();
    video_close();
}

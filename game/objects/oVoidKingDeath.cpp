// oVoidKingDeath and oVoidKingLineart: the void king's fall. Play freezes and every overlay and
// night closes; for 180 steps map pings go out from the king every 31 steps while a text types
// itself far outside every view, so that only its voice is heard; then the death animation plays
// once with its sound. At its end the witch's own music returns and the first defeat of the run
// opens the victory screen, which keeps the freeze; a later defeat rewards at once and resumes
// play. The line-art overlay a living king card wears only pulses in depth and alpha.
#include "engine/script/knl/knl.h"
#include "game/objects/screen_takeover.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

Var x{"x"}, y{"y"}, depth{"depth"}, image_speed{"image_speed"}, image_alpha{"image_alpha"};
Var pingTimer{"pingTimer"}, pingTimerSet{"pingTimerSet"}, createPingsTimer{"createPingsTimer"};
Var playerPaused{"playerPaused"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"}, daySpeed{"daySpeed"};
Var voidKingMusic{"voidKingMusic"}, voidBG{"voidBG"}, currentWitch{"currentWitch"}, voidKingDefeated{"voidKingDefeated"};
Var stop{"stop"}, loop{"loop"}, play_music{"play_music"};
Var typewriter_in{"typewriter_in"}, typewriter_sound{"typewriter_sound"}, draw{"draw"}, flush{"flush"};

Fn instance_destroy{"instance_destroy"}, instance_create_layer{"instance_create_layer"};
Fn folio{"folio"}, set_font_string{"set_font_string"}, audio_play_sound{"audio_play_sound"};
Fn audio_sound_pitch{"audio_sound_pitch"}, sound_limiter{"sound_limiter"}, create_card{"create_card"}, wave{"wave"};

const Value k_music = object::oMusic;

// The king's words: never seen, only heard through the typewriter's voice.
Value voice_text()
{
    return Value("[") + set_font_string(knl_asset::font::fLarge) + "][fa_center][fa_middle][c_black]" +
           "This is text for the Void King to speak.";
}

} // namespace

KNL_EVENT(oVoidKingDeath, Create, 0)
{
    game::screens::take_over(f, false, false);
    With(Value(object::oVoidKingLineart), [] { instance_destroy(); });
    f[image_speed] = 0;
    f[depth] = -1;
    f[pingTimer] = 30;
    f[pingTimerSet] = Value(f[pingTimer]);
    f[createPingsTimer] = f[pingTimer] * 6;
    With(k_music, [&] {
        f[stop](0.5);
        f[loop] = false;
    });
    global[voidKingMusic] = false;
    global[voidBG] = false;
    // The voice comes from a fresh element: one of an earlier defeat may still sit in the cache,
    // typed out already, and would stay silent.
    folio(voice_text())[flush]();
}

KNL_EVENT(oVoidKingDeath, Step, 0)
{
    if (f[createPingsTimer] > 0) {
        f[createPingsTimer] -= 1;
        if (f[pingTimer] > 0) {
            f[pingTimer] -= 1;
        } else {
            f[pingTimer] = Value(f[pingTimerSet]);
            instance_create_layer(f[x], f[y], "Instances", object::oPing);
        }
        Value voice = folio(voice_text());
        voice[typewriter_in](0.3, 0);
        voice[typewriter_sound](sound::sndHeraldTyping, 7800, 0.7, 0.9);
        voice[draw](-998001, -998001);
        With(Value(object::oAlert), [&] { f[image_alpha] = 0.4; });
        return;
    }
    if (f[image_speed] != 1) {
        const Value death = audio_play_sound(sound::sndCoin, 0, false);
        audio_sound_pitch(death, 0.8);
    }
    f[image_speed] = 1;
}

KNL_EVENT(oVoidKingDeath, Other, 7)
{
    instance_destroy();
    const Value witch = global[currentWitch];
    Value track = sound::musHeartfeltIncantation;
    if (witch == "celestial") track = sound::musCelestial;
    if (witch == "chaos") track = sound::musChaos;
    if (witch == "chef") track = sound::musChef;
    With(k_music, [&] { f[play_music](track, 1); });
    if (!global[voidKingDefeated].get().truthy()) {
        instance_create_layer(f[x], f[y], "Instances", object::oVictoryScreen);
        return;
    }
    sound_limiter(sound::sndMorning);
    create_card("cBanishment", f[x], f[y], true, false);
    create_card("cLighthouseFilled", f[x], f[y], true, false);
    global[playerPaused] = false;
    global[cameraCanPan] = true;
    global[cameraCanZoom] = true;
    global[daySpeed] = 1;
}

KNL_EVENT(oVoidKingLineart, Step, 0)
{
    f[depth] = wave(-5, -10, 1.5, 0);
    f[image_alpha] = wave(0.8, 1, 1.5, 0);
}

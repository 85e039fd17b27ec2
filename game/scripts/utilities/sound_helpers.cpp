// Script file sound_helpers: one voice at a time for sound effects, a music fade-out, and keeping
// a track inside its loop region.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var v_sound_limiter{"sound_limiter"};
Var v_stop_music{"stop_music"};
Var v_loop_audio{"loop_audio"};

Fn sound_limiter{"sound_limiter"};
Fn stop_music{"stop_music"};
Fn loop_audio{"loop_audio"};
Fn audio_is_playing{"audio_is_playing"};
Fn audio_stop_sound{"audio_stop_sound"};
Fn audio_play_sound{"audio_play_sound"};
Fn audio_sound_gain{"audio_sound_gain"};
Fn audio_sound_get_gain{"audio_sound_get_gain"};
Fn audio_sound_get_track_position{"audio_sound_get_track_position"};
Fn audio_sound_set_track_position{"audio_sound_set_track_position"};

} // namespace

// function sound_limiter(snd) {
//     if (audio_is_playing(snd)) audio_stop_sound(snd);
//     return audio_play_sound(snd, 0, false);
// }
KNL_SCRIPT(sound_limiter)
{
    Value snd = f.arg(0);
    if (audio_is_playing(snd).truthy()) audio_stop_sound(snd);
    return f.ret(audio_play_sound(snd, 0, false));
}

// function stop_music(snd = noone) {
//     if (snd == noone) exit;
//     if (audio_is_playing(snd)) {
//         audio_sound_gain(snd, 0, 300);
//         if (audio_sound_get_gain(snd) == 0) audio_stop_sound(snd);
//     }
// }
// The gain is read right after the fade is asked for, so only a sound already silent stops now;
// an audible one fades and a later call stops it.
KNL_SCRIPT(stop_music)
{
    Value snd = f.arg(0);
    if (snd.is_undefined()) snd = noone.number;
    if (snd == noone.number) return f.ret();
    if (audio_is_playing(snd).truthy()) {
        audio_sound_gain(snd, 0, 300);
        if (audio_sound_get_gain(snd) == 0) audio_stop_sound(snd);
    }
    return f.ret();
}

// function loop_audio(snd, loop_start, loop_length) {
//     var pos = audio_sound_get_track_position(snd);
//     if (pos > loop_start + loop_length) audio_sound_set_track_position(snd, pos - loop_length);
// }
KNL_SCRIPT(loop_audio)
{
    Value snd = f.arg(0);
    Value pos = audio_sound_get_track_position(snd);
    if (pos > f.arg(1) + f.arg(2)) audio_sound_set_track_position(snd, pos - f.arg(2));
    return f.ret();
}

KNL_GLOBAL_SCRIPT(sound_helpers)
{
    global[v_sound_limiter] = Bind(sound_limiter.method(), f.self());
    global[v_stop_music] = Bind(stop_music.method(), f.self());
    global[v_loop_audio] = Bind(loop_audio.method(), f.self());
}

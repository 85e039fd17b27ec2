// oMusic: the music director, one persistent instance for the whole game. It plays the title
// theme and beats a pulse from it for the title sparkles, rotates the five gameplay tracks on
// the board (never one twice running, with a silent wait between them), starts and fades the
// board's ambience, plays the opening, battle, record and endgame tracks other objects ask for,
// and keeps everything it plays at the music group's gain.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace sound = knl_asset::sound;

Var ambience_sound_id{"ambience_sound_id"}, music_sound_id{"music_sound_id"}, title_sound_id{"title_sound_id"};
Var last_played_gameplay_track{"last_played_gameplay_track"};
Var fading_out_ambience_count{"fading_out_ambience_count"}, fading_out_music_count{"fading_out_music_count"};
Var fading_out_title_music_count{"fading_out_title_music_count"};
Var play_next_count{"play_next_count"}, reset_music_count{"reset_music_count"};
Var title_sync{"title_sync"}, music_pulse{"music_pulse"}, last_gain_value{"last_gain_value"}, loop{"loop"};
Var setup_gameplay_music{"setup_gameplay_music"}, play_title_music{"play_title_music"}, stop{"stop"};
Var stop_title{"stop_title"}, play_music{"play_music"}, play_battle_music{"play_battle_music"};
Var switch_music{"switch_music"}, previousRoom{"previousRoom"};
Var _current_sound{"_current_sound"}, v_sound{"sound"}, v_loop{"loop"}, v_gain{"gain"}, v_offset{"offset"};
Var room{"room"}, playingRecordID{"playingRecordID"}, productionToggled{"productionToggled"};
Var newSaveOpening{"newSaveOpening"};

Fn SyncInit{"SyncInit"}, SyncCheck{"SyncCheck"};
Fn audio_group_get_gain{"audio_group_get_gain"};
Fn audio_play_sound{"audio_play_sound"}, audio_play_sound_ext{"audio_play_sound_ext"};
Fn audio_sound_gain{"audio_sound_gain"}, audio_stop_sound{"audio_stop_sound"}, audio_is_playing{"audio_is_playing"};
Fn audio_sound_set_track_position{"audio_sound_set_track_position"}, audio_sound_length{"audio_sound_length"};
Fn audio_sound_loop{"audio_sound_loop"}, audio_sound_loop_start{"audio_sound_loop_start"};
Fn audio_sound_loop_end{"audio_sound_loop_end"};
Fn call_later{"call_later"}, choose{"choose"}, irandom_range{"irandom_range"};
Fn instance_exists{"instance_exists"};
namespace builtin {
Fn ceil{"ceil"}, floor{"floor"};
}

constexpr int k_music_group = 1;
const Value k_music = knl_asset::object::oMusic;
const Value k_board = knl_asset::room::Main;
const Value k_title = knl_asset::room::Title;

Value group_gain() { return audio_group_get_gain(k_music_group); }
bool playing(const Value& v) { return audio_is_playing(v).truthy(); }
// A missing or undefined fade is no fade.
Value fade_of(const Frame& f, int i) { return f.arg(i).is_undefined() ? Value(0) : f.arg(i); }

// The track's length up to the next whole second, in frames (60 a second whatever the speed).
Value length_in_frames(const Value& snd) { return builtin::ceil(audio_sound_length(snd)) * 60; }

// The delayed stop of stop and stop_title, bound to a struct that holds the faded instance, so
// it ends that instance only, whatever plays by then.
KNL_METHOD(delayed_stop)
{
    audio_stop_sound(f[_current_sound]);
    return f.ret();
}

// Fades an instance to silence over fade seconds and stops it then, or stops it at once.
void fade_and_stop(const Value& instance, const Value& fade)
{
    if (fade != 0) {
        audio_sound_gain(instance, 0, fade * 1000);
        const Value stopper = Struct({{_current_sound, instance}});
        call_later(fade, time_source_units_seconds, Bind(Method(delayed_stop), stopper), false);
    } else {
        audio_stop_sound(instance);
    }
}

// setup_gameplay_music(immediate = true): on the board, the next track of the rotation (the
// same one again while loop is set) and when it starts.
KNL_METHOD(music_setup_gameplay_music)
{
    const Value immediate = f.arg(0).is_undefined() ? Value(true) : f.arg(0);
    if (f[room] != k_board) return f.ret();
    if (f[last_played_gameplay_track] == -1 || !Value(f[loop]).truthy()) {
        Value next = f[last_played_gameplay_track];
        while (next == f[last_played_gameplay_track])
            next = choose(Value(sound::musCuriousCoven), Value(sound::musHeartfeltIncantation), Value(sound::musCelestial),
                          Value(sound::musChef), Value(sound::musChaos));
        f[last_played_gameplay_track] = next;
    }
    const Value wait = immediate.truthy() ? Value(1) : irandom_range(30, 90);
    if (Value(f[loop]).truthy()) f[play_next_count] = 1;
    else f[play_next_count] = wait * 60;
    return f.ret();
}

// play_title_music(): the title theme, looped, from 1.2 seconds in. The caller makes sure it
// is not playing already.
KNL_METHOD(music_play_title_music)
{
    f[title_sound_id] = audio_play_sound(sound::musTitle, 1, true);
    audio_sound_gain(f[title_sound_id], group_gain(), 0);
    audio_sound_set_track_position(f[title_sound_id], 1.2);
    return f.ret();
}

// stop(fade = 0): the rotation's timers off, the current music faded and stopped, and the
// playing record card switched off.
KNL_METHOD(music_stop)
{
    const Value fade = fade_of(f, 0);
    f[play_next_count] = -1;
    f[reset_music_count] = -1;
    if (playing(f[music_sound_id])) fade_and_stop(f[music_sound_id], fade);
    const Value record = global[playingRecordID];
    if (f[room] == k_board && record != -1 && instance_exists(record).truthy()) record[productionToggled] = false;
    return f.ret();
}

// stop_title(fade = 0): the title theme faded and stopped.
KNL_METHOD(music_stop_title)
{
    if (playing(f[title_sound_id])) fade_and_stop(f[title_sound_id], fade_of(f, 0));
    return f.ret();
}

// play_music(sound, fade = 0): the sound once as the current music, with the end-of-track timer.
KNL_METHOD(music_play_music)
{
    const Value snd = f.arg(0);
    const Value fade = fade_of(f, 1);
    f[play_next_count] = -1;
    if (fade != 0) {
        f[music_sound_id] = audio_play_sound(snd, 1, false, 0);
        audio_sound_gain(f[music_sound_id], 0, 0);
        audio_sound_gain(f[music_sound_id], group_gain(), fade * 1000);
    } else {
        f[music_sound_id] = audio_play_sound(snd, 1, false);
        audio_sound_gain(f[music_sound_id], group_gain(), 0);
    }
    f[reset_music_count] = length_in_frames(snd);
    f[last_played_gameplay_track] = snd;
    return f.ret();
}

// The battle track, looping its section and never handing over to the rotation.
KNL_METHOD(music_start_battle)
{
    const Value music = k_music;
    music[play_music](Value(sound::musBattle), 0);
    music[reset_music_count] = 0;
    audio_sound_loop(f[music_sound_id], true);
    audio_sound_loop_start(f[music_sound_id], 7.013);
    audio_sound_loop_end(f[music_sound_id], 231.429);
    return f.ret();
}

// play_battle_music(fade = 0): the old music fades out completely before the battle begins.
KNL_METHOD(music_play_battle_music)
{
    const Value fade = fade_of(f, 0);
    const Value music = k_music;
    music[stop](fade);
    const Value starter = Bind(Method(music_start_battle), f.self());
    if (fade != 0) call_later(fade, time_source_units_seconds, starter, false);
    else starter();
    return f.ret();
}

// switch_music(sound, fade = 0): a cross-fade over the same time.
KNL_METHOD(music_switch_music)
{
    const Value fade = fade_of(f, 1);
    f[stop](fade);
    f[play_music](f.arg(0), fade);
    return f.ret();
}

// Counts a fade-out counter down; true on the step it reaches 0.
bool count_down(Frame& f, const Var& counter)
{
    if (!(f[counter] > 0)) return false;
    f[counter] -= 1;
    return f[counter] == 0;
}

// The ambience's parameter struct for audio_play_sound_ext.
Value ambience_params(const Value& offset)
{
    return Struct({{v_sound, Value(sound::ambBoard)}, {v_loop, true}, {v_gain, 0}, {v_offset, offset}});
}

} // namespace

KNL_EVENT(oMusic, Create, 0)
{
    f[ambience_sound_id] = -1;
    f[music_sound_id] = -1;
    f[title_sound_id] = -1;
    f[last_played_gameplay_track] = -1;
    f[fading_out_ambience_count] = 0;
    f[fading_out_music_count] = 0;
    f[fading_out_title_music_count] = 0;
    f[play_next_count] = 0;
    f[reset_music_count] = 0;
    f[title_sync] = SyncInit(124, 0);
    f[music_pulse] = false;
    f[last_gain_value] = group_gain();
    f[loop] = false;
    f[setup_gameplay_music] = Bind(Method(music_setup_gameplay_music), f.self());
    f[play_title_music] = Bind(Method(music_play_title_music), f.self());
    f[stop] = Bind(Method(music_stop), f.self());
    f[stop_title] = Bind(Method(music_stop_title), f.self());
    f[play_music] = Bind(Method(music_play_music), f.self());
    f[play_battle_music] = Bind(Method(music_play_battle_music), f.self());
    f[switch_music] = Bind(Method(music_switch_music), f.self());
    f[previousRoom] = -1;
}

KNL_EVENT(oMusic, Step, 0)
{
    // Fade-outs end: the ambience's instance, every instance of the faded track, the title's.
    if (count_down(f, fading_out_ambience_count)) audio_stop_sound(f[ambience_sound_id]);
    if (count_down(f, fading_out_music_count)) audio_stop_sound(f[last_played_gameplay_track]);
    if (count_down(f, fading_out_title_music_count)) audio_stop_sound(f[title_sound_id]);

    // The scheduled track starts, on the board only.
    if (count_down(f, play_next_count) && f[room] == k_board) {
        f[music_sound_id] = audio_play_sound(f[last_played_gameplay_track], 1, false);
        audio_sound_gain(f[music_sound_id], group_gain(), 0);
        f[reset_music_count] = length_in_frames(f[last_played_gameplay_track]);
    }

    // The track is over: the next one of the rotation.
    if (count_down(f, reset_music_count)) f[setup_gameplay_music](false);

    // The beat of the title theme, two beats at 124 a minute.
    if (f[room] == k_title && playing(f[title_sound_id])) f[music_pulse] = SyncCheck(f[title_sync], f[title_sound_id], 1);

    // A change of the music volume reaches everything playing at once, ending a running fade.
    const Value gain = group_gain();
    if (f[last_gain_value] != gain) {
        for (const Var* v : {&music_sound_id, &title_sound_id, &ambience_sound_id})
            if (playing(f[*v])) audio_sound_gain(f[*v], gain, 0);
    }
    f[last_gain_value] = gain;
}

// Room start: the board's ambience and music on entering it, fades on leaving it, the title
// theme faded everywhere but the title.
KNL_EVENT(oMusic, Other, 4)
{
    if (f[previousRoom] != f[room]) {
        if (f[room] == k_board) {
            if (!playing(sound::ambBoard)) {
                const Value offset = irandom_range(0, builtin::floor(audio_sound_length(sound::ambBoard) / 2));
                f[ambience_sound_id] = audio_play_sound_ext(ambience_params(offset));
                audio_sound_gain(f[ambience_sound_id], group_gain(), 3000);
            }
            if (Value(global[newSaveOpening]).truthy()) {
                f[play_next_count] = -1;
                f[reset_music_count] = -1;
                f[music_sound_id] = audio_play_sound(sound::musOpening, 1, true);
                audio_sound_gain(f[music_sound_id], group_gain(), 0);
                f[last_played_gameplay_track] = sound::musOpening;
            } else {
                f[setup_gameplay_music](true);
            }
        } else {
            if (playing(f[ambience_sound_id])) {
                audio_sound_gain(f[ambience_sound_id], 0, 1000);
                f[fading_out_ambience_count] = 60;
            }
            if (playing(f[music_sound_id])) {
                audio_sound_gain(f[music_sound_id], 0, 1000);
                f[fading_out_music_count] = 60;
            }
        }
    }
    if (f[room] != k_title && playing(f[title_sound_id])) {
        audio_sound_gain(f[title_sound_id], 0, 1000);
        f[fading_out_title_music_count] = 60;
    }
    f[loop] = false;
}

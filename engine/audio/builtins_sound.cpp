// The audio built-ins: each reads its arguments, calls one operation of the audio interface
// layer and writes its result.
#include "engine/audio/builtins_sound.h"

#include <cmath>
#include <iterator>

#include "engine/audio/builtin_results.h"
#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

namespace {

using Args = RValue*;

using namespace audio_results;

void set_text(RValue& result, const std::string& text) { RValue_AssignString(&result, text.c_str()); }

bool sound_exists(int32_t index) { return AudioInterface_SoundExists(index); }

// A sound argument: strict checks that the sound exists; type-only does not.
int32_t sound_arg(Args args, int i, bool strict)
{
    return GetArgRefIndexChecked(args, i, k_RefSound, sound_exists, !strict, false);
}

// An optional gain, offset or pitch: the number as a float, raised to 0 (a NaN becomes 0).
double non_negative(Args args, int i)
{
    float f = float(QJGR(args, i));
    return f > 0.0f ? double(f) : 0.0;
}

// The optional trailing arguments of the play built-ins, read from the last down to `first`
// when the call has between first + 1 and first + 4 arguments; an undefined one is skipped.
void read_optional(int argc, Args args, int first, SoundPlayParams* p)
{
    if (argc < first + 1 || argc > first + 4) return;
    for (int i = argc - 1; i >= first; --i) {
        if (args[i].Is(RValueKind::Undefined)) continue;
        switch (i - first) {
        case 3: p->listener_mask = QJGU32(args, i); break;
        case 2: p->pitch = non_negative(args, i); break;
        case 1: p->offset = non_negative(args, i); break;
        case 0: p->gain = non_negative(args, i); break;
        }
    }
}

void audio_play_sound(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    if (argc < 3) {
        RaiseError("audio_play_sound requires at least 3 arguments");
        return;
    }
    SoundPlayParams p;
    SoundPlayParams_Init(&p);
    p.sound = sound_arg(args, 0, true);
    p.priority = QJGR(args, 1);
    p.loop = QJGB(args, 2);
    read_optional(argc, args, 3, &p);
    set_number(result, AudioInterface_PlaySound(p));
}

void audio_play_sound_at(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    if (argc < 9) {
        RaiseError("audio_play_sound_at requires at least 9 arguments");
        return;
    }
    SoundPlayParams p;
    SoundPlayParams_Init(&p);
    p.kind = 1;
    p.sound = sound_arg(args, 0, true);
    p.loop = QJGB(args, 7);
    p.priority = QJGR(args, 8);
    p.x = float(QJGR(args, 1));
    p.y = float(QJGR(args, 2));
    p.z = float(QJGR(args, 3));
    p.falloff_ref = float(QJGR(args, 4));
    p.falloff_max = float(QJGR(args, 5));
    p.falloff_factor = float(QJGR(args, 6));
    read_optional(argc, args, 9, &p);
    set_number(result, AudioInterface_PlaySound(p));
}

void audio_play_sound_on(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    if (argc < 4) {
        RaiseError("audio_play_sound_on requires at least 4 arguments");
        return;
    }
    SoundPlayParams p;
    SoundPlayParams_Init(&p);
    p.kind = 2;
    p.emitter = QJGI32(args, 0);
    p.sound = sound_arg(args, 1, false);
    p.loop = QJGB(args, 2);
    p.priority = QJGR(args, 3);
    if (AudioInterface_EmitterExists(p.emitter))
        p.listener_mask = uint32_t(AudioInterface_EmitterGetListenerMask(p.emitter));
    read_optional(argc, args, 4, &p);
    set_number(result, AudioInterface_PlaySound(p));
}

void audio_play_sound_ext(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    if (argc < 1 || !args[0].Is(RValueKind::Object) || args[0].obj == nullptr) {
        RaiseError("Error: audio_play_sound_ext -> argument must be a struct");
        return;
    }
    SoundPlayParams p;
    if (!SoundPlayParams_FromStruct(args[0].obj, &p)) return;
    set_number(result, AudioInterface_PlaySound(p));
}

// ---- id operations ----

void audio_stop_sound(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_StopSound(PaddedArgs(argc, args, 1).i(0));
}
void audio_pause_sound(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_PauseSound(PaddedArgs(argc, args, 1).i(0));
}
void audio_resume_sound(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_ResumeSound(PaddedArgs(argc, args, 1).i(0));
}
void audio_stop_all(RValue&, CInstance*, CInstance*, int, Args) { AudioInterface_StopAll(false); }
void audio_pause_all(RValue&, CInstance*, CInstance*, int, Args) { AudioInterface_PauseAll(); }
void audio_resume_all(RValue&, CInstance*, CInstance*, int, Args) { AudioInterface_ResumeAll(); }
void audio_is_playing(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_IsPlaying(PaddedArgs(argc, args, 1).i(0)) ? 1 : 0);
}
void audio_is_paused(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_IsPaused(PaddedArgs(argc, args, 1).i(0)) ? 1 : 0);
}

void audio_exists(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 1);
    RValue* v = a.get();
    int32_t index = -1;
    // Lenient: undefined, a struct or another kind of reference names nothing, quietly.
    if (!v->Is(RValueKind::Undefined) && !v->Is(RValueKind::Object)) index = int32_t(RValue_ToRefIndex(v, 0, k_RefSound, true));
    set_number(result, index >= 0 && AudioInterface_SoundExists(index) ? 1 : 0);
}

void audio_sound_is_playable(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_SoundExists(PaddedArgs(argc, args, 1).i(0)) ? 1 : 0);
}
void audio_get_name(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_text(result, AudioInterface_GetSoundName(PaddedArgs(argc, args, 1).i(0)));
}
void audio_get_type(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GetSoundType(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sound_get_audio_group(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_int32(result, AudioInterface_GetSoundGroup(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sound_length(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GetSoundLength(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sound_gain(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 3);
    AudioInterface_SetGain(a.i(0), a.f(1), a.i(2));
}
void audio_sound_get_gain(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GetGain(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sound_pitch(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_SetPitch(a.i(0), a.f(1));
}
void audio_sound_get_pitch(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GetPitch(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sound_set_track_position(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_SetTrackPosition(a.i(0), a.f(1));
}
void audio_sound_get_track_position(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GetTrackPosition(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sound_loop(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_SetLoop(a.i(0), a.b(1));
}
void audio_sound_get_loop(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_bool(result, AudioInterface_GetLoop(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sound_loop_start(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_SetLoopStart(a.i(0), QJGR(a.get(), 1));
}
void audio_sound_loop_end(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_SetLoopEnd(a.i(0), QJGR(a.get(), 1));
}
void audio_sound_get_loop_start(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GetLoopStart(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sound_get_loop_end(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GetLoopEnd(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sound_set_listener_mask(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    AudioInterface_SetSoundListenerMask(a.i(0), int32_t(a.u(1)));
}
void audio_sound_get_listener_mask(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_int32(result, AudioInterface_GetSoundListenerMask(PaddedArgs(argc, args, 1).i(0)));
}
void audio_falloff_set_model(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_SetFalloffModel(PaddedArgs(argc, args, 1).i(0));
}
void audio_channel_num(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_SetChannelCount(PaddedArgs(argc, args, 1).i(0));
}
void audio_system(RValue& result, CInstance*, CInstance*, int, Args) { set_int32(result, AudioInterface_GetSystem()); }
void audio_system_is_available(RValue& result, CInstance*, CInstance*, int, Args)
{
    set_bool(result, AudioInterface_IsAvailable());
}
void audio_system_is_initialised(RValue& result, CInstance*, CInstance*, int, Args) { set_bool(result, true); }
void lin_to_db(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 1);
    set_number(result, AudioInterface_GainToDecibels(QJGR(a.get(), 0)));
}
void db_to_lin(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 1);
    set_number(result, AudioInterface_DecibelsToGain(QJGR(a.get(), 0)));
}

// ---- audio groups ----

void audio_group_load(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_bool(result, AudioInterface_LoadGroup(PaddedArgs(argc, args, 1).i(0)));
}
void audio_group_unload(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_bool(result, AudioInterface_UnloadGroup(PaddedArgs(argc, args, 1).i(0)));
}
void audio_group_is_loaded(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_bool(result, AudioInterface_GroupIsLoaded(PaddedArgs(argc, args, 1).i(0)));
}
void audio_group_load_progress(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GroupGetLoadProgress(PaddedArgs(argc, args, 1).i(0)));
}
void audio_group_name(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_text(result, AudioInterface_GroupGetName(PaddedArgs(argc, args, 1).i(0)));
}
void audio_group_stop_all(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_GroupStopAll(PaddedArgs(argc, args, 1).i(0));
}
void audio_group_set_gain(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 3);
    AudioInterface_GroupSetGain(a.i(0), a.f(1), a.i(2));
}
void audio_group_get_gain(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_GroupGetGain(PaddedArgs(argc, args, 1).i(0)));
}
void audio_group_get_assets(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_int32_array(result, AudioInterface_GroupGetAssets(PaddedArgs(argc, args, 1).i(0)));
}

// ---- debugging and the older music interface ----

void audio_debug(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_SetDebugView(PaddedArgs(argc, args, 1).b(0));
}
void audio_sync_group_debug(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_SetSyncGroupDebug(PaddedArgs(argc, args, 1).i(0));
    set_number(result, 0);
}

#define KNL_DEPRECATED(name)                                                   \
    void name(RValue&, CInstance*, CInstance*, int, Args)                      \
    {                                                                          \
        DebugConsole().Output("%s :: deprecated function\n", #name);           \
    }
KNL_DEPRECATED(audio_play_music)
KNL_DEPRECATED(audio_stop_music)
KNL_DEPRECATED(audio_pause_music)
KNL_DEPRECATED(audio_resume_music)
KNL_DEPRECATED(audio_music_gain)
#undef KNL_DEPRECATED
void audio_music_is_playing(RValue& result, CInstance*, CInstance*, int, Args)
{
    DebugConsole().Output("audio_music_is_playing :: deprecated function\n");
    set_bool(result, false);
}

constexpr BuiltinSupply k_rows[] = {
    {"audio_play_sound", audio_play_sound},
    {"audio_play_sound_on", audio_play_sound_on},
    {"audio_play_sound_at", audio_play_sound_at},
    {"audio_play_sound_ext", audio_play_sound_ext},
    {"audio_falloff_set_model", audio_falloff_set_model},
    {"audio_stop_sound", audio_stop_sound},
    {"audio_pause_sound", audio_pause_sound},
    {"audio_resume_sound", audio_resume_sound},
    {"audio_pause_all", audio_pause_all},
    {"audio_resume_all", audio_resume_all},
    {"audio_is_playing", audio_is_playing},
    {"audio_is_paused", audio_is_paused},
    {"audio_exists", audio_exists},
    {"audio_system_is_available", audio_system_is_available},
    {"audio_system_is_initialised", audio_system_is_initialised},
    {"audio_sound_is_playable", audio_sound_is_playable},
    {"audio_get_type", audio_get_type},
    {"audio_channel_num", audio_channel_num},
    {"audio_system", audio_system},
    {"audio_play_music", audio_play_music},
    {"audio_stop_music", audio_stop_music},
    {"audio_pause_music", audio_pause_music},
    {"audio_resume_music", audio_resume_music},
    {"audio_music_is_playing", audio_music_is_playing},
    {"audio_music_gain", audio_music_gain},
    {"audio_sound_gain", audio_sound_gain},
    {"audio_sound_pitch", audio_sound_pitch},
    {"audio_stop_all", audio_stop_all},
    {"audio_sound_length", audio_sound_length},
    {"audio_sound_get_gain", audio_sound_get_gain},
    {"audio_sound_get_pitch", audio_sound_get_pitch},
    {"audio_get_name", audio_get_name},
    {"audio_sound_set_track_position", audio_sound_set_track_position},
    {"audio_sound_get_track_position", audio_sound_get_track_position},
    {"audio_sound_loop", audio_sound_loop},
    {"audio_sound_get_loop", audio_sound_get_loop},
    {"audio_sound_loop_start", audio_sound_loop_start},
    {"audio_sound_get_loop_start", audio_sound_get_loop_start},
    {"audio_sound_loop_end", audio_sound_loop_end},
    {"audio_sound_get_loop_end", audio_sound_get_loop_end},
    {"audio_group_load", audio_group_load},
    {"audio_group_unload", audio_group_unload},
    {"audio_group_is_loaded", audio_group_is_loaded},
    {"audio_group_load_progress", audio_group_load_progress},
    {"audio_group_name", audio_group_name},
    {"audio_group_stop_all", audio_group_stop_all},
    {"audio_group_set_gain", audio_group_set_gain},
    {"audio_group_get_gain", audio_group_get_gain},
    {"audio_group_get_assets", audio_group_get_assets},
    {"audio_sound_get_audio_group", audio_sound_get_audio_group},
    {"audio_sound_get_listener_mask", audio_sound_get_listener_mask},
    {"audio_sound_set_listener_mask", audio_sound_set_listener_mask},
    {"audio_sync_group_debug", audio_sync_group_debug},
    {"audio_debug", audio_debug},
    {"lin_to_db", lin_to_db},
    {"db_to_lin", db_to_lin},
};

}  // namespace

void Sound_RegisterBuiltins()
{
    Builtin_SupplyAll(k_rows);
    Sound_SupplyMadeBuiltins();
    Sound_SupplyObjectBuiltins();
}

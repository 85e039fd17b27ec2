// The audio built-ins of sounds scripts make (buffer sounds, play queues, streams), of sync
// groups and of recording: each reads its arguments, calls one operation of the audio interface and writes its
// result.
#include "engine/audio/builtins_sound.h"

#include <string>

#include "engine/audio/builtin_results.h"
#include "engine/audio/interface/audio_interface.h"
#include "engine/core/conversion.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

namespace {

using Args = RValue*;

using namespace audio_results;

// A sound reference; a failure (-1) becomes the index taken as unsigned.
void set_sound_ref(RValue& result, int32_t id)
{
    free_value(&result);
    value_from_ref(&result, k_RefSound, id);
}

void audio_create_buffer_sound(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 6);
    set_sound_ref(result, AudioInterface_CreateBufferSound(a.i(0), a.i(1), a.i(2), a.i(3), a.i(4), a.i(5)));
}
void audio_free_buffer_sound(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_bool(result, AudioInterface_FreeBufferSound(PaddedArgs(argc, args, 1).i(0)));
}
void audio_create_play_queue(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 3);
    set_int32(result, AudioInterface_CreatePlayQueue(a.i(0), a.i(1), a.i(2), 1));
}
void audio_queue_sound(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 4);
    set_int32(result, AudioInterface_QueueSound(a.i(0), a.i(1), a.i(2), a.i(3)));
}
void audio_free_play_queue(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_bool(result, AudioInterface_FreePlayQueue(PaddedArgs(argc, args, 1).i(0)));
}
void audio_create_stream(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 1);
    set_sound_ref(result, AudioInterface_CreateStream(a.s(0).c_str()));
}
void audio_destroy_stream(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_DestroyStream(PaddedArgs(argc, args, 1).i(0)));
}

void audio_create_sync_group(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_int32(result, AudioInterface_CreateSyncGroup(PaddedArgs(argc, args, 1).i(0) > 0));
}
void audio_destroy_sync_group(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_DestroySyncGroup(PaddedArgs(argc, args, 1).i(0));
}
void audio_play_in_sync_group(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    PaddedArgs a(argc, args, 2);
    // The sound is read (strictly) before the group.
    const int32_t sound = GetArgRefIndexChecked(a.get(), 1, k_RefSound, AudioInterface_SoundExists, false, false);
    set_int32(result, AudioInterface_PlayInSyncGroup(a.i(0), sound));
}
void audio_start_sync_group(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_StartSyncGroup(PaddedArgs(argc, args, 1).i(0));
}
void audio_pause_sync_group(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_PauseSyncGroup(PaddedArgs(argc, args, 1).i(0));
}
void audio_resume_sync_group(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_ResumeSyncGroup(PaddedArgs(argc, args, 1).i(0));
}
void audio_stop_sync_group(RValue&, CInstance*, CInstance*, int argc, Args args)
{
    AudioInterface_StopSyncGroup(PaddedArgs(argc, args, 1).i(0));
}
void audio_sync_group_get_track_pos(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_number(result, AudioInterface_SyncGroupGetTrackPos(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sync_group_is_playing(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_bool(result, AudioInterface_SyncGroupIsPlaying(PaddedArgs(argc, args, 1).i(0)));
}
void audio_sync_group_is_paused(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_bool(result, AudioInterface_SyncGroupIsPaused(PaddedArgs(argc, args, 1).i(0)));
}

void audio_get_recorder_count(RValue& result, CInstance*, CInstance*, int, Args)
{
    set_int32(result, AudioInterface_GetRecorderCount());
}
void audio_get_recorder_info(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    // A ds_map reference; none (-1) becomes the index taken as unsigned.
    free_value(&result);
    value_from_ref(&result, k_RefDsMap, AudioInterface_GetRecorderInfo(PaddedArgs(argc, args, 1).i(0)));
}
void audio_start_recording(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_int32(result, AudioInterface_StartRecording(PaddedArgs(argc, args, 1).i(0)));
}
void audio_stop_recording(RValue& result, CInstance*, CInstance*, int argc, Args args)
{
    set_int32(result, AudioInterface_StopRecording(PaddedArgs(argc, args, 1).i(0)));
}

constexpr BuiltinSupply k_rows[] = {
    {"audio_create_buffer_sound", audio_create_buffer_sound},
    {"audio_free_buffer_sound", audio_free_buffer_sound},
    {"audio_create_play_queue", audio_create_play_queue},
    {"audio_free_play_queue", audio_free_play_queue},
    {"audio_queue_sound", audio_queue_sound},
    {"audio_start_recording", audio_start_recording},
    {"audio_stop_recording", audio_stop_recording},
    {"audio_get_recorder_count", audio_get_recorder_count},
    {"audio_get_recorder_info", audio_get_recorder_info},
    {"audio_create_sync_group", audio_create_sync_group},
    {"audio_destroy_sync_group", audio_destroy_sync_group},
    {"audio_play_in_sync_group", audio_play_in_sync_group},
    {"audio_start_sync_group", audio_start_sync_group},
    {"audio_pause_sync_group", audio_pause_sync_group},
    {"audio_resume_sync_group", audio_resume_sync_group},
    {"audio_stop_sync_group", audio_stop_sync_group},
    {"audio_sync_group_get_track_pos", audio_sync_group_get_track_pos},
    {"audio_sync_group_is_playing", audio_sync_group_is_playing},
    {"audio_sync_group_is_paused", audio_sync_group_is_paused},
    {"audio_create_stream", audio_create_stream},
    {"audio_destroy_stream", audio_destroy_stream},
};

}  // namespace

void Sound_SupplyMadeBuiltins() { Builtin_SupplyAll(k_rows); }

// Audio in the running game: the app picks the system output (SDL2), the sound chunks are
// read with the game data file, and audio starts with the game's preparation, runs once a
// frame and ends with the runner; "-noaudio" switches the whole audio interface off.
#include <cstring>

#include "engine/app/app.h"
#include "engine/app/app_install.h"
#include "engine/audio/builtins_sound.h"
#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/audio/structs/audio_structs.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/builtins_misc.h"
#include "engine/audio/layer/audio_stream_player.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/audio/streaming/ogg_audio.h"
#include "engine/datafile/prepare_game.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtin_registrars.h"
#include "engine/audio/library/qjal_capture.h"
#include "platform/audio_in/sdl/sdl_capture.h"
#include "platform/audio_out/sdl/sdl_output.h"
#include "platform/window/sdl/sdl_window.h"

void App_AudioOptionsParsed(const LaunchOptions& options) { AudioInterface_SetAudioOff(options.no_audio); }

namespace {

// Recording reads SDL2's capture devices, or a host's own input (none when the host has none).
void start_audio()
{
    static std::unique_ptr<platform::audio_in::ICaptureSystem> sdl_capture;
    if (const AppHost* host = App_Host()) {
        QJAL_SetCaptureSystem(host->audio_capture);
    } else {
        if (!sdl_capture) sdl_capture = platform::audio_in::CreateSdlCaptureSystem();
        QJAL_SetCaptureSystem(sdl_capture.get());
    }
    AudioInterface_Init();
}

// `audio_bus_main`: the main bus struct; undefined while audio is off.
bool audio_bus_main(RValue* out)
{
    AudioBusStruct* main = AudioBusStruct_GetMain();
    if (main == nullptr) return false;
    free_value(out);
    value_from_object(out, main);
    return true;
}

// debug_event's "audioEmitter" counts; other keys go on to the installer found before.
bool (*g_next_resource_count)(const char*, int32_t*, int32_t*, int32_t*) = nullptr;
bool resource_count(const char* key, int32_t* count, int32_t* max_index, int32_t* allocated)
{
    if (std::strcmp(key, "audioEmitter") == 0) {
        *count = AudioInterface_GetEmitterCounts(max_index, allocated);
        return true;
    }
    return g_next_resource_count != nullptr && g_next_resource_count(key, count, max_index, allocated);
}

}  // namespace

void App_InstallAudio()
{
    // SDL2 plays the output when it can open a device; otherwise the library falls back to its
    // null device and says so. A host that runs the game in its own process gives its own
    // output, or the null device (no sound from a test).
    QJAL_SetOutputFactory([]() -> std::unique_ptr<platform::audio_out::IOutput> {
        const AppHost* host = App_Host();
        if (host != nullptr) return host->audio_output ? host->audio_output() : nullptr;
        // SDL's subsystems start one at a time: a video start made ahead goes first.
        platform::window::WaitForSdlVideoStartAhead();
        return platform::audio_out::CreateSdlOutput();
    });
    // Streamed and compressed sounds and sync groups play through the stream manager.
    Audio_SetStreamPlayer(&OggAudio());
    Audio_RegisterChunkReaders();
    BuiltinRegistrars_Install(BuiltinRegistrar::Sound, Sound_RegisterBuiltins);
    PrepareGame_Steps().audio_init = start_audio;
    Frame_Hooks().audio_update = AudioInterface_Update;
    Update_Hooks().audio_update_streams = AudioInterface_UpdateStreams;
    RunnerHooks().audio_shutdown = AudioInterface_Shutdown;
    RunnerHooks().audio_system_status_event = AudioInterface_SendSystemStatusEvent;
    GlobalVar_Hooks().audio_bus_main = audio_bus_main;
    MiscBuiltinHooks& misc = Misc_Hooks();
    if (misc.resource_count != resource_count) {
        g_next_resource_count = misc.resource_count;
        misc.resource_count = resource_count;
    }
}

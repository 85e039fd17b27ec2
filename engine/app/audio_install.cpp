// Audio in the running game: the app picks the system output (SDL2), and audio starts with the
// game's preparation, runs once a frame and ends with the runner, unless "-noaudio" was given.
#include "engine/app/app_install.h"
#include "engine/audio/audio_library.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/datafile/prepare_game.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "platform/audio_out/sdl/sdl_output.h"

namespace {

bool g_started = false;

void audio_init()
{
    if (Launch_Options().no_audio) return;
    g_started = AudioLibrary_Start();
}

void audio_update()
{
    if (g_started) AudioLibrary_Tick();
}

void audio_shutdown()
{
    if (!g_started) return;
    AudioLibrary_Shutdown();
    g_started = false;
}

}  // namespace

void App_InstallAudio()
{
    // SDL2 plays the output when it can open a device; otherwise the library falls back to its
    // null device and says so.
    QJAL_SetOutputFactory([] { return platform::audio_out::CreateSdlOutput(); });
    PrepareGame_Steps().audio_init = audio_init;
    Frame_Hooks().audio_update = audio_update;
    RunnerHooks().audio_shutdown = audio_shutdown;
}

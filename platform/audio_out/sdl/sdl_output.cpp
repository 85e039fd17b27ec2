// The SDL2 audio output.
#include "platform/audio_out/sdl/sdl_output.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>

namespace platform::audio_out {
namespace {

// About 10 ms a callback at 48 kHz.
constexpr Uint16 k_callback_frames = 512;

// SDL's audio kept up after an output found no device to open. Quitting SDL's audio waits for
// the thread with which its ALSA driver watches for sound cards: that thread sleeps in steps of
// 100 ms and scans the cards once more before it ends, so the quit took longer than the whole
// rest of the audio start on a machine without a sound card, at every start of the game. The
// subsystem is kept instead (its watcher looks again every five seconds), and let go by the next
// output's open, which starts SDL's audio afresh, or at the end of the process.
struct ParkedAudio {
    bool held = false;
    void Release()
    {
        if (held) SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
        held = false;
    }
    ~ParkedAudio() { Release(); }
};
ParkedAudio g_parked;

class SdlOutput final : public IOutput {
public:
    ~SdlOutput() override
    {
        if (m_device != 0) {
            SDL_DelEventWatch(&SdlOutput::watch, this);
            SDL_CloseAudioDevice(m_device);
        }
        if (!m_subsystem) return;
        if (m_device == 0 && !g_parked.held) g_parked.held = true;
        else SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
    }

    bool Open(Format* obtained, std::string* error) override
    {
        g_parked.Release();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
            if (error != nullptr) *error = SDL_GetError();
            return false;
        }
        m_subsystem = true;
        int rate = 48000, channels = 2;
        SDL_AudioSpec info{};
        if (SDL_GetDefaultAudioInfo(nullptr, &info, 0) == 0) {
            if (info.freq > 0) rate = info.freq;
            if (info.channels > 0) channels = info.channels;
        }
        SDL_AudioSpec have{};
        if (!open_device(rate, channels, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE, &have,
                         error))
            return false;
        // The engine's speaker layouts are mono, stereo, quad, 5.1, 6.1 and 7.1: a device of any
        // other channel count (3, 5, more than 8) plays in stereo.
        if (have.channels == 3 || have.channels == 5 || have.channels > 8) {
            SDL_CloseAudioDevice(m_device);
            m_device = 0;
            if (!open_device(have.freq, 2, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE, &have, error)) return false;
        }
        m_frame_bytes = int32_t(have.channels) * 4;
        SDL_AddEventWatch(&SdlOutput::watch, this);
        if (obtained != nullptr) *obtained = {have.freq, have.channels, SampleType::Float32};
        return true;
    }

    void SetRenderer(RenderFn render, void* user) override
    {
        m_render = render;
        m_user = user;
    }
    void SetLostHandler(LostFn lost) override { m_lost = lost; }

    void Start() override
    {
        if (m_device == 0) return;
        m_running.store(true);
        SDL_PauseAudioDevice(m_device, 0);
    }

    void Stop() override
    {
        if (m_device == 0) return;
        m_running.store(false);
        SDL_PauseAudioDevice(m_device, 1);
        // A callback already under way ends before the device lock can be taken.
        SDL_LockAudioDevice(m_device);
        SDL_UnlockAudioDevice(m_device);
    }

private:
    bool open_device(int rate, int channels, int allowed, SDL_AudioSpec* have, std::string* error)
    {
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = Uint8(channels);
        want.samples = k_callback_frames;
        want.callback = &SdlOutput::callback;
        want.userdata = this;
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, have, allowed);
        if (m_device == 0) {
            if (error != nullptr) *error = SDL_GetError();
            return false;
        }
        return true;
    }

    static void SDLCALL callback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlOutput*>(user);
        std::memset(stream, 0, size_t(len));
        if (!self->m_running.load() || self->m_render == nullptr || self->m_frame_bytes <= 0) return;
        self->m_render(self->m_user, stream, len / self->m_frame_bytes);
    }

    static int SDLCALL watch(void* user, SDL_Event* event)
    {
        auto* self = static_cast<SdlOutput*>(user);
        if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0 &&
            event->adevice.which == self->m_device && self->m_lost != nullptr)
            self->m_lost();
        return 1;
    }

    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;
    int32_t m_frame_bytes = 0;
    std::atomic<bool> m_running{false};
    RenderFn m_render = nullptr;
    void* m_user = nullptr;
    LostFn m_lost = nullptr;
};

}  // namespace

std::unique_ptr<IOutput> CreateSdlOutput() { return std::make_unique<SdlOutput>(); }

}  // namespace platform::audio_out

// The SDL2 audio input.
#include "platform/audio_in/sdl/sdl_capture.h"

#include <SDL2/SDL.h>

namespace platform::audio_in {
namespace {

class SdlCaptureDevice final : public ICaptureDevice {
public:
    SdlCaptureDevice(CaptureFn receiver, void* user) : m_receiver(receiver), m_user(user) {}
    ~SdlCaptureDevice() override
    {
        // Closing waits for a running callback, after which none runs again.
        if (m_device != 0) SDL_CloseAudioDevice(m_device);
        if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open(const std::string& name, std::string* error)
    {
        // An open device keeps SDL's audio up for as long as it lives, and no longer.
        m_subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!m_subsystem) {
            if (error != nullptr) *error = SDL_GetError();
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = k_capture_rate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = &SdlCaptureDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(name.c_str(), 1, &want, &have, 0);
        if (m_device == 0) {
            if (error != nullptr) *error = SDL_GetError();
            return false;
        }
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

private:
    static void SDLCALL callback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlCaptureDevice*>(user);
        if (self->m_receiver != nullptr && len > 0) self->m_receiver(self->m_user, stream, len);
    }

    CaptureFn m_receiver;
    void* m_user;
    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;
};

// The system takes SDL's audio only while it lists the devices; each open device holds it for
// itself. Held for the life of the process, it would keep the audio driver SDL found first for
// every later game the process runs, and keep SDL's audio up after the game's own output closed.
class SdlCaptureSystem final : public ICaptureSystem {
public:
    std::vector<std::string> DeviceNames() override
    {
        std::vector<std::string> names;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
        const int count = SDL_GetNumAudioDevices(1);
        for (int i = 0; i < count; ++i)
            if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return names;
    }

    std::unique_ptr<ICaptureDevice> Open(const std::string& name, CaptureFn receiver, void* user,
                                         std::string* error) override
    {
        auto device = std::make_unique<SdlCaptureDevice>(receiver, user);
        if (!device->Open(name, error)) return nullptr;
        return device;
    }
};

}  // namespace

std::unique_ptr<ICaptureSystem> CreateSdlCaptureSystem() { return std::make_unique<SdlCaptureSystem>(); }

}  // namespace platform::audio_in

// The null audio input.
#include "platform/audio_in/null/null_capture.h"

#include <algorithm>

namespace platform::audio_in {

class NullCaptureDevice final : public ICaptureDevice {
public:
    explicit NullCaptureDevice(NullCaptureSystem* system) : m_system(system) {}
    ~NullCaptureDevice() override { m_system->closed(this); }

private:
    NullCaptureSystem* m_system;
};

NullCaptureSystem::~NullCaptureSystem() = default;

std::vector<std::string> NullCaptureSystem::DeviceNames()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_names;
}

void NullCaptureSystem::SetNames(std::vector<std::string> names)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_names = std::move(names);
}

std::unique_ptr<ICaptureDevice> NullCaptureSystem::Open(const std::string& name, CaptureFn receiver, void* user,
                                                        std::string* error)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (std::find(m_names.begin(), m_names.end(), name) == m_names.end()) {
        if (error != nullptr) *error = "no capture device named " + name;
        return nullptr;
    }
    auto device = std::make_unique<NullCaptureDevice>(this);
    m_open.push_back({device.get(), name, receiver, user});
    return device;
}

void NullCaptureSystem::closed(const void* device)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_open.erase(std::remove_if(m_open.begin(), m_open.end(), [&](const Entry& e) { return e.device == device; }),
                 m_open.end());
}

int32_t NullCaptureSystem::Feed(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // Delivered under the lock, so a device being closed is never called after its close.
    std::lock_guard<std::mutex> hold(m_lock);
    int32_t delivered = 0;
    for (const Entry& e : m_open) {
        if (e.name != name || e.receiver == nullptr) continue;
        e.receiver(e.user, bytes.data(), int32_t(bytes.size()));
        ++delivered;
    }
    return delivered;
}

int32_t NullCaptureSystem::OpenCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return int32_t(m_open.size());
}

}  // namespace platform::audio_in

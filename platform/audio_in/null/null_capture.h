// The null audio input: named devices that capture nothing by themselves. A test lists the
// names and feeds an open device its samples by hand, on any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_in/audio_in.h"

namespace platform::audio_in {

class NullCaptureSystem final : public ICaptureSystem {
public:
    explicit NullCaptureSystem(std::vector<std::string> names = {}) : m_names(std::move(names)) {}
    ~NullCaptureSystem() override;
    std::vector<std::string> DeviceNames() override;
    std::unique_ptr<ICaptureDevice> Open(const std::string& name, CaptureFn receiver, void* user,
                                         std::string* error) override;

    void SetNames(std::vector<std::string> names);
    // Delivers the bytes to every open device of that name, as one packet; the number of
    // devices that received it.
    int32_t Feed(const std::string& name, const std::vector<uint8_t>& bytes);
    int32_t OpenCount();

private:
    friend class NullCaptureDevice;
    struct Entry {
        const void* device;
        std::string name;
        CaptureFn receiver;
        void* user;
    };
    void closed(const void* device);

    std::mutex m_lock;
    std::vector<std::string> m_names;
    std::vector<Entry> m_open;
};

}  // namespace platform::audio_in

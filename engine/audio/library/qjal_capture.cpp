// Audio capture: the device list, capture devices over the platform's input, and their rings.
#include "engine/audio/library/qjal_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/library/qjal.h"
#include "platform/audio_in/audio_in.h"

#include "engine/audio/library/qjal_records.h"

namespace {

platform::audio_in::ICaptureSystem* g_system = nullptr;
char g_device_list[1024] = {};
std::vector<std::string> g_listed;  // the names of the last listing, in order

constexpr uint64_t k_ring_bytes = 32000 * 2;

}  // namespace

CaptureRingBuffer::CaptureRingBuffer(uint64_t size) : m_size(size)
{
    m_data = static_cast<uint8_t*>(QJAL_Alloc(size));
    if (m_data == nullptr) m_size = 0;
}

CaptureRingBuffer::~CaptureRingBuffer() { QJAL_Free(m_data); }

uint64_t CaptureRingBuffer::Used()
{
    QJALLock hold(m_lock);
    return m_size == 0 ? 0 : (m_size + m_write - m_read) % m_size;
}

uint64_t CaptureRingBuffer::Read(uint8_t* destination, uint64_t n)
{
    QJALLock hold(m_lock);
    if (m_size == 0 || destination == nullptr) return 0;
    const uint64_t used = (m_size + m_write - m_read) % m_size;
    const uint64_t m = std::min(used, n);
    const uint64_t first = std::min(m, m_size - m_read);
    std::memcpy(destination, m_data + m_read, first);
    std::memcpy(destination + first, m_data, m - first);
    m_read = (m_read + m) % m_size;
    return m;
}

uint64_t CaptureRingBuffer::Write(const uint8_t* source, uint64_t n)
{
    QJALLock hold(m_lock);
    if (m_size == 0) return 0;
    const uint64_t free = (m_size + m_read - m_write - 1) % m_size;
    const uint64_t m = std::min(free, n);
    const uint64_t first = std::min(m, m_size - m_write);
    if (source != nullptr) {
        std::memcpy(m_data + m_write, source, first);
        std::memcpy(m_data, source + first, m - first);
    } else {
        std::memset(m_data + m_write, 0, first);
        std::memset(m_data, 0, m - first);
    }
    m_write = (m_write + m) % m_size;
    return m;
}

ALCcapture_device::ALCcapture_device(uint64_t ring_bytes) : ring(ring_bytes) {}

ALCcapture_device::~ALCcapture_device() { CloseCapture(); }

void ALCcapture_device::Receive(void* user, const uint8_t* bytes, int32_t count)
{
    auto* device = static_cast<ALCcapture_device*>(user);
    if (count <= 0) return;
    // Every copy is bounded by the ring's free space, whatever the packet's size.
    device->ring.Write(device->capturing.load() != 0 ? bytes : nullptr, uint64_t(count));
}

void ALCcapture_device::CloseCapture() { input.reset(); }

void QJAL_SetCaptureSystem(platform::audio_in::ICaptureSystem* system) { g_system = system; }
platform::audio_in::ICaptureSystem* QJAL_CaptureSystem() { return g_system; }

const char* qjalcGetString(ALCcapture_device* device, int32_t param)
{
    if (param == ALC_CAPTURE_DEVICE_SPECIFIER) {
        if (device != nullptr) {
            std::printf("QJOpenAl qjalcGetString currently does not support getting the name of a device\n");
            return nullptr;
        }
        std::memset(g_device_list, 0, sizeof g_device_list);
        g_listed.clear();
        if (g_system == nullptr) return g_device_list;
        size_t used = 0;
        const std::vector<std::string> names = g_system->DeviceNames();
        for (size_t i = 0; i < names.size(); ++i) {
            if (used + names[i].size() + 1 >= sizeof g_device_list) {
                std::printf("out of space for device string %d\n", int(i));
                break;
            }
            std::memcpy(g_device_list + used, names[i].c_str(), names[i].size() + 1);
            used += names[i].size() + 1;
            g_listed.push_back(names[i]);
        }
        return g_device_list;
    }
    if (param == ALC_DEVICE_SPECIFIER) return device != nullptr ? "QJOpenAL Device" : nullptr;
    std::printf("QJOpenAl qjalcGetString currently does not support parameter %d\n", param);
    return nullptr;
}

void qjalcGetIntegerv(ALCcapture_device* device, int32_t param, int32_t size, int32_t* out)
{
    if (param != ALC_CAPTURE_SAMPLES) {
        std::printf("QJOpenAl qjalcGetIntegerv currently does not support parameter %d\n", param);
        return;
    }
    if (out != nullptr && size >= 1 && device != nullptr) *out = int32_t(device->ring.Used() / 2);
}

ALCcapture_device* qjalcCaptureOpenDevice(const char* name, uint32_t, int32_t, int32_t)
{
    const std::string wanted = name != nullptr ? name : "";
    if (std::find(g_listed.begin(), g_listed.end(), wanted) == g_listed.end() || g_system == nullptr) {
        std::printf("could not find device %s\n", wanted.c_str());
        QJAL_SetError(AL_INVALID_VALUE);
        return nullptr;
    }
    auto device = std::make_unique<ALCcapture_device>(k_ring_bytes);
    std::string error;
    device->input = g_system->Open(wanted, &ALCcapture_device::Receive, device.get(), &error);
    if (!device->input || device->ring.size() == 0) {
        std::printf("could not open capture device %s: %s\n", wanted.c_str(), error.c_str());
        QJAL_SetError(AL_INVALID_VALUE);
        return nullptr;
    }
    return device.release();
}

void qjalcCaptureStart(ALCcapture_device* device)
{
    if (device != nullptr) device->capturing = 1;
}

bool qjalcCaptureStop(ALCcapture_device* device)
{
    if (device == nullptr) return true;
    device->capturing = 0;
    device->CloseCapture();
    return true;
}

int32_t qjalcCaptureSamples(ALCcapture_device* device, void* out, int32_t count)
{
    if (device == nullptr || out == nullptr || count <= 0) return 0;
    return int32_t(device->ring.Read(static_cast<uint8_t*>(out), uint64_t(count) * 2));
}

void qjalcCaptureCloseDevice(ALCcapture_device* device) { delete device; }

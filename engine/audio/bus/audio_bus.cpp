// Audio buses, their effect slots and gain stages, and the bus manager.
#include "engine/audio/bus/audio_bus.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "engine/audio/library/qjal.h"

namespace {
std::atomic<uint32_t> g_bus_counter{0};
std::atomic<AudioBusManager*> g_manager{nullptr};

void add_into(float* out, const float* in, size_t count)
{
    for (size_t i = 0; i < count; ++i) out[i] += in[i];
}
}  // namespace

uint32_t AudioBus_NextId() { return g_bus_counter.load(); }

void AudioBus::SetGain(double gain)
{
    // The gain stage's parameter 1, with its clamp and its immediate effect.
    m_gain.SetParam(1, gain);
}

std::shared_ptr<AudioEffect> AudioBus::GetEffect(int32_t slot) const
{
    if (slot < 0 || slot >= k_bus_effect_slots) return {};
    return m_slots[slot];
}

void AudioBus::SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect)
{
    if (slot < 0 || slot >= k_bus_effect_slots) return;
    std::shared_ptr<AudioEffect> old;
    {
        QJALLock hold(m_manager->lock());
        old = std::exchange(m_slots[slot], std::move(effect));
    }
    // The old effect (when this was its last holder) is destroyed outside the lock.
}

void AudioBus::RunEffects(int32_t channels, int32_t frames)
{
    float* data = m_mix.GetData();
    if (data == nullptr) return;
    for (auto& slot : m_slots)
        if (slot) slot->Process(data, channels, frames);
    m_gain.Process(data, channels, frames);
}

AudioBusManager::AudioBusManager() : m_main(new AudioBus(this, g_bus_counter++)) {}

AudioBusManager::~AudioBusManager()
{
    m_buses.clear();
    m_main.reset();
    m_effects.clear();
}

uint32_t AudioBusManager::CreateBus()
{
    QJALLock hold(m_lock);
    m_buses.emplace_back(new AudioBus(this, g_bus_counter++));
    return m_buses.back()->GetId();
}

void AudioBusManager::DestroyBus(AudioBus* bus)
{
    std::unique_ptr<AudioBus> doomed;
    {
        QJALLock hold(m_lock);
        auto it = std::find_if(m_buses.begin(), m_buses.end(), [bus](const auto& b) { return b.get() == bus; });
        if (it == m_buses.end()) return;
        for (AudioEmitterBase* e : bus->m_emitters) {
            auto& main_list = m_main->m_emitters;
            if (std::find(main_list.begin(), main_list.end(), e) == main_list.end()) main_list.push_back(e);
            e->SetBus(m_main.get());
        }
        bus->m_emitters.clear();
        // No source may go on mixing into a freed bus.
        QJAL_ForgetBus(bus);
        doomed = std::move(*it);
        m_buses.erase(it);
    }
}

AudioBus* AudioBusManager::FindBus(uint32_t id)
{
    if (m_main->GetId() == id) return m_main.get();
    for (auto& b : m_buses)
        if (b->GetId() == id) return b.get();
    return nullptr;
}

bool AudioBusManager::IsLive(const AudioBus* bus) const
{
    if (bus == m_main.get()) return true;
    return std::any_of(m_buses.begin(), m_buses.end(), [bus](const auto& b) { return b.get() == bus; });
}

int32_t AudioBusManager::CreateEffect(int32_t kind, const double* params)
{
    DeviceFormat format;
    QJAL_GetDeviceFormat(&format.sample_rate, &format.channel_count);
    std::shared_ptr<AudioEffect> effect = AudioEffect_Create(kind, params, format);
    if (!effect) return -1;
    int32_t id = effect->GetId();
    m_effects[id] = std::move(effect);
    return id;
}

std::shared_ptr<AudioEffect> AudioBusManager::FindEffect(int32_t id) const
{
    auto it = m_effects.find(id);
    return it != m_effects.end() ? it->second : nullptr;
}

void AudioBusManager::RemoveEffect(int32_t id) { m_effects.erase(id); }

void AudioBusManager::NotifyDeviceChange(const DeviceFormat& format)
{
    QJALLock hold(m_lock);
    for (auto& [id, effect] : m_effects) effect->OnDeviceChange(format);
}

void AudioBusManager::MoveEmitterToBus(AudioEmitterBase* emitter, AudioBus* bus)
{
    if (emitter == nullptr || bus == nullptr || emitter->GetBus() == bus) return;
    QJALLock hold(m_lock);
    if (AudioBus* old = emitter->GetBus()) {
        auto& list = old->m_emitters;
        auto it = std::find(list.begin(), list.end(), emitter);
        if (it != list.end()) list.erase(it);
    }
    auto& list = bus->m_emitters;
    if (std::find(list.begin(), list.end(), emitter) == list.end()) list.push_back(emitter);
    emitter->SetBus(bus);
}

void AudioBusManager::ForgetEmitter(AudioEmitterBase* emitter)
{
    if (emitter == nullptr) return;
    QJALLock hold(m_lock);
    for (AudioBus* bus : {m_main.get()}) std::erase(bus->m_emitters, emitter);
    for (auto& bus : m_buses) std::erase(bus->m_emitters, emitter);
}

void AudioBusManager::PrepareMixBuffers(int32_t source_channels, int32_t output_channels, int32_t frames)
{
    m_mix.Resize(source_channels, frames);
    m_main->m_mix.Resize(output_channels, frames);
    for (auto& b : m_buses) b->m_mix.Resize(output_channels, frames);
}

void AudioBusManager::MixBuses(float* output, int32_t channels, int32_t frames)
{
    size_t count = size_t(channels) * size_t(frames);
    float* main = m_main->m_mix.GetData();
    for (auto& b : m_buses) {
        // A bus without emitters receives no voices: its effects keep their state untouched.
        if (!b->GetBypass() && !b->m_emitters.empty()) b->RunEffects(channels, frames);
        // A bypassed bus still passes its voices on.
        if (main != nullptr && b->m_mix.GetData() != nullptr) add_into(main, b->m_mix.GetData(), count);
    }
    if (!m_main->GetBypass()) m_main->RunEffects(channels, frames);
    if (output != nullptr && main != nullptr) add_into(output, main, count);
}

AudioBusManager* Audio_GetBusManager() { return g_manager.load(std::memory_order_acquire); }

AudioBusManager* Audio_CreateBusManager()
{
    if (AudioBusManager* existing = Audio_GetBusManager()) return existing;
    auto* manager = new AudioBusManager();
    g_manager.store(manager, std::memory_order_release);
    return manager;
}

void Audio_DestroyBusManager()
{
    AudioBusManager* manager = g_manager.exchange(nullptr, std::memory_order_acq_rel);
    if (manager == nullptr) return;
    // A pass already under way finishes before the manager goes.
    manager->lock().lock();
    manager->lock().unlock();
    delete manager;
}

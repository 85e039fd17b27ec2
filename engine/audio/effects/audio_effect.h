// Bus effects: the base class, the parameter tables of every kind, the two smoothing types
// and the factory. Effects process interleaved 32-bit float frames in place (1 to 8 channels)
// on the mixing thread while the bus manager's lock is held; their parameters are set on the
// main thread without that lock, each through a single atomic value that Process reads once
// per frame, so Process sees every value either before or after a change.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// The output device's format as effects see it.
struct DeviceFormat {
    int32_t sample_rate = 0;
    int32_t channel_count = 0;
};

// Objects that depend on the output format: told when the output device is reopened.
class DeviceDependent {
public:
    virtual ~DeviceDependent() = default;
    virtual void OnDeviceChange(const DeviceFormat& format) = 0;
};

enum class AudioEffectKind : int32_t {
    Bitcrusher = 0,
    Delay = 1,
    Gain = 2,
    HPF2 = 3,
    LPF2 = 4,
    Reverb1 = 5,
    Tremolo = 6,
    PeakEQ = 7,
    HiShelf = 8,
    LoShelf = 9,
    EQ = 10,
    Compressor = 11,
};
constexpr int32_t k_audio_effect_kinds = 12;

// One parameter of an effect kind, in parameter order (index 0 is always "bypass").
struct EffectParamDesc {
    const char* name;
    double minimum;
    double maximum;
    double default_value;
    int32_t integer;  // 1 for a whole-number parameter
};

// The parameter table of a kind (null with *count 0 for an unknown kind).
const EffectParamDesc* EffectParams_ForKind(int32_t kind, int32_t* count);
// The bus's own two parameters, "bypass" and "gain".
const EffectParamDesc* EffectParams_ForBus(int32_t* count);
// A value greater than the maximum becomes the maximum; the result then becomes the minimum
// unless it is greater than it (so NaN becomes the minimum).
double EffectParam_Clamp(double value, double minimum, double maximum);

class AudioEffect : public DeviceDependent {
public:
    // Takes the next id of the process-wide effect counter (bus gain stages included).
    AudioEffect();
    ~AudioEffect() override = default;
    void OnDeviceChange(const DeviceFormat&) override {}
    virtual void Process(float* samples, int32_t channels, int32_t frames) = 0;
    // Sets one parameter; an index the kind lacks is ignored. Index 0 is SetBypass.
    virtual void SetParam(int32_t index, double value) = 0;

    int32_t GetId() const { return m_id; }
    // Bypass is set when the value clamped to 0..1 is not 0.
    void SetBypass(double value);
    bool IsBypassed() const { return m_bypass.load(std::memory_order_relaxed); }

private:
    int32_t m_id;
    std::atomic<bool> m_bypass{false};
};

// The value of the effect counter that the next effect will take.
int32_t AudioEffect_NextId();

// A new effect of the kind from its parameter values (one per row of the kind's table, in
// order, starting with "bypass"). The effect and its reference counts share one allocation.
// An unknown kind (negative ones included) gives an empty handle and makes
// nothing (the counter is unchanged).
std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t kind, const double* params, const DeviceFormat& format);

// A one-pole smoother: every step moves current towards target by the coefficient
// e^(-pi/120) per frame, independent of the sample rate.
class SmoothedValue {
public:
    explicit SmoothedValue(double value = 0.0) : m_target(value), m_current(value) {}
    // One frame: current = (1 - a) target + a current; returns the new current.
    double Step()
    {
        double t = m_target.load(std::memory_order_relaxed);
        double c = k_one_minus * t + k_coefficient * m_current.load(std::memory_order_relaxed);
        m_current.store(c, std::memory_order_relaxed);
        return c;
    }
    void SetTarget(double value) { m_target.store(value, std::memory_order_relaxed); }
    // Target and current at once: the change has no glide.
    void SetNow(double value)
    {
        m_target.store(value, std::memory_order_relaxed);
        m_current.store(value, std::memory_order_relaxed);
    }
    double Target() const { return m_target.load(std::memory_order_relaxed); }
    double Current() const { return m_current.load(std::memory_order_relaxed); }

    static const double k_coefficient;
    static const double k_one_minus;

private:
    std::atomic<double> m_target;
    std::atomic<double> m_current;
};

// A linear ramp: a change moves in 720 equal steps and lands exactly on the target at the
// 721st frame.
class ParamRamp {
public:
    explicit ParamRamp(double value = 0.0) : m_target(value), m_current(value) {}
    void Start(double value);
    // One frame; returns the frame's value.
    double Step();
    double Current() const { return m_current; }
    double Target() const { return m_target; }
    static constexpr int32_t k_length = 720;

private:
    double m_target;
    double m_current;
    double m_step = 0.0;
    int32_t m_remaining = 0;
};

// A ParamRamp that the main thread retargets while the mixing thread steps it: Request hands
// the new target over, and the next Step on the mixing thread starts the ramp towards it.
class RampedParam {
public:
    explicit RampedParam(double value = 0.0) : m_ramp(value) {}
    void Request(double value)
    {
        m_request.store(value, std::memory_order_relaxed);
        m_pending.store(true, std::memory_order_release);
    }
    double Step()
    {
        if (m_pending.load(std::memory_order_relaxed) && m_pending.exchange(false, std::memory_order_acquire))
            m_ramp.Start(m_request.load(std::memory_order_relaxed));
        return m_ramp.Step();
    }
    double Target() const
    {
        return m_pending.load(std::memory_order_acquire) ? m_request.load(std::memory_order_relaxed) : m_ramp.Target();
    }

private:
    ParamRamp m_ramp;
    std::atomic<double> m_request{0.0};
    std::atomic<bool> m_pending{false};
};

// The scenario's audio: an output mixed frame by frame on the test's thread, the stream
// players and the audio library's clock paced by the same frames, and the tap that logs the
// audio built-ins' calls.
#include "tests/support/scenario/scenario_audio.h"

#include <array>
#include <utility>

#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/audio/library/qjal_hooks.h"
#include "engine/audio/library/qjal_mix.h"
#include "engine/audio/streaming/ogg_audio.h"
#include "engine/core/rvalue.h"
#include "engine/core/timing.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/knl/knl.h"
#include "platform/audio_out/null/null_output.h"
#include "tests/support/scenario/scenario.h"

namespace scenario {

namespace {
AudioTap* g_active = nullptr;

// The audio library's clock is the scenario's: gain ramps, fades and the start of a sound
// within a mixed block follow the frames, not the wall clock.
int64_t scenario_ns() { return Timing_NowMicros() * 1000; }
}  // namespace

// The library's output for a pass: the threadless null output, rendered only when the harness
// pumps it, which tells the tap when the library lets it go.
class FrameOutput final : public platform::audio_out::IOutput {
public:
    FrameOutput() = default;
    ~FrameOutput() override
    {
        if (g_active != nullptr) g_active->closed(this);
    }
    bool Open(platform::audio_out::Format* obtained, std::string* error) override
    {
        if (!m_null.Open(obtained, error)) return false;
        m_rate = obtained->rate;
        m_channels = obtained->channels;
        return true;
    }
    void SetRenderer(platform::audio_out::RenderFn render, void* user) override { m_null.SetRenderer(render, user); }
    void SetLostHandler(platform::audio_out::LostFn lost) override { m_null.SetLostHandler(lost); }
    void Start() override { m_null.Start(); }
    void Stop() override { m_null.Stop(); }
    // Mixes the frames; their samples, as floats, are appended to out (when there is one).
    void Pump(int32_t frames, std::vector<float>* out)
    {
        m_null.Pump(frames);
        if (out == nullptr) return;
        const std::vector<float> block = m_null.LastAsFloat();
        out->insert(out->end(), block.begin(), block.end());
    }
    int32_t rate() const { return m_rate; }
    int32_t channels() const { return m_channels; }

private:
    platform::audio_out::NullOutput m_null;
    int32_t m_rate = 0;
    int32_t m_channels = 0;
};

namespace {

// The built-ins that change what plays. Queries (audio_is_playing, audio_sound_length, ...) are
// not logged: games ask them every step.
constexpr std::array<const char*, 20> k_tapped = {
    "audio_play_sound",     "audio_play_sound_on",   "audio_play_sound_at",   "audio_play_sound_ext",
    "audio_stop_sound",     "audio_stop_all",        "audio_pause_sound",     "audio_resume_sound",
    "audio_pause_all",      "audio_resume_all",      "audio_sound_gain",      "audio_sound_pitch",
    "audio_group_set_gain", "audio_group_stop_all",  "audio_master_gain",     "audio_set_master_gain",
    "audio_play_music",     "audio_stop_music",      "audio_sound_loop",      "audio_sound_set_track_position",
};
// The area's function of each tapped row. Kept after a run: a table registered during the run
// still points at the tap until the next registration.
std::array<BuiltinFn, k_tapped.size()> g_original{};

template <size_t I>
void tapped(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    std::vector<std::string> arguments;
    if (g_active != nullptr)
        for (int i = 0; i < argc; ++i) arguments.push_back(knl::Value(args[i]).text());
    g_original[I](result, self, other, argc, args);
    // A call that raised an error changed nothing and is not logged.
    if (g_active != nullptr) g_active->record(k_tapped[I], std::move(arguments), result);
}

template <size_t... I>
constexpr std::array<BuiltinFn, sizeof...(I)> taps(std::index_sequence<I...>)
{
    return {&tapped<I>...};
}
constexpr std::array<BuiltinFn, k_tapped.size()> k_taps = taps(std::make_index_sequence<k_tapped.size()>());

BuiltinRegistrarFn g_area_registrar = nullptr;

// The sound registrar while a scenario runs: the area's, then the tap over every row it
// supplied. Rows no area supplies stay as they are ("... is not available yet").
void tap_registrar()
{
    if (g_area_registrar != nullptr) g_area_registrar();
    for (size_t i = 0; i < k_tapped.size(); ++i) {
        const BuiltinFn supplied = Builtin_Supplied(k_tapped[i]);
        if (supplied == nullptr || supplied == k_taps[i]) continue;
        g_original[i] = supplied;
        Builtin_Supply(k_tapped[i], k_taps[i]);
    }
}

}  // namespace

AudioTap::AudioTap(Scenario& owner, bool keep_samples) : m_owner(owner), m_keep_samples(keep_samples)
{
    g_active = this;
    // The sound area supplies its functions when its registrar runs, at each pass's start-up:
    // the tap goes in right after, before the rows register.
    g_area_registrar = BuiltinRegistrars_Installed(BuiltinRegistrar::Sound);
    BuiltinRegistrars_Install(BuiltinRegistrar::Sound, tap_registrar);
    // The stream players start no threads of their own: each frame's mix runs their passes
    // first, so a stream is decoded exactly as fast as the frames play it.
    OggAudio().SetManualForTest(true);
    QJAL_SetTestClock(scenario_ns);
    // A device change another run left behind would make the first mix wait for wall time to
    // catch up with a clock that only moves between frames.
    QJAL_ResetDeviceChangeForTest();
    // Samples nobody keeps are not computed: the sources still move on, end and report their
    // end frame by frame as in a mixed run.
    QJAL_SetSilentMixForTest(!m_keep_samples);
}

AudioTap::~AudioTap()
{
    OggAudio().SetManualForTest(false);
    QJAL_SetTestClock(nullptr);
    QJAL_SetSilentMixForTest(false);
    BuiltinRegistrars_Install(BuiltinRegistrar::Sound, g_area_registrar);
    for (size_t i = 0; i < k_tapped.size(); ++i)
        if (Builtin_Supplied(k_tapped[i]) == k_taps[i]) Builtin_Supply(k_tapped[i], g_original[i]);
    if (g_active == this) g_active = nullptr;
}

std::unique_ptr<platform::audio_out::IOutput> AudioTap::make_output()
{
    auto output = std::make_unique<FrameOutput>();
    m_output = output.get();
    m_opened_at = m_owner.frame();
    m_mixed = 0;
    m_samples.clear();
    return output;
}

void AudioTap::closed(const FrameOutput* output)
{
    if (m_output != output) return;
    m_rate = output->rate();
    m_channels = output->channels();
    m_output = nullptr;
    m_mixed = 0;
}

void AudioTap::mix_frame(int frame, int frame_rate)
{
    if (m_output == nullptr || m_output->rate() <= 0 || frame_rate <= 0) return;
    // Whole sample frames up to the frame's end, counted from the frame the output opened in,
    // so no fraction is lost over many frames.
    const int64_t end = int64_t(frame - m_opened_at) * m_output->rate() / frame_rate;
    // The stream players' pass: the frame's commands, and buffers refilled for the mix.
    OggAudio().PumpForTest();
    if (end <= m_mixed) return;
    // The block belongs to this frame: a sound the frame started plays from its first sample.
    QJAL_SetMixClock(scenario_ns());
    m_output->Pump(int32_t(end - m_mixed), m_keep_samples ? &m_samples : nullptr);
    // And again, so what the mix used up is seen now: a stream that ran out ends with this
    // frame, not a frame later.
    OggAudio().PumpForTest();
    m_rate = m_output->rate();
    m_channels = m_output->channels();
    m_mixed = end;
}

void AudioTap::record(const char* call, std::vector<std::string> arguments, const RValue& result)
{
    AudioCall c;
    c.frame = m_owner.frame();
    c.call = call;
    c.arguments = std::move(arguments);
    const knl::Value value(result);
    if (!value.is_undefined()) c.result = value.text();
    m_owner.m_audio_log.push_back(std::move(c));
}

}  // namespace scenario

// The recording audio stand-ins: voices by handle on the frame clock, and the call log.
#include "tests/support/scenario/scenario_audio.h"

#include "engine/core/rvalue.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace scenario {

namespace {

double number(int argc, const RValue* args, int i, double fallback = 0)
{
    return i < argc ? knl::Value(args[i]).real() : fallback;
}

}  // namespace

AudioStandIns::AudioStandIns(Scenario& owner, std::map<int32_t, double> lengths)
    : m_owner(owner), m_lengths(std::move(lengths))
{
    const BuiltinSupply rows[] = {
        {"audio_play_sound", play_sound},       {"audio_stop_sound", stop_sound},
        {"audio_is_playing", is_playing},       {"audio_sound_pitch", sound_pitch},
        {"audio_sound_gain", sound_gain},       {"audio_group_set_gain", group_set_gain},
        {"audio_sound_length", sound_length},
    };
    // Only rows no area supplies: once the audio engine supplies a row, the game calls it.
    for (const BuiltinSupply& row : rows) {
        if (Builtin_Supplied(row.name) != nullptr) continue;
        if (Builtin_Supply(row.name, row.function)) m_supplied.push_back(row.name);
    }
}

AudioStandIns::~AudioStandIns()
{
    for (const std::string& name : m_supplied) Builtin_Withdraw(name.c_str());
}

AudioStandIns* AudioStandIns::Active()
{
    Scenario* s = Scenario::Current();
    return s != nullptr ? s->m_audio.get() : nullptr;
}

bool AudioStandIns::playing(const Voice& voice) const
{
    if (voice.stopped) return false;
    if (voice.loop) return true;
    auto length = m_lengths.find(voice.sound);
    if (length == m_lengths.end()) return true;
    const double rate = m_owner.m_options.frame_rate > 0 ? m_owner.m_options.frame_rate : 60;
    const double elapsed = double(m_owner.m_frame - voice.start_frame) / rate * voice.pitch;
    return elapsed < length->second;
}

void AudioStandIns::record(const char* call, int argc, const RValue* args, const std::string& result)
{
    AudioCall c;
    c.frame = m_owner.m_frame;
    c.call = call;
    for (int i = 0; i < argc; ++i) c.arguments.push_back(knl::Value(args[i]).text());
    c.result = result;
    m_owner.m_audio_log.push_back(std::move(c));
}

// audio_play_sound(sound, priority, loop, [gain, offset, pitch, listener_mask])
void AudioStandIns::play_sound(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    AudioStandIns* a = Active();
    if (a == nullptr) return value_assign_real(&result, -1);
    Voice v;
    v.sound = int32_t(number(argc, args, 0));
    v.loop = number(argc, args, 2) >= 0.5;
    v.gain = number(argc, args, 3, 1);
    v.pitch = number(argc, args, 5, 1);
    v.start_frame = a->m_owner.m_frame;
    const int32_t handle = a->m_next++;
    a->m_voices[handle] = v;
    a->record("audio_play_sound", argc, args, knl::Value(double(handle)).text());
    value_assign_real(&result, handle);
}

// audio_stop_sound(handle or sound): one voice, or every voice of the sound.
void AudioStandIns::stop_sound(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_assign_undefined(&result);
    AudioStandIns* a = Active();
    if (a == nullptr) return;
    const int32_t id = int32_t(number(argc, args, 0));
    for (auto& [handle, voice] : a->m_voices)
        if (handle == id || (id < k_first_handle && voice.sound == id)) voice.stopped = true;
    a->record("audio_stop_sound", argc, args, "");
}

// audio_is_playing(handle or sound): not logged, games ask it every step.
void AudioStandIns::is_playing(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    bool on = false;
    if (AudioStandIns* a = Active()) {
        const int32_t id = int32_t(number(argc, args, 0));
        for (const auto& [handle, voice] : a->m_voices)
            if ((handle == id || (id < k_first_handle && voice.sound == id)) && a->playing(voice)) on = true;
    }
    value_assign_bool(&result, on);
}

// audio_sound_pitch(handle or sound, pitch)
void AudioStandIns::sound_pitch(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_assign_undefined(&result);
    AudioStandIns* a = Active();
    if (a == nullptr) return;
    const int32_t id = int32_t(number(argc, args, 0));
    for (auto& [handle, voice] : a->m_voices)
        if (handle == id || (id < k_first_handle && voice.sound == id)) voice.pitch = number(argc, args, 1, 1);
    a->record("audio_sound_pitch", argc, args, "");
}

// audio_sound_gain(handle or sound, gain, milliseconds)
void AudioStandIns::sound_gain(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_assign_undefined(&result);
    AudioStandIns* a = Active();
    if (a == nullptr) return;
    const int32_t id = int32_t(number(argc, args, 0));
    for (auto& [handle, voice] : a->m_voices)
        if (handle == id || (id < k_first_handle && voice.sound == id)) voice.gain = number(argc, args, 1, 1);
    a->record("audio_sound_gain", argc, args, "");
}

// audio_group_set_gain(group, gain, milliseconds)
void AudioStandIns::group_set_gain(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_assign_undefined(&result);
    if (AudioStandIns* a = Active()) a->record("audio_group_set_gain", argc, args, "");
}

// audio_sound_length(handle or sound): seconds from the game's table, -1 when unknown.
void AudioStandIns::sound_length(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double seconds = -1;
    if (AudioStandIns* a = Active()) {
        int32_t sound = int32_t(number(argc, args, 0));
        if (auto v = a->m_voices.find(sound); v != a->m_voices.end()) sound = v->second.sound;
        if (auto l = a->m_lengths.find(sound); l != a->m_lengths.end()) seconds = l->second;
    }
    value_assign_real(&result, seconds);
}

}  // namespace scenario

// Recording stand-ins for the audio built-ins a game calls, while the audio engine is not
// built: they keep the sounds "playing" by the frame clock and log every call that changes
// what plays. They take the registry's rows only where no area supplies one, and only while
// a scenario runs; the shipped game never sees them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RValue;
class CInstance;

namespace scenario {

class Scenario;

class AudioStandIns {
public:
    AudioStandIns(Scenario& owner, std::map<int32_t, double> lengths);
    ~AudioStandIns();  // withdraws what it supplied
    AudioStandIns(const AudioStandIns&) = delete;
    AudioStandIns& operator=(const AudioStandIns&) = delete;

    // The first handle audio_play_sound answers; each later play answers the next number.
    static constexpr int32_t k_first_handle = 400001;

    struct Voice {
        int32_t sound = 0;
        bool loop = false;
        int start_frame = 0;
        double gain = 1, pitch = 1;
        bool stopped = false;
    };
    // The voices started so far, by handle.
    const std::map<int32_t, Voice>& voices() const { return m_voices; }
    // Whether a voice still plays at the owner's frame: not stopped, and looping or not past
    // its sound's length (a sound of unknown length plays until stopped).
    bool playing(const Voice& voice) const;

private:
    // The stand-ins, in the registry's shape (they find the running scenario themselves).
    static AudioStandIns* Active();
    void record(const char* call, int argc, const RValue* args, const std::string& result);
    static void play_sound(RValue& result, CInstance*, CInstance*, int argc, RValue* args);
    static void stop_sound(RValue& result, CInstance*, CInstance*, int argc, RValue* args);
    static void is_playing(RValue& result, CInstance*, CInstance*, int argc, RValue* args);
    static void sound_pitch(RValue& result, CInstance*, CInstance*, int argc, RValue* args);
    static void sound_gain(RValue& result, CInstance*, CInstance*, int argc, RValue* args);
    static void group_set_gain(RValue& result, CInstance*, CInstance*, int argc, RValue* args);
    static void sound_length(RValue& result, CInstance*, CInstance*, int argc, RValue* args);

    Scenario& m_owner;
    std::map<int32_t, double> m_lengths;
    std::map<int32_t, Voice> m_voices;
    int32_t m_next = k_first_handle;
    std::vector<std::string> m_supplied;
};

}  // namespace scenario

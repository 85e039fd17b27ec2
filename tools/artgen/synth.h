// Sound synthesis from recipes: effects made of voices (an oscillator or noise with an
// envelope, a pitch sweep and filters) and songs (chords, bass, arpeggio, melody and drums
// written bar by bar from a seed), rendered to 16-bit samples.
//
// A recipe file is JSON: {"sounds": {NAME: recipe}}. An effect recipe is {"seconds", "rate",
// "channels", "gain", "voices": [{"wave": "sine" | "triangle" | "square" | "saw" | "noise",
// "hz": n or [from, to], "start", "length", "gain", "attack", "decay", "release", "lowpass",
// "highpass", "vibrato": [hz, cents], "tremolo": [hz, depth], "pan", "repeat": {"count",
// "every", "pitch"}}]}. A song recipe has "song": {"bpm", "root" (a MIDI note), "scale",
// "progression" (scale degrees, one a bar), "intro_bars", "seed", "parts": {PART: gain},
// "sections": [{"bars", "progression", "shift", "scale", "parts", "motif", "arp"}], "loop_bars":
// [from, to]} with the parts "pad", "bass", "arp", "lead", "bell", "drums".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct json_object;

namespace artgen {

struct RenderedSound {
    int rate = 22050;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved, seconds x rate frames
    double seconds() const { return channels > 0 && rate > 0 ? double(samples.size() / size_t(channels)) / rate : 0; }
};

class SoundBook {
public:
    SoundBook() = default;
    SoundBook(const SoundBook&) = delete;
    SoundBook& operator=(const SoundBook&) = delete;
    ~SoundBook();

    bool add_recipes(const std::string& json_text, const std::string& where, std::string* error);
    bool add_recipe_file(const std::string& path, std::string* error);
    bool has(const std::string& name) const;
    // The recipe's length in seconds (0 when there is none).
    double seconds(const std::string& name) const;
    bool render(const std::string& name, RenderedSound* out, std::string* error) const;

private:
    json_object* find(const std::string& name) const;
    std::vector<json_object*> m_documents;
};

}  // namespace artgen

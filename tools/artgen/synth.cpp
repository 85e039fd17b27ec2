// The synthesizer. Everything is computed in doubles from the recipe and a seed taken from the
// sound's name, so a recipe always renders the same samples.
#include "tools/artgen/synth.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>

#include "tools/artgen/canvas.h"
#include "tools/artgen/recipe_json.h"

namespace artgen {

namespace {

constexpr double k_tau = 6.283185307179586;

double num(json_object* o, const char* key, double fallback) { return json_number(o, key, fallback); }
std::vector<double> nums(json_object* o, const char* key) { return json_numbers(o, key); }
std::string str(json_object* o, const char* key, const std::string& fallback) { return json_text(o, key, fallback); }

// A small deterministic generator for noise and the song's choices.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(state >> 33);
    }
    double unit() { return double(next()) / double(1ULL << 31); }  // 0..1
    int below(int n) { return n > 0 ? int(next() % uint32_t(n)) : 0; }
};

enum class Wave { Sine, Triangle, Square, Saw, Noise, Soft };

bool wave_of(const std::string& name, Wave* w)
{
    if (name == "sine") *w = Wave::Sine;
    else if (name == "triangle") *w = Wave::Triangle;
    else if (name == "square") *w = Wave::Square;
    else if (name == "saw") *w = Wave::Saw;
    else if (name == "noise") *w = Wave::Noise;
    else if (name == "soft") *w = Wave::Soft;
    else return false;
    return true;
}

// One voice: everything a note or an effect part needs.
struct Voice {
    Wave wave = Wave::Sine;
    double hz0 = 440, hz1 = 440;
    double start = 0, length = 0.2;
    double gain = 0.5, attack = 0.005, decay = 0, release = 0.02;
    double lowpass = 0, highpass = 0;
    double vibrato_hz = 0, vibrato_cents = 0;
    double tremolo_hz = 0, tremolo_depth = 0;
    double pan = 0;  // -1 left .. 1 right
    uint64_t seed = 1;
};

double oscillate(Wave w, double phase, Rng& rng)
{
    const double p = phase - std::floor(phase);
    switch (w) {
    case Wave::Sine: return std::sin(k_tau * p);
    case Wave::Triangle: return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    case Wave::Square: return p < 0.5 ? 0.7 : -0.7;
    case Wave::Saw: return 2 * p - 1;
    case Wave::Noise: return rng.unit() * 2 - 1;
    case Wave::Soft:
        // Four harmonics of a saw: warm, without the aliasing of a bare ramp.
        return (std::sin(k_tau * p) + std::sin(2 * k_tau * p) / 2 + std::sin(3 * k_tau * p) / 3 + std::sin(4 * k_tau * p) / 4) * 0.55;
    }
    return 0;
}

// Adds a voice into interleaved stereo or mono `out` at `rate`.
void render_voice(const Voice& v, int rate, int channels, std::vector<double>& out)
{
    const size_t frames = out.size() / size_t(channels);
    const size_t first = size_t(std::max(0.0, std::round(v.start * rate)));
    const size_t count = size_t(std::max(0.0, std::round(v.length * rate)));
    Rng rng(v.seed);
    double phase = 0, low = 0, high_low = 0;
    const double klow = v.lowpass > 0 ? 1 - std::exp(-k_tau * v.lowpass / rate) : 1;
    const double khigh = v.highpass > 0 ? 1 - std::exp(-k_tau * v.highpass / rate) : 0;
    const double left = channels == 2 ? std::sqrt(0.5 * (1 - v.pan)) : 1, right = std::sqrt(0.5 * (1 + v.pan));
    const double ratio = v.hz0 > 0 ? v.hz1 / v.hz0 : 1;
    for (size_t i = 0; i < count && first + i < frames; ++i) {
        const double t = double(i) / rate;
        const double u = v.length > 0 ? t / v.length : 0;
        double hz = v.hz0 * std::pow(ratio, u);
        if (v.vibrato_cents != 0) hz *= std::pow(2.0, v.vibrato_cents / 1200 * std::sin(k_tau * v.vibrato_hz * t));
        double s = oscillate(v.wave, phase, rng);
        phase += hz / rate;
        if (phase > 1e6) phase -= std::floor(phase);
        if (v.lowpass > 0) s = low += klow * (s - low);
        if (v.highpass > 0) {
            high_low += khigh * (s - high_low);
            s -= high_low;
        }
        double env = v.attack > 0 ? std::min(1.0, t / v.attack) : 1;
        if (v.decay > 0 && t > v.attack) env *= std::exp(-(t - v.attack) / v.decay);
        const double left_time = v.length - t;
        if (v.release > 0 && left_time < v.release) env *= std::max(0.0, left_time / v.release);
        if (v.tremolo_depth > 0) env *= 1 - v.tremolo_depth * (0.5 + 0.5 * std::sin(k_tau * v.tremolo_hz * t));
        const double x = s * env * v.gain;
        if (channels == 2) {
            out[(first + i) * 2] += x * left;
            out[(first + i) * 2 + 1] += x * right;
        } else {
            out[first + i] += x;
        }
    }
}

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

bool scale_of(const std::string& name, std::vector<int>* steps)
{
    if (name == "major") *steps = {0, 2, 4, 5, 7, 9, 11};
    else if (name == "minor") *steps = {0, 2, 3, 5, 7, 8, 10};
    else if (name == "dorian") *steps = {0, 2, 3, 5, 7, 9, 10};
    else if (name == "lydian") *steps = {0, 2, 4, 6, 7, 9, 11};
    else if (name == "phrygian") *steps = {0, 1, 3, 5, 7, 8, 10};
    else if (name == "mixolydian") *steps = {0, 2, 4, 5, 7, 9, 10};
    else return false;
    return true;
}

// A scale degree (any integer) as a MIDI note above `root`.
double degree_note(int root, const std::vector<int>& steps, int degree)
{
    const int n = int(steps.size());
    const int octave = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    return root + 12 * octave + steps[size_t(degree - octave * n)];
}

// What one bar of a song plays: its chord, key and scale, which parts sound and how loud, and
// the generator its melody is drawn from.
struct BarPlan {
    double t0 = 0;
    int degree = 0;
    int root = 57;
    const std::vector<int>* steps = nullptr;
    double pad = 0, bass = 0, arp = 0, lead = 0, bell = 0, drums = 0;
    bool in_intro = false;
    bool bass_fifth = false;  // the bass's second note is the chord's fifth
    bool fill = false;       // the last bar of a section: the drums roll into the next one
    int arp_pattern = 0;
    Rng melody{1};
    uint64_t drum_seed = 0;  // the noise of the bar's drums
};

// The notes of one bar, appended to `notes`.
void play_bar(BarPlan& p, double beat, double brightness, std::vector<Voice>& notes)
{
    const double bar = beat * 4, t0 = p.t0;
    const std::vector<int>& steps = *p.steps;
    const int degree = p.degree, root = p.root;
    const int chord[3] = {degree, degree + 2, degree + 4};
    if (p.pad > 0)
        for (int k = 0; k < 3; ++k) {
            Voice v;
            v.wave = Wave::Soft;
            v.hz0 = v.hz1 = midi_hz(degree_note(root, steps, chord[k]));
            v.start = t0, v.length = bar + beat * 0.5;
            v.gain = p.pad * 0.22, v.attack = beat * 0.8, v.release = beat * 0.9, v.lowpass = brightness * 0.6;
            v.pan = (k - 1) * 0.4;
            notes.push_back(v);
        }
    if (p.bass > 0 && !p.in_intro)
        for (int q = 0; q < 4; q += 2) {
            Voice v;
            v.wave = Wave::Triangle;
            v.hz0 = v.hz1 = midi_hz(degree_note(root - 24, steps, q == 2 && p.bass_fifth ? degree + 4 : degree));
            v.start = t0 + q * beat, v.length = beat * 1.9;
            v.gain = p.bass * 0.5, v.attack = 0.01, v.decay = beat * 1.5, v.release = 0.05;
            notes.push_back(v);
        }
    if (p.arp > 0) {
        static const int k_patterns[6][8] = {{0, 1, 2, 3, 2, 1, 0, 1}, {0, 2, 1, 3, 0, 2, 1, 3}, {3, 2, 1, 0, 1, 2, 3, 2},
                                             {0, 1, 2, 1, 3, 1, 2, 1}, {0, 0, 2, 1, 3, 3, 2, 1}, {2, 1, 0, 1, 2, 3, 3, 1}};
        const int* pattern = k_patterns[p.arp_pattern % 6];
        for (int e = 0; e < 8; ++e) {
            Voice v;
            v.wave = Wave::Triangle;
            const int idx = pattern[e];
            v.hz0 = v.hz1 = midi_hz(degree_note(root + 12, steps, idx == 3 ? chord[0] + 7 : chord[idx]));
            v.start = t0 + e * beat * 0.5, v.length = beat * 0.6;
            v.gain = p.arp * 0.16, v.attack = 0.004, v.decay = beat * 0.25, v.release = 0.03, v.lowpass = brightness;
            v.pan = e % 2 ? 0.35 : -0.35;
            notes.push_back(v);
        }
    }
    if ((p.lead > 0 || p.bell > 0) && !p.in_intro) {
        Rng& pr = p.melody;
        int walk = chord[int(pr.below(3))];
        for (int q = 0; q < 4; ++q) {
            const bool rest = pr.below(5) == 0;
            const int len = pr.below(3) == 0 ? 2 : 1;
            walk += pr.below(5) - 2;
            walk = std::min(std::max(walk, degree - 2), degree + 7);
            if (rest) continue;
            Voice v;
            v.wave = p.bell > 0 ? Wave::Sine : Wave::Triangle;
            v.hz0 = v.hz1 = midi_hz(degree_note(root + 12, steps, walk));
            v.start = t0 + q * beat, v.length = beat * len * 0.95;
            v.gain = (p.bell > 0 ? p.bell : p.lead) * 0.25, v.attack = 0.01, v.decay = p.bell > 0 ? beat * 0.6 : 0;
            v.release = beat * 0.3, v.vibrato_hz = 5, v.vibrato_cents = p.bell > 0 ? 0 : 12;
            v.lowpass = brightness * 1.5;
            notes.push_back(v);
            if (p.bell > 0) {  // the bell's upper partial
                v.hz0 = v.hz1 = v.hz0 * 2.76;
                v.gain *= 0.3, v.decay = beat * 0.3;
                notes.push_back(v);
            }
        }
    }
    if (p.drums > 0 && !p.in_intro)
        for (int e = 0; e < 8; ++e) {
            const double t = t0 + e * beat * 0.5;
            if (e % 4 == 0) {  // kick
                Voice v;
                v.wave = Wave::Sine;
                v.hz0 = 120, v.hz1 = 40, v.start = t, v.length = 0.22;
                v.gain = p.drums * 0.9, v.attack = 0.002, v.decay = 0.09, v.release = 0.02;
                notes.push_back(v);
            }
            if (e % 4 == 2 || (p.fill && e >= 5)) {  // snare: a noise burst over a short tone
                Voice v;
                v.wave = Wave::Noise, v.seed = p.drum_seed + uint64_t(e) * 2;
                v.start = t, v.length = 0.18, v.gain = p.drums * 0.35, v.attack = 0.001, v.decay = 0.06, v.highpass = 900;
                notes.push_back(v);
                v.wave = Wave::Sine, v.hz0 = 190, v.hz1 = 160, v.gain = p.drums * 0.25, v.highpass = 0;
                notes.push_back(v);
            }
            Voice hat;  // hats on every eighth
            hat.wave = Wave::Noise, hat.seed = p.drum_seed + uint64_t(e) * 2 + 1;
            hat.start = t, hat.length = 0.05, hat.gain = p.drums * (e % 2 ? 0.08 : 0.12), hat.attack = 0.001, hat.decay = 0.015;
            hat.highpass = 5000, hat.pan = 0.3;
            notes.push_back(hat);
        }
}

struct SongSettings {
    double bpm = 100, brightness = 1800;
    int root = 57;
    std::vector<int> steps;
    std::vector<double> prog;
    int intro = 0;
    uint32_t seed = 1;
    double pad = 0, bass = 0, arp = 0, lead = 0, bell = 0, drums = 0;
};

bool read_song(json_object* song, uint32_t seed_base, SongSettings* s, std::string* error)
{
    s->bpm = num(song, "bpm", 100);
    if (s->bpm < 20 || s->bpm > 300) {
        if (error) *error = "song: bpm 20-300";
        return false;
    }
    if (!scale_of(str(song, "scale", "minor"), &s->steps)) {
        if (error) *error = "song: unknown scale";
        return false;
    }
    s->prog = nums(song, "progression");
    if (s->prog.empty()) s->prog = {0, 5, 3, 4};
    s->root = int(num(song, "root", 57));
    s->intro = int(num(song, "intro_bars", 0));
    s->seed = uint32_t(num(song, "seed", 1)) ^ seed_base;
    json_object* parts = nullptr;
    json_object_object_get_ex(song, "parts", &parts);
    s->pad = num(parts, "pad", 0), s->bass = num(parts, "bass", 0), s->arp = num(parts, "arp", 0);
    s->lead = num(parts, "lead", 0), s->bell = num(parts, "bell", 0), s->drums = num(parts, "drums", 0);
    s->brightness = num(song, "brightness", 1800);
    return true;
}

int chord_of(const std::vector<double>& prog, int bar)
{
    const int n = int(prog.size());
    return int(prog[size_t((bar % n + n) % n)]);
}

// A song without sections: after the intro it repeats in cycles of eight bars, so a loop from
// the end of the intro over a whole number of cycles joins without a seam.
bool render_song(json_object* song, double seconds, int rate, int channels, uint32_t seed_base, std::vector<double>& out,
                 std::string* error)
{
    SongSettings s;
    if (!read_song(song, seed_base, &s, error)) return false;
    const double beat = 60.0 / s.bpm, bar = beat * 4;
    const int bars = int(std::ceil(seconds / bar)) + 1;
    std::vector<Voice> notes;
    for (int b = 0; b < bars; ++b) {
        BarPlan p;
        p.t0 = b * bar;
        p.degree = chord_of(s.prog, b - s.intro);
        p.root = s.root, p.steps = &s.steps;
        p.pad = s.pad, p.bass = s.bass, p.arp = s.arp, p.lead = s.lead, p.bell = s.bell, p.drums = s.drums;
        p.in_intro = b < s.intro;
        p.arp_pattern = int(s.seed % 4);
        p.bass_fifth = b % 2 != 0;
        // The melody of a phrase (four bars) is fixed by the phrase's place in a cycle of two.
        p.melody = Rng(uint64_t(s.seed) * 977 + uint64_t(((b - s.intro) / 4 + 1000) % 2));
        for (int skip = 0; skip < (b - s.intro) % 4 + 1; ++skip) p.melody.next();
        p.drum_seed = uint64_t(s.seed) * 131 + uint64_t(((b - s.intro) % 8 + 8) % 8) * 64;
        play_bar(p, beat, s.brightness, notes);
    }
    for (const Voice& v : notes) render_voice(v, rate, channels, out);
    return true;
}

// A song in sections: each section has its own bars, progression, key shift, scale, parts and
// arpeggio, and its melody phrases open with the motif of the section it names (its own by
// default) and answer with bars drawn for that place alone, so no phrase comes back unchanged.
// With "loop_bars": [from, to] what rings past bar `to` is folded back onto bar `from`, and
// intro notes end at `from`, so a player looping between those bars hears no seam.
bool render_sections(json_object* song, json_object* sections, double seconds, int rate, int channels, uint32_t seed_base,
                     std::vector<double>& out, std::string* error)
{
    SongSettings s;
    if (!read_song(song, seed_base, &s, error)) return false;
    const double beat = 60.0 / s.bpm, bar = beat * 4;
    const size_t count = json_object_array_length(sections);
    // Each section's scale is kept here, so the plans may point at it.
    std::vector<std::vector<int>> scales(count + 1, s.steps);
    std::vector<BarPlan> plans;
    for (int b = 0; b < s.intro; ++b) {
        BarPlan p;
        p.t0 = b * bar, p.degree = chord_of(s.prog, b - s.intro), p.root = s.root, p.steps = &scales[count];
        p.pad = s.pad, p.arp = s.arp, p.in_intro = true, p.arp_pattern = int(s.seed % 6);
        plans.push_back(p);
    }
    for (size_t i = 0; i < count; ++i) {
        json_object* sec = json_object_array_get_idx(sections, i);
        const int bars = int(num(sec, "bars", 8));
        if (bars < 1 || bars > 512) {
            if (error) *error = "song: section " + std::to_string(i) + ": bars 1-512";
            return false;
        }
        if (!scale_of(str(sec, "scale", str(song, "scale", "minor")), &scales[i])) {
            if (error) *error = "song: section " + std::to_string(i) + ": unknown scale";
            return false;
        }
        std::vector<double> prog = nums(sec, "progression");
        if (prog.empty()) prog = s.prog;
        json_object* parts = nullptr;
        json_object_object_get_ex(sec, "parts", &parts);
        const int motif = int(num(sec, "motif", double(i)));
        const int pattern = int(num(sec, "arp", double((s.seed + i * 5) % 6)));
        for (int k = 0; k < bars; ++k) {
            BarPlan p;
            p.t0 = double(plans.size()) * bar;
            p.degree = chord_of(prog, k);
            p.root = s.root + int(num(sec, "shift", 0));
            p.steps = &scales[i];
            p.pad = num(parts, "pad", s.pad), p.bass = num(parts, "bass", s.bass), p.arp = num(parts, "arp", s.arp);
            p.lead = num(parts, "lead", s.lead), p.bell = num(parts, "bell", s.bell), p.drums = num(parts, "drums", s.drums);
            p.bass_fifth = k % 2 != 0;
            p.fill = k == bars - 1;
            p.arp_pattern = pattern;
            // Bars 0 and 1 of a phrase state the motif; bars 2 and 3 answer it afresh.
            const bool call = k % 4 < 2;
            p.melody = call ? Rng(uint64_t(s.seed) * 977 + uint64_t(motif) * 7919 + uint64_t(k % 2))
                            : Rng(uint64_t(s.seed) * 1237 + uint64_t(i) * 104729 + uint64_t(k) * 31 + 5);
            p.drum_seed = uint64_t(s.seed) * 131 + uint64_t(plans.size()) * 64;
            plans.push_back(p);
        }
    }
    std::vector<Voice> notes;
    for (BarPlan& p : plans) play_bar(p, beat, s.brightness, notes);

    const size_t frames = out.size() / size_t(channels);
    std::vector<double> loop = nums(song, "loop_bars");
    if (loop.size() != 2) {
        for (const Voice& v : notes) render_voice(v, rate, channels, out);
        return true;
    }
    const size_t from = size_t(std::llround(loop[0] * bar * rate)), to = size_t(std::llround(loop[1] * bar * rate));
    if (!(loop[0] >= 0 && loop[1] > loop[0] && to <= frames + size_t(rate))) {
        if (error) *error = "song: loop_bars must lie within the song, the first before the second";
        return false;
    }
    for (Voice& v : notes)
        if (v.start < loop[0] * bar) {
            v.length = std::min(v.length, loop[0] * bar - v.start);
            v.release = std::min(v.release, v.length);
        }
    // Rendered with room for the last notes' tails, which then wrap round to the loop's start.
    std::vector<double> wide((to + size_t(8 * rate)) * size_t(channels), 0.0);
    for (const Voice& v : notes) render_voice(v, rate, channels, wide);
    const size_t span = (to - from) * size_t(channels);
    for (size_t i = to * size_t(channels); i < wide.size(); ++i) wide[from * size_t(channels) + (i - to * size_t(channels)) % span] += wide[i];
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = i < to * size_t(channels) ? wide[i] : wide[from * size_t(channels) + (i - to * size_t(channels)) % span];
    return true;
}

}  // namespace

SoundBook::~SoundBook()
{
    for (json_object* d : m_documents) json_object_put(d);
}

bool SoundBook::add_recipes(const std::string& json_text, const std::string& where, std::string* error)
{
    json_object* doc = parse_json_object(json_text);
    json_object* sounds = nullptr;
    if (!doc || !json_object_object_get_ex(doc, "sounds", &sounds) || !json_object_is_type(sounds, json_type_object)) {
        if (doc) json_object_put(doc);
        if (error) *error = where + ": a JSON object with \"sounds\"";
        return false;
    }
    m_documents.push_back(doc);
    return true;
}

bool SoundBook::add_recipe_file(const std::string& path, std::string* error)
{
    std::string text;
    if (!read_text_file(path, &text)) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    return add_recipes(text, path, error);
}

json_object* SoundBook::find(const std::string& name) const
{
    // A later file's recipe wins over an earlier one's.
    for (auto it = m_documents.rbegin(); it != m_documents.rend(); ++it) {
        json_object* sounds = nullptr;
        json_object* r = nullptr;
        if (json_object_object_get_ex(*it, "sounds", &sounds) && json_object_object_get_ex(sounds, name.c_str(), &r)) return r;
    }
    return nullptr;
}

bool SoundBook::has(const std::string& name) const { return find(name) != nullptr; }

double SoundBook::seconds(const std::string& name) const { return num(find(name), "seconds", 0); }

bool SoundBook::render(const std::string& name, RenderedSound* out, std::string* error) const
{
    json_object* r = find(name);
    auto fail = [&](const std::string& m) {
        if (error) *error = "sound " + name + ": " + m;
        return false;
    };
    if (!r) return fail("no recipe");
    const double seconds = num(r, "seconds", 0);
    json_object* song = nullptr;
    const bool is_song = json_object_object_get_ex(r, "song", &song);
    out->rate = int(num(r, "rate", 22050));
    out->channels = int(num(r, "channels", is_song ? 2 : 1));
    if (seconds <= 0 || seconds > 600 || out->rate < 8000 || out->rate > 96000 || out->channels < 1 || out->channels > 2)
        return fail("seconds 0-600, rate 8000-96000, channels 1 or 2");
    const size_t frames = size_t(std::llround(seconds * out->rate));
    std::vector<double> mix(frames * size_t(out->channels), 0.0);
    const uint32_t seed = hash_text(name);
    if (is_song) {
        std::string why;
        json_object* sections = nullptr;
        const bool sectioned = json_object_object_get_ex(song, "sections", &sections) && json_object_is_type(sections, json_type_array);
        if (sectioned ? !render_sections(song, sections, seconds, out->rate, out->channels, seed, mix, &why)
                      : !render_song(song, seconds, out->rate, out->channels, seed, mix, &why))
            return fail(why);
    }
    json_object* voices = nullptr;
    if (json_object_object_get_ex(r, "voices", &voices)) {
        for (size_t i = 0; i < json_object_array_length(voices); ++i) {
            json_object* vj = json_object_array_get_idx(voices, i);
            Voice v;
            if (!wave_of(str(vj, "wave", "sine"), &v.wave)) return fail("voice " + std::to_string(i) + ": unknown wave");
            const std::vector<double> hz = nums(vj, "hz");
            v.hz0 = hz.empty() ? 440 : hz[0];
            v.hz1 = hz.size() > 1 ? hz[1] : v.hz0;
            if (v.hz0 <= 0 || v.hz1 <= 0) return fail("voice " + std::to_string(i) + ": hz above 0");
            v.start = num(vj, "start", 0);
            v.length = num(vj, "length", seconds - v.start);
            v.gain = num(vj, "gain", 0.5);
            v.attack = num(vj, "attack", 0.005);
            v.decay = num(vj, "decay", 0);
            v.release = num(vj, "release", 0.02);
            v.lowpass = num(vj, "lowpass", 0);
            v.highpass = num(vj, "highpass", 0);
            const std::vector<double> vib = nums(vj, "vibrato"), trem = nums(vj, "tremolo");
            if (vib.size() == 2) v.vibrato_hz = vib[0], v.vibrato_cents = vib[1];
            if (trem.size() == 2) v.tremolo_hz = trem[0], v.tremolo_depth = trem[1];
            v.pan = num(vj, "pan", 0);
            v.seed = uint64_t(seed) * 31 + i;
            json_object* rep = nullptr;
            int count = 1;
            double every = 0, pitch = 1;
            if (json_object_object_get_ex(vj, "repeat", &rep)) {
                count = int(num(rep, "count", 1));
                every = num(rep, "every", 0.1);
                pitch = num(rep, "pitch", 1);
            }
            for (int k = 0; k < std::max(count, 1); ++k) {
                Voice copy = v;
                copy.start = v.start + every * k;
                copy.hz0 = v.hz0 * std::pow(pitch, k);
                copy.hz1 = v.hz1 * std::pow(pitch, k);
                copy.seed = v.seed + uint64_t(k) * 1009;
                render_voice(copy, out->rate, out->channels, mix);
            }
        }
    }
    // Songs are brought to one loudness; effects are only kept from clipping.
    double peak = 0;
    for (double s : mix) peak = std::max(peak, std::fabs(s));
    const double target = num(r, "peak", is_song ? 0.7 : 0.89);
    const double scale = peak > 0 && (is_song || peak > target) ? target / peak : 1;
    out->samples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out->samples[i] = int16_t(std::lround(std::clamp(mix[i] * scale, -1.0, 1.0) * 32767.0));
    return true;
}

}  // namespace artgen

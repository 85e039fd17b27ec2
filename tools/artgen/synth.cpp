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

bool render_song(json_object* song, double seconds, int rate, int channels, uint32_t seed_base, std::vector<double>& out,
                 std::string* error)
{
    const double bpm = num(song, "bpm", 100);
    if (bpm < 20 || bpm > 300) {
        if (error) *error = "song: bpm 20-300";
        return false;
    }
    std::vector<int> steps;
    if (!scale_of(str(song, "scale", "minor"), &steps)) {
        if (error) *error = "song: unknown scale";
        return false;
    }
    std::vector<double> prog = nums(song, "progression");
    if (prog.empty()) prog = {0, 5, 3, 4};
    const int root = int(num(song, "root", 57));
    const int intro = int(num(song, "intro_bars", 0));
    const uint32_t seed = uint32_t(num(song, "seed", 1)) ^ seed_base;
    json_object* parts = nullptr;
    json_object_object_get_ex(song, "parts", &parts);
    const double beat = 60.0 / bpm, bar = beat * 4;
    const int bars = int(std::ceil(seconds / bar)) + 1;
    const double pad = num(parts, "pad", 0), bass = num(parts, "bass", 0), arp = num(parts, "arp", 0);
    const double lead = num(parts, "lead", 0), bell = num(parts, "bell", 0), drums = num(parts, "drums", 0);
    const double brightness = num(song, "brightness", 1800);

    // The melody of a phrase (four bars) is fixed by the phrase's place in a cycle of two, so
    // the music repeats in whole phrases and a loop over whole phrases joins without a seam.
    auto phrase_rng = [&](int b) { return Rng(uint64_t(seed) * 977 + uint64_t(((b - intro) / 4 + 1000) % 2)); };
    std::vector<Voice> notes;
    // Drum noise repeats with the eight-bar cycle too.
    auto cycle_seed = [&](int b, int slot) { return uint64_t(seed) * 131 + uint64_t(((b - intro) % 8 + 8) % 8) * 64 + uint64_t(slot); };
    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        const int degree = int(prog[size_t(((b - intro) % int(prog.size()) + int(prog.size())) % int(prog.size()))]);
        const bool in_intro = b < intro;
        const int chord[3] = {degree, degree + 2, degree + 4};
        if (pad > 0)
            for (int k = 0; k < 3; ++k) {
                Voice v;
                v.wave = Wave::Soft;
                v.hz0 = v.hz1 = midi_hz(degree_note(root, steps, chord[k]));
                v.start = t0, v.length = bar + beat * 0.5;
                v.gain = pad * 0.22, v.attack = beat * 0.8, v.release = beat * 0.9, v.lowpass = brightness * 0.6;
                v.pan = (k - 1) * 0.4;
                notes.push_back(v);
            }
        if (bass > 0 && !in_intro)
            for (int q = 0; q < 4; q += 2) {
                Voice v;
                v.wave = Wave::Triangle;
                v.hz0 = v.hz1 = midi_hz(degree_note(root - 24, steps, q == 2 && (b % 2) ? degree + 4 : degree));
                v.start = t0 + q * beat, v.length = beat * 1.9;
                v.gain = bass * 0.5, v.attack = 0.01, v.decay = beat * 1.5, v.release = 0.05;
                notes.push_back(v);
            }
        Rng pr = phrase_rng(b);
        for (int skip = 0; skip < (b - intro) % 4 + 1; ++skip) pr.next();
        if (arp > 0) {
            static const int k_patterns[4][8] = {{0, 1, 2, 3, 2, 1, 0, 1}, {0, 2, 1, 3, 0, 2, 1, 3}, {3, 2, 1, 0, 1, 2, 3, 2}, {0, 1, 2, 1, 3, 1, 2, 1}};
            const int* pattern = k_patterns[seed % 4];
            for (int e = 0; e < 8; ++e) {
                Voice v;
                v.wave = Wave::Triangle;
                const int idx = pattern[e];
                v.hz0 = v.hz1 = midi_hz(degree_note(root + 12, steps, idx == 3 ? chord[0] + 7 : chord[idx]));
                v.start = t0 + e * beat * 0.5, v.length = beat * 0.6;
                v.gain = arp * 0.16, v.attack = 0.004, v.decay = beat * 0.25, v.release = 0.03, v.lowpass = brightness;
                v.pan = e % 2 ? 0.35 : -0.35;
                notes.push_back(v);
            }
        }
        if ((lead > 0 || bell > 0) && !in_intro) {
            int walk = chord[int(pr.below(3))];
            for (int q = 0; q < 4; ++q) {
                const bool rest = pr.below(5) == 0;
                const int len = pr.below(3) == 0 ? 2 : 1;
                walk += pr.below(5) - 2;
                walk = std::min(std::max(walk, degree - 2), degree + 7);
                if (rest) continue;
                Voice v;
                v.wave = bell > 0 ? Wave::Sine : Wave::Triangle;
                v.hz0 = v.hz1 = midi_hz(degree_note(root + 12, steps, walk));
                v.start = t0 + q * beat, v.length = beat * len * 0.95;
                v.gain = (bell > 0 ? bell : lead) * 0.25, v.attack = 0.01, v.decay = bell > 0 ? beat * 0.6 : 0;
                v.release = beat * 0.3, v.vibrato_hz = 5, v.vibrato_cents = bell > 0 ? 0 : 12;
                v.lowpass = brightness * 1.5;
                notes.push_back(v);
                if (bell > 0) {  // the bell's upper partial
                    v.hz0 = v.hz1 = v.hz0 * 2.76;
                    v.gain *= 0.3, v.decay = beat * 0.3;
                    notes.push_back(v);
                }
            }
        }
        if (drums > 0 && !in_intro)
            for (int e = 0; e < 8; ++e) {
                const double t = t0 + e * beat * 0.5;
                if (e % 4 == 0) {  // kick
                    Voice v;
                    v.wave = Wave::Sine;
                    v.hz0 = 120, v.hz1 = 40, v.start = t, v.length = 0.22;
                    v.gain = drums * 0.9, v.attack = 0.002, v.decay = 0.09, v.release = 0.02;
                    notes.push_back(v);
                }
                if (e % 4 == 2) {  // snare: a noise burst over a short tone
                    Voice v;
                    v.wave = Wave::Noise, v.seed = cycle_seed(b, e * 2);
                    v.start = t, v.length = 0.18, v.gain = drums * 0.35, v.attack = 0.001, v.decay = 0.06, v.highpass = 900;
                    notes.push_back(v);
                    v.wave = Wave::Sine, v.hz0 = 190, v.hz1 = 160, v.gain = drums * 0.25, v.highpass = 0;
                    notes.push_back(v);
                }
                Voice hat;  // hats on every eighth
                hat.wave = Wave::Noise, hat.seed = cycle_seed(b, e * 2 + 1);
                hat.start = t, hat.length = 0.05, hat.gain = drums * (e % 2 ? 0.08 : 0.12), hat.attack = 0.001, hat.decay = 0.015;
                hat.highpass = 5000, hat.pan = 0.3;
                notes.push_back(hat);
            }
    }
    for (const Voice& v : notes) render_voice(v, rate, channels, out);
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
        if (!render_song(song, seconds, out->rate, out->channels, seed, mix, &why)) return fail(why);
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

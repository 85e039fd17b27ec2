// The synthesizer: lengths to the sample, pitch and envelopes as asked, songs that repeat in
// whole phrases (so loop points on phrase boundaries join), and recipe errors by name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/artgen/synth.h"

namespace {

const char* const k_sounds = R"({"sounds": {
  "beep": {"seconds": 0.5, "rate": 8000, "voices": [{"wave": "sine", "hz": 400, "gain": 0.5, "attack": 0, "release": 0}]},
  "fade": {"seconds": 1.0, "rate": 8000, "voices": [{"wave": "triangle", "hz": 300, "gain": 0.8, "attack": 0.01, "decay": 0.1}]},
  "late": {"seconds": 0.4, "rate": 8000, "voices": [{"wave": "square", "hz": 200, "start": 0.2, "gain": 0.5}]},
  "wide": {"seconds": 0.3, "channels": 2, "rate": 8000, "voices": [{"wave": "sine", "hz": 500, "pan": 1}]},
  "song": {"seconds": 12.0, "rate": 8000, "song": {"bpm": 120, "intro_bars": 1, "seed": 3,
           "parts": {"pad": 1, "bass": 1, "arp": 1, "lead": 1, "drums": 1}}},
  "badwave": {"seconds": 0.1, "voices": [{"wave": "kazoo"}]},
  "toolong": {"seconds": 900, "voices": []}
}})";

struct Sounds {
    artgen::SoundBook book;
    Sounds()
    {
        std::string error;
        EXPECT_TRUE(book.add_recipes(k_sounds, "sounds.json", &error)) << error;
    }
    artgen::RenderedSound render(const char* name)
    {
        artgen::RenderedSound s;
        std::string error;
        EXPECT_TRUE(book.render(name, &s, &error)) << error;
        return s;
    }
};

double rms(const std::vector<int16_t>& s, size_t from, size_t to, size_t step = 1, size_t offset = 0)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = from * step + offset; i < to * step && i < s.size(); i += step) sum += double(s[i]) * s[i], ++n;
    return n ? std::sqrt(sum / double(n)) : 0;
}

TEST(Synth, LengthsAndChannelsAreAsTheRecipeSays)
{
    Sounds s;
    const struct {
        const char* name;
        int channels;
        size_t samples;
    } cases[] = {{"beep", 1, 4000}, {"fade", 1, 8000}, {"late", 1, 3200}, {"wide", 2, 4800}, {"song", 2, 192000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const artgen::RenderedSound r = s.render(c.name);
        EXPECT_EQ(r.channels, c.channels);
        EXPECT_EQ(r.rate, 8000);
        EXPECT_EQ(r.samples.size(), c.samples);
        EXPECT_DOUBLE_EQ(r.seconds(), s.book.seconds(c.name));
    }
}

TEST(Synth, PitchEnvelopeStartAndPanAreHeard)
{
    Sounds s;
    // 400 Hz for half a second: 200 cycles, so 400 changes of sign.
    const artgen::RenderedSound beep = s.render("beep");
    int changes = 0;
    for (size_t i = 1; i < beep.samples.size(); ++i)
        if ((beep.samples[i - 1] < 0) != (beep.samples[i] < 0)) ++changes;
    EXPECT_NEAR(changes, 400, 2);
    // A decay of 0.1 s: the last quarter is far quieter than the first.
    const artgen::RenderedSound fade = s.render("fade");
    EXPECT_GT(rms(fade.samples, 0, 2000), 20 * rms(fade.samples, 6000, 8000) + 1);
    // Nothing before the voice starts at 0.2 s.
    const artgen::RenderedSound late = s.render("late");
    EXPECT_EQ(rms(late.samples, 0, 1590), 0);
    EXPECT_GT(rms(late.samples, 1700, 3000), 1000);
    // Panned hard right: the left channel is silent.
    const artgen::RenderedSound wide = s.render("wide");
    EXPECT_LT(rms(wide.samples, 0, 2400, 2, 0), 1);
    EXPECT_GT(rms(wide.samples, 0, 2400, 2, 1), 1000);
}

TEST(Synth, ASongRepeatsInEightBarCyclesAfterItsIntro)
{
    Sounds s;
    const artgen::RenderedSound song = s.render("song");
    // 120 a minute: a bar is 2 s, 16000 frames of two samples. After one bar of intro the music
    // runs in cycles of eight bars, so bar 2 and bar 10 hold the same samples (what sounds
    // from the bar before is the same too), and a loop from bar 1 to bar 9 joins.
    ASSERT_GE(song.samples.size(), size_t(6 * 32000));
    const size_t bar = 32000;
    EXPECT_GT(rms(song.samples, 2 * bar, 3 * bar), 500);
    EXPECT_NE(std::vector<int16_t>(song.samples.begin() + 2 * bar, song.samples.begin() + 3 * bar),
              std::vector<int16_t>(song.samples.begin() + 3 * bar, song.samples.begin() + 4 * bar));
    // Bar 10 lies beyond this song's 12 s, so a longer rendering of the same recipe shows the cycle.
    artgen::SoundBook longer;
    std::string error;
    ASSERT_TRUE(longer.add_recipes(R"({"sounds": {"song": {"seconds": 22.0, "rate": 8000, "song": {"bpm": 120, "intro_bars": 1, "seed": 3,
        "parts": {"pad": 1, "bass": 1, "arp": 1, "lead": 1, "drums": 1}}}}})", "long", &error)) << error;
    artgen::RenderedSound l;
    ASSERT_TRUE(longer.render("song", &l, &error)) << error;
    const std::vector<int16_t> two(l.samples.begin() + 2 * bar, l.samples.begin() + 3 * bar);
    const std::vector<int16_t> ten(l.samples.begin() + 10 * bar, l.samples.begin() + 11 * bar);
    EXPECT_EQ(two, ten);
    // The same recipe renders the same samples.
    artgen::RenderedSound again;
    ASSERT_TRUE(longer.render("song", &again, &error));
    EXPECT_EQ(again.samples, l.samples);
}

// A song in sections, at 120 a minute and 8000 Hz: a bar is 2 s, 16000 frames of two samples.
const char* const k_sectioned = R"({"sounds": {
  "looped": {"seconds": 36.0, "rate": 8000, "song": {"bpm": 120, "intro_bars": 2, "seed": 5, "loop_bars": [2, 18],
             "parts": {"pad": 1, "bass": 1, "arp": 1, "lead": 1, "drums": 1}, "sections": [
    {"bars": 8, "progression": [0, 5, 3, 4]},
    {"bars": 4, "progression": [3, 4, 0, 0], "shift": 3},
    {"bars": 4, "progression": [0, 5, 3, 4], "motif": 0, "parts": {"drums": 0}}]}},
  "unlooped": {"seconds": 36.0, "rate": 8000, "song": {"bpm": 120, "intro_bars": 2, "seed": 5,
             "parts": {"pad": 1, "bass": 1, "arp": 1, "lead": 1, "drums": 1}, "sections": [
    {"bars": 8, "progression": [0, 5, 3, 4]},
    {"bars": 4, "progression": [3, 4, 0, 0], "shift": 3},
    {"bars": 4, "progression": [0, 5, 3, 4], "motif": 0, "parts": {"drums": 0}}]}},
  "pads": {"seconds": 16.0, "rate": 8000, "song": {"bpm": 120, "seed": 2, "loop_bars": [0, 8], "parts": {"pad": 1},
           "sections": [{"bars": 8, "progression": [0, 3, 4, 5]}]}},
  "badloop": {"seconds": 8.0, "rate": 8000, "song": {"bpm": 120, "loop_bars": [2, 40], "parts": {"pad": 1}, "sections": [{"bars": 4}]}},
  "badbars": {"seconds": 8.0, "rate": 8000, "song": {"bpm": 120, "parts": {"pad": 1}, "sections": [{"bars": 0}]}}
}})";

// Root mean square of the difference of two stretches of equal length.
double rms_difference(const std::vector<int16_t>& s, size_t a, size_t b, size_t length)
{
    double sum = 0;
    for (size_t i = 0; i < length; ++i) {
        const double d = double(s[a + i]) - double(s[b + i]);
        sum += d * d;
    }
    return std::sqrt(sum / double(length));
}

TEST(Synth, ASongInSectionsRepeatsNoPhrase)
{
    artgen::SoundBook book;
    std::string error;
    ASSERT_TRUE(book.add_recipes(k_sectioned, "sections.json", &error)) << error;
    artgen::RenderedSound song;
    ASSERT_TRUE(book.render("unlooped", &song, &error)) << error;
    const size_t bar = 32000;
    ASSERT_EQ(song.samples.size(), 36 * 16000u);
    // Every four-bar phrase after the intro differs from every other one by a good part of its
    // own loudness, a reprise of the first section's motif included.
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) {
            SCOPED_TRACE("phrases " + std::to_string(i) + " and " + std::to_string(j));
            const size_t a = (2 + 4 * i) * bar, b = (2 + 4 * j) * bar;
            EXPECT_GT(rms_difference(song.samples, a, b, 4 * bar), 0.3 * rms(song.samples, a, a + 4 * bar));
        }
    // After the last section the last notes die away within two bars.
    EXPECT_GT(rms(song.samples, 17 * bar, 18 * bar), 500);
    EXPECT_LT(rms(song.samples, 20 * bar, 21 * bar), 5);
}

TEST(Synth, ALoopedSongJoinsItsLoopEndToItsLoopStart)
{
    artgen::SoundBook book;
    std::string error;
    ASSERT_TRUE(book.add_recipes(k_sectioned, "sections.json", &error)) << error;
    artgen::RenderedSound song;
    ASSERT_TRUE(book.render("looped", &song, &error)) << error;
    const size_t bar = 32000, from = 2 * bar, to = 18 * bar;
    // Past the loop's end the song plays on as from its start.
    for (size_t i = to; i < song.samples.size(); i += 997) ASSERT_EQ(song.samples[i], song.samples[from + (i - to)]) << i;
    // A player jumping from the loop's end to its start hears no step: in each channel the jump
    // is no larger than the steps between neighbouring samples just before it.
    for (size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        int largest = 0;
        for (size_t i = to - 400 + c; i < to; i += 2) largest = std::max(largest, std::abs(song.samples[i] - song.samples[i - 2]));
        EXPECT_LE(std::abs(song.samples[from + c] - song.samples[to - 2 + c]), largest + 8);
    }
    // A sustained chord rings over the loop's end; after the jump it goes on as loud, although the
    // first bar's own chord is only beginning to swell.
    artgen::RenderedSound pads;
    ASSERT_TRUE(book.render("pads", &pads, &error)) << error;
    const double before = rms(pads.samples, 8 * bar - 160, 8 * bar), after = rms(pads.samples, 0, 160);
    EXPECT_GT(before, 300);
    EXPECT_NEAR(after, before, 0.25 * before);
    for (const char* bad : {"badloop", "badbars"}) {
        SCOPED_TRACE(bad);
        artgen::RenderedSound r;
        EXPECT_FALSE(book.render(bad, &r, &error));
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
}

TEST(Synth, RecipeFaultsAreNamed)
{
    Sounds s;
    const struct {
        const char* name;
        const char* message;
    } faults[] = {{"badwave", "sound badwave: voice 0: unknown wave"},
                  {"toolong", "sound toolong: seconds 0-600"},
                  {"missing", "sound missing: no recipe"}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        artgen::RenderedSound r;
        std::string error;
        EXPECT_FALSE(s.book.render(f.name, &r, &error));
        EXPECT_NE(error.find(f.message), std::string::npos) << error;
    }
    artgen::SoundBook book;
    std::string error;
    EXPECT_FALSE(book.add_recipes("{\"tones\": {}}", "x.json", &error));
    EXPECT_NE(error.find("x.json"), std::string::npos);
}

}  // namespace

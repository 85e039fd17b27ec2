// Ogg decoding, the stream manager's workers and channels, and sync groups, on a manual output
// device: the workers and groups start no threads, and each frame mixes a 60th of a second and
// then runs one pass of every worker and group by hand, so positions follow the test's steps.
// The Ogg fixtures are sine tones the datapack command encodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_layer_state.h"
#include "engine/audio/layer/audio_stream_player.h"
#include "engine/audio/layer/audio_voice.h"
#include "engine/audio/layer/audio_voices.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_mix.h"
#include "engine/audio/library/qjal_ogg_memory.h"
#include "engine/audio/library/qjal_records.h"
#include "engine/audio/streaming/ogg_audio.h"
#include "engine/audio/streaming/ogg_channel.h"
#include "engine/audio/streaming/ogg_decode.h"
#include "engine/audio/streaming/sync_group.h"
#include "tests/audio/audio_test_support.h"

namespace {

namespace fs = std::filesystem;

// An Ogg tone file made by the datapack command (cached per process).
std::string ogg_file(double hz, double seconds, int rate, int channels)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_ogg_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    char name[128];
    std::snprintf(name, sizeof name, "tone_%g_%g_%d_%d.ogg", hz, seconds, rate, channels);
    const fs::path path = dir / name;
    if (!fs::exists(path)) {
        const std::string command = std::string("\"") + KILNARY_DATAPACK_EXE + "\" ogg-tone " + std::to_string(hz) +
                                    " " + std::to_string(seconds) + " " + std::to_string(rate) + " " +
                                    std::to_string(channels) + " \"" + path.string() + "\"";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    return path.string();
}

std::vector<uint8_t> read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A data entry as the AUDO chunk holds it: a length word, then the bytes.
std::vector<uint8_t> entry_of(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> entry(4 + bytes.size());
    const auto size = uint32_t(bytes.size());
    std::memcpy(entry.data(), &size, 4);
    std::memcpy(entry.data() + 4, bytes.data(), bytes.size());
    return entry;
}

class OggStreamTest : public audio_test::AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        OggAudio().SetManualForTest(true);
        Audio_SetStreamPlayer(&OggAudio());
        OpenManual();
    }
    void TearDown() override
    {
        Audio_Shutdown();
        Audio_SetStreamPlayer(nullptr);
        OggAudio().SetManualForTest(false);
        AudioTest::TearDown();
    }

    // Group 0 with one sound per entry ({kind, bytes}), then start-up.
    void Start(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sounds)
    {
        Audio_RegisterGroup("audiogroup_default");
        for (size_t i = 0; i < sounds.size(); ++i) {
            m_entries.push_back(entry_of(sounds[i].second));
            const std::string name = "snd" + std::to_string(i);
            SoundDefinition d;
            d.name = name.c_str();
            d.kind = sounds[i].first;
            d.data_index = int32_t(i);
            Audio_RegisterSound(d);
            Audio_AttachSoundData(0, d.data_index, m_entries.back().data());
        }
        Audio_Init();
    }

    int32_t Play(int32_t sound, bool loop = false, double offset = -1.0)
    {
        SoundPlayParams p;
        SoundPlayParams_Init(&p);
        p.sound = sound;
        p.loop = loop;
        p.offset = offset;
        return Audio_PlaySound(p);
    }

    // One frame: a 60th of a second mixed, one pass of every worker and group, the tick.
    void Frame()
    {
        Pump(800);
        OggAudio().PumpForTest();
        Audio_Tick();
    }

    std::vector<std::vector<uint8_t>> m_entries;
};

TEST(OggErrorTextTest, EveryCodeHasItsTextAndOthersAreUnknown)
{
    const std::pair<int32_t, const char*> cases[] = {
        {-1, "The call returned a 'false' status."},
        {-128, "A read from media returned an error."},
        {-131, "Invalid argument value."},
        {-132, "Bitstream/page/packet is not Vorbis data."},
        {-137, "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt."},
        {-138, "Bitstream is not seekable."},
        {0, "Unknown return/error code."},
        {5, "Unknown return/error code."},
        {-2, "Unknown return/error code."},
        {-139, "Unknown return/error code."},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(OggErrorText(code), text);
    }
}

TEST_F(OggStreamTest, DecodedOnLoadSoundsBecomeSixteenBitBuffersOfEveryFrame)
{
    // 0.5 s at 22050 Hz: 11025 frames.
    Start({{103, read_all(ogg_file(440, 0.5, 22050, 1))},
           {103, read_all(ogg_file(440, 0.5, 22050, 2))},
           {103, {'n', 'o', 't', ' ', 'o', 'g', 'g'}}});
    struct Case {
        int32_t sound;
        int32_t size, channels;
    };
    for (const Case& c : {Case{0, 11025 * 2, 1}, Case{1, 11025 * 4, 2}}) {
        SCOPED_TRACE(c.sound);
        AudioSound* sound = Audio_GetSound(c.sound);
        ASSERT_GT(sound->buffer, 0);
        int32_t size = 0, channels = 0, rate = 0;
        qjalGetBufferi(sound->buffer, AL_SIZE, &size);
        qjalGetBufferi(sound->buffer, AL_CHANNELS, &channels);
        qjalGetBufferi(sound->buffer, AL_FREQUENCY, &rate);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(rate, 22050);
    }
    EXPECT_LE(Audio_GetSound(2)->buffer, 0) << "bytes that are not Ogg make no buffer";

    // No image, or an empty one: no buffer and not a word.
    AudioSound bare;
    bare.name = "bare";
    testing::internal::CaptureStdout();
    EXPECT_EQ(DecompressOgg(&bare), 0);
    const uint8_t byte = 0;
    bare.compressed_data = &byte;
    EXPECT_EQ(DecompressOgg(&bare), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    bare.compressed_size = 1;
    EXPECT_EQ(DecompressOgg(&bare), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Decoding ogg bare ...\nError -132 opening ogg stream for bare\n");
}

TEST_F(OggStreamTest, ASilentMixGivesADecodedOnLoadSoundTheSilentBufferOfItsFrames)
{
    // The same bytes decoded while the mix is heard, and again while it is silent.
    const std::vector<uint8_t> stereo = read_all(ogg_file(440, 0.5, 22050, 2));
    const std::vector<uint8_t> mono = read_all(ogg_file(440, 0.5, 22050, 1));
    Start({{103, stereo}, {103, mono}});
    for (int32_t index : {0, 1}) {
        SCOPED_TRACE(index);
        const AudioSound* heard = Audio_GetSound(index);
        ASSERT_GT(heard->buffer, 0);
        AudioSound quiet;
        quiet.name = "quiet";
        quiet.compressed_data = heard->compressed_data;
        quiet.compressed_size = heard->compressed_size;
        QJAL_SetSilentMixForTest(true);
        testing::internal::CaptureStdout();
        const int32_t id = DecompressOgg(&quiet);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Decoding ogg quiet ...\n");
        QJAL_SetSilentMixForTest(false);
        ASSERT_GT(id, 0);
        const QJALBuffer* decoded = QJAL_FindBuffer(QJAL_GetCurrentContext(), heard->buffer);
        const QJALBuffer* measured = QJAL_FindBuffer(QJAL_GetCurrentContext(), id);
        ASSERT_TRUE(decoded != nullptr && measured != nullptr);
        EXPECT_EQ(measured->size, decoded->size);
        EXPECT_EQ(measured->format, decoded->format);
        EXPECT_EQ(measured->frequency, decoded->frequency);
        EXPECT_EQ(measured->frame_count, 11025u);
        EXPECT_EQ(measured->loop_end, decoded->loop_end);
        const auto* d = static_cast<const int16_t*>(decoded->data);
        const auto* m = static_cast<const int16_t*>(measured->data);
        const size_t samples = size_t(decoded->size) / 2;
        EXPECT_TRUE(std::any_of(d, d + samples, [](int16_t v) { return v != 0; })) << "the heard one holds the tone";
        EXPECT_TRUE(std::all_of(m, m + samples, [](int16_t v) { return v == 0; })) << "the silent one holds silence";
        QJAL_SetBufferOwnsData(id);
        qjalDeleteBuffers(1, &id);
    }
}

TEST_F(OggStreamTest, StreamInformationAndAnUnknownSampleCountMeasuringNothing)
{
    const std::vector<uint8_t> ogg = read_all(ogg_file(440, 1.0, 22050, 2));
    Start({{102, ogg}});
    AudioSound* sound = Audio_GetSound(0);
    EXPECT_NEAR(sound->GetLength(), 1.0f, 1e-4f);
    EXPECT_EQ(sound->sample_rate, 22050);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sample_count, 22050);

    // A stream that cannot seek reports its sample count as -131: stored, with length 0.
    AudioSound unseekable;
    SOggChannel channel;
    channel.sound = &unseekable;
    OggMemorySource source{ogg.data(), uint32_t(ogg.size()), 0};
    ov_callbacks read_only = OggMemoryCallbacks();
    read_only.seek_func = nullptr;
    read_only.tell_func = nullptr;
    ASSERT_EQ(ov_open_callbacks(&source, &channel.decoder, nullptr, 0, read_only), 0);
    channel.decoder_open = true;
    channel.ReadInfo();
    EXPECT_EQ(unseekable.sample_count, -131);
    EXPECT_EQ(unseekable.length, 0.0f);
    EXPECT_EQ(unseekable.sample_rate, 22050);

    // A streamed sound whose file is missing says so and stays unmeasured.
    AudioSound missing;
    missing.streamed = true;
    missing.file_path = "/nonexistent/gone.ogg";
    testing::internal::CaptureStdout();
    OggReadSoundInfo(&missing);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open /nonexistent/gone.ogg\n");
    EXPECT_EQ(missing.sample_rate, 0);
}

TEST_F(OggStreamTest, ALoopedStreamStaysInsideItsLoopRegionAfterTheFirstPass)
{
    Start({{102, read_all(ogg_file(440, 3.0, 22050, 1))}});
    Audio_SetLoopEnd(0, 2.0);
    Audio_SetLoopStart(0, 1.0);
    const int32_t handle = Play(0, true);
    ASSERT_GE(handle, 400001);
    float previous = -1.0f;
    bool wrapped = false;
    for (int frame = 0; frame < 60 * 4; ++frame) {
        Frame();
        const float position = Audio_GetTrackPosition(handle);
        SCOPED_TRACE(frame);
        ASSERT_TRUE(Audio_IsPlaying(handle));
        if (wrapped) {
            EXPECT_GE(position, 1.0f);
            EXPECT_LT(position, 2.0f);
        } else if (position < previous) {
            wrapped = true;
            EXPECT_NEAR(position, 1.0f, 0.05f) << "the wrap goes back to the loop start";
            EXPECT_NEAR(previous, 2.0f, 0.05f);
        }
        previous = position;
    }
    EXPECT_TRUE(wrapped);
}

// While nothing mixed is heard a stream's halves are measured instead of decoded: frame by
// frame the track position, the play state and the decode position are those of a heard run,
// plain, looped, looped in a region and started part-way, and the decoder itself has not moved.
// Heard again part-way, the decoder is moved up first: once the halves queued while silent
// (which hold no samples) have played, the samples are the heard run's.
TEST_F(OggStreamTest, ASilentMixMeasuresTheStreamAsAHeardOneDecodesIt)
{
    struct Case {
        const char* name;
        double seconds;
        int channels;
        bool loop;
        double loop_start, loop_end, offset;
    };
    const Case cases[] = {
        {"to its end", 0.7, 2, false, 0, 0, -1},
        {"looped whole", 0.45, 1, true, 0, 0, -1},
        {"looped in a region", 1.5, 2, true, 0.4, 0.9, -1},
        {"started part-way", 1.0, 1, false, 0, 0, 0.3},
        {"looped from before its region", 1.2, 1, true, 0.6, 1.0, 0.1},
    };
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sounds;
    for (const Case& c : cases) sounds.push_back({102, read_all(ogg_file(440, c.seconds, 22050, c.channels))});
    struct Seen {
        float position;
        bool playing;
        int64_t decoded;
        bool operator==(const Seen&) const = default;
    };
    const auto busy_channel = [] {
        for (int32_t s = 0; s < 64; ++s)
            if (SOggChannel* channel = OggAudio().FindChannel(s); channel != nullptr && channel->busy) return channel;
        return static_cast<SOggChannel*>(nullptr);
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.name);
        const int32_t sound = int32_t(n);
        // silent: 0 heard, 1 silent throughout, 2 silent for the first 20 frames, then heard.
        // Each run has the audio system to itself from its start, so the mix clock starts alike.
        auto run = [&](int silent, std::vector<float>* tail) {
            TearDown();
            m_entries.clear();
            SetUp();
            Start(sounds);
            if (c.loop_end > 0) Audio_SetLoopEnd(sound, c.loop_end);
            if (c.loop_start > 0) Audio_SetLoopStart(sound, c.loop_start);
            std::vector<Seen> seen;
            QJAL_SetSilentMixForTest(silent != 0);
            const int32_t handle = Play(sound, c.loop, c.offset);
            bool measured = false;
            for (int frame = 0; frame < 150; ++frame) {
                if (silent == 2 && frame == 20) QJAL_SetSilentMixForTest(false);
                const std::vector<float> mixed = Pump(800);
                OggAudio().PumpForTest();
                Audio_Tick();
                if (frame >= 70 && tail != nullptr) tail->insert(tail->end(), mixed.begin(), mixed.end());
                SOggChannel* channel = busy_channel();
                seen.push_back({Audio_GetTrackPosition(handle), Audio_IsPlaying(handle),
                                channel != nullptr ? channel->decode_position : -1});
                if (silent == 1 && channel != nullptr && channel->decoder_behind) measured = true;
            }
            if (silent == 1) { EXPECT_TRUE(measured) << "the silent run decoded its halves"; }
            QJAL_SetSilentMixForTest(false);
            return seen;
        };
        std::vector<float> heard_tail, resumed_tail;
        const std::vector<Seen> heard = run(0, &heard_tail);
        const std::vector<Seen> silent = run(1, nullptr);
        const std::vector<Seen> resumed = run(2, &resumed_tail);
        ASSERT_EQ(silent.size(), heard.size());
        ASSERT_EQ(resumed.size(), heard.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(silent[i].position, heard[i].position);
            EXPECT_EQ(silent[i].playing, heard[i].playing);
            EXPECT_EQ(silent[i].decoded, heard[i].decoded);
            EXPECT_TRUE(resumed[i] == heard[i]);
        }
        EXPECT_TRUE(resumed_tail == heard_tail) << "the samples heard after a silent stretch";
    }
}

TEST_F(OggStreamTest, AStartPastTheEndReleasesTheChannelAndTheVoice)
{
    Start({{102, read_all(ogg_file(440, 1.0, 22050, 1))}});
    const int32_t handle = Play(0, false, 5.0);
    ASSERT_GE(handle, 400001);
    EXPECT_TRUE(Audio_IsPlaying(handle)) << "the worker has not taken the play yet";
    Frame();
    EXPECT_FALSE(Audio_IsPlaying(handle));
    SOggChannel* channel = OggAudio().FindChannel(0);
    ASSERT_NE(channel, nullptr);
    EXPECT_FALSE(channel->busy);
    EXPECT_EQ(channel->state, k_channel_idle);
}

TEST_F(OggStreamTest, AStreamThatEndsEndsItsVoice)
{
    Start({{102, read_all(ogg_file(440, 0.25, 22050, 2))}});
    const int32_t handle = Play(0);
    int frames = 0;
    while (Audio_IsPlaying(handle) && frames < 120) {
        Frame();
        ++frames;
    }
    // A quarter of a second of sound, plus the passes that drain the queue.
    EXPECT_GE(frames, 15);
    EXPECT_LT(frames, 30);
}

// A stopped stream is muted at once and stopped on the second tick after; from the stop on it is
// not playing, also once its stop has gone through and while the stream player lets it go.
TEST_F(OggStreamTest, AStoppedStreamIsNotPlayingAgainAfterItsStop)
{
    Start({{102, read_all(ogg_file(440, 2.0, 22050, 1))}});
    const int32_t handle = Play(0);
    for (int frame = 0; frame < 10; ++frame) Frame();
    ASSERT_TRUE(Audio_IsPlaying(handle));
    Audio_Stop(handle);
    // The audio layer's ticks run the stop through before the stream's worker has taken it (in
    // the running game the worker is a thread of its own, and may be late).
    for (int tick = 0; tick < 6; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_FALSE(Audio_IsPlaying(handle));
        EXPECT_FALSE(Audio_IsPlaying(0)) << "no voice of the sound plays";
        Audio_Tick();
    }
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        EXPECT_FALSE(Audio_IsPlaying(handle));
    }
}

TEST_F(OggStreamTest, AWorkerPrintsItsErrorsOnTheMainThreadWithItsIndex)
{
    Start({{102, {'n', 'o', 't', ' ', 'o', 'g', 'g', ' ', 'd', 'a', 't', 'a'}}});
    // The first voice plays on source 0, served by worker 0.
    const int32_t handle = Play(0);
    ASSERT_GE(handle, 400001);
    testing::internal::CaptureStdout();
    OggAudio().PumpForTest();
    Audio_Tick();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error (thread index 0): ov_open_callbacks returned -132 -> Bitstream/page/packet is not Vorbis data.\n");
    // The failed open leaves the channel busy until a stop.
    Audio_Stop(handle);
    Frame();
    Frame();
    EXPECT_FALSE(Audio_IsPlaying(handle));
}

TEST_F(OggStreamTest, WorkersStartWhenTheirSourcesAreUsedAndEverySourceHasAChannel)
{
    const std::vector<uint8_t> ogg = read_all(ogg_file(330, 1.0, 22050, 1));
    Start({{102, ogg}});
    // Six sources: the last two lie past the first multiple of four and still stream.
    Audio_SetChannelCount(5);
    ASSERT_EQ(Audio_ChannelCount(), 6);
    std::vector<int32_t> handles;
    for (int i = 0; i < 5; ++i) handles.push_back(Play(0));
    for (int32_t h : handles) ASSERT_GE(h, 400001);
    EXPECT_NE(OggAudio().FindChannel(4), nullptr);
    for (int frame = 0; frame < 30; ++frame) Frame();
    for (int32_t h : handles) {
        SCOPED_TRACE(h);
        EXPECT_TRUE(Audio_IsPlaying(h));
        EXPECT_NEAR(Audio_GetTrackPosition(h), 0.5f, 0.1f);
    }
}

TEST_F(OggStreamTest, PauseHoldsThePositionAndResumeGoesOn)
{
    Start({{102, read_all(ogg_file(440, 2.0, 22050, 1))}});
    const int32_t handle = Play(0);
    for (int frame = 0; frame < 20; ++frame) Frame();
    Audio_PauseSound(handle);
    EXPECT_TRUE(Audio_IsPaused(handle) || OggAudio().State(0) == 1) << "a playing source pauses at once";
    const float held = Audio_GetTrackPosition(handle);
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_FLOAT_EQ(Audio_GetTrackPosition(handle), held);
    Audio_ResumeSound(handle);
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_GT(Audio_GetTrackPosition(handle), held + 0.1f);
    // A seek moves the stream.
    Audio_SetTrackPosition(handle, 1.5f);
    Frame();
    EXPECT_NEAR(Audio_GetTrackPosition(handle), 1.5f + 1.0f / 60.0f, 0.03f);
}

TEST_F(OggStreamTest, ABufferSoundMeasuresTheFramesOfItsFormat)
{
    Start({});
    static const uint8_t samples[4000] = {};
    struct Case {
        int32_t bytes_per_sample, rate, channels;
        float length;
        int32_t format_channels;
    };
    // Stereo 16-bit: 1,000 frames; 8-bit mono: 4,000 frames; a 3-D sound is mono.
    const Case cases[] = {{2, 1000, 1, 1.0f, 2}, {1, 8000, 0, 0.5f, 1}, {2, 8000, 2, 0.25f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const int32_t id = Audio_CreateBufferSound(samples, 7, c.bytes_per_sample, c.rate, 0, 4000, c.channels);
        ASSERT_EQ(id, 100000);
        AudioSound* sound = Audio_GetSound(id);
        EXPECT_FLOAT_EQ(sound->length, c.length);
        EXPECT_EQ(sound->name, "buffer sound: 100000");
        int32_t channels = 0;
        qjalGetBufferi(sound->buffer, AL_CHANNELS, &channels);
        EXPECT_EQ(channels, c.format_channels);
        EXPECT_EQ(Audio_FreeBufferSound(id), 7) << "the engine buffer it came from";
    }
    EXPECT_EQ(Audio_FreeBufferSound(100000), -1);
}

// ---- sync groups ----

TEST_F(OggStreamTest, TwoLoopingTracksRiseTogetherAndWrap)
{
    const std::string a = ogg_file(440, 0.5, 22050, 1), b = ogg_file(660, 0.75, 22050, 1);
    Start({});
    const int32_t sa = Audio_CreateStream(a), sb = Audio_CreateStream(b);
    const int32_t group = Audio_CreateSyncGroup(true);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, sa), 0);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, sb), 1);
    AudioStreamPlayer& player = Audio_StreamPlayer();
    player.StartSyncGroup(group);
    EXPECT_TRUE(player.IsSyncGroupPlaying(group));
    float previous = 0.0f, highest = 0.0f;
    bool wrapped = false;
    for (int frame = 0; frame < 80; ++frame) {
        Frame();
        const float position = player.GetSyncGroupTrackPosition(group);
        SCOPED_TRACE(frame);
        EXPECT_GE(position, 0.0f);
        EXPECT_LT(position, 0.75f + 0.01f) << "never past the longest track";
        if (position < previous) wrapped = true;
        highest = std::max(highest, position);
        previous = position;
    }
    EXPECT_GT(highest, 0.6f) << "the position follows the longer track";
    EXPECT_TRUE(wrapped);

    player.PauseSyncGroup(group);
    Frame();
    EXPECT_TRUE(player.IsSyncGroupPaused(group));
    const float held = player.GetSyncGroupTrackPosition(group);
    for (int frame = 0; frame < 5; ++frame) Frame();
    EXPECT_FLOAT_EQ(player.GetSyncGroupTrackPosition(group), held);
    player.StopSyncGroup(group);
    Frame();
    EXPECT_FALSE(player.IsSyncGroupPlaying(group));
}

TEST_F(OggStreamTest, SyncGroupRefusalsAndAFullGroup)
{
    const std::string mono = ogg_file(440, 0.25, 22050, 1), stereo = ogg_file(440, 0.25, 22050, 2),
                      other_rate = ogg_file(440, 0.25, 11025, 1);
    std::vector<uint8_t> wave = {};
    Start({{102, read_all(mono)}});
    const int32_t s_mono = Audio_CreateStream(mono), s_stereo = Audio_CreateStream(stereo),
                  s_rate = Audio_CreateStream(other_rate);
    const int32_t group = Audio_CreateSyncGroup(false);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, s_mono), 0);
    struct Case {
        int32_t sound;
        std::string printed;
    };
    const Case cases[] = {
        {12345, "invalid vector subscript\nError: no sound exists for soundid 12345\n"},
        {s_rate, "Error: Cannot mix assets of differing sample rates in a sync group.\nNote: Sync group 0 uses assets "
                 "with a sample rate of 22050Hz, but asset " + other_rate + " has a sample rate of 11025Hz\n"},
        {s_stereo, "Error: Cannot mix assets of differing channel formats in a sync group.\nNote: Sync group 0 uses "
                   "assets with 1 channel(s), but asset " + stereo + " has 2 channel(s)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Audio_PlayInSyncGroup(group, c.sound), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
    // 32 tracks with 128 sources; the 33rd is refused.
    for (int t = 1; t < 32; ++t) ASSERT_EQ(Audio_PlayInSyncGroup(group, s_mono), t);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_PlayInSyncGroup(group, s_mono), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Audio sync groups cannot contain more than 32 tracks.\n");
    // A group that does not exist answers 0; a new group takes the highest empty slot.
    EXPECT_EQ(Audio_PlayInSyncGroup(7, s_mono), 0);
    EXPECT_EQ(Audio_CreateSyncGroup(false), 1);
    EXPECT_EQ(Audio_CreateSyncGroup(false), 2);
    Audio_StreamPlayer().DestroySyncGroup(0);
    Audio_StreamPlayer().DestroySyncGroup(1);
    EXPECT_EQ(Audio_CreateSyncGroup(false), 1);
}

// The overlay's sync view asks for the debugged group's rows into an array it sized from the
// track count: a group that gained tracks since fills only the rows it was given.
TEST_F(OggStreamTest, SyncDebugRecordsFillOnlyTheRowsTheyAreGiven)
{
    const std::string mono = ogg_file(440, 0.25, 22050, 1);
    Start({});
    const int32_t s = Audio_CreateStream(mono);
    const int32_t group = Audio_CreateSyncGroup(false);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, s), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, s), 1);
    AudioStreamPlayer& player = Audio_StreamPlayer();

    SyncGroupDebugInfo info;
    player.SetSyncGroupDebug(-1);
    EXPECT_EQ(player.GetSyncGroupDebugInfo(&info), 1) << "no group chosen";
    EXPECT_EQ(info.group_count, 1);
    EXPECT_EQ(player.GetSyncGroupDebugTrackCount(), 0);

    player.SetSyncGroupDebug(group);
    EXPECT_EQ(player.GetSyncGroupDebugTrackCount(), 2);
    std::vector<SyncGroupDebugTrack> rows(2);
    rows[1].name = "untouched";
    info.tracks = rows.data();
    info.track_count = 1;
    ASSERT_EQ(player.GetSyncGroupDebugInfo(&info), 0);
    EXPECT_EQ(info.track_count, 2);
    EXPECT_EQ(info.index, group);
    EXPECT_EQ(rows[0].track, 0);
    EXPECT_STREQ(rows[1].name, "untouched");
    // Room for both: both rows.
    rows[1].track = -1;
    info.track_count = 2;
    ASSERT_EQ(player.GetSyncGroupDebugInfo(&info), 0);
    EXPECT_EQ(rows[1].track, 1);
    player.SetSyncGroupDebug(-1);
}

TEST_F(OggStreamTest, UncompressedSoundsAreRefusedAndStreamsAreDestroyedOnce)
{
    Start({});
    const std::string path = ogg_file(440, 0.25, 22050, 1);
    const int32_t group = Audio_CreateSyncGroup(false);
    static const int16_t samples[800] = {};
    const int32_t pcm = Audio_CreateBufferSound(reinterpret_cast<const uint8_t*>(samples), 0, 2, 8000, 0, 1600, 0);
    ASSERT_EQ(pcm, 100000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_PlayInSyncGroup(group, pcm), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: cannot play uncompressed sounds in a sync group\n");

    const int32_t stream = Audio_CreateStream(path);
    EXPECT_EQ(stream, 300000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_DestroyStream(299999), -1);
    EXPECT_EQ(Audio_DestroyStream(400000), -1);
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    EXPECT_EQ(Audio_DestroyStream(stream), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "audio_destroy_stream : Invalid stream id: 299999\naudio_destroy_stream : Invalid stream id: 400000\n");
    Audio_Tick();
    EXPECT_EQ(Audio_CreateStream(path), 300000) << "the slot comes back once nothing plays it";
}

TEST_F(OggStreamTest, AStreamDestroyedUnderAPlayingTrackLivesUntilTheGroupLetsGo)
{
    Start({});
    const int32_t stream = Audio_CreateStream(ogg_file(440, 1.0, 22050, 1));
    const int32_t group = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, stream), 0);
    Audio_StreamPlayer().StartSyncGroup(group);
    for (int frame = 0; frame < 10; ++frame) Frame();
    ASSERT_EQ(Audio_DestroyStream(stream), 1);
    // The track keeps decoding (and reading the record's gain) while the group plays.
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_GT(Audio_StreamPlayer().GetSyncGroupTrackPosition(group), 0.0f);
    ASSERT_EQ(Audio_State().streams.size(), 1u);
    EXPECT_NE(Audio_State().streams[0], nullptr);
    Audio_StreamPlayer().DestroySyncGroup(group);
    Audio_Tick();
    EXPECT_EQ(Audio_State().streams[0], nullptr);
}

// The same on the workers' and the group's own threads: the test thread mixes and ticks while
// they decode (the run the thread sanitizer watches).
class OggThreadsTest : public OggStreamTest {
protected:
    void SetUp() override
    {
        OggStreamTest::SetUp();
        OggAudio().SetManualForTest(false);
    }
    // A frame mixed and ticked, with a little wall time for the threads' passes.
    void ThreadFrame()
    {
        Pump(800);
        Audio_Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
};

TEST_F(OggThreadsTest, WorkersAndAGroupStreamOnTheirThreadsWhileTheMainThreadControlsThem)
{
    const std::string path = ogg_file(440, 1.0, 22050, 1);
    Start({{102, read_all(ogg_file(330, 2.0, 22050, 1))}});
    const int32_t handle = Play(0, true);
    const int32_t stream = Audio_CreateStream(path);
    const int32_t group = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, stream), 0);
    AudioStreamPlayer& player = Audio_StreamPlayer();
    player.StartSyncGroup(group);
    float voice_position = 0.0f, group_position = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        ThreadFrame();
        voice_position = std::max(voice_position, Audio_GetTrackPosition(handle));
        group_position = std::max(group_position, player.GetSyncGroupTrackPosition(group));
        if (frame == 30) {
            Audio_PauseSound(handle);
            player.PauseSyncGroup(group);
            Audio_SetLoopStart(handle, 0.5);
        }
        if (frame == 40) {
            Audio_ResumeSound(handle);
            player.ResumeSyncGroup(group);
            Audio_SetTrackPosition(handle, 1.0f);
        }
    }
    EXPECT_GT(voice_position, 0.3f);
    EXPECT_GT(group_position, 0.3f);
    EXPECT_TRUE(Audio_IsPlaying(handle));
    EXPECT_TRUE(player.IsSyncGroupPlaying(group));
    Audio_Stop(handle);
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    player.StopSyncGroup(group);
    for (int frame = 0; frame < 10; ++frame) ThreadFrame();
    EXPECT_FALSE(player.IsSyncGroupPlaying(group));
    player.DestroySyncGroup(group);
    Audio_Tick();
    EXPECT_EQ(Audio_State().streams[0], nullptr);
}

}  // namespace

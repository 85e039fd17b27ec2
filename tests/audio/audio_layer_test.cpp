// The audio layer on a manual output device and the test clock: the channel count, the voice
// pool and stealing, soft stops, pitch and gain ramps, playback-ended events from both
// threads, the listener's orientation after start-up, the checks of a play request and audio
// groups with their loader thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/layer/audio_emitter.h"
#include "engine/audio/layer/audio_groups.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_voice.h"
#include "engine/audio/layer/audio_voices.h"
#include "engine/audio/library/qjal.h"
#include "tests/audio/audio_test_support.h"
#include "tools/datapack/lib/sond_writer.h"

namespace {

// A data entry as the AUDO chunk holds it: a length word, then a WAVE image.
std::vector<uint8_t> wave_entry(double seconds, int rate = 8000, int channels = 1)
{
    std::vector<uint8_t> image = datapack::wave_image(datapack::tone_samples(440.0, seconds, channels, rate), channels, rate);
    std::vector<uint8_t> entry(4 + image.size());
    uint32_t size = uint32_t(image.size());
    std::memcpy(entry.data(), &size, 4);
    std::memcpy(entry.data() + 4, image.data(), image.size());
    return entry;
}

std::vector<PlaybackEndedRecord> take_ended()
{
    std::vector<PlaybackEndedRecord> out;
    PlaybackEndedRecord r;
    while (Audio_NextPlaybackEnded(&r) == 0) out.push_back(r);
    return out;
}

// The gain the last mix pass gave the voice's source.
float source_gain(const AudioVoice* voice)
{
    float gain = -1.0f;
    if (voice != nullptr) qjalGetSourcef(voice->SourceName(), AL_GAIN, &gain);
    return gain;
}

class AudioLayerTest : public audio_test::AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        OpenManual();
    }
    void TearDown() override
    {
        Audio_Shutdown();
        AudioTest::TearDown();
    }

    // Group 0 and a second group, the sounds of the entries (group 0 unless given), then start-up.
    void Start(std::vector<std::vector<uint8_t>> entries, std::vector<int32_t> groups = {})
    {
        m_entries = std::move(entries);
        Audio_RegisterGroup("audiogroup_default");
        Audio_RegisterGroup("music");
        std::vector<int32_t> next(2, 0);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            int32_t group = i < groups.size() ? groups[i] : 0;
            std::string name = "snd" + std::to_string(i);
            SoundDefinition d;
            d.name = name.c_str();
            d.kind = 101;
            d.group = group;
            d.data_index = next[size_t(group)]++;
            Audio_RegisterSound(d);
            if (group == 0) Audio_AttachSoundData(0, d.data_index, m_entries[i].data());
        }
        Audio_Init();
    }

    int32_t Play(int32_t sound, double priority = 0.0, bool loop = false)
    {
        SoundPlayParams p;
        SoundPlayParams_Init(&p);
        p.sound = sound;
        p.priority = priority;
        p.loop = loop;
        return Audio_PlaySound(p);
    }

    std::vector<std::vector<uint8_t>> m_entries;
};

TEST_F(AudioLayerTest, ChannelCountRoundsUpAndOnlyAChangeSpeaks)
{
    Start({wave_entry(0.1)});
    struct Case {
        int32_t requested;
        int32_t count;
        const char* printed;
    };
    const Case cases[] = {
        {128, 128, ""},
        {1, 4, "Audio setting channel count to 4\n"},
        {2, 4, ""},
        {5, 6, "Audio setting channel count to 6\n"},
        {7, 10, "Audio setting channel count to 10\n"},
        {64, 64, "Audio setting channel count to 64\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        testing::internal::CaptureStdout();
        Audio_SetChannelCount(c.requested);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(Audio_ChannelCount(), c.count);
        EXPECT_EQ(Audio_VoiceLimit(), c.count);
    }
}

TEST_F(AudioLayerTest, AChannelCountChangeEndsEveryVoiceAsStoppedInSourceOrderAndHandlesGoOn)
{
    Start({wave_entry(1.0)});
    const int32_t first = int32_t(Audio_NextVoiceHandle());
    EXPECT_GE(first, 400001);
    std::vector<int32_t> handles;
    for (int i = 0; i < 3; ++i) handles.push_back(Play(0));
    EXPECT_EQ(handles, (std::vector<int32_t>{first, first + 1, first + 2}));
    testing::internal::CaptureStdout();
    Audio_SetChannelCount(5);
    testing::internal::GetCapturedStdout();
    Audio_Tick();
    std::vector<PlaybackEndedRecord> ended = take_ended();
    ASSERT_EQ(ended.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ended[i].voice_handle, handles[i]);
        EXPECT_EQ(ended[i].sound_id, 0);
        EXPECT_EQ(ended[i].was_stopped, 1);
    }
    EXPECT_EQ(Play(0), first + 3) << "the sounds survive and handles are never reused";
}

TEST_F(AudioLayerTest, ThePoolFillsThenOnlyAHigherPriorityStealsTheLowestVoice)
{
    Start({wave_entry(2.0)});
    const int32_t first = int32_t(Audio_NextVoiceHandle());
    for (int i = 0; i < 128; ++i) ASSERT_EQ(Play(0, 1.0), first + i);
    EXPECT_EQ(Play(0, 1.0), -1) << "an equal priority takes nothing";
    int32_t stealer = Play(0, 5.0);
    EXPECT_EQ(stealer, first + 128);
    EXPECT_FALSE(Audio_IsPlaying(first)) << "the first voice of the lowest priority was taken";
    EXPECT_TRUE(Audio_IsPlaying(first + 1));
    EXPECT_TRUE(Audio_IsPlaying(stealer));
    Audio_Tick();
    std::vector<PlaybackEndedRecord> ended = take_ended();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].voice_handle, first);
    EXPECT_EQ(ended[0].was_stopped, 1);
}

TEST_F(AudioLayerTest, ASoftStopIsSilentAtOnceStoppedTwoTicksLaterAndReportedOnce)
{
    Start({wave_entry(2.0)});
    int32_t handle = Play(0);
    ASSERT_GT(handle, 0);
    AudioVoice* voice = Audio_Voices()[0];
    Audio_Tick();
    Pump(480);
    Audio_Stop(handle);
    EXPECT_FALSE(Audio_IsPlaying(handle)) << "not playing from the moment of the stop";
    Pump(480);  // the mix glides to the new gain within one block
    EXPECT_EQ(source_gain(voice), 0.0f);
    std::vector<float> block = Pump(480);
    float loudest = 0.0f;
    for (float x : block) loudest = std::max(loudest, std::fabs(x));
    EXPECT_EQ(loudest, 0.0f) << "silent";
    Audio_Tick();
    EXPECT_TRUE(voice->IsActive()) << "first tick: still fading";
    Audio_Tick();
    EXPECT_FALSE(voice->IsActive()) << "second tick: stopped for good";
    int32_t state = 0;
    qjalGetSourcei(voice->SourceName(), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    Audio_Tick();
    std::vector<PlaybackEndedRecord> ended = take_ended();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].was_stopped, 1);
}

TEST_F(AudioLayerTest, ASoundThatRunsOutEndsOnceNotStopped)
{
    Start({wave_entry(0.05)});
    int32_t handle = Play(0);
    Audio_Tick();
    for (int i = 0; i < 4; ++i) Pump(1600);  // 4 x 1600 frames at 48 kHz: past the 50 ms sound
    Audio_Stop(handle);  // too late: its end is already noted
    Audio_Tick();
    std::vector<PlaybackEndedRecord> ended = take_ended();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].voice_handle, handle);
    EXPECT_EQ(ended[0].was_stopped, 0);
    Audio_Tick();
    EXPECT_TRUE(take_ended().empty());
}

TEST_F(AudioLayerTest, PitchIsClampedAndGainRampsFollowTheClock)
{
    Start({wave_entry(2.0)});
    int32_t handle = Play(0);
    const std::pair<float, float> pitches[] = {{0.0f, 0.0039f}, {1000.0f, 256.0f}, {2.0f, 2.0f}};
    for (auto [given, kept] : pitches) {
        SCOPED_TRACE(given);
        Audio_SetPitch(handle, given);
        EXPECT_FLOAT_EQ(Audio_GetPitch(handle), kept);
        Audio_SetPitch(0, given);
        EXPECT_FLOAT_EQ(Audio_GetPitch(0), kept);
    }

    AudioVoice* voice = Audio_Voices()[0];
    Audio_SetGain(handle, 0.5f, 1000);
    audio_test::Advance(500'000'000);
    Audio_Tick();
    EXPECT_FLOAT_EQ(Audio_GetGain(handle), 0.75f);
    Pump(480);
    EXPECT_FLOAT_EQ(source_gain(voice), 0.75f) << "the tick passed the ramp's value to the source";
    audio_test::Advance(600'000'000);
    Audio_Tick();
    EXPECT_FLOAT_EQ(Audio_GetGain(handle), 0.5f);
    EXPECT_EQ(GainRamp_RunningCount(), 0) << "a finished ramp leaves the list";

    Audio_SetGain(handle, -3.0f, 0);
    EXPECT_EQ(Audio_GetGain(handle), 0.0f);
    Pump(480);
    EXPECT_EQ(source_gain(voice), 0.0f) << "at once, without a tick";
}

TEST_F(AudioLayerTest, AfterStartUpASoundToThePlusXSideIsHeardOnTheLeft)
{
    Start({wave_entry(1.0)});
    SoundPlayParams p;
    SoundPlayParams_Init(&p);
    p.kind = 1;
    p.sound = 0;
    p.x = 10.0f;
    p.falloff_ref = 1.0f;
    p.falloff_max = 1000.0f;
    ASSERT_GT(Audio_PlaySound(p), 0);
    Audio_Tick();
    std::vector<float> block = Pump(480);
    double left = 0, right = 0;
    for (size_t f = 0; f < block.size() / 2; ++f) {
        left += std::fabs(block[2 * f]);
        right += std::fabs(block[2 * f + 1]);
    }
    EXPECT_GT(left, 0.0);
    EXPECT_GT(left, 4.0 * right) << "the listener faces +z with +y up, so +x is its left";
}

TEST_F(AudioLayerTest, APlayRequestIsRefusedWithOneLineSayingWhy)
{
    Start({wave_entry(0.5), wave_entry(0.5)}, {0, 1});
    struct Case {
        int32_t kind;
        int32_t sound;
        int32_t emitter;
        const char* printed;
    };
    const Case cases[] = {
        {0, 7, -1, "invalid vector subscript\nError: No sound found for asset index 7\n"},
        {0, 1, -1, "Error: Audio group for snd1 (1) is not loaded\n"},
        {2, 0, -1, "Error: No emitter found for index -1\n"},
        {2, 0, 3, "Warning: Invalid audio emitter index (3)\nError: No emitter found for index 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        SoundPlayParams p;
        SoundPlayParams_Init(&p);
        p.kind = c.kind;
        p.sound = c.sound;
        p.emitter = c.emitter;
        testing::internal::CaptureStdout();
        int32_t handle = Audio_PlaySound(p);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(handle, -1);
    }
}

TEST_F(AudioLayerTest, PlayingOnAnEmitterJoinsItsListAndAStoppedVoiceLeavesAnEmptyEntry)
{
    Start({wave_entry(0.05)});
    int32_t index = Audio_CreateEmitter();
    AudioEmitter* emitter = Audio_GetEmitter(index);
    ASSERT_NE(emitter, nullptr);
    emitter->listener_mask = 1;
    SoundPlayParams p;
    SoundPlayParams_Init(&p);
    p.kind = 2;
    p.sound = 0;
    p.emitter = index;
    int32_t handle = Audio_PlaySound(p);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(emitter->voices.size(), 1u);
    EXPECT_EQ(emitter->voices[0], Audio_Voices()[0]);
    for (int i = 0; i < 4; ++i) Pump(1600);
    Audio_Tick();
    ASSERT_EQ(emitter->voices.size(), 1u) << "the entry stays";
    EXPECT_EQ(emitter->voices[0], nullptr);
    EXPECT_FALSE(Audio_Voices()[0]->IsActive());
}

// A group file's image holding one entry for sound 1, attached to it; null when it cannot be.
uint8_t* group_image()
{
    const std::vector<uint8_t> entry = wave_entry(0.5);
    auto* image = new uint8_t[entry.size()];
    std::memcpy(image, entry.data(), entry.size());
    if (Audio_AttachSoundData(1, 0, image) != nullptr) return image;
    delete[] image;
    return nullptr;
}

TEST_F(AudioLayerTest, AGroupLoadsOnItsThreadReportsOnceAndUnloadsAfterItsVoicesFade)
{
    Start({wave_entry(0.5), wave_entry(0.5)}, {0, 1});
    AudioGroupManager& groups = Audio_Groups();
    EXPECT_TRUE(groups.IsLoaded(0));
    EXPECT_EQ(groups.GetLoadProgress(0), 100.0);
    EXPECT_FALSE(groups.StartUnload(0));

    uint8_t* image = group_image();
    ASSERT_NE(image, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(groups.StartLoad(1, image));
    EXPECT_FALSE(groups.StartLoad(1, image)) << "refused silently while loading";
    EXPECT_EQ(groups.GetLoadProgress(1), 0.0);
    while (!groups.IsLoaded(1)) Audio_Tick();
    EXPECT_EQ(groups.PopLoadedGroup(), 1);
    EXPECT_EQ(groups.PopLoadedGroup(), -1);
    EXPECT_EQ(groups.GetLoadProgress(1), 100.0);

    int32_t handle = Play(1);
    ASSERT_GT(handle, 0) << "a loaded group's sound plays";
    ASSERT_TRUE(groups.StartUnload(1));
    Audio_Tick();
    EXPECT_TRUE(groups.FindGroup(1)->state == AudioGroupState::Unloading) << "its voice is still fading";
    Audio_Tick();
    Audio_Tick();
    EXPECT_TRUE(groups.IsUnloaded(1));
    EXPECT_EQ(groups.PopImageToFree(), image);
    delete[] image;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Audio group 1 -> Loading...\nAudio group 1 -> Loaded\nAudio group 1 -> Unloading...\n"
              "Audio group 1 -> Unloaded\n");
    EXPECT_EQ(Play(1), -1) << "an unloaded group's sound does not play";
}

// A run that must repeat itself waits for the loader: the group is Loaded after the very next
// tick, whatever the loader thread's pace.
TEST_F(AudioLayerTest, WaitingForLoadsMakesAGroupLoadedInTheNextTick)
{
    Start({wave_entry(0.5), wave_entry(0.5)}, {0, 1});
    AudioGroupManager& groups = Audio_Groups();
    groups.SetWaitForLoads(true);
    uint8_t* image = group_image();
    ASSERT_NE(image, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(groups.StartLoad(1, image));
    Audio_Tick();
    groups.SetWaitForLoads(false);
    EXPECT_TRUE(groups.IsLoaded(1));
    EXPECT_EQ(groups.PopLoadedGroup(), 1);
    EXPECT_GT(Play(1), 0);
    ASSERT_TRUE(groups.StartUnload(1));
    for (int i = 0; i < 4 && !groups.IsUnloaded(1); ++i) Audio_Tick();
    EXPECT_EQ(groups.PopImageToFree(), image);
    delete[] image;
    testing::internal::GetCapturedStdout();
}

TEST_F(AudioLayerTest, AShutdownThenAStartInOneProcessOpensAFreshDeviceAndPlays)
{
    Start({wave_entry(0.5)});
    EXPECT_GT(Play(0), 0);
    Audio_Shutdown();
    EXPECT_EQ(QJAL_GetCurrentContext(), nullptr);
    OpenManual();
    Start({wave_entry(0.5)});
    EXPECT_NE(QJAL_GetCurrentContext(), nullptr);
    EXPECT_GT(Play(0), 0);
}

}  // namespace

TEST(GainRampTest, MovesLinearlyOnTheClockAndRestartsFromWhereItGot)
{
    audio_test::SetNow(1'000'000'000);
    QJAL_SetTestClock(&audio_test::Now);
    GainRamp ramp(1.0f);
    EXPECT_FALSE(ramp.Step()) << "never set: at rest on its target";
    EXPECT_EQ(ramp.GetValue(), 1.0f);
    ramp.Set(0.5f, 1000);
    audio_test::Advance(500'000'000);
    GainRamp_StepAll();
    EXPECT_FLOAT_EQ(ramp.GetValue(), 0.75f);
    ramp.Set(1.0f, 1000);
    EXPECT_EQ(GainRamp_RunningCount(), 1) << "set again: one node";
    audio_test::Advance(500'000'000);
    GainRamp_StepAll();
    EXPECT_FLOAT_EQ(ramp.GetValue(), 0.875f) << "from 0.75, half way to 1";
    ramp.Set(0.2f, 0);
    EXPECT_EQ(GainRamp_RunningCount(), 0);
    EXPECT_FLOAT_EQ(ramp.GetValue(), 0.2f);
    QJAL_SetTestClock(nullptr);
}

TEST(SoundRecordTest, KindsSetTheirFlags)
{
    struct Case {
        uint32_t kind;
        bool streamed, compressed, decode_on_load;
    };
    const Case cases[] = {
        {0, false, false, false},   {5, true, true, false},     {uint32_t(-3), false, false, false},
        {100, true, true, false},   {101, false, false, false}, {102, false, true, false},
        {103, false, false, true},  {104, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SoundKindFlags f = SoundKind_Flags(c.kind);
        EXPECT_EQ(f.streamed, c.streamed);
        EXPECT_EQ(f.compressed, c.compressed);
        EXPECT_EQ(f.decode_on_load, c.decode_on_load);
    }
}

TEST(SoundRecordTest, LoopPointsStayInsideTheSound)
{
    AudioSound sound;
    SoundDefinition d;
    d.kind = 101;
    sound.Init(d);
    sound.SetLoopEnd(0.0);
    EXPECT_EQ(sound.loop_end, -1.0) << "length unknown (-1): stored as it is, read as no loop end";
    sound.length = 2.0f;
    sound.loop_end = 0.0;
    sound.SetLoopStart(3.0);
    EXPECT_EQ(sound.loop_start, 2.0);
    sound.SetLoopStart(0.5);
    sound.SetLoopEnd(0.25);
    EXPECT_EQ(sound.loop_end, 0.5) << "never before the loop start";
    sound.SetLoopEnd(10.0);
    EXPECT_EQ(sound.loop_end, 2.0) << "never past the end";
}

TEST_F(AudioLayerTest, IdsPickTheirTableAndAVoiceLoopEndKeepsToItsSound)
{
    Start({wave_entry(4.0)});
    struct Case {
        int32_t id;
        bool found;
        const char* printed;
    };
    const Case cases[] = {
        {0, true, ""}, {4 * 100000, true, ""}, {-5, false, ""},
        {100003, false, "invalid vector subscript\n"}, {250003, false, "invalid vector subscript\n"},
        {300001, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Audio_GetSound(c.id) != nullptr, c.found);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
    EXPECT_EQ(Audio_GetSoundLength(0), 4.0f);
    int32_t handle = Play(0);
    AudioVoice* voice = Audio_FindVoice(handle);
    ASSERT_NE(voice, nullptr);
    voice->SetLoopEnd(0.0);
    EXPECT_EQ(voice->GetLoopEnd(), 0.0) << "0: the end of the sound";
    voice->SetLoopEnd(10.0);
    EXPECT_EQ(voice->GetLoopEnd(), 4.0);
    voice->SetLoopStart(5.0);
    EXPECT_EQ(voice->GetLoopStart(), 4.0);
    EXPECT_FALSE(Audio_GetLoop(0)) << "a sound id never loops";
    std::vector<VoiceDebugInfo> sources;
    ASSERT_EQ(Audio_GetVoiceDebugInfo(&sources), 0);
    ASSERT_EQ(sources.size(), 128u) << "one record per source";
    EXPECT_EQ(sources[0].state, 1) << "playing";
    EXPECT_GT(sources[0].buffer, 0);
    EXPECT_EQ(sources[1].buffer, -1);
    EXPECT_EQ(sources[1].state, 0) << "initial";
    Audio_SetLoop(handle, true);
    EXPECT_TRUE(Audio_GetLoop(handle));
}

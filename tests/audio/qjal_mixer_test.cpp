// The software mixer on a manual device: readers, the channel matrix and its ramps, the mix
// pass and the advance pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/library/qjal_device.h"
#include "engine/audio/library/qjal_mix.h"
#include "tests/audio/audio_test_support.h"

namespace {

namespace ao = platform::audio_out;
constexpr float k_half_root2 = 0.70710677f;  // a relative source at the listener: G / sqrt(2)

struct Ended {
    std::vector<int32_t> ids;
    static void record(void* user, const int32_t* ids, int32_t count)
    {
        auto* self = static_cast<Ended*>(user);
        self->ids.insert(self->ids.end(), ids, ids + count);
    }
};

class QjalMixerTest : public audio_test::AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        QJAL_SetSourcesEndedCallback(&Ended::record, &m_ended);
    }
    QJALSource* source(int32_t id) { return QJAL_FindSource(QJAL_GetCurrentContext(), id); }
    QJALBuffer* buffer(int32_t id) { return QJAL_FindBuffer(QJAL_GetCurrentContext(), id); }
    // A playing source of the buffer at the listener, relative, so its gains are fixed.
    int32_t Play(int32_t buffer_id)
    {
        int32_t s = MakeSource(buffer_id);
        qjalSourcei(s, AL_SOURCE_RELATIVE, 1);
        qjalSourcePlay(s);
        return s;
    }
    // Reads frames frames of the source's buffer through its reader, without moving it.
    std::vector<float> Read(int32_t s, int32_t frames, int32_t* produced, float fill = -9.0f)
    {
        QJALSource* src = source(s);
        src->doppler_pitch = 1.0f;
        int32_t channels = QJAL_FormatChannels(src->current->format);
        std::vector<float> out(size_t(frames) * size_t(channels), fill);
        QJALMixFunction reader = QJAL_MixFunction(channels, QJAL_FormatBytesPerSample(src->current->format));
        EXPECT_NE(reader, nullptr);
        *produced = reader(out.data(), frames, src->current, src, device());
        return out;
    }
    Ended m_ended;
};

TEST_F(QjalMixerTest, StepFollowsRatesAndTheAdvanceUsesIt)
{
    OpenManual();
    std::vector<int16_t> data(44100);
    int32_t s = Play(MakeBuffer(AL_FORMAT_MONO16, data.data(), int32_t(data.size() * 2), 44100));
    Pump(480);
    EXPECT_EQ(QJAL_SourceStep(source(s), source(s)->current, device()), 15052) << "44.1 kHz on 48 kHz";
    // 480 steps of 15052 / 16384 frame.
    EXPECT_EQ(source(s)->frame, uint32_t(480 * 15052 / 16384));
    EXPECT_EQ(source(s)->fraction, uint32_t(480 * 15052 % 16384));
}

TEST_F(QjalMixerTest, ReadersConvertEachSampleFormat)
{
    OpenManual();
    const uint8_t u8[] = {128, 0, 255};
    const int16_t s16[] = {-32768, 16384, 32767};
    const float f32[] = {0.25f, -0.75f, 1.0f, 0.5f};
    struct Case {
        int32_t format;
        const void* data;
        int32_t bytes;
        std::vector<float> want;
    };
    const Case cases[] = {
        {AL_FORMAT_MONO8, u8, 3, {0.0f, -1.0f, 0.9921875f}},
        {AL_FORMAT_MONO16, s16, 6, {-1.0f, 0.5f, 32767.0f / 32768.0f}},
        {AL_FORMAT_STEREO_FLOAT32, f32, 16, {0.25f, -0.75f, 1.0f, 0.5f}},
        {AL_FORMAT_STEREO8, u8, 2, {0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format);
        int32_t s = MakeSource(MakeBuffer(c.format, c.data, c.bytes, 48000));
        int32_t produced = 0;
        std::vector<float> out = Read(s, int32_t(c.want.size()) / QJAL_FormatChannels(c.format), &produced);
        EXPECT_EQ(out, c.want);
    }
}

TEST_F(QjalMixerTest, ReaderStopsAtTheEndOfTheData)
{
    OpenManual();
    std::vector<int16_t> data(10);
    for (int i = 0; i < 10; ++i) data[size_t(i)] = int16_t((i + 1) * 1000);
    int32_t s = MakeSource(MakeBuffer(AL_FORMAT_MONO16, data.data(), 20, 48000));
    int32_t produced = 0;
    std::vector<float> out = Read(s, 16, &produced);
    EXPECT_EQ(produced, 9) << "the tenth written frame is not counted";
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(out[size_t(i)], float((i + 1) * 1000) / 32768.0f) << i;
    for (int i = 10; i < 16; ++i) EXPECT_EQ(out[size_t(i)], -9.0f) << "nothing written after the end, frame " << i;
}

TEST_F(QjalMixerTest, InterpolationPartners)
{
    OpenManual();
    // Half the device rate: every second output frame lies half-way between two frames.
    const float a[] = {0.1f, 0.2f}, b[] = {0.6f, 0.8f};
    struct Case {
        const char* name;
        bool queue_two, looping;
        std::vector<float> want;
        int32_t produced;
    };
    const Case cases[] = {
        {"the last frame is held", false, false, {0.1f, 0.15f, 0.2f, 0.2f}, 3},
        {"the queue continues", true, false, {0.1f, 0.15f, 0.2f, 0.4f, 0.6f, 0.7f}, 6},
        {"the loop end leans on the loop start", false, true, {0.1f, 0.15f, 0.2f, 0.15f, 0.1f, 0.15f}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t first = MakeBuffer(AL_FORMAT_MONO_FLOAT32, a, 8, 24000);
        int32_t s = MakeSource();
        if (c.queue_two) {
            int32_t ids[2] = {first, MakeBuffer(AL_FORMAT_MONO_FLOAT32, b, 8, 24000)};
            qjalSourceQueueBuffers(s, 2, ids);
        } else {
            qjalSourcei(s, AL_BUFFER, first);
        }
        qjalSourcei(s, AL_LOOPING, c.looping ? 1 : 0);
        int32_t produced = 0;
        std::vector<float> out = Read(s, int32_t(c.want.size()), &produced);
        EXPECT_EQ(produced, c.produced);
        for (size_t i = 0; i < c.want.size() && i < size_t(produced) + 1; ++i)
            EXPECT_FLOAT_EQ(out[i], c.want[i]) << "frame " << i;
    }
}

// The reader against a frame-by-frame model of the fixed-point walk over a looping buffer.
TEST_F(QjalMixerTest, ReaderFollowsTheFixedPointWalkAtAnyPitch)
{
    OpenManual();
    std::vector<float> ramp(37);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 64.0f;
    int32_t b = MakeBuffer(AL_FORMAT_MONO_FLOAT32, ramp.data(), int32_t(ramp.size() * 4), 48000);
    buffer(b)->loop_start = 5;
    buffer(b)->loop_end = 30;
    for (float pitch : {0.3f, 1.0f, 1.7f, 3.9f, 31.0f}) {
        SCOPED_TRACE(pitch);
        int32_t s = MakeSource(b);
        qjalSourcei(s, AL_LOOPING, 1);
        qjalSourcef(s, AL_PITCH, pitch);
        source(s)->frame = 2;
        int32_t produced = 0;
        std::vector<float> out = Read(s, 200, &produced);
        ASSERT_EQ(produced, 200);
        const uint32_t step = uint32_t(QJAL_SourceStep(source(s), buffer(b), device()));
        uint64_t pos = 2;
        uint32_t fraction = 0;
        for (size_t i = 0; i < 200; ++i) {
            uint64_t partner = pos + 1 >= 30 && pos < 30 ? 5 : pos + 1;
            float u = float(fraction) / 16384.0f;
            ASSERT_FLOAT_EQ(out[i], (1.0f - u) * ramp[pos] + u * ramp[partner]) << "frame " << i;
            uint32_t sum = fraction + step;
            fraction = sum & 0x3FFF;
            uint64_t moved = pos + (sum >> 14);
            pos = moved >= 30 && pos < 30 ? (moved - 30) % 25 + 5 : moved;
        }
    }
}

TEST_F(QjalMixerTest, RampFromThePreviousToTheTargetGains)
{
    OpenManual();
    const float source[4] = {1, 1, 1, 1};
    const float previous[9] = {1, 1}, target[9] = {0.5f, 0.5f};
    std::vector<float> out(8, 0.0f);
    MixChannelMatrix(device(), 1, source, 2, out.data(), previous, target, 4, 0, 4);
    EXPECT_EQ(out, (std::vector<float>{1, 1, 0.875f, 0.875f, 0.75f, 0.75f, 0.625f, 0.625f}));
    // A constant gain of at most 0.001 adds nothing; a ramp shorter than the block holds the target.
    std::vector<float> quiet(8, 0.0f);
    const float tiny[9] = {0.001f, 0.001f};
    MixChannelMatrix(device(), 1, source, 2, quiet.data(), tiny, tiny, 4, 0, 4);
    EXPECT_EQ(quiet, std::vector<float>(8, 0.0f));
    std::vector<float> held(8, 0.0f);
    MixChannelMatrix(device(), 1, source, 2, held.data(), previous, target, 2, 0, 4);
    EXPECT_EQ(held, (std::vector<float>{1, 1, 0.75f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(QjalMixerTest, StereoSourcesFindSpeakersByTheOutputChannelOrder)
{
    struct Case {
        int32_t channels;
        std::vector<float> left, right;  // SpeakerGain per output channel
    };
    const Case cases[] = {
        {1, {0.707f}, {0.707f}},
        {2, {1, 0}, {0, 1}},
        {4, {1, 0, 1, 0}, {0, 1, 0, 1}},                                   // FL FR BL BR
        {6, {1, 0, 0.707f, 0, 1, 0}, {0, 1, 0.707f, 0, 0, 1}},             // FL FR FC LFE BL BR
        {7, {1, 0, 0.707f, 0, 0.707f, 0, 0}, {0, 1, 0.707f, 0, 0.707f, 0, 0}},  // ... BC SL SR
        {8, {1, 0, 0.707f, 0, 1, 0, 0.5f, 0}, {0, 1, 0.707f, 0, 0, 1, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        OpenManual({48000, c.channels, ao::SampleType::Float32});
        for (int32_t k = 0; k < c.channels; ++k) {
            EXPECT_EQ(SpeakerGain(device(), 2, c.channels, 0, k), c.left[size_t(k)]) << "left into " << k;
            EXPECT_EQ(SpeakerGain(device(), 2, c.channels, 1, k), c.right[size_t(k)]) << "right into " << k;
            EXPECT_EQ(SpeakerGain(device(), 1, c.channels, 0, k), 1.0f) << "mono into " << k;
        }
        QJAL_CloseOutput();
    }
    OpenManual();
    EXPECT_EQ(SpeakerGain(device(), 2, 3, 0, 0), 0.0f) << "no three-channel layout";
    EXPECT_EQ(SpeakerGain(device(), 3, 2, 0, 0), 0.0f);
}

TEST_F(QjalMixerTest, FirstBlockHasConstantGainsThenGainChangesRamp)
{
    OpenManual();
    std::vector<float> ones(4800, 1.0f);
    int32_t s = MakeSource(MakeBuffer(AL_FORMAT_MONO_FLOAT32, ones.data(), int32_t(ones.size() * 4), 48000));
    qjalSourcei(s, AL_SOURCE_RELATIVE, 1);
    qjalSourcef(s, AL_GAIN, 0.5f);
    qjalSourcePlay(s);
    std::vector<float> first = Pump(4);
    for (float v : first) EXPECT_FLOAT_EQ(v, 0.5f * k_half_root2);
    qjalSourcef(s, AL_GAIN, 1.0f);
    std::vector<float> second = Pump(4);
    const float g0 = 0.5f * k_half_root2, step = 0.5f * k_half_root2 / 4;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(second[size_t(i) * 2], g0 + step * float(i), 1e-6f) << i;
    float applied = 0;
    qjalGetSourcef(s, AL_GAIN, &applied);
    EXPECT_EQ(applied, 1.0f);
}

TEST_F(QjalMixerTest, ASourceStartedInsideTheBlockStartsAtItsFrame)
{
    OpenManual();
    std::vector<float> ones(48000, 1.0f);
    int32_t b = MakeBuffer(AL_FORMAT_MONO_FLOAT32, ones.data(), int32_t(ones.size() * 4), 48000);
    Pump(480);  // the mix clock is now the test clock's instant
    QJAL_SetTickClock(audio_test::Now() + 5'000'000);
    int32_t s = Play(b);
    std::vector<float> out = Pump(480);
    for (int f = 0; f < 240; ++f) ASSERT_EQ(out[size_t(f) * 2], 0.0f) << f;
    for (int f = 240; f < 480; ++f) ASSERT_FLOAT_EQ(out[size_t(f) * 2], k_half_root2) << f;
    EXPECT_EQ(source(s)->frame, 240u) << "moved by the 240 frames it produced";
    Pump(480);
    EXPECT_EQ(source(s)->frame, 720u);
}

TEST_F(QjalMixerTest, LoopWrapsWithTheRemainder)
{
    OpenManual();
    std::vector<float> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 4096.0f;
    int32_t b = MakeBuffer(AL_FORMAT_MONO_FLOAT32, ramp.data(), int32_t(ramp.size() * 4), 48000);
    buffer(b)->loop_start = 1000;
    buffer(b)->loop_end = 1100;
    int32_t s = Play(b);
    qjalSourcei(s, AL_LOOPING, 1);
    source(s)->frame = 1090;
    std::vector<float> out = Pump(310);
    EXPECT_EQ(source(s)->frame, 1000u) << "(1400 - 1100) mod 100 + 1000";
    EXPECT_FLOAT_EQ(out[9 * 2], ramp[1099] * k_half_root2);
    EXPECT_FLOAT_EQ(out[10 * 2], ramp[1000] * k_half_root2);
    EXPECT_FLOAT_EQ(out[309 * 2], ramp[1099] * k_half_root2);
}

TEST_F(QjalMixerTest, SixteenBitOutputClampsAndTruncates)
{
    OpenManual({48000, 2, ao::SampleType::Int16});
    const float values[] = {1.5f, -1.5f, 0.99999f, 0.5f, -0.00002f};
    int32_t s = Play(MakeBuffer(AL_FORMAT_MONO_FLOAT32, values, sizeof values, 48000));
    qjalSourcei(s, QJAL_SOURCE_NO_PANNING, 1);
    const std::vector<uint8_t>& bytes = output()->Pump(5);
    std::vector<int16_t> samples(10);
    std::memcpy(samples.data(), bytes.data(), 20);
    EXPECT_EQ(samples, (std::vector<int16_t>{32767, 32767, -32768, -32768, 32767, 32767, 16384, 16384, 0, 0}));
}

TEST_F(QjalMixerTest, QueuedSourceEndsAfterItsLastBuffer)
{
    OpenManual();
    std::vector<float> data(100, 0.25f);
    int32_t ids[3];
    for (int32_t& id : ids) id = MakeBuffer(AL_FORMAT_MONO_FLOAT32, data.data(), 400, 48000);
    int32_t s = MakeSource();
    qjalSourceQueueBuffers(s, 3, ids);
    qjalSourcePlay(s);
    Pump(150);
    EXPECT_EQ(source(s)->current->id, ids[1]);
    EXPECT_EQ(source(s)->frame, 50u);
    EXPECT_EQ(source(s)->processed, 1);
    std::vector<float> out = Pump(200);
    // The reader does not count the frame it wrote when the data ran out.
    EXPECT_FLOAT_EQ(out[148 * 2], 0.25f * k_half_root2);
    EXPECT_EQ(out[149 * 2], 0.0f);
    int32_t state = 0, processed = 0;
    qjalGetSourcei(s, AL_SOURCE_STATE, &state);
    qjalGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_EQ(processed, 3);
    EXPECT_EQ(source(s)->frame, 0u);
    EXPECT_EQ(m_ended.ids, std::vector<int32_t>{s});
}

TEST_F(QjalMixerTest, OnlySourcesSharingTheDeviceMaskAreMixed)
{
    OpenManual();
    std::vector<float> ones(100, 1.0f);
    int32_t s = Play(MakeBuffer(AL_FORMAT_MONO_FLOAT32, ones.data(), 400, 48000));
    QJAL_SetSourceMask(s, 2);
    std::vector<float> out = Pump(10);
    EXPECT_EQ(out, std::vector<float>(20, 0.0f));
    QJAL_SetSourceMask(s, 3);
    out = Pump(10);
    EXPECT_FLOAT_EQ(out[0], k_half_root2);
}

TEST_F(QjalMixerTest, AFormatWithoutAReaderIsReportedAndSilent)
{
    OpenManual();
    std::vector<double> data(20, 0.5);
    int32_t s = Play(MakeBuffer(AL_FORMAT_STEREO_DOUBLE_EXT, data.data(), 160, 48000));
    testing::internal::CaptureStdout();
    std::vector<float> out = Pump(8);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "no mixing function for 2 source channels 8 source bytes\n");
    EXPECT_EQ(out, std::vector<float>(16, 0.0f));
    int32_t state = 0;
    qjalGetSourcei(s, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
}

// Positions that would carry a reader past a buffer's data: every read stays inside (the
// sanitizer build checks), and the sources end or wrap where the advance pass puts them.
TEST_F(QjalMixerTest, NothingIsReadOutsideTheData)
{
    OpenManual();
    // Each on its own block of exactly its bytes, so a stray read leaves the allocation.
    auto block = [](size_t frames) { return std::vector<int16_t>(frames, 1000); };
    std::vector<int16_t> ten = block(10), two = block(2), two_b = block(2);
    std::vector<float> mixed;

    int32_t at_end = MakeSource(MakeBuffer(AL_FORMAT_MONO16, ten.data(), 20, 48000));
    qjalSourcef(at_end, AL_SAMPLE_OFFSET, 10.0f);
    qjalSourcePlay(at_end);
    mixed = Pump(16);
    EXPECT_EQ(mixed, std::vector<float>(32, 0.0f)) << "an offset at the length plays nothing";
    int32_t state = 0;
    qjalGetSourcei(at_end, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);

    int32_t looped = Play(MakeBuffer(AL_FORMAT_MONO16, two.data(), 4, 48000));
    qjalSourcei(looped, AL_LOOPING, 1);
    qjalSourcef(looped, AL_PITCH, 256.0f);
    Pump(64);
    EXPECT_LT(source(looped)->frame, 2u);
    qjalGetSourcei(looped, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    qjalSourceStop(looped);

    int32_t queued = MakeSource();
    int32_t pair[2] = {MakeBuffer(AL_FORMAT_MONO16, two.data(), 4, 48000), MakeBuffer(AL_FORMAT_MONO16, two_b.data(), 4, 48000)};
    qjalSourceQueueBuffers(queued, 2, pair);
    qjalSourcef(queued, AL_PITCH, 256.0f);
    qjalSourcePlay(queued);
    Pump(64);
    qjalGetSourcei(queued, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_NE(std::find(m_ended.ids.begin(), m_ended.ids.end(), queued), m_ended.ids.end());
}

TEST_F(QjalMixerTest, DeletingAPlayingBufferDetachesItFirst)
{
    OpenManual();
    auto* first = new std::vector<int16_t>(100, 8000);
    std::vector<int16_t> second(100, 4000);
    int32_t lone = MakeBuffer(AL_FORMAT_MONO16, first->data(), 200, 48000);
    int32_t s = Play(lone);
    Pump(10);
    qjalDeleteBuffers(1, &lone);
    delete first;  // the data is gone with the buffer
    int32_t state = 0, has = 1;
    qjalGetSourcei(s, AL_SOURCE_STATE, &state);
    qjalGetSourcei(s, AL_BUFFER, &has);
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(Pump(10), std::vector<float>(20, 0.0f));

    // In a queue, the deleted current buffer hands over to the next one.
    std::vector<int16_t> third(100, 2000);
    int32_t ids[2] = {MakeBuffer(AL_FORMAT_MONO16, second.data(), 200, 48000),
                      MakeBuffer(AL_FORMAT_MONO16, third.data(), 200, 48000)};
    int32_t q = MakeSource();
    qjalSourceQueueBuffers(q, 2, ids);
    qjalSourcei(q, AL_SOURCE_RELATIVE, 1);
    qjalSourcePlay(q);
    Pump(10);
    qjalDeleteBuffers(1, &ids[0]);
    int32_t queued = 0, processed = -1;
    qjalGetSourcei(q, AL_BUFFERS_QUEUED, &queued);
    qjalGetSourcei(q, AL_BUFFERS_PROCESSED, &processed);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(processed, 0);
    EXPECT_EQ(source(q)->current->id, ids[1]);
    std::vector<float> out = Pump(4);
    EXPECT_FLOAT_EQ(out[0], 2000.0f / 32768.0f * k_half_root2);
}

}  // namespace

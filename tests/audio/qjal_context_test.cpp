// The library's context, sources, buffers, listener and error code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_records.h"
#include "tests/audio/audio_test_support.h"

namespace {

class QjalContextTest : public audio_test::AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        m_context = QJAL_CreateContext(nullptr);
        ASSERT_NE(m_context, nullptr);
        QJAL_MakeContextCurrent(m_context);
    }
    void TearDown() override
    {
        QJAL_MakeContextCurrent(nullptr);
        QJAL_DestroyContext(m_context);
        AudioTest::TearDown();
    }
    QJALSource* source(int32_t id) { return QJAL_FindSource(m_context, id); }
    QJALContext* m_context = nullptr;
};

TEST_F(QjalContextTest, NewContextHasTheDefaultsAndFirstIdsAreOne)
{
    EXPECT_EQ(m_context->listener_gain, 1.0f);
    EXPECT_EQ(std::vector<float>(m_context->listener_up, m_context->listener_up + 3), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(std::vector<float>(m_context->listener_at, m_context->listener_at + 3), (std::vector<float>{0, 0, -1}));
    EXPECT_FLOAT_EQ(m_context->speed_of_sound, 343.3f);
    EXPECT_EQ(m_context->play_mask, 1);
    int32_t s = MakeSource();
    int32_t b = 0;
    qjalGenBuffers(1, &b);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(b, 1);
    int32_t state = 0, type = 0, model = 0;
    qjalGetSourcei(s, AL_SOURCE_STATE, &state);
    qjalGetSourcei(s, AL_SOURCE_TYPE, &type);
    qjalGetSourcei(s, AL_DISTANCE_MODEL, &model);
    EXPECT_EQ(state, AL_INITIAL);
    EXPECT_EQ(type, AL_UNDETERMINED);
    EXPECT_EQ(model, AL_INVERSE_DISTANCE_CLAMPED);
    int32_t max_distance = 0;
    qjalGetSourcei(s, AL_MAX_DISTANCE, &max_distance);
    EXPECT_EQ(max_distance, INT32_MAX) << "the default FLT_MAX saturates";
}

TEST_F(QjalContextTest, FloatParametersKeepTheirRanges)
{
    struct Case {
        int32_t param;
        float value;
        int32_t error;
        float stored;  // what the getter reads afterwards
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},
        {AL_PITCH, 2.0f, AL_NO_ERROR, 2.0f},
        {AL_PITCH, -0.5f, AL_INVALID_VALUE, 2.0f},  // the old pitch stays
        {AL_PITCH, nan, AL_INVALID_VALUE, 2.0f},
        {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE, 0.0f},
        {AL_MIN_GAIN, 0.25f, AL_NO_ERROR, 0.25f},
        {AL_CONE_INNER_ANGLE, 360.0f, AL_NO_ERROR, 360.0f},
        {AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE, 360.0f},
        {AL_CONE_OUTER_GAIN, 1.01f, AL_INVALID_VALUE, 0.0f},
        {AL_DOPPLER_FACTOR, 0.5f, AL_NO_ERROR, 0.5f},
        {AL_DOPPLER_FACTOR, 2.0f, AL_INVALID_VALUE, 0.5f},
        {AL_MAX_DISTANCE, 50.0f, AL_NO_ERROR, 50.0f},
        {AL_REFERENCE_DISTANCE, -1.0f, AL_INVALID_VALUE, 1.0f},
        {0x1234, 1.0f, AL_INVALID_ENUM, 0.0f},
    };
    int32_t s = MakeSource();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.param << " " << c.value);
        qjalSourcef(s, c.param, c.value);
        EXPECT_EQ(qjalGetError(), c.error);
        if (c.error == AL_INVALID_ENUM) continue;
        float got = -1.0f;
        qjalGetSourcef(s, c.param, &got);
        EXPECT_EQ(qjalGetError(), AL_NO_ERROR);
        EXPECT_FLOAT_EQ(got, c.stored);
    }
}

TEST_F(QjalContextTest, GettersCheckTheOutputThenTheIdThenTheParameter)
{
    int32_t s = MakeSource();
    qjalGetSourcei(s, AL_SOURCE_STATE, nullptr);
    EXPECT_EQ(qjalGetError(), AL_INVALID_VALUE);
    int32_t out = 77;
    qjalGetSourcei(s + 10, AL_SOURCE_STATE, &out);
    EXPECT_EQ(qjalGetError(), AL_INVALID_NAME);
    qjalGetSourcei(s, AL_PITCH, &out);
    EXPECT_EQ(qjalGetError(), AL_INVALID_ENUM);
    float f = 77.0f;
    qjalGetSourcef(s, AL_SOURCE_STATE, &f);
    EXPECT_EQ(qjalGetError(), AL_INVALID_ENUM);
    EXPECT_EQ(out, 77);
    EXPECT_EQ(f, 77.0f);
    // Setters on an unknown id do nothing, silently.
    qjalSourcef(s + 10, AL_PITCH, -1.0f);
    EXPECT_EQ(qjalGetError(), AL_NO_ERROR);
}

TEST_F(QjalContextTest, TwoFailuresReportTheSecondThenNothing)
{
    int32_t s = MakeSource();
    qjalSourcef(s, 0x1234, 1.0f);      // AL_INVALID_ENUM
    qjalSourcei(s, AL_LOOPING, 2);     // AL_INVALID_VALUE
    EXPECT_EQ(qjalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(qjalGetError(), AL_NO_ERROR);
}

TEST_F(QjalContextTest, BufferDataChecksFormatAndSize)
{
    int16_t samples[8] = {};
    int32_t b = 0;
    qjalGenBuffers(1, &b);
    struct Case {
        int32_t id, format, size, error;
    };
    const Case cases[] = {
        {b, AL_FORMAT_STEREO16, 6, AL_INVALID_VALUE},
        {b, AL_FORMAT_QUAD16, 8, AL_INVALID_ENUM},
        {b, AL_FORMAT_MONO16, 0, AL_INVALID_VALUE},
        {0, AL_FORMAT_MONO16, 8, AL_INVALID_VALUE},
        {b + 5, AL_FORMAT_MONO16, 8, AL_INVALID_VALUE},
        {b, AL_FORMAT_STEREO16, 16, AL_NO_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << " size " << std::dec << c.size);
        qjalBufferData(c.id, c.format, samples, c.size, 22050);
        EXPECT_EQ(qjalGetError(), c.error);
    }
    const std::pair<int32_t, int32_t> queries[] = {{AL_FREQUENCY, 22050}, {AL_BITS, 16}, {AL_CHANNELS, 2}, {AL_SIZE, 16}};
    for (auto [param, want] : queries) {
        int32_t got = 0;
        qjalGetBufferi(b, param, &got);
        EXPECT_EQ(got, want) << std::hex << param;
    }
    EXPECT_EQ(m_context->buffer_by_id[size_t(b)]->frame_count, 4u);
    EXPECT_EQ(qjalIsBuffer(b), 1);
    EXPECT_EQ(qjalIsBuffer(0), 0);
}

TEST_F(QjalContextTest, UnqueueNeedsProcessedBuffers)
{
    int16_t data[4] = {};
    int32_t ids[3] = {MakeBuffer(AL_FORMAT_MONO16, data, 8, 8000), MakeBuffer(AL_FORMAT_MONO16, data, 8, 8000),
                      MakeBuffer(AL_FORMAT_MONO16, data, 8, 8000)};
    int32_t s = MakeSource();
    qjalSourceQueueBuffers(s, 3, ids);
    source(s)->processed = 1;
    int32_t out[3] = {};
    qjalSourceUnqueueBuffers(s, 2, out);
    EXPECT_EQ(qjalGetError(), AL_INVALID_VALUE);
    int32_t queued = 0;
    qjalGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 3) << "the queue is intact";
    qjalSourceStop(s);
    qjalSourceUnqueueBuffers(s, 3, out);
    EXPECT_EQ(qjalGetError(), AL_NO_ERROR);
    EXPECT_EQ(std::vector<int32_t>(out, out + 3), std::vector<int32_t>(ids, ids + 3));
    qjalGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
    int32_t has_buffer = -1;
    qjalGetSourcei(s, AL_BUFFER, &has_buffer);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(has_buffer, 0);
}

TEST_F(QjalContextTest, BufferAttachRulesAndTheBufferQuery)
{
    int16_t data[4] = {};
    int32_t b = MakeBuffer(AL_FORMAT_MONO16, data, 8, 8000);
    int32_t s = MakeSource(b);
    int32_t has = 0;
    qjalGetSourcei(s, AL_BUFFER, &has);
    EXPECT_EQ(has, 1) << "the query answers 1, not the id";
    qjalSourcePlay(s);
    qjalSourcei(s, AL_BUFFER, 0);
    EXPECT_EQ(qjalGetError(), AL_INVALID_VALUE);
    qjalSourceStop(s);
    qjalSourcei(s, AL_BUFFER, 999);
    EXPECT_EQ(qjalGetError(), AL_NO_ERROR);
    qjalGetSourcei(s, AL_BUFFER, &has);
    EXPECT_EQ(has, 0);
}

TEST_F(QjalContextTest, DeletedSourceComesBackWithItsIdAndSettings)
{
    int32_t ids[4] = {};
    qjalGenSources(4, ids);
    qjalSourcef(3, AL_PITCH, 1.5f);
    qjalSourcei(3, AL_LOOPING, 1);
    int32_t dup[2] = {3, 3};
    qjalDeleteSources(2, dup);
    float pitch = 0;
    qjalGetSourcef(3, AL_PITCH, &pitch);
    EXPECT_EQ(qjalGetError(), AL_INVALID_NAME);
    int32_t again = 0;
    qjalGenSources(1, &again);
    EXPECT_EQ(again, 3);
    qjalGetSourcef(3, AL_PITCH, &pitch);
    int32_t looping = 0;
    qjalGetSourcei(3, AL_LOOPING, &looping);
    EXPECT_FLOAT_EQ(pitch, 1.5f);
    EXPECT_EQ(looping, 1);
    EXPECT_EQ(m_context->sources_tail->id, 3) << "appended at the tail";
    int32_t fresh = 0;
    qjalGenSources(1, &fresh);
    EXPECT_EQ(fresh, 5);
}

TEST_F(QjalContextTest, LoopPointsLiveInTheBuffer)
{
    std::vector<int16_t> data(1000);
    int32_t b = MakeBuffer(AL_FORMAT_MONO16, data.data(), 2000, 1000);
    int32_t s = MakeSource(b);
    QJALBuffer* buffer = m_context->buffer_by_id[size_t(b)];
    QJAL_SetSourceLoopPoint(s, QJAL_LOOP_START, 0.2);
    QJAL_SetSourceLoopPoint(s, QJAL_LOOP_END, 0.5);
    EXPECT_EQ(buffer->loop_start, 200u);
    EXPECT_EQ(buffer->loop_end, 500u);
    QJAL_SetSourceLoopPoint(s, QJAL_LOOP_START, 0.9);
    EXPECT_EQ(buffer->loop_start, 499u) << "a start past the end clamps to end - 1";
    QJAL_SetSourceLoopPoint(s, QJAL_LOOP_END, 0.0);
    EXPECT_EQ(buffer->loop_end, 1000u) << "end 0 means the whole buffer";
    QJAL_SetSourceLoopPoint(s, AL_PITCH, 0.0);
    EXPECT_EQ(qjalGetError(), AL_INVALID_ENUM);
}

TEST_F(QjalContextTest, OffsetsClampToTheBufferAndReadOnlyWhilePlaying)
{
    std::vector<int16_t> data(100);
    int32_t b = MakeBuffer(AL_FORMAT_MONO16, data.data(), 200, 100);
    int32_t s = MakeSource(b);
    qjalSourcef(s, AL_SEC_OFFSET, 0.5f);
    EXPECT_EQ(source(s)->frame, 50u);
    float sec = -1;
    qjalGetSourcef(s, AL_SEC_OFFSET, &sec);
    EXPECT_EQ(sec, 0.0f) << "an initial source reports no offset";
    qjalSourcePlay(s);
    qjalGetSourcef(s, AL_SEC_OFFSET, &sec);
    EXPECT_FLOAT_EQ(sec, 0.5f);
    qjalSourcef(s, AL_SAMPLE_OFFSET, 5000.0f);
    EXPECT_EQ(source(s)->frame, 100u) << "clamped to the frame count";
    qjalSourcef(s, AL_BYTE_OFFSET, 3.0f);
    EXPECT_EQ(source(s)->frame, 100u);
}

TEST_F(QjalContextTest, PlayStampsTheTickClockAndTheMask)
{
    int32_t s = MakeSource();
    QJAL_SetTickClock(12345);
    QJAL_SetPlayMask(6);
    source(s)->frame = 7;
    qjalSourcePlay(s);
    EXPECT_EQ(source(s)->play_request_ns, 12345);
    EXPECT_EQ(source(s)->mask, 6);
    EXPECT_EQ(source(s)->just_started, 1);
    EXPECT_EQ(source(s)->frame, 7u) << "play does not rewind";
    qjalSourcePause(s);
    int32_t state = 0;
    qjalGetSourcei(s, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
}

TEST_F(QjalContextTest, DistanceModelAcceptsOnlyKnownModels)
{
    for (int32_t model : {0, 0xD001, 0xD008}) {
        qjalDistanceModel(model);
        EXPECT_EQ(qjalGetError(), AL_NO_ERROR);
        EXPECT_EQ(m_context->distance_model, model);
    }
    qjalDistanceModel(0xD009);
    EXPECT_EQ(qjalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(m_context->distance_model, 0xD008);
}

TEST_F(QjalContextTest, ListenerCalls)
{
    qjalListenerf(AL_GAIN, -0.5f);
    EXPECT_EQ(qjalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(m_context->listener_gain, 1.0f);
    qjalListenerf(AL_GAIN, 0.0f);
    EXPECT_EQ(m_context->listener_gain, 0.0f);
    qjalListener3f(AL_GAIN, 1, 2, 3);
    EXPECT_EQ(qjalGetError(), AL_INVALID_ENUM);
    EXPECT_EQ(m_context->listener_position[0], 0.0f);
    const float orientation[6] = {1, 0, 0, 0, 0, 1};
    qjalListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(std::vector<float>(m_context->listener_at, m_context->listener_at + 3), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(std::vector<float>(m_context->listener_up, m_context->listener_up + 3), (std::vector<float>{0, 0, 1}));
    const float position[3] = {4, 5, 6};
    qjalListenerfv(AL_POSITION, position);
    EXPECT_EQ(std::vector<float>(m_context->listener_position, m_context->listener_position + 3),
              (std::vector<float>{4, 5, 6}));
}

TEST_F(QjalContextTest, WithoutAContextCallsDoNothing)
{
    QJAL_MakeContextCurrent(nullptr);
    int32_t id = -3;
    qjalGenSources(1, &id);
    int32_t out = 42;
    qjalGetSourcei(1, AL_SOURCE_STATE, &out);
    EXPECT_EQ(id, -3);
    EXPECT_EQ(out, 42);
    EXPECT_EQ(qjalIsBuffer(1), 0);
    EXPECT_EQ(qjalGetError(), AL_NO_ERROR);
}

int g_frees = 0;
QJAL_AllocatorFunctions g_engine_alloc;
void counting_free(void* p)
{
    ++g_frees;
    g_engine_alloc.free(p);
}

TEST_F(QjalContextTest, ABufferFreesItsDataOnlyWhenItOwnsIt)
{
    g_engine_alloc = QJAL_Allocator();
    QJAL_AllocatorFunctions counting{g_engine_alloc.alloc, g_engine_alloc.aligned_alloc, counting_free};
    ASSERT_EQ(QJAL_SetAllocatorFunctions(&counting), 0);
    int32_t ids[2] = {};
    qjalGenBuffers(2, ids);
    void* owned = QJAL_Alloc(8);
    int16_t borrowed[4] = {};
    qjalBufferData(ids[0], AL_FORMAT_MONO16, owned, 8, 8000);
    qjalBufferData(ids[1], AL_FORMAT_MONO16, borrowed, 8, 8000);
    QJAL_SetBufferOwnsData(ids[0]);
    QJAL_SetBufferName(ids[0], "tone");
    EXPECT_STREQ(m_context->buffer_by_id[size_t(ids[0])]->name, "tone");
    g_frees = 0;
    qjalDeleteBuffers(2, ids);
    EXPECT_EQ(g_frees, 2 + 2) << "the owned data and the name, and the two records";
    EXPECT_EQ(qjalIsBuffer(ids[0]), 0);
    EXPECT_EQ(qjalIsBuffer(ids[1]), 0);
    ASSERT_EQ(QJAL_SetAllocatorFunctions(&g_engine_alloc), 0);
}

TEST_F(QjalContextTest, FormatTables)
{
    struct Case {
        int32_t format, bytes, channels;
    };
    const Case cases[] = {{0x1100, 1, 1}, {0x1103, 2, 2}, {0x1206, 4, 4}, {0x120B, 2, 6}, {0x120D, 1, 7},
                          {0x1212, 4, 8}, {0x10005, 2, 4}, {0x10010, 4, 1}, {0x10013, 8, 2}, {0x1207, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(QJAL_FormatBytesPerSample(c.format), c.bytes) << std::hex << c.format;
        EXPECT_EQ(QJAL_FormatChannels(c.format), c.channels) << std::hex << c.format;
    }
}

}  // namespace

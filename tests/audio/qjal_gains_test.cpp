// Speaker layouts, the panning table and the per-source gains.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/library/qjal_device.h"
#include "engine/audio/library/qjal_mix.h"
#include "tests/audio/audio_test_support.h"

namespace {

constexpr float k_root_half = 0.70710677f;

class QjalGainsTest : public audio_test::AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        m_context = QJAL_CreateContext(&m_device);
        QJAL_MakeContextCurrent(m_context);
        Layout(AL_FORMAT_STEREO16);
    }
    void TearDown() override
    {
        QJAL_MakeContextCurrent(nullptr);
        QJAL_DestroyContext(m_context);
        AudioTest::TearDown();
    }
    void Layout(int32_t format)
    {
        m_device.format = format;
        QJAL_SetupSpeakers(&m_device);
    }
    SourceGains Gains(const QJALSource& s, float gain = 1.0f)
    {
        SourceGains out;
        QJAL_CalcSourceGains(&s, m_context, &m_device, gain, &out, true);
        return out;
    }
    static QJALSource At(float x, float y, float z)
    {
        QJALSource s;
        s.position[0] = x;
        s.position[1] = y;
        s.position[2] = z;
        return s;
    }
    ALCdevice_null m_device;  // never started: a device record to pan onto
    QJALContext* m_context = nullptr;
};

TEST_F(QjalGainsTest, PanIndexRows)
{
    struct Case {
        float front, right;
        int32_t row;
    };
    const Case cases[] = {{1, 0, 0}, {0, 1, 128}, {-1, 0, 256}, {0, -1, 384}, {1, 1, 64}, {0, 0, 0}, {-1, -1, 320}};
    for (const Case& c : cases) EXPECT_EQ(QJAL_PanIndex(c.front, c.right), c.row) << c.front << ", " << c.right;
}

TEST_F(QjalGainsTest, StereoPanning)
{
    struct Case {
        const char* name;
        QJALSource source;
        float left, right;
    };
    const Case cases[] = {
        {"straight ahead, row 0", At(0, 0, -1), k_root_half, k_root_half},
        {"a unit to the right", At(1, 0, 0), 0.0f, 1.0f},
        {"a unit to the left", At(-1, 0, 0), 1.0f, 0.0f},
        {"at the listener", At(0, 0, 0), k_root_half, k_root_half},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceGains g = Gains(c.source, 0.8f);
        EXPECT_NEAR(g.gains[0], 0.8f * c.left, 1e-5f);
        EXPECT_NEAR(g.gains[1], 0.8f * c.right, 1e-5f);
        EXPECT_EQ(g.gains[2], 0.0f);
        EXPECT_FLOAT_EQ(g.pitch, 1.0f);
    }
}

TEST_F(QjalGainsTest, LayoutsAndChannelOrders)
{
    struct Case {
        int32_t format, channels;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {AL_FORMAT_MONO_FLOAT32, 1, {2}},
        {AL_FORMAT_STEREO_FLOAT32, 2, {0, 1}},
        {AL_FORMAT_QUAD16, 4, {0, 1, 4, 5}},
        {AL_FORMAT_51CHN32, 6, {0, 1, 2, 3, 4, 5}},
        {AL_FORMAT_61CHN8, 7, {0, 1, 2, 3, 6, 7, 8}},
        {AL_FORMAT_71CHN32, 8, {0, 1, 2, 3, 4, 5, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        Layout(c.format);
        EXPECT_EQ(m_device.channel_count, c.channels);
        EXPECT_EQ(std::vector<int32_t>(m_device.channel_order, m_device.channel_order + c.channels), c.order);
    }
    // Behind the listener (row 256) quad and 7.1 fall into the pair that wraps around: back
    // right and back left share the direction.
    Layout(AL_FORMAT_QUAD16);
    EXPECT_NEAR(m_device.pan_table[256][4], k_root_half, 1e-5f);
    EXPECT_NEAR(m_device.pan_table[256][5], k_root_half, 1e-5f);
    Layout(AL_FORMAT_71CHN32);
    EXPECT_NEAR(m_device.pan_table[256][4], k_root_half, 1e-5f);
    EXPECT_NEAR(m_device.pan_table[256][5], k_root_half, 1e-5f);
    // 5.1: the centre has segments on both sides of straight ahead; the LFE gets the
    // undirected gain whatever the direction.
    Layout(AL_FORMAT_51CHN32);
    EXPECT_FLOAT_EQ(m_device.pan_table[0][2], 1.0f);
    EXPECT_GT(m_device.pan_table[5][2], 0.9f);
    EXPECT_GT(m_device.pan_table[507][2], 0.9f);
    SourceGains g = Gains(At(1, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(g.gains[3], 0.5f);
    // An unknown format leaves the table empty.
    Layout(0x1234);
    EXPECT_EQ(m_device.pan_table[0][0], 0.0f);
}

TEST_F(QjalGainsTest, DistanceModels)
{
    struct Case {
        const char* name;
        int32_t model;
        float ref, max, roll, dist, want;
    };
    const Case cases[] = {
        {"inverse", AL_INVERSE_DISTANCE, 1, 100, 1, 4, 0.25f},
        {"inverse clamped below ref", AL_INVERSE_DISTANCE_CLAMPED, 2, 100, 1, 1, 1.0f},
        {"inverse clamped, max below ref", AL_INVERSE_DISTANCE_CLAMPED, 10, 5, 1, 50, 1.0f},
        {"linear", AL_LINEAR_DISTANCE, 0, 10, 1, 5, 0.5f},
        {"linear clamped past max", AL_LINEAR_DISTANCE_CLAMPED, 0, 10, 1, 50, 0.0f},
        {"exponent", AL_EXPONENT_DISTANCE, 1, 100, 2, 2, 0.25f},
        {"exponent clamped", AL_EXPONENT_DISTANCE_CLAMPED, 1, 4, 1, 8, 0.25f},
        {"inverse faded at max", QJAL_INVERSE_DISTANCE_FADED, 1, 10, 1, 10, 0.0f},
        {"inverse faded past max", QJAL_INVERSE_DISTANCE_FADED, 1, 10, 1, 30, 0.0f},
        {"inverse faded at ref", QJAL_INVERSE_DISTANCE_FADED, 1, 10, 1, 1, 1.0f},
        {"exponent faded at max", QJAL_EXPONENT_DISTANCE_FADED, 1, 10, 1, 10, 0.0f},
        {"exponent faded at ref", QJAL_EXPONENT_DISTANCE_FADED, 2, 10, 1, 2, 1.0f},
        {"none", AL_NONE, 1, 10, 1, 30, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJALSource s = At(0, 0, -c.dist);
        s.distance_model = c.model;
        s.reference_distance = c.ref;
        s.max_distance = c.max;
        s.rolloff = c.roll;
        s.no_panning = 1;
        EXPECT_NEAR(Gains(s).gains[0], c.want, 1e-5f);
    }
}

TEST_F(QjalGainsTest, ConeLimitsAndListenerGain)
{
    QJALSource s = At(0, 0, -1);
    s.no_panning = 1;
    s.direction[2] = -1;  // facing away from the listener: 180 degrees off
    s.cone_inner_angle = 30;
    s.cone_outer_angle = 90;
    s.cone_outer_gain = 0.25f;
    EXPECT_FLOAT_EQ(Gains(s).gains[0], 0.25f);
    s.direction[2] = 1;  // facing the listener
    EXPECT_FLOAT_EQ(Gains(s).gains[0], 1.0f);
    s.direction[0] = 1;  // 45 degrees off: a quarter of the way from inner to outer... 15/60
    s.direction[2] = 1;
    EXPECT_NEAR(Gains(s).gains[0], 1.0f - 0.25f * 0.75f, 1e-4f);
    QJALSource limited = At(0, 0, -1);
    limited.no_panning = 1;
    limited.max_gain = 0.5f;
    EXPECT_FLOAT_EQ(Gains(limited, 2.0f).gains[0], 0.5f);
    limited.min_gain = 0.3f;
    EXPECT_FLOAT_EQ(Gains(limited, 0.1f).gains[0], 0.3f);
    qjalListenerf(AL_GAIN, 0.5f);
    EXPECT_FLOAT_EQ(Gains(limited, 0.1f).gains[0], 0.15f);
}

TEST_F(QjalGainsTest, Doppler)
{
    QJALSource s = At(0, 0, -10);
    s.velocity[2] = -34.33f;  // moving away from the listener at a tenth of the speed of sound
    EXPECT_NEAR(Gains(s).pitch, 343.3f / (343.3f + 34.33f), 1e-5f);
    s.velocity[2] = 34.33f;  // approaching: higher
    EXPECT_NEAR(Gains(s).pitch, 343.3f / (343.3f - 34.33f), 1e-5f);
    s.doppler_factor = 0.0f;
    EXPECT_FLOAT_EQ(Gains(s).pitch, 1.0f);
    // A relative source ignores the listener's velocity; a no-panning one every velocity.
    QJALSource rel = At(0, 0, -10);
    rel.relative = 1;
    qjalListener3f(AL_VELOCITY, 0, 0, -50);
    EXPECT_FLOAT_EQ(Gains(rel).pitch, 1.0f);
    QJALSource flat = At(0, 0, -10);
    flat.no_panning = 1;
    flat.velocity[2] = 100;
    EXPECT_FLOAT_EQ(Gains(flat).pitch, 1.0f);
    EXPECT_NE(Gains(At(0, 0, -10)).pitch, 1.0f) << "the listener's own velocity counts";
}

TEST_F(QjalGainsTest, ListenerOrientationTurnsTheSoundField)
{
    // Facing +z with +y up (the audio layer's default): a source at +x is on the left.
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    qjalListenerfv(AL_ORIENTATION, orientation);
    SourceGains g = Gains(At(1, 0, 0));
    EXPECT_NEAR(g.gains[0], 1.0f, 1e-5f);
    EXPECT_NEAR(g.gains[1], 0.0f, 1e-5f);
}

}  // namespace

// Sound images in memory: WAVE images as buffers and the Ogg decoder's memory callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_ogg_memory.h"
#include "engine/audio/library/qjal_records.h"
#include "tests/audio/audio_test_support.h"

namespace {

// A WAVE image built chunk by chunk.
class Wave {
public:
    Wave() { m_bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}; }
    Wave& chunk(const char* tag, const std::vector<uint8_t>& body, bool pad = true)
    {
        m_bytes.insert(m_bytes.end(), tag, tag + 4);
        put32(uint32_t(body.size()));
        m_bytes.insert(m_bytes.end(), body.begin(), body.end());
        if (pad && body.size() % 2 == 1) m_bytes.push_back(0);
        return *this;
    }
    Wave& fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0)
    {
        std::vector<uint8_t> b;
        auto p16 = [&](uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
        auto p32 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
        p16(tag);
        p16(channels);
        p32(rate);
        p32(rate * channels * bits / 8);
        p16(uint16_t(channels * bits / 8));
        p16(bits);
        b.resize(b.size() + extra, 0xEE);
        return chunk("fmt ", b);
    }
    // The image as its own allocation of exactly its size.
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t> cut(size_t n) const { return {m_bytes.begin(), m_bytes.begin() + long(n)}; }

private:
    void put32(uint32_t v) { m_bytes.insert(m_bytes.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
    std::vector<uint8_t> m_bytes;
};

class QjalImagesTest : public audio_test::AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        m_context = QJAL_CreateContext(nullptr);
        QJAL_MakeContextCurrent(m_context);
    }
    void TearDown() override
    {
        QJAL_MakeContextCurrent(nullptr);
        QJAL_DestroyContext(m_context);
        AudioTest::TearDown();
    }
    QJALContext* m_context = nullptr;
};

TEST_F(QjalImagesTest, WaveImages)
{
    const std::vector<uint8_t> pcm16 = {0x00, 0x10, 0x00, 0xF0, 0x34, 0x12, 0x00, 0x00};
    const std::vector<uint8_t> pcm8 = {128, 255, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        bool accepted;
        int32_t format, frequency, frames;
    };
    const Case cases[] = {
        {"plain mono 16-bit", Wave().fmt(1, 1, 22050, 16).chunk("data", pcm16).bytes(), true, AL_FORMAT_MONO16, 22050, 4},
        {"stereo 16-bit", Wave().fmt(1, 2, 44100, 16).chunk("data", pcm16).bytes(), true, AL_FORMAT_STEREO16, 44100, 2},
        {"a LIST chunk before the data", Wave().fmt(1, 1, 8000, 16).chunk("LIST", {1, 2, 3, 4}).chunk("data", pcm16).bytes(),
         true, AL_FORMAT_MONO16, 8000, 4},
        {"an odd chunk and its pad byte", Wave().fmt(1, 1, 8000, 8).chunk("junk", {1, 2, 3}).chunk("data", pcm8).bytes(), true,
         AL_FORMAT_MONO8, 8000, 3},
        {"a long fmt chunk", Wave().fmt(1, 1, 8000, 16, 2).chunk("data", pcm16).bytes(), true, AL_FORMAT_MONO16, 8000, 4},
        {"24-bit", Wave().fmt(1, 1, 8000, 24).chunk("data", {1, 2, 3, 4, 5, 6}).bytes(), false, 0, 0, 0},
        {"IEEE float", Wave().fmt(3, 1, 8000, 32).chunk("data", pcm16).bytes(), false, 0, 0, 0},
        {"no data chunk", Wave().fmt(1, 1, 8000, 16).chunk("LIST", {1, 2}).bytes(), false, 0, 0, 0},
        {"data before fmt", Wave().chunk("data", pcm16).fmt(1, 1, 8000, 16).bytes(), false, 0, 0, 0},
        {"a data chunk cut short", Wave().fmt(1, 1, 8000, 16).chunk("data", pcm16).cut(50), false, 0, 0, 0},
        {"a header cut short", Wave().fmt(1, 1, 8000, 16).chunk("data", pcm16).cut(40), false, 0, 0, 0},
        {"a short fmt chunk", Wave().chunk("fmt ", {1, 0, 1, 0}).chunk("data", pcm16).bytes(), false, 0, 0, 0},
        {"not RIFF", std::vector<uint8_t>{'R', 'I', 'F'}, false, 0, 0, 0},
        {"odd stereo data", Wave().fmt(1, 2, 8000, 16).chunk("data", {1, 2, 3, 4, 5, 6}).bytes(), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = c.image;  // an allocation of exactly the image
        int32_t id = QJAL_BufferFromWave(image.data(), uint32_t(image.size()));
        EXPECT_EQ(qjalGetError(), AL_NO_ERROR) << "read and cleared";
        if (!c.accepted) {
            EXPECT_EQ(id, 0);
            continue;
        }
        ASSERT_NE(id, 0);
        QJALBuffer* b = QJAL_FindBuffer(m_context, id);
        EXPECT_EQ(b->format, c.format);
        EXPECT_EQ(b->frequency, c.frequency);
        EXPECT_EQ(b->frame_count, uint32_t(c.frames));
        EXPECT_GE(static_cast<const uint8_t*>(b->data), image.data()) << "plays straight from the image";
        EXPECT_LE(static_cast<const uint8_t*>(b->data) + b->size, image.data() + image.size());
    }
}

TEST_F(QjalImagesTest, OggMemoryReadSeekTell)
{
    std::vector<uint8_t> image(10);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i);
    OggMemorySource src{image.data(), 10, 0};
    uint8_t out[16] = {};
    EXPECT_EQ(OggMemoryRead(out, 1, 4, &src), 4u);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(OggMemoryTell(&src), 4);
    EXPECT_EQ(OggMemoryRead(out, 1, 16, &src), 6u) << "what remains";
    EXPECT_EQ(out[5], 9);
    EXPECT_EQ(OggMemoryRead(out, 1, 4, &src), 0u) << "at the end";
    struct Case {
        uint32_t from;
        int64_t offset;
        int whence, answer;
        uint32_t to;
    };
    const Case cases[] = {
        {5, 0, 2, 0, 10}, {5, 2, 0, 0, 2}, {5, 3, 1, 0, 8}, {3, -5, 1, -1, 10},
        {5, 11, 0, -1, 10}, {5, 1, 2, -1, 10}, {5, 0, 3, -1, 5}, {5, INT64_MAX, 1, -1, 10},
    };
    for (const Case& c : cases) {
        src.position = c.from;
        EXPECT_EQ(OggMemorySeek(&src, c.offset, c.whence), c.answer) << c.offset << " whence " << c.whence;
        EXPECT_EQ(src.position, c.to);
    }
    EXPECT_EQ(OggMemoryClose(&src), 0);
    EXPECT_EQ(src.data, image.data());
}

TEST_F(QjalImagesTest, DecoderReadsThroughTheCallbacksAndRefusesWhatIsNotVorbis)
{
    // An Ogg page that carries no Vorbis stream: the decoder reads it through the callbacks
    // and gives up cleanly.
    std::string text = "OggS this is not a vorbis stream at all, just bytes";
    std::vector<uint8_t> image(text.begin(), text.end());
    OggMemorySource src{image.data(), uint32_t(image.size()), 0};
    OggVorbis_File file;
    int result = ov_open_callbacks(&src, &file, nullptr, 0, OggMemoryCallbacks());
    EXPECT_LT(result, 0);
    EXPECT_GT(src.position, 0u) << "it read through the callbacks";
}

}  // namespace

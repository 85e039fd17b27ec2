// The sound chunks and audio-group files datapack writes: the records with their gaps, group
// 0's data in the data file and every other group's in its own file, Ogg tones that the
// engine's decoder reads back, and a manifest asking for Ogg where no encoder is installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/library/qjal_ogg_memory.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

namespace {

constexpr const char* k_manifest = R"({
  "game": {"name": "sounds"},
  "audio_groups": ["audiogroup_default", null, "music", {"name": "broken", "corrupt": true}],
  "sounds": [
    {"index": 0, "name": "sndOgg", "kind": 103, "gain": 0.5, "tone": {"seconds": 0.5, "rate": 22050, "channels": 2}},
    {"index": 2, "name": "sndMusic", "group": "music", "tone": {"seconds": 0.1, "rate": 8000}},
    {"index": 3, "name": "sndFile", "kind": 100, "file": "music.ogg"},
    {"index": 4, "name": "sndBroken", "group": 2}
  ]
})";

std::vector<uint8_t> read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string text_at(const std::vector<uint8_t>& b, size_t at) { return at < b.size() ? reinterpret_cast<const char*>(b.data() + at) : ""; }

// Payload offsets of the data file's chunks by tag.
std::map<std::string, size_t> chunks(const std::vector<uint8_t>& file)
{
    std::map<std::string, size_t> out;
    for (size_t pos = 8; pos + 8 <= file.size(); pos += 8 + u32(file, pos + 4))
        out[std::string(reinterpret_cast<const char*>(file.data() + pos), 4)] = pos + 8;
    return out;
}

class SoundChunks : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("kilnary_sond_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir / "sounds.json") << k_manifest;
        const std::string command = std::string("\"") + KILNARY_DATAPACK_EXE + "\" build \"" +
                                    (m_dir / "sounds.json").string() + "\" \"" + (m_dir / "sounds.win").string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        m_file = read_all(m_dir / "sounds.win");
        m_chunks = chunks(m_file);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    std::vector<uint8_t> m_file;
    std::map<std::string, size_t> m_chunks;
};

TEST_F(SoundChunks, RecordsKeepTheirGapsAndGroupsTheirEmptyEntries)
{
    ASSERT_TRUE(m_chunks.count("SOND") && m_chunks.count("AGRP") && m_chunks.count("AUDO"));
    const size_t sond = m_chunks["SOND"];
    ASSERT_EQ(u32(m_file, sond), 5u);
    EXPECT_EQ(u32(m_file, sond + 8), 0u) << "the gap is an empty entry";
    struct Expect {
        int slot;
        const char* name;
        uint32_t kind;
        float gain;
        int32_t group, data_index;
        const char* file;
    };
    const Expect expected[] = {
        {0, "sndOgg", 103, 0.5f, 0, 0, nullptr},
        {2, "sndMusic", 101, 1.0f, 1, 0, nullptr},
        {3, "sndFile", 100, 1.0f, 0, -1, "music.ogg"},
        {4, "sndBroken", 101, 1.0f, 2, 0, nullptr},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        size_t entry = u32(m_file, sond + 4 + 4 * size_t(e.slot));
        EXPECT_EQ(text_at(m_file, u32(m_file, entry)), e.name);
        EXPECT_EQ(u32(m_file, entry + 4), e.kind);
        EXPECT_EQ(e.file ? text_at(m_file, u32(m_file, entry + 12)) : std::string(), e.file ? e.file : "");
        float gain = 0;
        std::memcpy(&gain, m_file.data() + entry + 20, 4);
        EXPECT_EQ(gain, e.gain);
        EXPECT_EQ(int32_t(u32(m_file, entry + 28)), e.group);
        EXPECT_EQ(int32_t(u32(m_file, entry + 32)), e.data_index);
    }
    const size_t agrp = m_chunks["AGRP"];
    ASSERT_EQ(u32(m_file, agrp), 4u);
    EXPECT_EQ(u32(m_file, agrp + 8), 0u);
    EXPECT_EQ(text_at(m_file, u32(m_file, u32(m_file, agrp + 4))), "audiogroup_default");
    EXPECT_EQ(text_at(m_file, u32(m_file, u32(m_file, agrp + 12))), "music");
    EXPECT_EQ(text_at(m_file, u32(m_file, u32(m_file, agrp + 16))), "broken");
}

TEST_F(SoundChunks, TheOggToneDecodesAndOtherGroupsHaveFilesOfTheirOwn)
{
    const size_t audo = m_chunks["AUDO"];
    ASSERT_EQ(u32(m_file, audo), 1u) << "only group 0's data is in the data file";
    const size_t entry = u32(m_file, audo + 4);
    OggMemorySource source{m_file.data() + entry + 4, u32(m_file, entry), 0};
    OggVorbis_File vf;
    ASSERT_EQ(ov_open_callbacks(&source, &vf, nullptr, 0, OggMemoryCallbacks()), 0);
    vorbis_info* info = ov_info(&vf, -1);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->rate, 22050);
    EXPECT_EQ(ov_pcm_total(&vf, -1), 11025);
    ov_clear(&vf);

    std::vector<uint8_t> music = read_all(m_dir / "audiogroup1.dat");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(music.data() + 8), 4), "AUDO");
    EXPECT_NE(u32(music, 12), 0u);
    ASSERT_EQ(u32(music, 16), 1u);
    const size_t wave = u32(music, 20);
    EXPECT_EQ(u32(music, wave), 44u + 800u * 2u) << "0.1 s of 16-bit mono at 8000 Hz, as a WAVE image";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(music.data() + wave + 4), 4), "RIFF");

    std::vector<uint8_t> broken = read_all(m_dir / "audiogroup2.dat");
    EXPECT_EQ(u32(broken, 8), 0x58445541u) << "the corrupt group's chunk tag is not AUDO";
    EXPECT_FALSE(std::filesystem::exists(m_dir / "audiogroup0.dat"));
}

TEST(SoundChunksInProcess, AnOggToneNeedsTheCommandsEncoder)
{
    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(k_manifest, manifest, &error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(datapack::build_data_file(manifest, &bytes, &error));
    EXPECT_EQ(error, "SOND: sounds[0]: an Ogg tone needs the datapack command's encoder");
}

}  // namespace

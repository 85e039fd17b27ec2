// The manifest's sequences: the track-id plan counts a sprite's sequence before the chunk's,
// links resolve to the ids it hands out, bad entries are refused with a message, and the
// chunk's payload starts on a word of the file whatever came before it.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/seqn_writer.h"

namespace {

bool build(const std::string& json, std::vector<uint8_t>* file, std::string* error)
{
    datapack::Manifest m;
    return datapack::parse_manifest(json, m, error) && datapack::build_data_file(m, file, error);
}

TEST(SequenceManifest, ASpritesSequenceIsCountedBeforeTheChunks)
{
    datapack::Manifest m;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(R"({
      "sprites": [{"index": 0, "name": "sprA", "sequence": {"tracks": [{"type": "GroupTrack", "name": "g",
                   "tracks": [{"type": "GraphicTrack", "name": "inner", "label": "inner"}]}]}}],
      "sequences": [{"index": 0, "name": "seqA", "tracks": [{"type": "GraphicTrack", "name": "a", "label": "a"}]}]
    })", m, &error)) << error;
    datapack::TrackIdPlan plan;
    ASSERT_TRUE(datapack::sprite_track_plan(m, &plan, &error)) << error;
    EXPECT_EQ(plan.id_of("inner"), 1);
    EXPECT_EQ(plan.next(), 2);
    std::vector<datapack::SequenceSpec> sequences;
    ASSERT_TRUE(datapack::sequences_from_manifest(m, &sequences, &error)) << error;
    ASSERT_TRUE(plan.add(sequences[0], &error)) << error;
    EXPECT_EQ(plan.id_of("a"), 2);
    EXPECT_EQ(plan.id_of("nothing"), -1);
}

TEST(SequenceManifest, BadEntriesAreRefusedWithAMessage)
{
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"sequences": [{"index": 0, "name": "s", "tracks": [{"type": "WobbleTrack", "name": "t"}]}]})",
         "must name a kind of track"},
        {R"({"sequences": [{"index": 0, "name": "s", "tracks": [{"type": "GraphicTrack", "name": "t", "link": "x"}]}]})",
         "labels no track"},
        {R"({"sequences": [{"index": 0, "name": "s", "tracks": [{"type": "GraphicTrack", "name": "a", "label": "x"},
                                                             {"type": "GraphicTrack", "name": "b", "label": "x"}]}]})",
         "is used twice"},
        {R"({"sequences": [{"index": 0, "name": "s", "length": "long"}]})", "\"length\" must be a number"},
        {R"({"sequences": [{"index": 0, "name": "s", "messages": [{"frame": 1, "channels": [{"events": [3]}]}]}]})",
         "must be a text or null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(build(c.json, &file, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(SequenceManifest, AnAlignedChunkStartsOnAWordOfTheFile)
{
    datapack::DataFileWriter writer;
    datapack::ChunkBuilder& odd = writer.add_chunk("ODDS");
    odd.u8(1);  // leaves the next chunk three bytes off a word
    datapack::TrackIdPlan plan;
    datapack::SequenceSpec s;
    s.name = "aligned";
    std::string error;
    ASSERT_TRUE(datapack::write_sequence_chunk(writer, {s}, plan, &error)) << error;
    std::vector<uint8_t> file;
    ASSERT_TRUE(writer.finish(&file, &error)) << error;
    uint32_t odd_length = 0;
    std::memcpy(&odd_length, &file[12], 4);
    EXPECT_EQ(odd_length, 4u);  // the padding is the odd chunk's
    const size_t seqn = 16 + odd_length;
    ASSERT_EQ(std::memcmp(&file[seqn], "SEQN", 4), 0);
    EXPECT_EQ((seqn + 8) % 4, 0u);
}

}  // namespace

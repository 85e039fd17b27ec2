// The "ACRV" chunk written by datapack and read back: names, types, iterations, points with
// their handles bit for bit, curves in the slots of their list positions past a zero entry,
// and malformed records refused with a message.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "tests/sequence/curve_fixture.h"
#include "tools/datapack/lib/acrv_writer.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"

using curvetest::CurveTest;

namespace {

class CurveChunk : public CurveTest {
protected:
    // Writes a file holding only the curve chunk (and its strings) and reads it back.
    void Load(const std::vector<datapack::CurveSpec>& curves)
    {
        datapack::DataFileWriter writer;
        datapack::write_curve_chunk(writer, curves);
        std::string error;
        ASSERT_TRUE(writer.finish(&file, &error)) << error;
        Read();
    }
    // Runs the reader over the first chunk of the file (after the container's header).
    void Read()
    {
        ASSERT_GE(file.size(), 16u);
        ASSERT_EQ(std::memcmp(&file[8], "ACRV", 4), 0);
        uint32_t length = 0;
        std::memcpy(&length, &file[12], 4);
        errors.clear();
        DataReader payload(file.data(), uint32_t(file.size()), 16, length, &errors);
        ChunkContext chunk{datapack::tag_value("ACRV"), "ACRV", payload, GameData()};
        AnimCurve_ReadChunk(chunk);
    }
    std::vector<uint8_t> file;
    ReadErrors errors;
};

datapack::CurvePointSpec point(float x, float y, float in_x = 0, float in_y = 0, float out_x = 0, float out_y = 0)
{
    return {{x, y, in_x, in_y, out_x, out_y}};
}

TEST_F(CurveChunk, CurvesComeBackWholeInTheSlotsOfTheirListPositions)
{
    datapack::CurveSpec hop{true, "hop", {{"curve1", 1, 8, {point(0, 0), point(0.5f, 32), point(1, 0)}},
                                          {"curve1_1", 2, 4, {point(0, 1, 0, 0, 0.25f, 0.5f), point(1, 2, -0.25f)}}}};
    datapack::CurveSpec gap;
    gap.present = false;
    datapack::CurveSpec shrink{true, "shrink", {{"curve1", 0, 16, {point(0, 1), point(1, 0)}}}};
    Load({hop, gap, shrink});
    ASSERT_FALSE(errors.failed()) << errors.message();

    // The zero entry leaves slot 1 empty; the next curve keeps id 2 and lives in slot 2.
    EXPECT_EQ(AnimCurveManager::LiveCount(), 2);
    EXPECT_EQ(AnimCurveManager::GetCurve(1), nullptr);
    CAnimCurve* read = AnimCurveManager::GetCurve(2);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_id, 2);
    EXPECT_STREQ(read->Name(), "shrink");
    EXPECT_EQ(AnimCurve_FindByName("shrink"), 2);

    CAnimCurve* first = AnimCurveManager::GetCurve(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->m_from_data);
    ASSERT_EQ(first->m_channels.size(), 2u);
    const CAnimCurveChannel* bezier = first->m_channels[1];
    EXPECT_STREQ(bezier->Name(), "curve1_1");
    EXPECT_EQ(bezier->m_type, 2);
    EXPECT_EQ(bezier->m_iterations, 4);
    ASSERT_EQ(bezier->m_points.size(), 2u);
    EXPECT_EQ(bezier->m_points[0]->m_out_x, 0.25f);
    EXPECT_EQ(bezier->m_points[0]->m_out_y, 0.5f);
    EXPECT_EQ(bezier->m_points[1]->m_in_x, -0.25f);
    EXPECT_EQ(bezier->m_points[1]->m_value, 2.0f);
    EXPECT_NEAR(AnimCurveChannel_Evaluate(first->m_channels[0], 0.5f), 32.0f, 1e-3);
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(read->m_channels[0], 0.25f), 0.75f);

    // A curve of the data file refuses destruction by scripts.
    EXPECT_EQ(Call("animcurve_destroy", {curvetest::Val(0)}).Num(), -1);
    EXPECT_EQ(LastError(), "animcurve_destroy() - can't delete a curve created in the IDE");
}

TEST_F(CurveChunk, MalformedRecordsFailTheChunkWithAMessage)
{
    datapack::CurveSpec curve{true, "c", {{"ch", 0, 16, {point(0, 0), point(1, 1)}}}};
    struct Case {
        const char* what;
        size_t at;        // offset of the field to spoil, from the curve record's start
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"negative channel count", 8, 0xFFFFFFFFu, "curve 0 has a negative channel count (-1)"},
        {"negative point count", 12 + 12, 0x80000000u, "curve 0 channel 0 has a negative point count (-2147483648)"},
        {"points past the end", 12 + 12, 0x10000000u, "curve 0 channel 0 runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnimCurveManager::FreeAll();
        datapack::DataFileWriter writer;
        datapack::write_curve_chunk(writer, {curve});
        std::string error;
        ASSERT_TRUE(writer.finish(&file, &error)) << error;
        // The curve record follows {word, count, one offset} in the payload at 16.
        const size_t record = 16 + 12;
        std::memcpy(&file[record + c.at], &c.value, 4);
        Read();
        EXPECT_TRUE(errors.failed());
        EXPECT_EQ(errors.message(), c.message);
        EXPECT_EQ(AnimCurveManager::LiveCount(), 0);
    }
}

TEST_F(CurveChunk, TheManifestSpellsChannelsAndRefusesMistakes)
{
    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(R"({"curves": [{"index": 1, "name": "c1", "channels": [
        {"name": "a", "type": "bezier", "iterations": 3, "points": [[0, 1], [1, 2, -0.5, 0, 0, 0]]},
        {"name": "b", "points": []}]}]})",
                                         manifest, &error))
        << error;
    std::vector<datapack::CurveSpec> curves;
    ASSERT_TRUE(datapack::curves_from_manifest(manifest, &curves, &error)) << error;
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_TRUE(curves[0].channels.empty());  // the gap: a named placeholder
    ASSERT_EQ(curves[1].channels.size(), 2u);
    EXPECT_EQ(curves[1].channels[0].type, 2);
    EXPECT_EQ(curves[1].channels[0].iterations, 3);
    EXPECT_EQ(curves[1].channels[0].points[1].values[2], -0.5f);
    EXPECT_EQ(curves[1].channels[1].type, 0);
    EXPECT_EQ(curves[1].channels[1].iterations, 16);

    struct Case {
        const char* channels;
        const char* message;
    };
    const Case cases[] = {
        {R"({})", "curve c: \"channels\" must be an array"},
        {R"([{"points": []}])", "curve c.channels[0]: \"name\" must be a text"},
        {R"([{"name": "a", "type": "spline", "points": []}])",
         "curve c.channels[0]: \"type\" must be \"linear\", \"catmull-rom\" or \"bezier\""},
        {R"([{"name": "a"}])", "curve c.channels[0]: \"points\" must be an array"},
        {R"([{"name": "a", "points": [[0, 1, 2]]}])",
         "curve c.channels[0].points[0] must be [x, y] or [x, y, in x, in y, out x, out y]"},
        {R"([{"name": "a", "points": [[0, "1"]]}])", "curve c.channels[0].points[0] must hold numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        datapack::Manifest m;
        ASSERT_TRUE(datapack::parse_manifest(
            std::string(R"({"curves": [{"index": 0, "name": "c", "channels": )") + c.channels + "}]}", m, &error))
            << error;
        error.clear();
        EXPECT_FALSE(datapack::curves_from_manifest(m, &curves, &error));
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace

// The container: its size check, the chunk walk of both passes, unknown and empty chunks,
// truncated chunks and the reader table.
#include <cstring>

#include "datafile_test_support.h"
#include "tools/datapack/lib/general_writer.h"

namespace {

int g_first_calls = 0;
int g_second_calls = 0;
std::vector<uint32_t> g_payload_sizes;

void count_first(ChunkContext&) { ++g_first_calls; }
void count_second(ChunkContext& c)
{
    ++g_second_calls;
    g_payload_sizes.push_back(c.payload.length());
}

class ContainerTest : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        g_first_calls = g_second_calls = 0;
        g_payload_sizes.clear();
        ASSERT_TRUE(RegisterChunkReader("TEST", ChunkPass::First, count_first));
        ASSERT_TRUE(RegisterChunkReader("TEST", ChunkPass::Second, count_second));
    }

    // A header without texts (so no string table follows), then a TEST chunk of the given
    // payload size as the file's last chunk.
    static std::vector<uint8_t> file_with_test_chunk(size_t payload)
    {
        datapack::GeneralInfo info;
        info.config_name.clear();
        datapack::DataFileWriter w;
        datapack::write_general_chunk(w, info);
        w.add_chunk("TEST").zeros(payload);
        return finish(w);
    }
};

TEST_F(ContainerTest, WellFormedFileReadsEveryChunkInBothPasses)
{
    EXPECT_TRUE(load(file_with_test_chunk(12)));
    EXPECT_EQ(g_first_calls, 1);
    EXPECT_EQ(g_second_calls, 1);
    ASSERT_EQ(g_payload_sizes.size(), 1u);
    EXPECT_EQ(g_payload_sizes[0], 12u);
    EXPECT_TRUE(RaisedErrors().empty());
}

TEST_F(ContainerTest, SizeFieldOneByteShortReadsNoChunkAndReportsTheSize)
{
    std::vector<uint8_t> bytes = file_with_test_chunk(12);
    put_u32(bytes, 4, uint32_t(bytes.size() - 9));
    // The second pass reads nothing but does not fail: the first pass has reported it.
    EXPECT_FALSE(load(bytes));
    EXPECT_FALSE(m_first_pass);
    EXPECT_TRUE(m_second_pass);
    EXPECT_EQ(g_first_calls, 0);
    EXPECT_EQ(g_second_calls, 0);
    ASSERT_EQ(RaisedErrors().size(), 1u);
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "Error attempting to load wad file with unexpected size %d szFORM %d\n",
                  int(bytes.size()), int(bytes.size() - 9));
    EXPECT_EQ(RaisedErrors()[0], expected);
}

TEST_F(ContainerTest, FilesShorterThanTheFormHeaderFailTheSizeCheck)
{
    for (size_t size : {0u, 4u, 7u}) {
        SCOPED_TRACE(size);
        RaisedErrors().clear();
        std::vector<uint8_t> bytes(size + 1, 0); // +1 keeps data() valid for size 0
        EXPECT_FALSE(Code_Load(bytes.data(), uint32_t(size)));
        ASSERT_EQ(RaisedErrors().size(), 1u);
        EXPECT_NE(RaisedErrors()[0].find("unexpected size"), std::string::npos);
    }
}

TEST_F(ContainerTest, UnknownTagFailsTheSecondPassButReadingGoesOn)
{
    datapack::DataFileWriter w;
    datapack::write_general_chunk(w, datapack::GeneralInfo{});
    w.add_chunk("ZZZQ").u32(1);
    w.add_chunk("TEST").u32(2);
    EXPECT_FALSE(load(finish(w)));
    EXPECT_EQ(g_second_calls, 1); // the chunk after the unknown one is still read
    char expected[64];
    std::snprintf(expected, sizeof expected, "unknown Chunk ZZZQ:%d\n", int(datafile::make_tag("ZZZQ")));
    EXPECT_NE(m_debug.find(expected), std::string::npos) << m_debug;
    EXPECT_TRUE(RaisedErrors().empty()); // the first pass ignores tags it does not know
}

TEST_F(ContainerTest, NineSliceChunkIsANoticeNotAFailure)
{
    datapack::DataFileWriter w;
    datapack::write_general_chunk(w, datapack::GeneralInfo{});
    w.add_chunk("NINE").u32(0);
    EXPECT_TRUE(load(finish(w)));
    EXPECT_NE(m_debug.find("Nine-slice resource type not handled yet\n"), std::string::npos);
}

TEST_F(ContainerTest, EmptyChunksAreSkippedInBothPassesEvenWithoutAReader)
{
    datapack::DataFileWriter w;
    datapack::write_general_chunk(w, datapack::GeneralInfo{});
    w.add_chunk("TEST");
    w.add_chunk("ZZZQ");
    EXPECT_TRUE(load(finish(w)));
    EXPECT_EQ(g_first_calls, 0);
    EXPECT_EQ(g_second_calls, 0);
    EXPECT_EQ(m_debug.find("unknown Chunk"), std::string::npos);
}

TEST_F(ContainerTest, TruncatedFilesGiveAClearErrorAndReadNothingPastTheEnd)
{
    const std::vector<uint8_t> whole = file_with_test_chunk(40);
    struct Case {
        const char* name;
        size_t cut;          // bytes removed from the end (the size field is kept honest)
        const char* message; // part of the error
    };
    const Case cases[] = {
        {"payload cut short", 10, "runs past the end of the file"},
        {"half a chunk header", 44, "chunk header at offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaisedErrors().clear();
        g_first_calls = 0;
        std::vector<uint8_t> bytes(whole.begin(), whole.end() - long(c.cut));
        put_u32(bytes, 4, uint32_t(bytes.size() - 8));
        EXPECT_FALSE(load(bytes));
        EXPECT_EQ(g_first_calls, 0);
        ASSERT_FALSE(RaisedErrors().empty());
        EXPECT_NE(RaisedErrors()[0].find(c.message), std::string::npos) << RaisedErrors()[0];
    }
}

TEST_F(ContainerTest, ChunkLengthPastTheFileIsCaughtBeforeTheReaderRuns)
{
    std::vector<uint8_t> bytes = file_with_test_chunk(8);
    // The TEST chunk is the last one: claim a payload far larger than what remains.
    size_t test_header = bytes.size() - 8 - 8;
    ASSERT_EQ(get_u32(bytes, test_header), datafile::make_tag("TEST"));
    put_u32(bytes, test_header + 4, 0xFFFFFFF0u);
    EXPECT_FALSE(load(bytes));
    EXPECT_EQ(g_first_calls, 0);
    ASSERT_FALSE(RaisedErrors().empty());
    EXPECT_NE(RaisedErrors()[0].find("chunk TEST"), std::string::npos) << RaisedErrors()[0];
}

void reads_past_its_payload(ChunkContext& c)
{
    c.payload.seek(c.payload.length());
    c.payload.u32();
}

TEST_F(ContainerTest, ReaderThatReadsPastItsPayloadFailsThePass)
{
    ReplaceChunkReader("TEST", ChunkPass::Second, reads_past_its_payload);
    EXPECT_FALSE(load(file_with_test_chunk(8)));
    ASSERT_EQ(RaisedErrors().size(), 1u);
    EXPECT_NE(RaisedErrors()[0].find("Error reading the game data file: chunk TEST: read of 4 bytes"),
              std::string::npos)
        << RaisedErrors()[0];
}

TEST_F(ContainerTest, NullDataFailsTheSecondPass) { EXPECT_FALSE(LoadGameChunks(nullptr, 0)); }

TEST(ChunkRegistry, RegistrationIsOnePerTagAndPass)
{
    ResetChunkReaders();
    EXPECT_TRUE(RegisterChunkReader("ABCD", ChunkPass::Second, count_second));
    EXPECT_FALSE(RegisterChunkReader("ABCD", ChunkPass::Second, count_first));
    EXPECT_TRUE(RegisterChunkReader("ABCD", ChunkPass::First, count_first));
    EXPECT_EQ(FindChunkReader(datafile::make_tag("ABCD"), ChunkPass::Second), &count_second);
    EXPECT_FALSE(RegisterChunkReader("ABC", ChunkPass::Second, count_second));
    EXPECT_FALSE(RegisterChunkReader("GEN8", ChunkPass::Second, count_second)); // the container's own
    EXPECT_NE(FindChunkReader(datafile::make_tag("STRG"), ChunkPass::Second), nullptr); // skipped, known
    ResetChunkReaders();
    EXPECT_EQ(FindChunkReader(datafile::make_tag("ABCD"), ChunkPass::Second), nullptr);
    EXPECT_NE(FindChunkReader(datafile::make_tag("GEN8"), ChunkPass::Second), nullptr);
}

} // namespace

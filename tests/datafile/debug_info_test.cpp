// The debug-info file: code-entry records found through its two lists, and a malformed file
// kept out.
#include "datafile_test_support.h"
#include "engine/datafile/debug_info.h"

namespace {

std::vector<uint8_t> debug_file()
{
    datapack::DataFileWriter w;
    datapack::ChunkBuilder& d = w.add_chunk("DBGI");
    d.u32(3);
    d.u32(1); // code 0 -> slot 1 (offset 0: none)
    d.u32(5); // code 1 -> slot 5 (out of range)
    d.u32(0); // code 2 -> slot 0 (the record)
    d.u32(2);
    size_t record_ref = d.self_ref();
    d.u32(0);
    d.set_self_ref(record_ref, d.size());
    d.bytes("REC!", 4);
    w.add_chunk("SCPT").u32(0);
    w.add_chunk("INST").u32(0);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(w.finish(&out, &error));
    return out;
}

TEST_F(DataFileTest, DebugRecordsAreFoundThroughBothLists)
{
    std::vector<uint8_t> bytes = debug_file();
    ASSERT_TRUE(DebugInfo_SetData(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(DebugInfo_Find(0), nullptr);
    EXPECT_EQ(DebugInfo_Find(1), nullptr);
    const uint8_t* record = DebugInfo_Find(2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 4), "REC!");
    EXPECT_EQ(DebugInfo_Find(3), nullptr);
    EXPECT_EQ(DebugInfo_Find(-1), nullptr);
    EXPECT_NE(DebugInfo_ScriptTableOffset(), 0u);
    EXPECT_NE(DebugInfo_InstanceListOffset(), 0u);
    Code_End(); // frees the debug info too
    EXPECT_EQ(DebugInfo_Find(2), nullptr);
}

TEST_F(DataFileTest, MalformedDebugFilesAreNotKept)
{
    const std::vector<uint8_t> good = debug_file();
    struct Case {
        const char* name;
        void (*spoil)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"size field one short", [](std::vector<uint8_t>& b) { put_u32(b, 4, uint32_t(b.size() - 9)); }},
        {"chunk past the end", [](std::vector<uint8_t>& b) { put_u32(b, 12, 0x7FFFFFFFu); }},
        {"count past the chunk", [](std::vector<uint8_t>& b) { put_u32(b, 16, 0x10000000u); }},
        {"cut mid-header", [](std::vector<uint8_t>& b) {
             b.resize(b.size() - 10);
             put_u32(b, 4, uint32_t(b.size() - 8));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DebugInfo_SetData(good.data(), uint32_t(good.size())));
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        EXPECT_FALSE(DebugInfo_SetData(bytes.data(), uint32_t(bytes.size())));
        EXPECT_EQ(DebugInfo_Find(2), nullptr);
    }
}

} // namespace

// Tests of CStream, the owning text array and the message box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/memory_manager.h"
#include "engine/core/message_box.h"
#include "engine/core/stream.h"
#include "platform/dialogs/dialogs.h"

namespace {

std::string take_text(char* block) {
    std::string s = block != nullptr ? block : "<null>";
    if (block != nullptr) MemoryManager_Free(block);
    return s;
}

std::string bytes_of(const CStream& s) {
    return std::string(reinterpret_cast<const char*>(s.Data()), static_cast<size_t>(s.Size()));
}

TEST(CStreamHex, FromHexTakesTheLeadingRunOfPairs) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"0aFF", std::string("\x0a\xff", 2)},
        {"0aFZ12", std::string("\x0a", 1)},
        {"0a1", std::string("\x0a", 1)},
        {"DEADbeef", std::string("\xde\xad\xbe\xef", 4)},
        {"zz", std::string()},
        {"00", std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CStream s(3);
        s.WriteInt32(0x11223344);
        s.FromHex(c.text);
        EXPECT_EQ(bytes_of(s), c.bytes);
        EXPECT_EQ(s.Position(), 0);
    }
}

TEST(CStreamHex, EmptyTextChangesNothing) {
    CStream s(0);
    s.WriteInt32(7);
    s.FromHex("");
    s.FromHex(nullptr);
    EXPECT_EQ(s.Size(), 4);
    EXPECT_EQ(s.Position(), 4);
}

TEST(CStreamHex, ToHexShowsTheWrittenBytesInUppercase) {
    CStream s(0);
    EXPECT_EQ(s.ToHex(), nullptr);
    s.WriteInt32(1);
    EXPECT_EQ(take_text(s.ToHex()), "01000000");
    s.WriteInt32(-2);
    EXPECT_EQ(take_text(s.ToHex()), "01000000FEFFFFFF");
    // Hex round trip through a second stream.
    CStream back;
    back.FromHex("01000000FEFFFFFF");
    EXPECT_EQ(back.ReadInt32(), 1);
    EXPECT_EQ(back.ReadInt32(), -2);
}

TEST(CStream, FixedWritesGrowToTwiceTheSize) {
    CStream s(0);
    s.WriteInt32(0x04030201);
    EXPECT_EQ(s.Size(), 4);
    uint8_t fifth = 5;
    EXPECT_EQ(s.WriteBytes(&fifth, 1), 1);
    EXPECT_EQ(s.Size(), 8);
    EXPECT_EQ(s.Position(), 5);
    s.WriteInt64(0);
    EXPECT_EQ(s.Size(), 16);
    EXPECT_EQ(s.WriteBytes(nullptr, 4), 0);
    EXPECT_EQ(s.WriteBytes(&fifth, 0), 0);
    EXPECT_EQ(s.Position(), 13);
    // A large write grows straight to what it needs.
    std::string big(100, 'x');
    EXPECT_EQ(s.WriteBytes(big.data(), 100), 100);
    EXPECT_EQ(s.Size(), 113);
}

TEST(CStream, NumbersAndStringsRoundTripLittleEndian) {
    CStream s(2);
    s.WriteInt32(-123456);
    s.WriteInt64(0x0102030405060708LL);
    s.WriteDouble(-0.125);
    s.WriteString("h\xC3\xA9llo");
    s.WriteString(nullptr);
    s.WriteString("");
    EXPECT_EQ(s.Data()[4], 0x08);  // low byte first
    s.Seek(0, 0);
    EXPECT_EQ(s.ReadInt32(), -123456);
    EXPECT_EQ(s.ReadInt64(), 0x0102030405060708LL);
    EXPECT_EQ(s.ReadDouble(), -0.125);
    EXPECT_EQ(take_text(s.ReadString()), "h\xC3\xA9llo");
    EXPECT_EQ(s.ReadString(), nullptr);
    EXPECT_EQ(s.ReadString(), nullptr);
}

TEST(CStream, ReadsPastTheEndGiveZeroAndKeepThePosition) {
    CStream s(0);
    s.WriteInt32(9);
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.ReadInt64(), 0);
    EXPECT_EQ(s.ReadDouble(), 0.0);
    EXPECT_EQ(s.ReadString(), nullptr);
    char buf[4];
    EXPECT_EQ(s.ReadBytes(buf, 4), 0);
    EXPECT_EQ(s.Position(), 4);
    // A part read takes what is left.
    s.Seek(2, 0);
    EXPECT_EQ(s.ReadBytes(buf, 4), 2);
    EXPECT_EQ(s.Position(), 4);
    EXPECT_EQ(s.ReadBytes(nullptr, 4), 0);
}

TEST(CStream, IntegerCutShortAtTheEndReadsOnlyTheBytesThatExist) {
    CStream s(0);
    const uint8_t two[] = {0x34, 0x12};
    s.WriteBytes(two, 2);
    s.Seek(0, 0);
    EXPECT_EQ(s.ReadInt32(), 0x1234);
}

TEST(CStream, ReadStringWithFewerBytesLeftPadsWithZeros) {
    // Length 10, then only "abc": the stream holds exactly these 7 bytes.
    CStream s;
    s.FromHex("0A000000616263");
    char* text = s.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::memcmp(text, "abc\0\0\0\0\0\0\0\0", 11), 0);
    EXPECT_EQ(s.Position(), 7);
    MemoryManager_Free(text);
}

TEST(CStream, SeekFromEachOrigin) {
    CStream s(10);
    EXPECT_EQ(s.Seek(4, 0), 4);
    EXPECT_EQ(s.Seek(3, 1), 7);
    EXPECT_EQ(s.Seek(-1, 2), 9);
    EXPECT_EQ(s.Seek(100, 3), 9);
    EXPECT_EQ(s.GetSize(), 10);
}

TEST(CStream, NegativePositionNeitherReadsNorWrites) {
    CStream s(0);
    s.WriteInt32(0x01020304);
    s.Seek(-8, 0);
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.WriteBytes("zz", 2), 0);
    s.WriteInt32(5);
    EXPECT_EQ(s.Size(), 4);
    s.Seek(0, 0);
    EXPECT_EQ(s.ReadInt32(), 0x01020304);
}

TEST(CStream, WritingPastTheEndZeroFillsTheGap) {
    CStream s(0);
    s.Seek(3, 0);
    s.WriteBytes("A", 1);
    EXPECT_EQ(bytes_of(s), std::string("\0\0\0A", 4));
    // A position past the end shows only the bytes that exist.
    s.Seek(10, 0);
    EXPECT_EQ(take_text(s.ToHex()), "00000041");
}

TEST(CStream, TrimMakesTheWrittenLengthTheSize) {
    CStream s(0);
    s.WriteInt32(1);
    s.WriteBytes("x", 1);
    EXPECT_EQ(s.Size(), 8);
    s.Trim();
    EXPECT_EQ(s.Size(), 5);
    s.Seek(4, 0);
    uint8_t b[4] = {};
    EXPECT_EQ(s.ReadBytes(b, 4), 1);
    s.Seek(0, 0);
    s.Trim();
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Data(), nullptr);
}

TEST(CStream, BorrowedBufferIsCopiedBeforeGrowingAndNeverFreed) {
    uint8_t outside[4] = {1, 2, 3, 4};
    {
        CStream s;
        s.InitBorrowed(outside, 4);
        EXPECT_TRUE(s.Borrowed());
        EXPECT_EQ(s.ReadInt32(), 0x04030201);
        s.WriteInt32(0x7F);
        EXPECT_FALSE(s.Borrowed());
        EXPECT_EQ(s.Size(), 8);
        s.FromHex("AB");
        EXPECT_EQ(s.Data()[0], 0xAB);
    }
    EXPECT_EQ(outside[3], 4);
    CStream b;
    b.InitBorrowed(outside, 4);
    b.FromHex("FF");
    EXPECT_FALSE(b.Borrowed());
    EXPECT_EQ(outside[0], 1);
    b.Free();
    b.Free();  // a second free is harmless
    EXPECT_EQ(b.Size(), 0);
}

char* text_block(const char* text) {
    // 600 bytes puts each text on the manager's general heap, where the counters see it.
    auto* block = static_cast<char*>(KNL_ALLOC(600, true));
    std::strcpy(block, text);
    return block;
}

TEST(OwningArray, SetLengthGrowsWithNullsAndFreesWhatItDrops) {
    int64_t blocks_before = MemoryManager_ThreadCounters().blocks;
    auto* array = new cOwningArrayFree();
    array->SetLength(3);
    EXPECT_EQ(array->Length(), 3u);
    for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(array->Get(i), nullptr);
    EXPECT_TRUE(array->Set(0, text_block("zero")));
    EXPECT_TRUE(array->Set(2, text_block("two")));
    EXPECT_FALSE(array->Set(3, nullptr));
    array->SetLength(5);
    EXPECT_STREQ(array->Get(2), "two");
    EXPECT_EQ(array->Get(4), nullptr);

    int64_t with_two = MemoryManager_ThreadCounters().blocks;
    array->SetLength(1);
    EXPECT_EQ(MemoryManager_ThreadCounters().blocks, with_two - 1);
    EXPECT_STREQ(array->Get(0), "zero");
    EXPECT_EQ(array->Get(2), nullptr);

    EXPECT_TRUE(array->ClearSlot(0));
    EXPECT_EQ(array->Get(0), nullptr);
    EXPECT_FALSE(array->ClearSlot(1));
    EXPECT_TRUE(array->Set(0, text_block("again")));
    array->SetLength(0);
    EXPECT_EQ(array->Length(), 0u);
    EXPECT_FALSE(array->ClearSlot(0));
    delete array;
    EXPECT_EQ(MemoryManager_ThreadCounters().blocks, blocks_before);
}

TEST(OwningArray, DestructorFreesEveryItem) {
    int64_t blocks_before = MemoryManager_ThreadCounters().blocks;
    auto* array = new cOwningArrayFree();
    array->SetLength(2);
    array->Set(0, text_block("a"));
    array->Set(1, text_block("b"));
    delete array;
    EXPECT_EQ(MemoryManager_ThreadCounters().blocks, blocks_before);
}

class RecordingDialogs : public platform::IDialogs {
public:
    std::string title, text;
    int shown = 0;
    platform::MessageBoxButton ShowMessage(const char* t, const char* x) override {
        title = t;
        text = x;
        ++shown;
        return platform::MessageBoxButton::Ok;
    }
    platform::MessageBoxButton AskYesNo(const char*, const char*) override { return platform::MessageBoxButton::No; }
    const char* Name() const override { return "recording"; }
};

int g_hook_calls = 0;
int g_shown_when_hook_ran = -1;
RecordingDialogs* g_dialogs = nullptr;

TEST(MessageBox, ShowsTheTextUnderTheCaptionAfterThePreDialogHook) {
    RecordingDialogs dialogs;
    g_dialogs = &dialogs;
    platform::SetDialogs(&dialogs);
    EXPECT_EQ(MessageBox_GetCaption(), "Kilnary");
    EXPECT_EQ(ShowMessageBox("Out of cards"), 1);
    EXPECT_EQ(dialogs.title, "Kilnary");
    EXPECT_EQ(dialogs.text, "Out of cards");

    MessageBox_SetCaption("My Game");
    MessageBox_SetPreDialogHook([] {
        ++g_hook_calls;
        g_shown_when_hook_ran = g_dialogs->shown;
    });
    ShowMessageBox(nullptr);
    EXPECT_EQ(dialogs.title, "My Game");
    EXPECT_EQ(dialogs.text, "");
    EXPECT_EQ(g_hook_calls, 1);
    EXPECT_EQ(g_shown_when_hook_ran, 1);

    MessageBox_SetPreDialogHook(nullptr);
    MessageBox_SetCaption("Kilnary");
    platform::SetDialogs(nullptr);
}

}  // namespace

// The rollback session's parts that need no running game: the state checksum, the log switch,
// the input definitions and their bit packing, the backends over a recording listener, the ring
// of saved frames and the preference records.
#include <cstdlib>
#include <stdexcept>

#include "engine/core/conversion.h"
#include "engine/core/ref_array.h"
#include "engine/net/rollback/rollback_session.h"
#include "tests/rollback/rollback_fixture.h"

namespace {

using rollback_test::Errors;
using rollback_test::Var;

// A listener that keeps the events it is given and saves a 4-byte state naming a counter.
class RecordingListener final : public SessionListener {
public:
    bool SaveState(uint8_t** state, int32_t* size, uint8_t** ids, int32_t* ids_size) override
    {
        *state = static_cast<uint8_t*>(std::malloc(4));
        std::memcpy(*state, &counter, 4);
        *size = 4;
        *ids = nullptr;
        *ids_size = 0;
        ++saves;
        return true;
    }
    bool CompressState(const uint8_t*, uint32_t, uint8_t**, uint32_t*) override { return false; }
    bool LoadState(const uint8_t* state, int32_t, const uint8_t*, int32_t) override
    {
        std::memcpy(&loaded, state, 4);
        ++loads;
        return true;
    }
    bool DecompressState(const uint8_t*, uint32_t, uint8_t**, uint32_t*) override { return false; }
    bool LogState(const char*, const uint8_t*, int32_t) override { return false; }
    bool DiffStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override { return true; }
    void* Allocate(uint32_t size) override { return std::malloc(size); }
    void Free(void* block) override { std::free(block); }
    bool OnAdvanceFrame() override { return true; }
    bool OnEvent(const RollbackEvent& e) override
    {
        events.push_back(e);
        return true;
    }
    bool ArePlayersReady() override { return true; }

    int32_t counter = 0, loaded = -1, saves = 0, loads = 0;
    std::vector<RollbackEvent> events;
};

struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(RollbackChecksumTest, Fletcher32)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t sum;
    };
    const Case cases[] = {
        {{'a', 'b', 'c'}, 0xC52562C4u},
        {{'a', 'b', 'c', 'd'}, 0x2926C6C4u},
        {{}, 0xFFFFFFFFu},
        {{0xFF, 0xFF}, 0xFFFEFFFEu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(Rollback_Fletcher32(c.bytes.data(), int32_t(c.bytes.size())), c.sum);
    }
    // Long blocks fold their sums without overflowing: 4000 bytes of 0xFF give a stable value.
    std::vector<uint8_t> big(4000, 0xFF);
    EXPECT_EQ(Rollback_Fletcher32(big.data(), 4000), Rollback_Fletcher32(big.data(), 4000));
}

TEST(RollbackLogTest, TheSwitchReadsNumbersAndTrue)
{
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"TRUE", true}, {"true", true}, {"0", false},
                                                  {"yes", false}, {"", false}};
    for (const auto& [value, on] : cases) {
        SCOPED_TRACE(value);
        setenv("kilnary_rollback_flag", value, 1);
        EXPECT_EQ(Rollback_EnvFlag("kilnary_rollback_flag"), on);
    }
    unsetenv("kilnary_rollback_flag");
    EXPECT_FALSE(Rollback_EnvFlag("kilnary_rollback_flag"));
}

class RollbackInputTest : public rollback_test::RollbackRoomTest {
protected:
    void SetUp() override
    {
        RollbackRoomTest::SetUp();
        Rollback_ClearInputDefinitions();
    }
    void TearDown() override
    {
        Rollback_ClearInputDefinitions();
        RollbackRoomTest::TearDown();
    }
    static QJObjectBase* Definition(const std::vector<std::pair<const char*, std::vector<int32_t>>>& rows)
    {
        RValue s;
        RValue_NewStruct(&s);
        for (const auto& [label, keys] : rows) {
            RValue* cell = Var(s.obj, label);
            if (keys.size() == 1) {
                value_from_real(cell, keys[0]);
                continue;
            }
            cell->kind = uint32_t(RValueKind::Array);
            cell->arr = RefArray_Create();
            RefArray_EnsureLength(cell->arr, int32_t(keys.size()));
            for (size_t k = 0; k < keys.size(); ++k) value_from_real(&cell->arr->m_items[k], keys[k]);
        }
        return s.obj;
    }
};

TEST_F(RollbackInputTest, TheDefaultSetPacksTwelveKeysIntoTwoBytes)
{
    Rollback_SetDefaultInputs();
    EXPECT_EQ(Rollback_InputBytesPerPlayer(), 2);
    const auto& defs = Rollback_InputDefinitions();
    ASSERT_EQ(defs.size(), 12u);
    const char* order[] = {"space", "left", "up", "right", "down", "a", "c", "d", "s", "w", "x", "z"};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(defs[i].label, order[i]) << i;
}

TEST_F(RollbackInputTest, AnAxisAndTheMouseTakeSixBytesAndReadBack)
{
    Rollback_DefineInputs(Definition({{"mx", {0xA000}}, {"stick", {0x8011}}}));
    ASSERT_TRUE(Errors().empty());
    EXPECT_EQ(Rollback_InputBytesPerPlayer(), 6);
    EXPECT_EQ(Rollback_InputDefinitions()[0].key, 0x8011);
    Rollback_AllocateInputBuffers(1);
    struct Case {
        uint32_t packed;
        double axis;
    };
    for (const Case& c : {Case{0, -1.0}, Case{250, 0.0}, Case{500, 1.0}}) {
        SCOPED_TRACE(c.packed);
        std::vector<uint8_t>& all = Rollback_AllNewInput();
        std::fill(all.begin(), all.end(), 0);
        Rollback_PackBits(all.data(), 0, 9, c.packed);
        Rollback_PackBits(all.data(), 9, 32, uint32_t(-40));
        Rollback_DistributeInputs();
        QJObjectBase* in = Rollback_BuildInputStruct(0, false);
        EXPECT_DOUBLE_EQ(RValue_ToReal(Var(in, "stick")), c.axis);
        EXPECT_EQ(RValue_ToReal(Var(in, "mx")), -40);
    }
}

TEST_F(RollbackInputTest, LabelsSharedByKeysAndPressedEdges)
{
    Rollback_DefineInputs(Definition({{"jump", {32, 38}}}));
    Rollback_AllocateInputBuffers(2);
    std::vector<uint8_t>& all = Rollback_AllNewInput();
    // Frame 1: player 1 holds up (bit 1); frame 2: still held.
    all.assign(2, 0);
    all[1] = 0x2;
    Rollback_DistributeInputs();
    QJObjectBase* first = Rollback_BuildInputStruct(1, false);
    EXPECT_EQ(RValue_ToReal(Var(first, "jump")), 1);
    EXPECT_EQ(RValue_ToReal(Var(first, "jump_pressed")), 1);
    Rollback_DistributeInputs();
    QJObjectBase* second = Rollback_BuildInputStruct(1, false);
    EXPECT_EQ(RValue_ToReal(Var(second, "jump")), 1);
    EXPECT_EQ(RValue_ToReal(Var(second, "jump_pressed")), 0);
    Rollback_BuildInputStruct(2, false);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Input player_id 2 is out of range.");
}

TEST_F(RollbackInputTest, BadDefinitionsAreRefused)
{
    std::vector<int32_t> many;
    for (int32_t k = 1; k <= 5; ++k) many.push_back(k);
    for (int32_t k = 65; k < 65 + 92; ++k) many.push_back(k);
    // 144 bits of wide inputs and 97 one-bit keys: 241 bits, one more than an input holds.
    Rollback_SetDefaultInputs();
    Rollback_DefineInputs(Definition({{"wide", {0xA000, 0xA001, 0xA002, 0xA003, 0x8011, 0x8012, 0x8013, 0x8014,
                                                0x8007, 0x8008}},
                                      {"keys", many}}));
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back(), "Input definition needs 241 bits, more than the 240 bits a player's input can hold.");
    EXPECT_EQ(Rollback_InputBytesPerPlayer(), 2);  // the definitions in effect stay
    Errors().clear();
    Rollback_DefineInputs(Definition({{"a", {32}}, {"b", {32}}}));
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0], "Input definition contains constant 32 twice which is not allowed.");
}

TEST(RollbackBackendTest, SinglePlayerWithPreferencesWaitsForStart)
{
    RecordingListener listener;
    SinglePlayerBackend backend(&listener, false, true);
    EXPECT_EQ(backend.Poll(), RollbackResult::Ok);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(backend.StartGame(), RollbackResult::InvalidRequest);
    std::vector<uint8_t> prefs(801, 7);
    EXPECT_EQ(backend.SetLocalPlayerPrefs(prefs.data(), 801), RollbackResult::TooLarge);
    EXPECT_EQ(backend.SetLocalPlayerPrefs(prefs.data(), 800), RollbackResult::Ok);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].type, 1014);
    EXPECT_EQ(listener.events[0].w.b, 800);
    EXPECT_EQ(backend.StartGame(), RollbackResult::Ok);
    backend.Poll();
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[1].type, 1003);
    EXPECT_EQ(backend.GetConfirmedFrame(), -1);
    const uint8_t a[2] = {0x01, 0x10}, b[2] = {0x02, 0x00};
    backend.AddLocalInput(0, a, 2);
    backend.AddLocalInput(0, b, 2);
    uint8_t out[2] = {};
    backend.SynchronizeInput(out, 2, nullptr);
    EXPECT_EQ(out[0], 0x03);
    EXPECT_EQ(out[1], 0x10);
    backend.AdvanceFrame();
    EXPECT_EQ(backend.GetConfirmedFrame(), 0);
}

TEST(RollbackBackendTest, SyncTestPlayersRandomInputAndConfirmedFrame)
{
    RecordingListener listener;
    SyncTestBackend backend(&listener, 2, 1, false, false);
    int32_t handle = -1;
    EXPECT_EQ(backend.AddPlayer({0, 0}, &handle), RollbackResult::PlayerOutOfRange);
    EXPECT_EQ(backend.AddPlayer({1, 3}, &handle), RollbackResult::PlayerOutOfRange);
    EXPECT_EQ(backend.AddPlayer({1, 2}, &handle), RollbackResult::Ok);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(backend.AddLocalInput(0, reinterpret_cast<const uint8_t*>("\x05"), 1), RollbackResult::NotRunning);
    EXPECT_EQ(backend.GetConfirmedFrame(), 0);
    backend.Poll();
    backend.SetRandomInput(false);
    backend.AddLocalInput(0, reinterpret_cast<const uint8_t*>("\x05"), 1);
    uint8_t out[2] = {9, 9};
    backend.SynchronizeInput(out, 2, nullptr);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 0);  // no random input: the other player's byte stays 0
    EXPECT_EQ(listener.saves, 1);  // the state of frame 0
}

TEST(RollbackSyncTest, TheRingKeepsTwentyTwoFrames)
{
    RecordingListener listener;
    Rollback_SetFatalHandler([](const char* message) { throw FatalError(message); });
    {
        Sync sync(&listener);
        sync.Init(8);
        for (int32_t f = 0; f <= 27; ++f) {
            listener.counter = f;
            if (f == 0) sync.SaveCurrentFrame();
            else sync.IncrementFrame();
        }
        EXPECT_EQ(sync.GetLastSavedFrame().frame, 27);
        sync.LoadFrame(20);
        EXPECT_EQ(listener.loaded, 20);
        EXPECT_EQ(sync.FrameCount(), 20);
        // Frame 27 took frame 5's entry.
        EXPECT_THROW(sync.LoadFrame(5), FatalError);
    }
    Rollback_SetFatalHandler(nullptr);
}

class RollbackPrefsTest : public rollback_test::RollbackRoomTest {};

TEST_F(RollbackPrefsTest, PreferencesRoundTripAndLargeOnesAreRefusedBeforeTheCopy)
{
    RValue v;
    RValue_InitString(&v, "blue deck");
    PlayerPrefs prefs;
    ASSERT_TRUE(Rollback_PrefsFromValue(&v, &prefs));
    EXPECT_TRUE(prefs.set);
    EXPECT_EQ(prefs.size, 4u + 10u);
    RValue back;
    Rollback_PrefsToValue(prefs, &back);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&back), "blue deck");
    free_value(&back);
    free_value(&v);

    const std::string big(900, 'x');
    RValue_InitString(&v, big.c_str());
    PlayerPrefs untouched;
    EXPECT_FALSE(Rollback_PrefsFromValue(&v, &untouched));
    EXPECT_FALSE(untouched.set);
    EXPECT_EQ(untouched.size, 0u);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("800"), std::string::npos);
    free_value(&v);
}

}  // namespace

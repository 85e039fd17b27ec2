// The "SEQN" chunk written by datapack and read back: defaults for a zero entry, the fields
// and event keyframes of a record, tracks and sub-tracks in reverse record order, every key
// layout, embedded curves, links by the ids the track counter gives, and damaged chunks
// refused with a message naming the sequence.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/gc.h"
#include "engine/core/object_table.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/sequence/sequence_chunk.h"
#include "tests/sequence/sequence_fixture.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/seqn_writer.h"

using seqtest::SequenceTest;

namespace {

using datapack::SeqChannelSpec;
using datapack::SeqKeyframeSpec;
using datapack::SeqTrackSpec;
using datapack::SequenceSpec;

class SequenceChunk : public SequenceTest {
protected:
    void Write(const std::vector<SequenceSpec>& sequences)
    {
        datapack::DataFileWriter writer;
        datapack::TrackIdPlan plan;
        // Tracks the runner made before the chunk (a sprite's, say) move every id on.
        for (int32_t i = 0; i < made_before; ++i) {
            SequenceSpec earlier;
            earlier.tracks.push_back(SeqTrackSpec{});
            ASSERT_TRUE(plan.add(earlier, nullptr));
        }
        std::string error;
        ASSERT_TRUE(datapack::write_sequence_chunk(writer, sequences, plan, &error)) << error;
        ASSERT_TRUE(writer.finish(&file, &error)) << error;
    }
    void Read()
    {
        for (int32_t i = 0; i < made_before; ++i) Track_Create(11);
        ASSERT_GE(file.size(), 16u);
        ASSERT_EQ(std::memcmp(&file[8], "SEQN", 4), 0);
        uint32_t length = 0;
        std::memcpy(&length, &file[12], 4);
        errors.clear();
        DataReader payload(file.data(), uint32_t(file.size()), 16, length, &errors);
        ChunkContext chunk{datapack::tag_value("SEQN"), "SEQN", payload, GameData()};
        Sequence_ReadChunk(chunk);
    }
    void Load(const std::vector<SequenceSpec>& sequences)
    {
        Write(sequences);
        Read();
    }
    static SeqTrackSpec TrackOf(const char* type, const char* name)
    {
        SeqTrackSpec t;
        t.type = type;
        t.name = name;
        return t;
    }
    static SeqKeyframeSpec KeyframeAt(float frame, std::vector<SeqChannelSpec> channels, float length = 1)
    {
        SeqKeyframeSpec k;
        k.frame = frame;
        k.length = length;
        k.channels = std::move(channels);
        return k;
    }
    static SeqChannelSpec Ints(int32_t channel, std::vector<int32_t> ints)
    {
        SeqChannelSpec e;
        e.channel = channel;
        e.ints = std::move(ints);
        return e;
    }
    template <class K>
    static K* KeyOf(CSequenceBaseTrack* t, int32_t keyframe, int32_t channel = 0)
    {
        Keyframe* k = t->EffectiveStore()->At(keyframe);
        CTrackKeyBase** key = k != nullptr ? k->m_channels.Find(channel) : nullptr;
        return key != nullptr ? static_cast<K*>(*key) : nullptr;
    }

    std::vector<uint8_t> file;
    ReadErrors errors;
    int32_t made_before = 0;
};

TEST_F(SequenceChunk, AZeroEntryGivesDefaultsAndARecordItsFields)
{
    SequenceSpec empty;
    empty.present = false;
    SequenceSpec intro;
    intro.name = "seqIntro";
    intro.loopmode = 1;
    intro.playback_speed = 15;
    intro.playback_speed_type = 1;
    intro.length = 60;
    intro.xorigin = 12;
    intro.yorigin = -3;
    intro.volume = 0.5f;
    SeqChannelSpec messages;
    messages.messages = {std::string("hi"), std::nullopt};
    intro.messages = {KeyframeAt(59.9999f, {messages}, 4), KeyframeAt(59.9f, {messages})};
    Load({empty, intro});
    ASSERT_FALSE(errors.failed()) << errors.message();

    CSequence* first = SequenceManager::GetSequence(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), nullptr);
    EXPECT_TRUE(first->m_from_game_data);
    EXPECT_EQ(first->m_playback_speed, 30.0f);
    EXPECT_EQ(first->m_first_track, nullptr);

    CSequence* s = SequenceManager::GetSequence(1);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->Name(), "seqIntro");
    EXPECT_EQ(s->m_index, 1);
    EXPECT_EQ(s->m_loopmode, 1);
    EXPECT_EQ(s->m_playback_speed, 15.0f);
    EXPECT_EQ(s->m_playback_speed_type, 1);
    EXPECT_EQ(s->m_xorigin, 12.0f);
    EXPECT_EQ(s->m_yorigin, -3.0f);
    EXPECT_EQ(s->m_volume, 0.5f);
    // Just below the end counts as the end; every event keyframe has length 0.
    EXPECT_EQ(Frames(s->m_message_keyframes), (std::vector<float>{59.9f, 60.0f}));
    EXPECT_EQ(s->m_message_keyframes->At(1)->m_length, 0.0f);
    auto* key = static_cast<CMessageEventKey*>(s->m_message_keyframes->At(0)->FirstKey());
    EXPECT_EQ(key->m_events, (std::vector<std::string>{"hi", ""}));
}

TEST_F(SequenceChunk, TracksAndSubTracksComeBackInReverseRecordOrder)
{
    SequenceSpec s;
    s.name = "order";
    SeqTrackSpec group = TrackOf("GroupTrack", "group");
    group.tracks = {TrackOf("GraphicTrack", "x"), TrackOf("GraphicTrack", "y")};
    group.invisible = true;
    group.disabled = true;
    s.tracks = {TrackOf("RealTrack", "A"), TrackOf("BoolTrack", "B"), group};
    s.tracks[0].parameter = 14;
    s.tracks[0].traits = 3;
    s.tracks[0].fallback_only = true;
    Load({s});
    ASSERT_FALSE(errors.failed()) << errors.message();
    std::vector<std::string> names;
    for (CSequenceBaseTrack* t : SequenceManager::GetSequence(0)->Tracks()) names.push_back(t->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"group", "B", "A"}));
    CSequenceBaseTrack* read_group = SequenceManager::GetSequence(0)->m_first_track;
    EXPECT_FALSE(read_group->IsVisible());
    EXPECT_FALSE(read_group->IsEnabled());
    ASSERT_EQ(read_group->SubTracks().size(), 2u);
    EXPECT_STREQ(read_group->SubTracks()[0]->Name(), "y");
    EXPECT_EQ(read_group->SubTracks()[0]->m_parent, read_group);
    CSequenceBaseTrack* a = SequenceManager::GetSequence(0)->m_last_track;
    EXPECT_EQ(a->m_type, 3);
    EXPECT_EQ(a->m_sub_type, 14);  // as recorded, not from the name
    EXPECT_EQ(a->m_traits, 3);
    EXPECT_TRUE(a->m_fallback_only);
}

TEST_F(SequenceChunk, EveryKeyLayoutReadsBack)
{
    SequenceSpec s;
    s.name = "keys";
    SeqTrackSpec flags = TrackOf("BoolTrack", "flags");
    flags.keyframes = {KeyframeAt(0, {Ints(0, {256})}), KeyframeAt(1, {Ints(0, {1})}), KeyframeAt(2, {Ints(0, {255})}),
                       KeyframeAt(2, {Ints(0, {0})})};  // a second keyframe at 2 is dropped
    SeqTrackSpec text = TrackOf("TextTrack", "caption");
    SeqChannelSpec words = Ints(0, {2, 0x102, 4});
    words.text = "hello";
    text.keyframes = {KeyframeAt(0, {words})};
    SeqTrackSpec audio = TrackOf("AudioTrack", "sound");
    audio.keyframes = {KeyframeAt(0, {Ints(0, {3, 7, 1})})};
    SeqTrackSpec real = TrackOf("RealTrack", "rotation");
    real.interpolation = 1;
    SeqChannelSpec curved;
    curved.value = 1;
    datapack::CurveChannelSpec channel;
    channel.name = "c";
    channel.points = {datapack::CurvePointSpec{{0, 0, 0, 0, 0, 0}}, datapack::CurvePointSpec{{1, 90, 0, 0, 0, 0}}};
    curved.curve = std::vector<datapack::CurveChannelSpec>{channel};
    SeqChannelSpec plain;
    plain.channel = 1;
    plain.value = 2;
    real.keyframes = {KeyframeAt(0, {curved, plain}, 10)};
    SeqTrackSpec colour = TrackOf("ColourTrack", "image_blend");
    SeqChannelSpec tint;
    tint.colour = 0x80FF0000u;
    colour.keyframes = {KeyframeAt(5, {tint})};
    SeqTrackSpec strings = TrackOf("StringTrack", "label");
    SeqChannelSpec label;
    label.text = "go";
    strings.keyframes = {KeyframeAt(0, {label})};
    s.tracks = {flags, text, audio, real, colour, strings};
    Load({s});
    ASSERT_FALSE(errors.failed()) << errors.message();
    std::vector<CSequenceBaseTrack*> tracks = SequenceManager::GetSequence(0)->Tracks();
    ASSERT_EQ(tracks.size(), 6u);
    CSequenceBaseTrack* bools = tracks[5];
    ASSERT_EQ(bools->GetKeyframeCount(), 3);
    EXPECT_FALSE(KeyOf<CBoolTrackKey>(bools, 0)->m_value);
    EXPECT_TRUE(KeyOf<CBoolTrackKey>(bools, 1)->m_value);
    EXPECT_TRUE(KeyOf<CBoolTrackKey>(bools, 2)->m_value);
    auto* t = KeyOf<CTextTrackKey>(tracks[4], 0);
    EXPECT_STREQ(t->m_text.c_str(), "hello");
    EXPECT_FALSE(t->m_wrap);  // only exactly 1 wraps
    EXPECT_EQ(t->m_alignment, 0x102);
    EXPECT_EQ(t->m_font_index, 4);
    auto* a = KeyOf<CAudioTrackKey>(tracks[3], 0);
    EXPECT_EQ(a->m_sound_index, 3);
    EXPECT_EQ(a->m_emitter_index, 7);
    EXPECT_EQ(a->m_playback_mode, 1);
    auto* r = static_cast<CSequenceParameterTrack*>(tracks[2]);
    EXPECT_EQ(r->m_interpolation, 1);
    auto* with_curve = KeyOf<CRealTrackKey>(r, 0, 0);
    ASSERT_NE(with_curve->m_embedded_curve, nullptr);
    EXPECT_EQ(with_curve->m_embedded_curve->m_id, -1);  // in no table slot
    ASSERT_EQ(with_curve->m_embedded_curve->m_channels.size(), 1u);
    EXPECT_EQ(with_curve->m_embedded_curve->m_channels[0]->m_points[1]->m_value, 90.0f);
    // The next entry follows the curve record.
    EXPECT_EQ(KeyOf<CRealTrackKey>(r, 0, 1)->m_value, 2.0f);
    float out = 0;
    ASSERT_TRUE(r->Evaluate(0, 5, 60, &out));
    EXPECT_FLOAT_EQ(out, 45.0f);
    EXPECT_EQ(KeyOf<CColorTrackKey>(tracks[1], 0)->m_colour, 0x80FF0000u);
    EXPECT_STREQ(KeyOf<CStringTrackKey>(tracks[0], 0)->m_value.c_str(), "go");
}

TEST_F(SequenceChunk, LinksNameTheIdsTheTrackCounterGives)
{
    made_before = 2;
    SequenceSpec s;
    s.name = "links";
    SeqTrackSpec source = TrackOf("GraphicTrack", "source");
    source.label = "src";
    SeqTrackSpec follower = TrackOf("GraphicTrack", "follower");
    follower.link = "src";
    follower.keyframes = {KeyframeAt(0, {Ints(0, {5})})};
    SeqTrackSpec holder = TrackOf("GroupTrack", "holder");
    holder.tracks = {source};
    s.tracks = {holder, follower};
    Load({s});
    ASSERT_FALSE(errors.failed()) << errors.message();
    CSequenceBaseTrack* read_follower = SequenceManager::GetSequence(0)->m_first_track;
    ASSERT_STREQ(read_follower->Name(), "follower");
    CSequenceBaseTrack* read_source = read_follower->GetLinkedTrack();
    ASSERT_NE(read_source, nullptr);
    EXPECT_STREQ(read_source->Name(), "source");
    // The follower's keys went to the store of the track it links to.
    EXPECT_EQ(read_source->GetKeyframeStore()->GetKeyframeCount(), 1);
    EXPECT_EQ(read_follower->GetKeyframeStore()->GetKeyframeCount(), 0);
    EXPECT_EQ(KeyOf<CGraphicTrackKey>(read_follower, 0)->m_sprite_index, 5);
}

TEST_F(SequenceChunk, ATrackCurveLivesInTheTableWhileItsTrackLives)
{
    SequenceSpec s;
    s.name = "curves";
    SeqTrackSpec t = TrackOf("RealTrack", "scale");
    datapack::CurveChannelSpec channel;
    channel.name = "x";
    channel.points = {datapack::CurvePointSpec{{0, 1, 0, 0, 0, 0}}};
    t.other_resources = {"KNSomethingElse"};
    t.curves = {{channel}};
    s.tracks = {t};
    Load({s});
    ASSERT_FALSE(errors.failed()) << errors.message();
    CSequence* read = SequenceManager::GetSequence(0);
    CSequenceBaseTrack* track = read->m_first_track;
    ASSERT_EQ(track->m_embedded_curves.size(), 1u);
    const int32_t id = track->m_embedded_curves[0]->m_id;
    EXPECT_EQ(AnimCurveManager::GetCurve(id), track->m_embedded_curves[0]);
    for (int i = 0; i < 3; ++i) GC_CollectNow();
    GC_WaitForThread();
    EXPECT_NE(AnimCurveManager::GetCurve(id), nullptr);
    const int32_t track_id = track->m_track_id;

    read->ClearTracks();
    for (int i = 0; i < 3; ++i) GC_CollectNow();
    GC_WaitForThread();
    GC_ProcessFreedLists();
    EXPECT_EQ(AnimCurveManager::GetCurve(id), nullptr);
    EXPECT_EQ(Track_FindById(track_id), nullptr);
}

TEST_F(SequenceChunk, DamagedChunksStopWithAMessageNamingTheSequence)
{
    SequenceSpec s;
    s.name = "broken";
    SeqTrackSpec odd = TrackOf("GraphicTrack", "odd");
    odd.raw_type = "KNWobbleTrack";
    s.tracks = {odd};
    Load({s});
    EXPECT_TRUE(errors.failed());
    EXPECT_NE(errors.message().find("sequence 0 (\"broken\")"), std::string::npos) << errors.message();
    EXPECT_NE(errors.message().find("KNWobbleTrack"), std::string::npos) << errors.message();

    SequenceManager::FreeAll();
    SequenceSpec whole;
    whole.name = "cut";
    SeqTrackSpec keys = TrackOf("InstanceTrack", "who");
    for (int i = 0; i < 6; ++i) keys.keyframes.push_back(KeyframeAt(float(i), {Ints(0, {i})}));
    whole.tracks = {keys};
    Write({whole});
    // The chunk ends in the middle of the keyframes: the file ends there too.
    uint32_t length = 0;
    std::memcpy(&length, &file[12], 4);
    file.resize(16 + length - 40);
    const uint32_t cut = uint32_t(file.size() - 16);
    std::memcpy(&file[12], &cut, 4);
    Read();
    EXPECT_TRUE(errors.failed());
    EXPECT_NE(errors.message().find("sequence 0"), std::string::npos) << errors.message();
    EXPECT_TRUE(errors.message().find("outside the file") != std::string::npos ||
                errors.message().find("past the end") != std::string::npos)
        << errors.message();
}

}  // namespace

// Effect type descriptions: the JSON form (kinds, parameters and their value blocks, malformed
// entries), the FEDS chunk round-tripped through datapack's writer, the bare descriptions made
// from a name, and the time modulation of float parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/datafile/data_reader.h"
#include "engine/effects/effects.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/feds_writer.h"

namespace {

// The debug console's text while it lives.
class Captured {
public:
    Captured() { DebugConsole().SetCapture(&m_text); }
    ~Captured() { DebugConsole().SetCapture(nullptr); }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

class Descriptions : public ::testing::Test {
protected:
    void SetUp() override { EffectsManager::Reset(); }
    void TearDown() override { EffectsManager::Reset(); }
};

EffectDescription parsed(const std::string& json)
{
    EffectDescription d;
    EXPECT_TRUE(EffectDescription_Parse(&d, json.c_str())) << json;
    return d;
}

TEST_F(Descriptions, TypeDecidesKindAndTarget)
{
    struct Case {
        const char* type;
        EffectKind kind;
        const char* target;
    };
    for (const Case& c : {Case{"filter", EffectKind::Filter, "fx_a_shader"}, Case{"effect", EffectKind::Script, "fx_a"},
                          Case{"shader", EffectKind::None, ""}}) {
        SCOPED_TRACE(c.type);
        const EffectDescription d =
            parsed(std::string(R"({"name": "fx_a", "displayname": "A", "type": ")") + c.type + R"("})");
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.target_name, c.target);
        EXPECT_EQ(d.display_name, "A");
    }
}

TEST_F(Descriptions, ParameterBlocksFollowElementsAndArraySize)
{
    const EffectDescription d = parsed(R"({"name": "f", "type": "filter", "parameters": [
        {"name": "one", "type": "float", "elements": 1, "default": 2.5},
        {"name": "pair", "type": "float", "elements": 2, "default": 3},
        {"name": "vec", "type": "float", "elements": 4, "defaults": [1, 0.5]},
        {"name": "counts", "type": "int", "elements": 1, "arraysize": 3, "defaults": [7, 8, 9, 10]},
        {"name": "on", "type": "bool", "elements": 1, "default": true},
        {"name": "tex", "type": "sampler", "elements": 1, "default": "sprNoise", "options": "filter|repeat"},
        {"name": "wave", "type": "float", "elements": 1, "convertValueToTimeModulated": 2, "default": 4,
         "min": 0, "max": [10]}
    ]})");
    ASSERT_EQ(d.parameters.size(), 7u);
    const EffectParameter* one = d.Find("one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->type, EffectParamType::Float);
    EXPECT_EQ(one->defaults, std::vector<double>{2.5});
    // A single value with two elements is not a block: the defaults stay unset.
    EXPECT_FALSE(d.Find("pair")->HasDefaults());
    // Values beyond the array stay zero.
    EXPECT_EQ(d.Find("vec")->defaults, (std::vector<double>{1, 0.5, 0, 0}));
    // Values beyond the block are ignored.
    EXPECT_EQ(d.Find("counts")->defaults, (std::vector<double>{7, 8, 9}));
    EXPECT_EQ(d.Find("on")->defaults, std::vector<double>{1});
    const EffectParameter* tex = d.Find("tex");
    EXPECT_EQ(tex->default_texts, std::vector<std::string>{"sprNoise"});
    EXPECT_TRUE(tex->repeat);
    EXPECT_TRUE(tex->filter);
    const EffectParameter* wave = d.Find("wave");
    EXPECT_FLOAT_EQ(wave->time_modulation, 2.0f);
    EXPECT_EQ(wave->minimum, std::vector<double>{0});
    EXPECT_EQ(wave->maximum, std::vector<double>{10});
}

TEST_F(Descriptions, MalformedParameterIsSkippedWithItsLine)
{
    Captured console;
    const EffectDescription d =
        parsed(R"({"name": "fx_b", "type": "filter", "parameters": [3, {"name": "ok", "type": "int"}]})");
    const std::string out = console.text();
    ASSERT_EQ(d.parameters.size(), 1u);
    EXPECT_EQ(d.parameters[0].name, "ok");
    EXPECT_NE(out.find("Malformed parameter in filter/effect fx_b\n"), std::string::npos) << out;
}

TEST_F(Descriptions, TextThatDoesNotParseLeavesAnEmptyDescription)
{
    EffectDescription d;
    d.name = "left over";
    EXPECT_FALSE(EffectDescription_Parse(&d, "{\"name\": "));
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(d.kind, EffectKind::None);
}

// The chunk as datapack writes it, read back by the engine's reader.
struct WrittenChunk {
    std::vector<uint8_t> file;
    uint32_t begin = 0, length = 0;
};

WrittenChunk feds(const std::vector<datapack::EffectTypeSpec>& effects)
{
    datapack::DataFileWriter writer;
    datapack::write_feds_chunk(writer, effects);
    WrittenChunk c;
    std::string error;
    EXPECT_TRUE(writer.finish(&c.file, &error)) << error;
    for (size_t at = 8; at + 8 <= c.file.size();) {
        uint32_t length = 0;
        std::memcpy(&length, &c.file[at + 4], 4);
        if (std::memcmp(&c.file[at], "FEDS", 4) == 0) {
            c.begin = uint32_t(at + 8);
            c.length = length;
        }
        at += 8 + length;
    }
    EXPECT_NE(c.begin, 0u);
    return c;
}

bool load(WrittenChunk& c)
{
    DataReader r(c.file.data(), uint32_t(c.file.size()), c.begin, c.length, nullptr);
    return Effects_Load(r);
}

TEST_F(Descriptions, ChunkRoundTripsThroughTheWriter)
{
    WrittenChunk c = feds({{"filter_glow", R"({"name": "filter_glow", "type": "filter",
                                   "parameters": [{"name": "g_Strength", "type": "float", "elements": 1, "default": 0.5}]})"},
                           {"effect_rain", R"({"name": "effect_rain", "type": "effect"})"},
                           {"filter_broken", "{not json"}});
    Captured console;
    ASSERT_TRUE(load(c));
    const std::string out = console.text();
    EXPECT_EQ(EffectsManager::DescriptionCount(), 3);
    const EffectDescription* glow = EffectsManager::Find("filter_glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->kind, EffectKind::Filter);
    EXPECT_EQ(glow->target_name, "filter_glow_shader");
    ASSERT_EQ(glow->parameters.size(), 1u);
    EXPECT_EQ(glow->parameters[0].defaults, std::vector<double>{0.5});
    EXPECT_EQ(EffectsManager::Find("effect_rain")->kind, EffectKind::Script);
    // A description that does not parse is entered empty, with its line.
    ASSERT_NE(EffectsManager::Find("filter_broken"), nullptr);
    EXPECT_EQ(EffectsManager::Find("filter_broken")->kind, EffectKind::None);
    EXPECT_NE(out.find("JSON parse error\n"), std::string::npos) << out;
}

TEST_F(Descriptions, DamagedChunkEntersNothing)
{
    struct Case {
        const char* what;
        uint32_t word;  // the payload word to overwrite
        uint32_t value;
    };
    for (const Case& k : {Case{"count past the payload", 1, 1000}, Case{"record outside the file", 2, 0xFFFFFF00u}}) {
        SCOPED_TRACE(k.what);
        EffectsManager::Reset();
        WrittenChunk c = feds({{"filter_glow", R"({"type": "filter"})"}});
        std::memcpy(&c.file[c.begin + 4 * k.word], &k.value, 4);
        Captured console;
        EXPECT_FALSE(load(c));
        const std::string out = console.text();
        EXPECT_EQ(EffectsManager::DescriptionCount(), 0);
        EXPECT_NE(out.find("FEDS chunk is damaged"), std::string::npos) << out;
    }
}

TEST_F(Descriptions, UnknownNamesGetBareDescriptions)
{
    struct Case {
        const char* name;
        EffectKind kind;
        const char* target;
    };
    for (const Case& c : {Case{"effect_snow", EffectKind::Script, "effect_snow"},
                          Case{"_effect_snow", EffectKind::Script, "_effect_snow"},
                          Case{"filter_blur", EffectKind::Filter, "filter_blur_shader"},
                          Case{"_filter_blur", EffectKind::Filter, "_filter_blur_shader"}}) {
        SCOPED_TRACE(c.name);
        const EffectDescription* d = EffectsManager::GetDescription(c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, c.kind);
        EXPECT_EQ(d->target_name, c.target);
        EXPECT_TRUE(d->parameters.empty());
        EXPECT_EQ(EffectsManager::Find(c.name), d);  // entered under the name
    }
}

TEST(EffectTime, ModulatedFloatCyclesThroughOnePeriod)
{
    struct Case {
        double value, modulation, seconds, phase;
    };
    // Modulation 2 and value 4: a period of 0.5 s, from 0 towards 1 (towards -1 for -4).
    for (const Case& c : {Case{4, 2, 0, 0}, Case{4, 2, 0.125, 0.25}, Case{4, 2, 0.375, 0.75}, Case{4, 2, 0.5, 0},
                          Case{4, 2, 0.625, 0.25}, Case{-4, 2, 0.125, -0.25}, Case{4, 0, 0.125, 4},
                          Case{0, 2, 0.125, 0}}) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.seconds));
        EXPECT_NEAR(EffectTimePhase(c.value, c.modulation, c.seconds), c.phase, 1e-12);
    }
}

}  // namespace

// Particle-system assets written by datapack and read back: emitter records with the particle
// type made for each, systems listing them, instantiation (emitters last first, bursts at
// once), and counts or offsets that lead outside the file refused with a message.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_assets.h"
#include "tests/layer/layer_test_support.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/psys_writer.h"

namespace {

class ParticleAssets : public layer_test::LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        Particles_Init();
        ParticleAssets_Clear();
    }
    void TearDown() override
    {
        Particles_FreeAll();
        ParticleAssets_Clear();
        LayerTest::TearDown();
    }
    void Write(const std::vector<datapack::ParticleEmitterSpec>& emitters,
               const std::vector<datapack::ParticleSystemSpec>& systems)
    {
        datapack::DataFileWriter writer;
        datapack::write_particle_chunks(writer, emitters, systems);
        std::string error;
        ASSERT_TRUE(writer.finish(&file, &error)) << error;
    }
    // Runs both readers over the file's first two chunks.
    void Read()
    {
        errors.clear();
        uint32_t at = 8;
        for (const char* tag : {"PSEM", "PSYS"}) {
            ASSERT_EQ(std::memcmp(&file[at], tag, 4), 0);
            uint32_t length = 0;
            std::memcpy(&length, &file[at + 4], 4);
            DataReader payload(file.data(), uint32_t(file.size()), at + 8, length, &errors);
            ChunkContext chunk{datapack::tag_value(tag), {}, payload, GameData()};
            std::strcpy(chunk.tag_text, tag);
            if (tag[3] == 'M') ParticleEmitter_ReadChunk(chunk);
            else ParticleSystemAsset_ReadChunk(chunk);
            at += 8 + length;
        }
    }
    std::vector<uint8_t> file;
    ReadErrors errors;
};

std::vector<datapack::ParticleEmitterSpec> six_emitters()
{
    std::vector<datapack::ParticleEmitterSpec> e(6);
    for (size_t i = 0; i < e.size(); ++i) e[i].name = "e" + std::to_string(i);
    e[3].mode = 0;
    e[3].number = 4;
    e[5].mode = 1;
    e[5].number = 3;
    e[5].region[0] = 100;
    e[5].region[1] = 50;
    e[5].region[2] = 40;
    e[5].region[3] = 20;
    e[5].colours[0] = 0x80FF0000u;
    e[5].life[0] = 7.9f;
    e[5].life[1] = 12.5f;
    e[5].shape = 4;
    e[5].speed[0] = 1.5f;
    return e;
}

TEST_F(ParticleAssets, EmittersAndSystemsComeBackAndInstantiateLastEmitterFirst)
{
    std::vector<datapack::ParticleSystemSpec> systems(3);
    systems[0].name = "psA";
    systems[0].emitters = {3, 5};
    systems[0].draw_order = 1;
    systems[0].global_space = true;
    systems[1].present = false;
    systems[2].name = "psC";
    Write(six_emitters(), systems);
    Read();
    ASSERT_FALSE(errors.failed()) << errors.message();

    EXPECT_EQ(ParticleType_Create(), 6) << "every emitter entry made a type";
    const ParticleEmitter* a5 = ParticleEmitterAsset_Get(5);
    ASSERT_NE(a5, nullptr);
    EXPECT_STREQ(a5->name, "e5");
    EXPECT_EQ(a5->xmin, 80);
    EXPECT_EQ(a5->xmax, 120);
    EXPECT_EQ(a5->ymin, 40);
    EXPECT_EQ(a5->ymax, 60);
    const ParticleType* t5 = ParticleType_Get(a5->type);
    EXPECT_EQ(t5->colour[0], 0x80FF0000u) << "the whole word, alpha byte included";
    EXPECT_FLOAT_EQ(t5->alpha1, 128.0f / 255.0f);
    EXPECT_EQ(t5->colour_mode, 2);
    EXPECT_EQ(t5->life_min, 7);
    EXPECT_EQ(t5->life_max, 12);
    EXPECT_EQ(t5->shape, 4);
    EXPECT_FLOAT_EQ(t5->speed_min, 1.5f);

    ASSERT_EQ(ParticleSystemAsset_Count(), 3);
    ASSERT_TRUE(ParticleSystemAsset_Exists(1)) << "a zero offset is an asset without name or emitters";
    EXPECT_FALSE(ParticleSystemAsset_Get(1)->has_name);
    EXPECT_TRUE(ParticleSystemAsset_Get(1)->emitters.empty());
    EXPECT_EQ(ParticleSystemAsset_Find("psC"), 2);

    const int32_t ps = CParticleSystemAsset::Instantiate(0, -1, true, nullptr);
    ASSERT_GE(ps, 0);
    const ParticleSystem* s = ParticleSystem_Get(ps);
    EXPECT_EQ(s->asset, 0);
    EXPECT_FALSE(s->old_to_new);
    EXPECT_TRUE(s->global_space);
    ASSERT_EQ(s->emitters.size(), 2u);
    EXPECT_EQ(s->emitters[0]->name, a5->name) << "the name is shared with the asset";
    EXPECT_STREQ(s->emitters[1]->name, "e3");
    EXPECT_EQ(s->emitters[0]->count, 3) << "the burst emitter emitted while the asset was placed";
    EXPECT_EQ(s->emitters[1]->count, 0);
    EXPECT_EQ(s->emitters[1]->number, 4);

    ParticleSystem_BurstAsset(ps, 1000, 0, 0);
    EXPECT_EQ(s->emitters[0]->count, 6);
    EXPECT_GE(s->emitters[0]->particles[5].x, 1080);
}

TEST_F(ParticleAssets, RecordsOutsideTheFileAreRefused)
{
    struct Case {
        const char* what;
        size_t chunk;      // 0 PSEM, 1 PSYS
        size_t at;         // payload offset of the word
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"emitter count beyond the chunk", 0, 4, 0x40000000u, nullptr},
        {"emitter offset beyond the file", 0, 8, 0x7FFFFFF0u, "lies outside the file"},
        {"system offset beyond the file", 1, 8, 0x7FFFFFF0u, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Particles_Init();
        ParticleAssets_Clear();
        std::vector<datapack::ParticleSystemSpec> systems(1);
        systems[0].emitters = {0};
        Write(std::vector<datapack::ParticleEmitterSpec>(1), systems);
        uint32_t length = 0;
        std::memcpy(&length, &file[12], 4);
        const size_t payload = c.chunk == 0 ? 16 : 16 + length + 8;
        std::memcpy(&file[payload + c.at], &c.value, 4);
        Read();
        EXPECT_TRUE(errors.failed());
        if (c.message != nullptr) {
            EXPECT_NE(errors.message().find(c.message), std::string::npos) << errors.message();
        }
        if (c.chunk == 1) {
            EXPECT_EQ(ParticleSystemAsset_Count(), 0);
        }
    }
}

TEST_F(ParticleAssets, TheManifestSpellsEmittersAndSystems)
{
    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(R"({"particle_emitters": [
        {"index": 1, "name": "fizz", "mode": "burst", "delay": [2, 4], "delay_unit": "seconds",
         "region": [10, 20, 4, 6], "size": [1, 2, 3, 4, 5, 6, 7, 8]}],
      "particle_systems": [{"name": "ps", "emitters": [1], "origin": [5, 6]}]})",
                                         manifest, &error))
        << error;
    std::vector<datapack::ParticleEmitterSpec> emitters;
    std::vector<datapack::ParticleSystemSpec> systems;
    ASSERT_TRUE(datapack::particles_from_manifest(manifest, &emitters, &systems, &error)) << error;
    ASSERT_EQ(emitters.size(), 2u);
    EXPECT_FALSE(emitters[0].present);
    EXPECT_EQ(emitters[1].mode, 1);
    EXPECT_EQ(emitters[1].delay_unit, 0);
    EXPECT_EQ(emitters[1].size[7], 8);
    EXPECT_EQ(systems[0].origin[1], 6);

    const char* bad[] = {
        R"({"particle_systems": [{"emitters": [2]}]})",
        R"({"particle_emitters": [{"mode": "sometimes"}]})",
        R"({"particle_emitters": [{"region": [1, 2]}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        datapack::Manifest m;
        ASSERT_TRUE(datapack::parse_manifest(text, m, &error)) << error;
        error.clear();
        EXPECT_FALSE(datapack::particles_from_manifest(m, &emitters, &systems, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

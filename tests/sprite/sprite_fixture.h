// Sprite tests on the headless GL device: a fresh sprite table, data files of TPAG and SPRT
// chunks built with datapack's writers and read through the sprite table's reader, captured
// runtime errors and console lines.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/datafile/data_reader.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"
#include "tests/draw/draw_fixture.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/font_writer.h"
#include "tools/datapack/lib/sprt_writer.h"

namespace sprite_test {

inline std::vector<std::string>& RaisedErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

// A data file of one TPAG chunk (entries whose page field already holds a page id) and one
// SPRT chunk; the bytes stay alive as long as the sprites point into them.
struct SpriteFile {
    std::vector<uint8_t> bytes;
    ReadErrors errors;

    bool build(const std::vector<TPE>& entries, const std::vector<datapack::SpriteSpec>& sprites)
    {
        datapack::DataFileWriter w;
        datapack::ChunkBuilder& t = w.add_chunk("TPAG");
        t.u32(uint32_t(entries.size()));
        std::vector<size_t> fields;
        for (size_t i = 0; i < entries.size(); ++i) fields.push_back(t.self_ref());
        for (size_t i = 0; i < entries.size(); ++i) {
            t.set_self_ref(fields[i], t.size());
            t.bytes(&entries[i], sizeof(TPE));
        }
        std::string error;
        if (!datapack::write_sprt_chunk(sprites, uint32_t(entries.size()), w, &error)) return false;
        return w.finish(&bytes, &error);
    }
    // Reads the SPRT chunk into a fresh sprite table.
    bool load()
    {
        uint32_t at = 8;
        while (at + 8 <= bytes.size()) {
            uint32_t length;
            std::memcpy(&length, &bytes[at + 4], 4);
            if (std::memcmp(&bytes[at], "SPRT", 4) == 0) {
                DataReader payload(bytes.data(), uint32_t(bytes.size()), at + 8, length, &errors);
                Sprite_Init();
                return Sprite_Load(payload) && !errors.failed();
            }
            at += 8 + length;
        }
        return false;
    }
};

// A w x h frame spec with the full box.
inline datapack::SpriteSpec Spec(const char* name, int32_t w, int32_t h, std::vector<int32_t> frames)
{
    datapack::SpriteSpec s;
    s.name = name;
    s.width = w;
    s.height = h;
    s.bbox_right = w - 1;
    s.bbox_bottom = h - 1;
    s.frames = std::move(frames);
    return s;
}

class SpriteTest : public draw_test::DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Sprite_Init();
        Sprite_SetCullingOff(false);
        RaisedErrors().clear();
        SetRaiseErrorHandler([](const char* message) { RaisedErrors().push_back(message); });
        DebugConsole().SetCapture(&m_console);
        DebugConsole().SetEcho(false);
    }
    void TearDown() override
    {
        Sprite_FreeAll();
        SetRaiseErrorHandler(nullptr);
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(true);
        DrawTest::TearDown();
    }

    // The colour strip: a 16 x 4 page of four 4 x 4 frames, red, green, blue and white, and the
    // sprite "sprStrip" (index 0) of those frames with the given origin.
    CSprite* StripSprite(int32_t xorigin = 0, int32_t yorigin = 0)
    {
        std::vector<uint32_t> px(64);
        const uint32_t colours[4] = {draw_test::k_red, draw_test::k_green, draw_test::k_blue, draw_test::k_white};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) px[size_t(y * 16 + x)] = colours[x / 4];
        const int32_t page = MakePage(16, 4, px);
        std::vector<TPE> entries;
        for (int16_t f = 0; f < 4; ++f) entries.push_back(TPE{int16_t(4 * f), 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)});
        datapack::SpriteSpec s = Spec("sprStrip", 4, 4, {0, 1, 2, 3});
        s.xorigin = xorigin;
        s.yorigin = yorigin;
        if (!m_file.build(entries, {s}) || !m_file.load()) return nullptr;
        return Sprite_AtIndex(0);
    }

    SpriteFile m_file;
    std::string m_console;
};

}  // namespace sprite_test

// Shared set-up of the text tests: CPU-side texture pages, a fresh font table and text state,
// captured consoles, and a table of fake sprites that records the frames sprite fonts draw.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/draw/texture_page.h"
#include "engine/text/font.h"
#include "engine/text/text_draw.h"
#include "engine/text/text_services.h"

namespace text_test {

inline const char* k_dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FakeSprite {
    TextSprite info;
    std::vector<TPE> entries;
};

struct SpriteDraw {
    int32_t sprite, frame;
    float x, y, xscale, yscale, angle;
    uint32_t colour;
};

inline std::map<int32_t, FakeSprite>& Sprites()
{
    static std::map<int32_t, FakeSprite> sprites;
    return sprites;
}
inline std::vector<SpriteDraw>& SpriteDraws()
{
    static std::vector<SpriteDraw> draws;
    return draws;
}
inline std::vector<std::string>& RaisedErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

// A sprite of frames w x h whose entries have the given target x and width per frame.
inline void AddSprite(int32_t index, const char* name, int32_t frames, int32_t w, int32_t h,
                      std::vector<std::pair<int16_t, int16_t>> targets = {})
{
    FakeSprite s;
    s.info.name = name;
    s.info.frames = frames;
    s.info.width = w;
    s.info.height = h;
    s.entries.resize(size_t(frames));
    for (int32_t i = 0; i < frames; ++i) {
        TPE& e = s.entries[size_t(i)];
        e = TPE{};
        e.xoffset = i < int32_t(targets.size()) ? targets[size_t(i)].first : 0;
        e.targetWidth = i < int32_t(targets.size()) ? targets[size_t(i)].second : int16_t(w);
        e.width = e.targetWidth;
        e.height = int16_t(h);
    }
    Sprites()[index] = std::move(s);
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TexturePage_UseDeviceTextures();
        Font_Init();
        Font_SetTexturePageSize(1024);
        Font_SetAddAntialias(true);
        Text_Shutdown();
        Sprites().clear();
        SpriteDraws().clear();
        RaisedErrors().clear();
        TextServices& s = Text_Services();
        s = TextServices{};
        s.sprite_get = [](int32_t index, TextSprite* out) {
            auto it = Sprites().find(index);
            if (it == Sprites().end()) return false;
            *out = it->second.info;
            out->entries.clear();
            for (const TPE& e : it->second.entries) out->entries.push_back(&e);
            return true;
        };
        s.sprite_draw = [](int32_t sprite, int32_t frame, float x, float y, float xs, float ys, float angle,
                           uint32_t colour, float) { SpriteDraws().push_back({sprite, frame, x, y, xs, ys, angle, colour}); };
        s.sprite_draw_general = [](int32_t sprite, int32_t frame, float x, float y, float xs, float ys, float angle,
                                   uint32_t c1, uint32_t, uint32_t, uint32_t, float) {
            SpriteDraws().push_back({sprite, frame, x, y, xs, ys, angle, c1});
        };
        SetRaiseErrorHandler([](const char* message) { RaisedErrors().push_back(message); });
        DebugConsole().SetCapture(&m_console);
        DebugConsole().SetEcho(false);
    }
    void TearDown() override
    {
        Text_Shutdown();
        Font_FreeAll();
        TexturePage_FreeAll();
        Text_Services() = TextServices{};
        SetRaiseErrorHandler(nullptr);
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(true);
    }

    // A sprite font of single-frame glyphs all `advance` wide and `height` tall.
    int32_t MonoSpriteFont(const char* characters, int32_t advance, int32_t height)
    {
        const int32_t frames = int32_t(std::string(characters).size());
        AddSprite(7, "sprGlyphs", frames, advance, height);
        return Font_AddSpriteExt(7, characters, false, 0);
    }

    std::string m_console;
};

}  // namespace text_test

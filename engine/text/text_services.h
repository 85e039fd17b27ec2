// What fonts and text drawing need from the areas beside them: the draw colour, alpha and
// depth, the corner-id switch, the script shader, the frame clock, sprites and the file areas.
// Each hook may be left null; the text area then uses its own small stand-in (a local draw
// state, no sprites, fonts read from the working directory and the system font folders).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPE;

// A sprite as a sprite font sees it.
struct TextSprite {
    std::string name;
    int32_t frames = 0;
    int32_t width = 0, height = 0;
    float xorigin = 0.0f, yorigin = 0.0f;
    std::vector<const TPE*> entries;  // one per frame; empty when the sprite has no texture entries
};

struct TextServices {
    // The drawing state (colour 0xBBGGRR, alpha 0..1, 2-D depth).
    uint32_t (*get_colour)() = nullptr;
    void (*set_colour)(uint32_t colour) = nullptr;
    float (*get_alpha)() = nullptr;
    void (*set_alpha)(float alpha) = nullptr;
    float (*get_depth)() = nullptr;
    bool (*corner_ids)() = nullptr;
    // The game's start draw colour (restored at game end).
    uint32_t (*start_colour)() = nullptr;
    // True while a script shader is current (SDF fonts then keep it).
    bool (*script_shader_set)() = nullptr;
    // The number of the frame being drawn; glyph-cache slots are stamped with it.
    uint32_t (*frame_number)() = nullptr;

    // Sprites: false when the sprite does not exist.
    bool (*sprite_get)(int32_t sprite, TextSprite* out) = nullptr;
    // The frame's left and right inside the sprite (vector sprites have no entries).
    bool (*sprite_frame_rect)(int32_t sprite, int32_t frame, float* left, float* right) = nullptr;
    void (*sprite_draw)(int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale,
                        float angle_degrees, uint32_t colour, float alpha) = nullptr;
    void (*sprite_draw_general)(int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale,
                                float angle_degrees, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha) = nullptr;

    // A font file by its script name: save area, then bundle area, then system fonts.
    bool (*load_font_file)(const char* name, std::vector<uint8_t>* bytes) = nullptr;
};

TextServices& Text_Services();

// The hooks with the stand-ins filled in where a hook is null.
uint32_t TextHost_GetColour();
void TextHost_SetColour(uint32_t colour);
float TextHost_GetAlpha();
void TextHost_SetAlpha(float alpha);
float TextHost_GetDepth();
bool TextHost_CornerIds();
uint32_t TextHost_StartColour();
bool TextHost_ScriptShaderSet();
uint32_t TextHost_FrameNumber();
bool TextHost_GetSprite(int32_t sprite, TextSprite* out);
bool TextHost_LoadFontFile(const char* name, std::vector<uint8_t>* bytes);

// The stand-in's own state, for tests and until the drawing area installs its hooks.
void TextHost_SetDepth(float depth);
void TextHost_SetCornerIds(bool on);
void TextHost_SetFrameNumber(uint32_t frame);

// Text drawing: the current font and alignment, lines split at breaks and at a wrap width,
// the draw_text family and string measurement, as typed engine functions.
#pragma once

#include <cstdint>
#include <vector>

class CFontKN;
struct FontEffectParams;

// One line: its code points inside the list's buffer (ended by a 0) and the layout fields of
// paragraph layout, left zero by the splitter.
struct TextLine {
    uint32_t* text = nullptr;
    float x = 0.0f, y = 0.0f, word_gap = 0.0f, width = 0.0f;
    bool last_of_paragraph = false;
    int32_t word_count = 0;
};

struct TextLineList {
    std::vector<uint32_t> buffer;  // the whole string's code points plus a 0
    std::vector<TextLine> lines;
    int32_t count() const { return int32_t(lines.size()); }
    // TextLineList::Free
    void Free();
};

bool IsUnicodeWhitespace(uint32_t c);

// Splits with the prepared font's advances (-1: no wrapping).
void Text_SplitLines(const char* text, int32_t wrap_width, TextLineList& list);

// Lays a string out in a box of width W and height H (the prepared font): paragraphs at line
// breaks, wrapped at words when wrap is set; align holds the horizontal alignment (0 left,
// 1 centre, 2 right, 3 justify) in its low byte and the vertical one (0 top, 1 middle, 2
// bottom, wrapped text only) in the byte above. Out: the widest line and the total height.
void Text_LayoutParagraphs(const char* text, TextLineList& list, float W, float H, int32_t align, bool wrap,
                           float letter_spacing, float line_spacing, float paragraph_spacing, float* out_width,
                           float* out_height);
// Draws laid-out lines at (x, y) in the draw colour and alpha, with the effect parameters
// given (null: the font's own).
void Text_DrawLayout(float x, float y, const TextLineList& list, float letter_spacing, const FontEffectParams* params);

void Font_SetCurrent(int32_t index);
int32_t Draw_GetFont();
void Text_SetHAlign(int32_t align);
void Text_SetVAlign(int32_t align);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
// The font of the next draw: the current font when it exists, else the built-in font.
CFontKN* Text_PrepareFont();
CFontKN* Text_PreparedFont();

// separation -1: the line height; wrap width -1: no wrapping. Colours are 0xBBGGRR, corners
// top-left, top-right, bottom-right, bottom-left; angles in degrees.
void Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrap_width);
void Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t wrap_width, uint32_t c1,
                     uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t wrap_width,
                          float xscale, float yscale, float angle);
void Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t wrap_width,
                                float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha);
int32_t Text_StringWidth(const char* text, int32_t separation, int32_t wrap_width);
int32_t Text_StringHeight(const char* text, int32_t separation, int32_t wrap_width);

// Game end: built-in font current, alignments 0, start draw colour, full alpha.
void Text_Reset();
// Runner shutdown: destroys the built-in font, then as Text_Reset.
void Text_Shutdown();

// ---- Signed-distance-field brackets around a text draw (font_sdf.cpp) ----
// Looks the three SDF shaders and their uniforms up by name: once every chunk of the data file
// is read, and again when a draw finds the shader table changed.
void Font_InitSDFShaders();
// The shader the last look-up found for a mode (0 plain, 1 effects, 2 drop shadow), -1 when
// none; makes no look-up of its own.
int32_t Font_SDFShaderIndex(int32_t mode);
// True when no script shader is set and the font draws SDF glyphs with effects and a shadow.
bool Font_NeedsShadowPass(const CFontKN* font, const FontEffectParams* params);
// Selects the shader of the pass (0 plain, 1 effects, 2 drop shadow) with its uniforms and
// linear filtering; nothing more while a script shader is set, the pass's shader is missing or
// another SDF draw is active. FreeType's spread follows the font's first.
void Font_SDFBegin(CFontKN* font, bool shadow_pass, const FontEffectParams* params);
// Restores the filtering and selects no shader (when an SDF draw is active).
void Font_SDFEnd();
int32_t Font_SDFActiveMode();

// What the SDF brackets last did, for tests and diagnostics: each begun pass's mode in order,
// and the uniform values of the last effect and shadow passes.
struct FontSDFUniforms {
    float draw_glow = 0, glow_min = 0, glow_max = 0, glow_col[4] = {};
    float draw_outline = 0, outline_thresh = 0, outline_col[4] = {};
    float core_thresh = 0, core_col[4] = {};
    float blur_min = 0, blur_max = 0, blur_col[4] = {};
};
const std::vector<int32_t>& Font_SDFPassTrace();
void Font_SDFClearTrace();
const FontSDFUniforms& Font_SDFLastUniforms();
// The uniform values of an effect (mode 1) or shadow (mode 2) pass of the font with params.
FontSDFUniforms Font_SDFComputeUniforms(const CFontKN* font, const FontEffectParams& params, int32_t mode);

// ---- Glyph quads ----
// Adds one textured quad (corners top-left, top-right, bottom-right, bottom-left) with its
// texture rectangle and corner colours to the vertex batch; false when the page has no
// texture or the batch could not supply the vertices.
bool TextQuad_Add(int32_t page, const float xs[4], const float ys[4], float u0, float v0, float u1, float v1,
                  const uint32_t colours[4]);
// Draws part (sx, sy, sw, sh) of an image at (ex, ey) on a page at (dx, dy), scaled and rotated
// (radians, counter-clockwise on screen) about (dx, dy), with a gradient and alpha.
bool TextQuad_DrawPart(int32_t page, int32_t ex, int32_t ey, float sx, float sy, float sw, float sh, float dx,
                       float dy, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                       uint32_t c4, float alpha);
// The vertex colour of a corner: colour with the alpha byte, and the corner number in bits 0
// and 16 while corner ids are on.
uint32_t TextQuad_Colour(uint32_t colour, float alpha, int corner);

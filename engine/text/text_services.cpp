// The text area's hooks into its neighbours and the stand-ins used where a hook is not set.
#include "engine/text/text_services.h"
#include "engine/text/text_watch.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/gfx/batcher.h"
#include "engine/text/system_font.h"

namespace {

TextServices g_services;

// The stand-in drawing state.
uint32_t g_colour = 0xFFFFFF;
float g_alpha = 1.0f;
float g_depth = 0.0f;
bool g_corner_ids = false;
std::optional<uint32_t> g_frame;

bool read_whole_file(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// A script's file name names a file inside the folder it is looked up in: no absolute path,
// no ".." component.
bool stays_inside(const char* name)
{
    const std::string s = name;
    if (s.empty() || s[0] == '/') return false;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        if (s.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool standin_load_font_file(const char* name, std::vector<uint8_t>* bytes)
{
    if (!name || !stays_inside(name)) return false;
    // The program's own folder (the working directory stands for it here), then the system's.
    if (read_whole_file(name, bytes)) return true;
    return SystemFont_Exists(name) && SystemFont_Load(name, bytes);
}

}  // namespace

TextServices& Text_Services() { return g_services; }

TextWatch& Text_Watch()
{
    static TextWatch watch;
    return watch;
}

uint32_t TextHost_GetColour() { return g_services.get_colour ? g_services.get_colour() : g_colour; }

void TextHost_SetColour(uint32_t colour)
{
    if (g_services.set_colour)
        g_services.set_colour(colour);
    else
        g_colour = colour & 0xFFFFFF;
}

float TextHost_GetAlpha() { return g_services.get_alpha ? g_services.get_alpha() : g_alpha; }

void TextHost_SetAlpha(float alpha)
{
    if (g_services.set_alpha)
        g_services.set_alpha(alpha);
    else
        g_alpha = std::clamp(alpha, 0.0f, 1.0f);
}

float TextHost_GetDepth() { return g_services.get_depth ? g_services.get_depth() : g_depth; }
bool TextHost_CornerIds() { return g_services.corner_ids ? g_services.corner_ids() : g_corner_ids; }
uint32_t TextHost_StartColour() { return g_services.start_colour ? g_services.start_colour() : 0xFFFFFF; }
bool TextHost_ScriptShaderSet() { return g_services.script_shader_set && g_services.script_shader_set(); }

uint32_t TextHost_FrameNumber()
{
    if (g_services.frame_number) return g_services.frame_number();
    return g_frame ? *g_frame : uint32_t(Batch_FrameNumber());
}

bool TextHost_GetSprite(int32_t sprite, TextSprite* out)
{
    return g_services.sprite_get && g_services.sprite_get(sprite, out);
}

bool TextHost_LoadFontFile(const char* name, std::vector<uint8_t>* bytes)
{
    if (g_services.load_font_file) return g_services.load_font_file(name, bytes);
    return standin_load_font_file(name, bytes);
}

void TextHost_SetDepth(float depth) { g_depth = depth; }
void TextHost_SetCornerIds(bool on) { g_corner_ids = on; }
void TextHost_SetFrameNumber(uint32_t frame) { g_frame = frame; }

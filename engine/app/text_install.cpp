// Connects fonts and text drawing: the FONT reader and text built-ins, the font table's start
// and free, and the drawing state, shader and frame number text draws with.
#include "engine/app/app_install.h"

#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/shader_record.h"
#include "engine/io/file_sandbox.h"
#include "engine/runner/frame.h"
#include "engine/runner/runner_hooks.h"
#include "engine/text/builtins_text.h"
#include "engine/text/font.h"
#include "engine/text/text_draw.h"
#include "engine/text/system_font.h"
#include "engine/text/text_services.h"

namespace {

void (*g_reset_other_tables)() = nullptr;

// Before a game's chunks are read: the other asset tables empty as before, and the font
// table starts again with FreeType up.
void reset_asset_tables()
{
    if (g_reset_other_tables) g_reset_other_tables();
    Font_Init();
}

}  // namespace

void App_InstallText()
{
    // The "FONT" reader and the text group of the graphics built-ins.
    Text_Install();

    CompiledGameHooks& compiled = CompiledGame_Hooks();
    if (compiled.reset_asset_tables != reset_asset_tables) {
        g_reset_other_tables = compiled.reset_asset_tables;
        compiled.reset_asset_tables = reset_asset_tables;
    }
    // Once every chunk is read, the fonts' step: the three distance-field shaders and their
    // uniforms are looked up by name (the shaders were made on the device as SHDR was read).
    // The textures' step needs nothing here: the TXTR and TGIN readers leave the groups' page
    // lists as page ids whichever of the two chunks comes first.
    DataFile_Hooks().post_load = Font_InitSDFShaders;
    // Fonts own device textures, so they go before the graphics device does; the built-in
    // font's sheet with them.
    RunnerHooks().fonts_free_all = [] {
        Font_FreeAll();
        Text_Shutdown();
    };

    // Text draws in the drawing area's colour, alpha and depth; the sprite entries are the
    // sprite area's (Sprite_Install).
    TextServices& t = Text_Services();
    t.get_colour = Draw_GetColour;
    t.set_colour = Draw_SetColour;
    t.get_alpha = Draw_GetAlpha;
    t.set_alpha = Draw_SetAlpha;
    t.get_depth = Draw_GetDepth;
    t.corner_ids = Draw_GetShaderCornerIds;
    t.script_shader_set = [] { return Shader_GetCurrentIndex() >= 0; };
    t.frame_number = [] { return uint32_t(Frame_Timing().frame_counter); };
    // font_add's files: the save area, then the game's own folder, then the system's fonts.
    t.load_font_file = [](const char* name, std::vector<uint8_t>* bytes) {
        return SaveArea_LoadFile(name, bytes) || BundleArea_LoadFile(name, bytes) ||
               (SystemFont_Exists(name) && SystemFont_Load(name, bytes));
    };
}

// oEndOfDay's screen: the dark veil, the herald backdrop of the great events, the picture of the
// step with its liquid layer, the burn banner behind the text, and the step's message set in
// markup with its black shadow. These stages only draw and fade; the step machine decides.
#include "game/objects/oEndOfDay/night.h"
#include "game/pinned_sprites.h"

using namespace knl;

namespace night {

namespace {

namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace font = knl_asset::font;
namespace shader = knl_asset::shader;

Var room_width{"room_width"}, room_height{"room_height"};
Var typewriter_in{"typewriter_in"}, typewriter_sound{"typewriter_sound"}, animation_jitter{"animation_jitter"};
Var blend{"blend"}, wrap{"wrap"}, draw{"draw"};

Fn approach{"approach"}, draw_set_alpha{"draw_set_alpha"}, draw_set_colour{"draw_set_colour"};
Fn draw_rectangle{"draw_rectangle"}, merge_color{"merge_color"}, draw_sprite_stretched_ext{"draw_sprite_stretched_ext"};
Fn draw_sprite_stretched{"draw_sprite_stretched"}, draw_sprite_ext{"draw_sprite_ext"};
Fn sprite_get_height{"sprite_get_height"}, sprite_get_uvs{"sprite_get_uvs"};
Fn shader_set{"shader_set"}, shader_reset{"shader_reset"}, shader_set_uniform_f{"shader_set_uniform_f"};
Fn get_timer{"get_timer"}, display_get_gui_width{"display_get_gui_width"};
Fn display_get_gui_height{"display_get_gui_height"}, wave{"wave"}, liquid_shader{"liquid_shader"};
Fn string_get{"string_get"}, set_font_string{"set_font_string"}, string{"string"};
Fn wonder_owned_check{"wonder_owned_check"}, folio{"folio"};

const Value k_camera = knl_asset::object::oCamera;
// Red 78, green 52, blue 98, halved towards black.
constexpr double k_veil = 6435918;

bool on(const Member& m) { return m.get().truthy(); }
bool fast() { return global[optionsFastEnd].get().truthy(); }
Value font_tag(int f) { return Value("[") + set_font_string(f) + "]"; }
Value text(const char* k) { return string_get(k); }

// The backdrop waits while the herald's waypoint is active and the herald still lives, unless
// the king or the lighthouse comes tonight.
bool backdrop_suppressed(Frame& f)
{
    return global[ancientWaypointActivated].get().truthy() && !global[voidHeraldDefeated].get().truthy() &&
           !on(f[summonKing]) && !on(f[lighthouse]);
}

// A step's picture and the liquid layer drawn under it (-1 for none). The pictures stand at
// fixed sprite indices of the data file, each named there after the event it shows; "full" shows
// the wonder moon instead on a night that brings a wonder quest.
struct Picture {
    int picture;
    int liquid;
};
struct StepPicture {
    const char* step;
    int picture, wonder_picture, liquid;
};
const StepPicture k_step_pictures[] = {
    {"sun", sprite::sEndOfDayEnemies, sprite::sEndOfDayEnemies, sprite::sEndOfDayEnemies},
    {"enemies", sprite::sEndOfDayEnemies, sprite::sEndOfDayEnemies, sprite::sEndOfDayEnemies},
    {"full", sprite::sEndOfDayFullMoon, sprite::sEndOfDayWonderMoon, sprite::sEndOfDayFullMoonLiquid},
    {"new", sprite::sEndOfDayNewMoon, sprite::sEndOfDayNewMoon, sprite::sEndOfDayNewMoonLiquid},
    {"ancient", sprite::sEndOfDayAncient, sprite::sEndOfDayAncient, sprite::sEndOfDayAncientLiquid},
    {"revival", sprite::sEndOfDayRevival, sprite::sEndOfDayRevival, sprite::sEndOfDayRevival},
    {"herald2", sprite::sEndOfDayHerald, sprite::sEndOfDayHerald, -1},
    {"warlord", sprite::sEndOfDayWarlord, sprite::sEndOfDayWarlord, -1},
    {"infection", sprite::sEndOfDayInfection, sprite::sEndOfDayInfection, -1},
    {"message", sprite::sEndOfDayMessage, sprite::sEndOfDayMessage, sprite::sEndOfDayMessageLiquid},
    {"judge", sprite::sEndOfDayJudge, sprite::sEndOfDayJudge, sprite::sEndOfDayJudgeLiquid},
    {"trader", sprite::sEndOfDayTrader, sprite::sEndOfDayTrader, sprite::sEndOfDayTraderLiquid},
    {"phoenix tamer", sprite::sEndOfDayPhoenixTamer, sprite::sEndOfDayPhoenixTamer, sprite::sEndOfDayPhoenixTamerLiquid},
};
// Any other step shows the council's picture, unless the night ends fast.
constexpr int k_default_picture = sprite::sEndOfDayPicture;

Picture picture_of(const Value& s, bool wonder)
{
    for (const StepPicture& row : k_step_pictures)
        if (s == row.step) return {wonder ? row.wonder_picture : row.picture, row.liquid};
    return {fast() ? -1 : k_default_picture, -1};
}

bool one_of(const Value& s, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (EqualsText(s, n)) return true;
    return false;
}

} // namespace

void veil(Frame& f)
{
    f[overlayAlpha] = approach(f[overlayAlpha], f[overlayAlphaTarget], f[fadeSpeed]);
    draw_set_alpha(f[overlayAlpha]);
    draw_set_colour(merge_color(k_veil, c_black, 0.5));
    draw_rectangle(-10, -10, f[room_width], f[room_height], false);
    draw_set_alpha(1);
    if (backdrop_suppressed(f)) return;
    f[heraldBGAlpha] = approach(f[heraldBGAlpha], f[heraldBGAlphaTarget], f[fadeSpeed]);
    // Only the herald's steps raise the backdrop; on every other night it stays wholly clear, and
    // its layers, each multiplied by that alpha and blended over what is there, leave every pixel
    // as it was. The hazed layer still cost a renderer without a graphics card a pass of its
    // shader over the whole window each frame (the engine leaves out clear quads only under its
    // own shaders), so nothing of the backdrop is drawn while it is clear.
    if (!(f[heraldBGAlpha] > 0)) return;
    const Value backdrop = sprite::sHeraldBackdrop, strip = sprite::sGroundStrip;
    const Value w = display_get_gui_width(), h = display_get_gui_height();
    draw_sprite_stretched_ext(backdrop, 0, -50, -50, w + 100, sprite_get_height(backdrop) + 100, -1, f[heraldBGAlpha]);
    shader_set(shader::shHaze);
    f[uvs] = sprite_get_uvs(backdrop, 0);
    const Value edges = f[uvs];
    shader_set_uniform_f(f[dropTexture], edges.at(0), edges.at(1), edges.at(2), edges.at(3));
    shader_set_uniform_f(f[Power], 0.02);
    shader_set_uniform_f(f[Width], 0.08);
    shader_set_uniform_f(f[Speed], 0.7);
    shader_set_uniform_f(f[CurrentTime], get_timer() / Value(1000000));
    draw_sprite_stretched_ext(backdrop, 0, -50, -50, w + 100, h + 100, -1, f[heraldBGAlpha]);
    shader_reset();
    draw_sprite_stretched_ext(strip, f[image_index], 0, h - sprite_get_height(strip), w, sprite_get_height(strip), -1,
                              f[heraldBGAlpha]);
}

void pictures(Frame& f, bool wonder)
{
    f[councilAlpha] = approach(f[councilAlpha], f[councilAlphaTarget], f[fadeSpeed]);
    const Value s = f[step];
    const Picture p = picture_of(s, wonder);
    const Value bob = wave(1, 1.04, 1.95, 0);
    const Value bottom = f[windowCenterY] * 2;
    if (p.liquid != -1) liquid_shader(p.liquid, f[windowCenterX], bottom, bob, bob, -1, f[councilAlpha]);
    if (p.picture != -1)
        draw_sprite_ext(p.picture, 0, f[windowCenterX], bottom, 1, 1, f[image_angle], f[image_blend], f[councilAlpha]);
    const bool shown = one_of(s, {"council", "full", "new", "sun", "ancient", "revival", "herald2", "warlord", "infection",
                                  "message", "judge", "trader", "phoenix tamer"}) &&
                       !(s == "council" && fast());
    f[councilAlphaTarget] = shown ? Value(f[textAlphaTarget]) : Value(0);
}

void banner(Frame& f)
{
    if (one_of(f[step], {"council", "end", "herald1", "herald2", "herald3", "king", "lighthouse"})) return;
    const Value burn = f[burnSprite];
    shader_set(shader::shBurn);
    f[uvs] = sprite_get_uvs(burn, 0);
    const Value edges = f[uvs];
    shader_set_uniform_f(f[texture], edges.at(0), edges.at(1), edges.at(2), edges.at(3));
    shader_set_uniform_f(f[v_Value], 1 - Value(f[textAlpha]));
    shader_set_uniform_f(f[PosX], f[burnXStart]);
    shader_set_uniform_f(f[PosY], f[burnYStart]);
    const Value height = sprite_get_height(burn);
    draw_sprite_stretched(burn, f[image_index], 0, f[textY] - height * 0.5, display_get_gui_width(), height);
    shader_reset();
}

Value shadow_text(const Value& t) { return font_tag(font::fLarge) + "[fa_center][fa_middle][c_black]" + t; }
Value text_text(const Value& t, const char* colour) { return font_tag(font::fLarge) + "[fa_center][fa_middle]" + colour + t; }

Value title(Frame& f)
{
    const Value s = f[step];
    const Value gui_h = display_get_gui_height();
    if (s == "enemies") {
        f[textY] = gui_h * 0.8;
        const Value n = f[hitsStart];
        if (n > 0)
            return text("end_enemy") + " [c_red]" + font_tag(font::fLarger) + string(n) + " [c_white]" +
                   font_tag(font::fLarge) + (n == 1 ? text("end_enemy_singular") : text("end_enemy_plural")) + ".";
        return global[riteOfFateActive].get().truthy() ? text("end_rite_fate") : text("end_silent");
    }
    const auto moon = [&](const char* header, const char* body) {
        return font_tag(font::fMedium) + "[fa_center][fa_middle]" + text(header) + "\n" + font_tag(font::fSmall) + text(body);
    };
    const auto centred = [&](const Value& t) {
        f[textY] = Value(f[windowCenterY]);
        return t;
    };
    const auto low = [&](const Value& t) {
        f[textY] = gui_h * 0.8;
        return t;
    };
    const bool peaceful = global[peacefulMode].get().truthy();
    if (s == "sun") return text("end_sun_altar");
    if (s == "council") return fast() ? Value("") : text("end_council");
    if (s == "full") return moon("end_full_header", "end_full");
    if (s == "new") return moon("end_new_header", "end_new");
    if (s == "ancient") return text("end_ancient_empire");
    if (s == "revival") return wonder_owned_check("cMausoleum3").truthy() ? text("end_mausoleum") : text("end_revival");
    if (s == "herald1") return centred(text("end_ancient_waypoint"));
    if (s == "herald2") return Value("[jitter]") + text("end_herald");
    if (s == "herald3") return centred(peaceful ? text("end_ancient_waypoint_peaceful") : text("end_herald_death"));
    if (s == "king") return centred(text("end_king"));
    if (s == "lighthouse") return centred(peaceful ? text("end_lighthouse_peaceful") : text("end_lighthouse"));
    if (s == "faerie destroy") return low(text("end_faerie_destroy"));
    if (s == "faerie friendly") return low(text("end_faerie_friendly"));
    if (s == "warlord") return low(text("end_warlord"));
    if (s == "infection") return low(text("end_infection"));
    if (s == "message") return text("end_message");
    if (s == "judge") return text("end_judge");
    if (s == "trader") return text("end_trader");
    if (s == "phoenix tamer") return text("end_phoenix_tamer");
    if (s == "end")
        return centred(text("ui_day") + " " + font_tag(font::fLarger) + string(global[currentDay]) + font_tag(font::fLarge) +
                       " " + text("end_begins"));
    return fast() ? Value("") : text("end_witching");
}

void message(Frame& f)
{
    // The fight's triggers run first in "enemies": the attacks start, and the card falls in.
    if (f[step] == "enemies") {
        if (f[hitsStart] > 0 && f[hits] > 0) {
            f[combat] = true;
            f[combatHappened] = true;
        }
        if (!on(f[drawCard]) && f[cardY] < f[windowCenterY]) f[falling] = true;
    }
    const Value t = title(f);
    f[textAlpha] = approach(f[textAlpha], f[textAlphaTarget], f[fadeSpeed]);
    const bool herald = f[step] == "herald2";
    const Value width = k_camera[view_width] * 0.8;

    Value shadow = folio(shadow_text(t));
    if (herald) {
        shadow[typewriter_in](0.3, 0);
        shadow[typewriter_sound](sound::sndHeraldTyping, 7800, 0.7, 0.9);
        shadow[animation_jitter](0.8, 1.2, 0);
    }
    shadow[blend](c_black, f[textAlpha]);
    shadow[wrap](width, -1, false);
    shadow[draw](f[windowCenterX], f[textY] + 4);

    Value main = folio(text_text(t, herald ? k_herald_colour : "[c_white]"));
    if (herald) {
        main[typewriter_in](0.3, 0);
        main[animation_jitter](0.8, 1.2, 0);
    }
    main[blend](c_white, f[textAlpha]);
    main[wrap](width, -1, false);
    main[draw](f[windowCenterX], f[textY]);
}

} // namespace night

std::vector<game::PinnedSpriteUse> game::NightPictureUses()
{
    using night::k_step_pictures;
    std::vector<PinnedSpriteUse> out;
    for (const auto& row : k_step_pictures) {
        const std::string step = row.step;
        out.push_back({row.picture, "night picture", "the picture of \"" + step + "\""});
        if (row.wonder_picture != row.picture)
            out.push_back({row.wonder_picture, "night picture", "the wonder-moon picture of \"" + step + "\""});
        if (row.liquid != -1) out.push_back({row.liquid, "night picture", "the liquid layer of \"" + step + "\""});
    }
    out.push_back({night::k_default_picture, "night picture", "the council's picture"});
    return out;
}

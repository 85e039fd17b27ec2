// oCard, Draw: paints one card. Only the card draw manager runs this event, back to front and for
// cards near the view; the engine's own draw pass leaves cards alone (the object is not visible).
// The event runs four stages: the timer bar and production switch, the layers under the card, the
// card face, and the statistics, texts, status icons and flash. Besides drawing it advances the
// bar's slide, the switch, the familiar art and the flash fade, so those stand still while a card
// is not drawn.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/draw/hidden_area.h"
#include "engine/draw/texture_page.h"
#include "engine/script/knl/knl.h"
#include "engine/script/maths.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_draw_ext.h"
#include "engine/sprite/sprite_table.h"
#include "engine/text/font.h"
#include "engine/text/text_draw.h"
#include "game/game_verbs.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_cover.h"
#include "game/objects/oCard/card_step.h"
#include "game/scripts/folio/folio_draw.h"
#include "game/scripts/menus/menu_helpers.h"
#include "game/scripts/utilities/view_reach.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;

Var x{"x"}, y{"y"}, id{"id"}, image_index{"image_index"}, image_xscale{"image_xscale"};
Var image_yscale{"image_yscale"}, image_angle{"image_angle"}, image_blend{"image_blend"};
Var image_alpha{"image_alpha"}, current_time{"current_time"};
Var view_camera{"view_camera"}, view_width{"view_width"}, mouse_vector_x{"mouse_vector_x"};
Var mouse_vector_y{"mouse_vector_y"};
Var key{"key"}, type{"type"}, state{"state"}, z{"z"}, card_scale{"card_scale"}, color{"color"};
Var flipping{"flipping"}, collapsed{"collapsed"}, stackGrabbed{"stackGrabbed"}, liftAmount{"liftAmount"};
Var locked{"locked"}, permaLocked{"permaLocked"}, buildingSlotID{"buildingSlotID"}, stackable{"stackable"};
Var questTimer{"questTimer"}, questTimerStart{"questTimerStart"}, highlight{"highlight"};
Var villageSlots{"villageSlots"}, originVillage{"originVillage"}, slottedBuildingID{"slottedBuildingID"};
Var villageCelestialLinkID{"villageCelestialLinkID"};
Var timer{"timer"}, timerStart{"timerStart"}, timerY{"timerY"}, timerYDefault{"timerYDefault"};
Var timerYEnd{"timerYEnd"}, timerTimer{"timerTimer"}, timerLength{"timerLength"}, timerPaused{"timerPaused"};
Var productionToggled{"productionToggled"}, templeActiveTimer{"templeActiveTimer"};
Var friendship{"friendship"}, friendshipMax{"friendshipMax"}, friendshipState{"friendshipState"};
Var sprite_{"sprite"}, storageChestContains{"storageChestContains"};
Var storageChestContainsCount{"storageChestContainsCount"}, tradeSlotKey{"tradeSlotKey"};
Var templeCooldownTimer{"templeCooldownTimer"}, templeCooldownTimerStart{"templeCooldownTimerStart"};
Var cardTop{"cardTop"}, cardNameplateHeight{"cardNameplateHeight"};
Var frozen{"frozen"}, value{"value"}, hp{"hp"}, armor{"armor"}, attack{"attack"}, attackBonus{"attackBonus"};
Var weakened{"weakened"}, marked{"marked"}, hasteTimer{"hasteTimer"}, hasteTimerStart{"hasteTimerStart"};
Var currentHP{"currentHP"}, wiggleAmount{"wiggleAmount"}, tradeSlotValue{"tradeSlotValue"};
Var happiness{"happiness"}, flashAlpha{"flashAlpha"}, flashSprite{"flashSprite"};
Var nameString{"nameString"}, valueString{"valueString"}, hpString{"hpString"};
Var chestCountString{"chestCountString"}, chestCountShadowString{"chestCountShadowString"};
Var faerieSellValueString{"faerieSellValueString"};
Var folioCacheName{"folioCacheName"}, folioCacheValue{"folioCacheValue"}, folioCacheHP{"folioCacheHP"};
Var folioCacheChestCount{"folioCacheChestCount"}, folioCacheFaerieSellValue{"folioCacheFaerieSellValue"};
Var wonders_final_list{"wonders_final_list"}, celestial_link_id_list{"celestial_link_id_list"};
Var void_boss_id_list{"void_boss_id_list"}, m_draw{"draw"}, m_transform{"transform"};

// Globals, read live.
Var voidKingCards{"voidKingCards"}, superVoidKingCards{"superVoidKingCards"}, gatewayCards{"gatewayCards"};
Var riteCards{"riteCards"}, chestCards{"chestCards"}, specialChestCards{"specialChestCards"};
Var nonProductionBuildings{"nonProductionBuildings"}, nonStandardVillages{"nonStandardVillages"};
Var summonFamiliarPortals{"summonFamiliarPortals"}, lockedIntoSlotCards{"lockedIntoSlotCards"};
Var attackSpellsList{"attackSpellsList"}, recordCards{"recordCards"};
Var dayTimer{"dayTimer"}, dayTimerMax{"dayTimerMax"}, playerPaused{"playerPaused"};
Var phoenixFiresOfIndustryID{"phoenixFiresOfIndustryID"}, riteOfCourageActive{"riteOfCourageActive"};
Var riteOfFateActive{"riteOfFateActive"}, riteOfAbundanceActive{"riteOfAbundanceActive"};
Var celestialLinks{"celestialLinks"}, witchCard{"witchCard"}, chaosGatewayCost{"chaosGatewayCost"};
Var currentWitch{"currentWitch"};

Fn sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};
Fn camera_get_view_x{"camera_get_view_x"};
Fn array_contains{"array_contains"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_size{"ds_list_size"};
Fn instance_exists{"instance_exists"};
Fn point_in_rectangle{"point_in_rectangle"};
Fn input_check{"input_check"};
Fn input_check_pressed{"input_check_pressed"};
Fn draw_set_font{"draw_set_font"};
Fn string{"string"};
Fn string_format{"string_format"};
Fn wave{"wave"};
Fn twerp{"twerp"};
Fn approach{"approach"};
Fn sound_limiter{"sound_limiter"};
Fn liquid_shader{"liquid_shader"};
Fn link_connections_effect{"link_connections_effect"};
Fn draw_quest_icons{"draw_quest_icons"};
Fn card_sprite_get{"card_sprite_get"};
Fn character_specific_sprites{"character_specific_sprites"};
Fn folio{"folio"};
Fn set_font_string{"set_font_string"};

// The card draws some forty sprites, so the two sprite-drawing built-ins are called in their
// typed form, each argument converted as the built-in converts it: a number to single
// precision, the sprite to a whole number and the colour to an unsigned one.
struct Real {
    float v;
    Real(const Value& x) : v(x.is_number() ? float(x.raw().real) : QJGF(const_cast<RValue*>(&x.raw()), 0)) {}
    Real(const Member& m) : Real(Value(m)) {}
    Real(double d) : v(float(d)) {}
    Real(int i) : v(float(double(i))) {}
};
// A number within the range each conversion keeps is converted here as the converter converts
// it (truncated toward zero), the rest by the converter: the card's sprites and colours are
// such numbers, some forty thousand a frame of a large pile.
int32_t whole(const Value& x)
{
    if (x.is_number()) {
        const double d = x.raw().real;
        if (d > -2147483649.0 && d < 2147483648.0) return int32_t(d);
    }
    return QJGI32(const_cast<RValue*>(&x.raw()), 0);
}
uint32_t colour_of(const Value& x)
{
    if (x.is_number()) {
        const double d = x.raw().real;
        if (d >= 0 && d < 4294967296.0) return uint32_t(int64_t(d));
    }
    return QJGU32(const_cast<RValue*>(&x.raw()), 0);
}
CInstance* drawing_self()
{
    const Frame* running = Frame::Current();
    return running != nullptr ? running->self_instance() : nullptr;
}

void draw_sprite_ext(const Value& spr, Real sub, Real px, Real py, Real xs, Real ys, Real angle, const Value& colour,
                     Real alpha)
{
    Sprite_DrawExt(drawing_self(), whole(spr), sub.v, px.v, py.v, xs.v, ys.v, angle.v, colour_of(colour), alpha.v);
}

void draw_sprite_part_ext(const Value& spr, Real sub, Real left, Real top, Real width, Real height, Real px, Real py,
                          Real xs, Real ys, const Value& colour, Real alpha)
{
    Sprite_DrawPartExt(drawing_self(), whole(spr), sub.v, left.v, top.v, width.v, height.v, px.v, py.v, xs.v, ys.v,
                       colour_of(colour), alpha.v);
}

const Value k_camera = object::oCamera;

bool flag(const Value& v) { return v.truthy(); }
// flag(f[var]) for a variable of the card's own, its cell looked at inline (card_cells.h): the
// draw asks a dozen flags of every card.
[[gnu::always_inline]] inline bool flag(Frame& f, const Var& var) { return card_step::own_flag(f, var); }

// clamp(x, low, high) as the built-in computes it, its argument converted as it converts one.
Value clamp(const Value& x, double low, double high)
{
    return Math_Clamp(QJGR(const_cast<RValue*>(&x.raw()), 0), low, high);
}

// A variable of the card as the card holds it, read without a reference of its own: the card's
// cell keeps a text alive while the draw runs, and the draw writes none of the variables read
// so. A value the card does not hold as a plain cell (read the general way) is kept in owned.
// Taking and dropping a reference to the card's key, type and state texts cost more than the
// rest of the record's upkeep together.
struct Borrowed {
    Value owned;
    RValue raw{};
    [[gnu::always_inline]] void read(const Frame& f, const Var& var)
    {
        const RValue* cell = card_step::own_cell(f, var);
        if (cell != nullptr && card_step::plain_cell(cell) && !cell->Is(RValueKind::Unset)) {
            std::memcpy(&raw, cell, sizeof raw);
            return;
        }
        owned = card_step::own(f, var);
        std::memcpy(&raw, &owned.raw(), sizeof raw);
    }
    operator const Value&() const { return Value::View(raw); }
};

// v == text as EqualsText answers it, its text case made inline: the draw asks the card's state
// several times a card.
[[gnu::always_inline]] inline bool text_equals(const Value& v, const char* text)
{
    if (v.is_string()) return std::strcmp(RValue_GetTextOrEmpty(&v.raw()), text) == 0;
    return EqualsText(v, text);
}

// The card as drawn this frame: its transform and the places every layer shares, and what the
// layers ask about many times and drawing does not change: its key and type, its colour, its
// unscaled image scales, its id and whether it is collapsed.
struct Card {
    Value x, y, z, sub, xs, ys, angle, blend, alpha, scale;
    Value image_xs, image_ys;
    Borrowed key, type;
    Value colour, id;
    bool collapsed = false;
    // The key's and the type's texts while they are texts (the values above keep them alive),
    // and their lengths.
    const char* key_text = nullptr;
    const char* type_text = nullptr;
    size_t key_length = 0, type_length = 0;
    // Whether the key is one of the void kings', asked by several layers.
    bool void_king = false;
    // The key text's number in the manager's pass (-1 outside one, or for a key that is no text).
    int key_number = -1;
    Value yz() const { return y - z; }
    // Variables several layers read, each read at its first use and kept for the rest of the
    // draw, which writes none of them.
    struct Kept {
        explicit Kept(Var& v) : var(v) {}
        Var& var;
        bool read = false;
        Borrowed value;
        [[gnu::always_inline]] const Value& operator()(Frame& f)
        {
            if (!read) [[unlikely]] value.read(f, var), read = true;
            return value;
        }
    };
    mutable Kept state_{state}, timer_{timer}, slot_{buildingSlotID}, top_{cardTop}, stackable_{stackable};
    mutable Kept grabbed_{stackGrabbed}, lift_{liftAmount};
    bool placed(Frame& f) const { return text_equals(state_(f), "placed"); }
    // How far the card's shadow falls below it.
    Value lift(Frame& f) const
    {
        Value out = 6;
        if (flag(grabbed_(f))) out = out + lift_(f);
        return out;
    }
};

// Two texts byte for byte; most keys share their first letter, so the second decides early.
[[gnu::always_inline]] inline bool same_text(const char* a, const char* b)
{
    if (a[0] != b[0]) return false;
    return a[0] == 0 || (a[1] == b[1] && std::strcmp(a + 1, b + 1) == 0);
}

// A text of a known length equal to a name, as strcmp answers: of the name's length and byte for
// byte. The names the layers ask about are mostly of another length than the card's key, so most
// answers are one compare of two lengths, the rest a compare of a few bytes made inline.
[[gnu::always_inline]] inline bool same_text(const char* a, size_t a_length, std::string_view b)
{
    return a_length == b.size() && std::memcmp(a, b.data(), b.size()) == 0;
}

// key == "text" and type == "text", as EqualsText compares, with the texts taken once a card.
// The layers ask them some fifty times a card: they are made where they are asked. The name is a
// literal (its text ends in a zero, for the general comparison).
[[gnu::always_inline]] inline bool is_key(const Card& c, std::string_view k)
{
    return c.key_text ? same_text(c.key_text, c.key_length, k) : EqualsText(c.key, k.data());
}
[[gnu::always_inline]] inline bool is_type(const Card& c, std::string_view t)
{
    return c.type_text ? same_text(c.type_text, c.type_length, t) : EqualsText(c.type, t.data());
}

// array_contains(list, key) for a text key, compared as the built-in compares: a text element
// byte for byte, any other element by the general comparison. The card's layers ask a dozen
// lists about the key, so the walk is made here.
bool contains_text(const RValue& a, const Value& key)
{
    if (!key.is_string() || !a.Is(RValueKind::Array) || a.arr == nullptr)
        return array_contains(Value::View(a), key).truthy();
    const RValue& k = key.raw();
    const char* text = RValue_GetTextOrEmpty(&k);
    for (int32_t i = 0; i < a.arr->m_length; ++i) {
        const RValue& item = a.arr->m_items[i];
        if (item.Is(RValueKind::String)) {
            // The text read in place (a string with no record reads as the empty text).
            if (item.str == k.str) return true;
            const char* t = item.str != nullptr && item.str->m_text != nullptr ? item.str->m_text : "";
            if (same_text(t, text)) return true;
        } else if (RValue_Compare(&item, &k, MathEpsilon, 0) == 0) {
            return true;
        }
    }
    return false;
}

// What the game's card tables answered within one pass of the card draw manager. Two hundred
// cards of a handful of keys ask the same dozen tables about their keys, and nothing a card's
// draw does changes a table, so while the pass lasts an answer is kept for the table (its
// variable, and its array and length when it is an array) and the key's text. The key texts
// met in the pass are numbered as they come, so a card finds its key once and each answer by
// that number. Cards drawn outside the manager's pass keep nothing.
struct TableAnswers {
    int32_t list = -1;
    const RefArray* array = nullptr;
    int32_t length = -1;
    // By the key's number: 1 in the table, 0 not, -1 not asked yet.
    std::vector<int8_t> by_key;
};
std::vector<TableAnswers> g_answers;
std::vector<std::string> g_keys;
uint64_t g_answers_pass = 0;

// Whether a manager pass is drawing; what an earlier pass kept is dropped at a new one.
bool in_pass()
{
    const game::ViewReach* pass = game::drawing_reach();
    if (pass == nullptr) return false;
    if (g_answers_pass != pass->pass) {
        g_answers.clear();
        g_keys.clear();
        g_answers_pass = pass->pass;
    }
    return true;
}

// The number of a key text in this pass, or -1 outside a manager pass.
int key_number(const char* key_text)
{
    if (key_text == nullptr || !in_pass()) return -1;
    for (size_t i = 0; i < g_keys.size(); ++i)
        if (same_text(g_keys[i].c_str(), key_text)) return int(i);
    g_keys.emplace_back(key_text);
    return int(g_keys.size() - 1);
}

// Where each table's answers were last found among g_answers, by the table variable's id.
size_t g_answers_at[64];

// The answers kept for a table as it is now in this pass. Asked only for a card whose key was
// numbered in this pass (which dropped what earlier passes kept): a card's draw runs within
// one pass.
// The table's entry found anew (first asked in this pass, or another table in its place).
[[gnu::noinline]] TableAnswers* find_answers(int32_t list, const RefArray* array, int32_t length)
{
    size_t& at = g_answers_at[uint32_t(list) % 64];
    at = 0;
    while (at < g_answers.size() && g_answers[at].list != list) ++at;
    if (at == g_answers.size()) g_answers.push_back({list, array, length, {}});
    return &g_answers[at];
}

// Inline: a card asks half a dozen tables, and the answers are nearly always where they were.
[[gnu::always_inline]] inline TableAnswers* answers_for(int32_t list, const RefArray* array)
{
    const int32_t length = array != nullptr ? array->m_length : -1;
    const size_t at = g_answers_at[uint32_t(list) % 64];
    TableAnswers* a = at < g_answers.size() && g_answers[at].list == list ? &g_answers[at]
                                                                          : find_answers(list, array, length);
    if (a->array != array || a->length != length) [[unlikely]] {
        a->array = array;
        a->length = length;
        a->by_key.clear();
    }
    return a;
}

// Whether the card's key is in a table: the answer kept in this pass, else asked (and kept).
template <class Ask>
[[gnu::always_inline]] inline bool kept_answer(const Card& c, int32_t list, const RefArray* array, Ask ask)
{
    TableAnswers* kept = c.key_number >= 0 ? answers_for(list, array) : nullptr;
    if (kept == nullptr) return ask();
    const size_t at = size_t(c.key_number);
    if (at < kept->by_key.size() && kept->by_key[at] >= 0) [[likely]] return kept->by_key[at] == 1;
    const bool in = ask();
    if (at >= kept->by_key.size()) kept->by_key.resize(at + 1, -1);
    kept->by_key[at] = in ? 1 : 0;
    return in;
}

// The lists are the game's global tables: each is looked at where it lies (first where its
// variable was found last), without a copy of the array value; a global never set takes the
// general read and its error.
[[gnu::noinline]] bool in_global_general(const Card& c, Var& list)
{
    return contains_text(Value(global[list]).raw(), c.key);
}
[[gnu::noinline]] bool in_global_asked(const Card& c, const RValue& cell) { return contains_text(cell, c.key); }
// Inline: some seventy thousand a frame of a large pile, nearly all answered from what was kept.
[[gnu::always_inline]] inline bool in_global(const Card& c, Var& list)
{
    const RValue* cell = folio_draw::OwnIn(g_GlobalObject, list);
    if (cell == nullptr || !cell->Is(RValueKind::Array)) [[unlikely]] return in_global_general(c, list);
    return kept_answer(c, list.id(), cell->arr, [&] { return in_global_asked(c, *cell); });
}

Card read_card(Frame& f)
{
    Card c;
    c.key.read(f, key);
    c.type.read(f, type);
    if (c.key.raw.Is(RValueKind::String)) {
        c.key_text = RValue_GetTextOrEmpty(&c.key.raw);
        c.key_length = std::strlen(c.key_text);
    }
    if (c.type.raw.Is(RValueKind::String)) {
        c.type_text = RValue_GetTextOrEmpty(&c.type.raw);
        c.type_length = std::strlen(c.type_text);
    }
    c.key_number = key_number(c.key_text);
    // The instance's own drawing fields are read straight from it, as the built-in variables
    // read them.
    if (CInstance* self = Instance_OrNull(f.self_instance())) {
        c.x = double(self->m_x);
        c.y = double(self->m_y);
        c.sub = double(self->GetImageIndex());
        c.image_xs = double(self->m_image_xscale);
        c.image_ys = double(self->m_image_yscale);
        c.angle = double(self->m_image_angle);
        c.blend = double(self->m_image_blend);
        c.alpha = double(self->m_image_alpha);
        c.id = Value::Ref(k_RefInstance, self->m_id);
    } else {
        c.x = f[x];
        c.y = f[y];
        c.sub = f[image_index];
        c.image_xs = f[image_xscale];
        c.image_ys = f[image_yscale];
        c.angle = f[image_angle];
        c.blend = f[image_blend];
        c.alpha = f[image_alpha];
        c.id = f[id];
    }
    c.z = card_step::own(f, z);
    c.scale = card_step::own(f, card_scale);
    c.xs = c.image_xs * c.scale;
    c.ys = c.image_ys * c.scale;
    c.colour = card_step::own(f, color);
    c.collapsed = flag(f, collapsed);
    c.void_king = in_global(c, voidKingCards);
    return c;
}

// A sprite with the card transform, optionally in another colour.
void with_card(const Card& c, const Value& spr, const Value& colour)
{
    draw_sprite_ext(spr, c.sub, c.x, c.yz(), c.xs, c.ys, c.angle, colour, c.alpha);
}
void with_card(const Card& c, const Value& spr) { with_card(c, spr, c.blend); }

// A sprite at a given point with the card's scales, angle and alpha.
void at(const Card& c, const Value& spr, const Value& px, const Value& py, const Value& colour)
{
    draw_sprite_ext(spr, c.sub, px, py, c.xs, c.ys, c.angle, colour, c.alpha);
}

// A pulse every card shares: the same clock for all, so glows swing in step.
Value pulse(double from, double to) { return wave(from, to, 1.2, 0); }

bool is_void_king(const Card& c) { return c.void_king; }

using card_step::same_id;

// The fraction of a bar, safe against a zero or missing maximum: such a bar draws empty rather
// than scaling by a NaN or an infinity.
Value ratio(const Value& amount, const Value& maximum)
{
    if (!(maximum > 0)) return 0;
    return amount / maximum;
}

// A number as the small font draws it, centred, in the given colour tag.
Value number_text(const Value& n, const char* colour)
{
    const Value font = set_font_string(knl_asset::font::fSmall);
    const Value shown = string(n);
    if (!font.is_string() || !shown.is_string())
        return folio(Value("[") + font + "][fa_center][fa_middle]" + colour + shown);
    // The markup is put together in one piece, as the joins above would give it.
    std::string markup = "[";
    markup += RValue_GetTextOrEmpty(&font.raw());
    markup += "][fa_center][fa_middle]";
    markup += colour;
    markup += RValue_GetTextOrEmpty(&shown.raw());
    return folio(Value(markup));
}

// The number texts a card keeps: each place a number is drawn holds, in a variable of the card,
// the element last drawn there with the number, colour tag and font name it was made for. The
// library's cache would answer the same element for the same markup, so while all three stay
// and the element is not flushed it is drawn again without putting the markup together and
// looking it up; a new number, tag, font (a language change) or a flush makes it anew.
enum NumberPlace { k_armor_text, k_attack_text, k_trade_slot_text, k_gateway_cost_text };
Var k_number_places[] = {Var{"drawArmorText"}, Var{"drawAttackText"}, Var{"drawTradeSlotText"},
                         Var{"drawGatewayCostText"}};
Var element_flushed{"flushed"};

bool same_number(const RValue& kept, double n)
{
    return kept.Is(RValueKind::Number) && std::memcmp(&kept.real, &n, sizeof n) == 0;
}

Value kept_number_text(Frame& f, NumberPlace place, const Value& n, const char* colour)
{
    if (!n.is_number()) return number_text(n, colour);
    const Value font = set_font_string(knl_asset::font::fSmall);
    Var& slot = k_number_places[place];
    if (const RValue* kept = folio_draw::Own(f, slot);
        kept != nullptr && kept->Is(RValueKind::Array) && kept->arr != nullptr && kept->arr->m_length == 4 &&
        font.is_string()) {
        const RValue* items = kept->arr->m_items;
        const RValue* flushed = folio_draw::Own(Value::View(items[0]), element_flushed);
        if (same_number(items[1], n.real()) && items[2].Is(RValueKind::String) && items[3].Is(RValueKind::String) &&
            std::strcmp(RValue_GetTextOrEmpty(&items[2]), colour) == 0 &&
            std::strcmp(RValue_GetTextOrEmpty(&items[3]), RValue_GetTextOrEmpty(&font.raw())) == 0 &&
            Value::View(items[0]).is_struct() && (flushed == nullptr || !RValue_ToBool(flushed)))
            return Value(items[0]);
    }
    const Value element = number_text(n, colour);
    if (element.is_struct() && font.is_string()) f[slot] = Array({element, n, Value(colour), font});
    return element;
}

// draw_set_font(font), left out when the font is the current one already (setting it again
// would change nothing): every card with a name sets the same font.
void set_draw_font(const Value& font)
{
    const int32_t current = Draw_GetFont();
    if (current >= 0 && font.is_number() && font.real() == double(current) && Font_Exists(current)) return;
    draw_set_font(font);
}

// The small font in the current language, as language_font answers it: within one pass of the
// card draw manager it is asked once (no card's draw changes the language), outside one every
// time.
const Value& small_font()
{
    static Value kept;
    static uint64_t kept_pass = 0;
    static bool held = false;
    const game::ViewReach* pass = game::drawing_reach();
    if (pass == nullptr || !held || kept_pass != pass->pass) {
        kept = game::language_font(knl_asset::font::fSmall);
        held = pass != nullptr;
        if (pass != nullptr) kept_pass = pass->pass;
    }
    return kept;
}

// A stored text element, drawn at a point.
void draw_element(const Value& element, const Value& px, const Value& py) { folio_draw::Element(element, px, py); }
// The text element the card keeps in one of its variables, drawn at a point. The element is read
// as f[var] reads it: a struct the card holds itself, and no accessor property, is copied from its
// cell inline, as the general read ends up copying it; anything else is read the general way. A
// card's name is drawn so every frame, and the general read cost a tenth of the name's draw.
void draw_element(const Frame& f, const Var& var, const Value& px, const Value& py)
{
    const RValue* cell = card_step::own_cell(f, var);
    if (cell != nullptr && cell->Is(RValueKind::Object) && Value_AccessorObject(cell) == nullptr) {
        const Value element(*cell);
        folio_draw::Element(element, px, py);
        return;
    }
    folio_draw::Element(Value(f[var]), px, py);
}

// ---- the timer bar and production switch ----

// f[timerY] = f[timerYDefault], left out when the bar rests there already: both cells hold the
// very same number (its bits and flags), so the write would change nothing. Every card without
// a bar is drawn with it at rest, and the write through the general path cost it more than the
// rest of its bar's upkeep.
void rest_bar(Frame& f)
{
    const RValue* at = card_step::own_cell(f, timerY);
    const RValue* rest = card_step::own_cell(f, timerYDefault);
    if (at != nullptr && rest != nullptr && at->Is(RValueKind::Number) && rest->Is(RValueKind::Number) &&
        at->flags == rest->flags && std::memcmp(&at->real, &rest->real, sizeof at->real) == 0)
        return;
    f[timerY] = f[timerYDefault];
}

void bar_and_switch(Frame& f, const Card& c)
{
    const Value lift = c.lift(f);
    if (is_void_king(c)) f[timerYEnd] = f[timerYDefault] - 50 - 80;

    const bool shows = c.timer_(f) > 0 || (is_type(c, "City") && !is_key(c, "cVoidNest") && !is_key(c, "cVoidHive")) ||
                       (is_key(c, "cTempleOfRites") && f[templeActiveTimer] > 0);
    if (!shows) {
        rest_bar(f);
        f[timerTimer] = 0;
    } else {
        if (c.placed(f)) {
            const Value length = f[timerLength];
            const Value position = length > 0 ? Value(f[timerTimer]) / length : Value(1);
            f[timerY] = twerp(3, f[timerYDefault], f[timerYEnd], position, Value());
            f[timerTimer] = f[timerTimer] + 1;
        } else {
            f[timerY] = f[timerYEnd];
        }
        if (c.collapsed) f[timerY] = f[timerY] + 74;
        const Value ty = f[timerY];
        if (!c.collapsed)
            draw_sprite_ext(sprite::sTimerBar, c.sub, c.x, ty + lift, c.xs, c.ys, c.angle, c_black, 0.3);

        const Value on = flag(f, productionToggled) ? 1 : 0;
        Value bar = sprite::sTimerBar;
        if (flag(f, timerPaused) || !flag(f, productionToggled)) {
            if (f[current_time] % 1000 >= 500) bar = sprite::sTimerBarPaused;
        }
        draw_sprite_ext(bar, on, c.x, ty, c.xs, c.ys, c.angle, c.blend, c.alpha);

        const Value full = sprite_get_width(sprite::sTimerBar) - 10;
        const Value fx = c.x - full * 0.5 * c.scale + 0.5;
        Value amount = f[timerStart] - c.timer_(f), maximum = f[timerStart];
        Value overlay = sprite::sTimerBarOverlay;
        Value fill = c_white;
        if (is_type(c, "City")) {
            amount = f[friendship];
            maximum = f[friendshipMax];
            const Value fs = f[friendshipState];
            if (fs == "Hostile") overlay = sprite::sBarOverlayHostile, fill = 4866269;
            else if (fs == "Neutral") overlay = sprite::sBarOverlayNeutral;
            else if (fs == "Friendly") overlay = sprite::sBarOverlayFriendly, fill = 10218802;
        }
        if (is_key(c, "cTempleOfRites")) {
            amount = f[templeActiveTimer];
            maximum = global[dayTimerMax];
            overlay = sprite::sBarOverlayRite;
        }
        const Value width = clamp(ratio(amount, maximum) * full, 0, 999);
        draw_sprite_ext(sprite::sBarFill, 0, fx, ty, width * c.scale, c.scale, c.angle, fill, c.alpha);
        draw_sprite_ext(overlay, c.sub, c.x, ty, c.xs, c.ys, c.angle, c.blend, c.alpha);
    }

    // The switch.
    static constexpr std::string_view k_switch_keys[] = {"cFatedHourglass3", "cMysticWorkflow3", "cGrandmasterAlchemist3",
                                                "cVoidLantern3"};
    bool has_switch = c.slot_(f) != -1 && c.placed(f) &&
                      (is_type(c, "Building") || is_type(c, "Blueprint")) &&
                      !in_global(c, nonProductionBuildings) && !in_global(c, riteCards);
    for (std::string_view k : k_switch_keys) has_switch = has_switch || is_key(c, k);
    has_switch = has_switch || (is_type(c, "Village") && !in_global(c, nonStandardVillages) &&
                                !is_key(c, "cBottleVillage"));
    if (!has_switch) {
        f[productionToggled] = true;
        return;
    }
    if (c.collapsed) return;

    Value b = f[timerY] - 26;
    if (!flag(c.timer_(f))) b = b - 20;
    const Value w = sprite_get_width(sprite::sProductionSwitch);
    const Value h = sprite_get_height(sprite::sProductionSwitch);
    const Value mx = k_camera[mouse_vector_x], my = k_camera[mouse_vector_y];
    if (point_in_rectangle(mx, my, c.x - w * 0.35, b - h * 0.45, c.x + w * 0.35, b + h * 0.45).truthy() &&
        !flag(global[playerPaused]) && !input_check(game::verb::CAMERA_PAN).truthy()) {
        draw_sprite_ext(sprite::sSwitchHoverRing, 0, c.x, b, c.scale * 1.35, c.scale * 1.35, c.angle, c_white,
                        c.alpha);
        if (input_check_pressed(game::verb::INTERACT).truthy()) {
            f[productionToggled] = !flag(f, productionToggled);
            sound_limiter(knl_asset::sound::sndCursor);
            if (is_type(c, "Village")) {
                const Value village = c.id;
                const Value now = f[productionToggled];
                With(object::oVillageSlot, [&] {
                    if (f[originVillage] != village || f[slottedBuildingID] == -1) return;
                    const Value building = f[slottedBuildingID];
                    if (building[type] == "Building" || building[type] == "Blueprint") building[productionToggled] = now;
                });
            }
        }
    }
    draw_sprite_ext(sprite::sProductionSwitch, 0, c.x, b + 6, c.xs, c.ys, c.angle, c_black, 0.3);
    draw_sprite_ext(sprite::sProductionSwitch, flag(f, productionToggled) ? 1 : 0, c.x, b, c.xs, c.ys, c.angle,
                    c.blend, c.alpha);
}

// ---- under the card ----

// ds_list_find_index(oGame.wonders_final_list, key) != -1, kept for the pass as the card
// tables' answers are: the list, like them, does not change while cards are drawn.
bool in_wonders(const Card& c)
{
    return kept_answer(c, wonders_final_list.id(), nullptr, [&] {
        return ds_list_find_index(Value(object::oGame)[wonders_final_list], c.key) != -1;
    });
}

bool glow_condition(Frame& f, const Card& c, bool flat)
{
    static constexpr std::string_view k_slot_glow[] = {"cFirstWaypoint", "cSecondWaypoint", "cThirdWaypoint",
                                              "cSunAltar",      "cMoonAltar",      "cFamiliarAstrologian",
                                              "cAncientWaypoint", "cChaosAltar"};
    bool slot_key = is_key(c, "cFamiliarPhoenix") && global[phoenixFiresOfIndustryID] != -1;
    for (std::string_view k : k_slot_glow) slot_key = slot_key || is_key(c, k);
    if (slot_key && flat && c.slot_(f) != -1 && c.placed(f)) {
        const Value village = c.slot_(f)[originVillage];
        if (instance_exists(village).truthy() && village[type] == "Village") return true;
    }
    if (in_wonders(c)) return true;
    if (in_global(c, gatewayCards) && c.placed(f)) return true;
    if (is_key(c, "cTempleOfRites") && (flag(global[riteOfCourageActive]) || flag(global[riteOfFateActive]) ||
                                        flag(global[riteOfAbundanceActive])))
        return true;
    return is_key(c, "cLighthouse");
}

void under_card(Frame& f, const Card& c)
{
    const bool flat = c.image_ys == 1;
    const Value lift = c.lift(f);

    // The view centre, as the draw pass read it when it is one.
    const game::ViewReach* pass = game::drawing_reach();
    const Value centre =
        pass != nullptr ? Value(pass->cx) : camera_get_view_x(f[view_camera][0]) + k_camera[view_width] * 0.5;
    const Value shift = clamp((centre - c.x) * 0.01, -10, 10);
    if (flat)
        draw_sprite_ext(sprite::sCardShadow, c.sub, c.x + shift, c.y + lift, c.image_xs * 0.99 * c.scale, c.ys,
                        c.angle, c.blend, c.alpha);
    if (flag(f, locked) && !flag(f, permaLocked))
        draw_sprite_ext(sprite::sSlotHighlight, c.sub, c.x, c.yz(), c.xs * 0.7, c.ys * 0.76, c.angle, c_black, c.alpha);
    if (glow_condition(f, c, flat)) {
        const Value p = pulse(1.05, 1.08);
        const Value colour = is_key(c, "cTempleOfRites") ? Value(16773136) : Value(c.colour);
        draw_sprite_ext(sprite::sCardGlow, c.sub, c.x, c.y, p, p, c.angle, colour, c.alpha);
    }
    if (in_global(c, superVoidKingCards)) {
        const Value p = pulse(1.05, 1.07);
        liquid_shader(sprite::sVoidGlow, c.x, c.y, p, p, c.colour);
    }
    if (is_key(c, "cCelestialLink") && flat && c.slot_(f) != -1 && global[celestialLinks] > 1) {
        const Value village = c.slot_(f)[originVillage];
        if (instance_exists(village).truthy() && village[villageCelestialLinkID] == c.id) {
            const Value p = pulse(1.05, 1.08);
            draw_sprite_ext(sprite::sCelestialLinkGlow, c.sub, c.x, c.y, p, p, c.angle, c.blend, c.alpha);
            link_connections_effect(Value(object::oGame)[celestial_link_id_list], 12925001);
        }
    }
    if (is_key(c, "cVoidShieldling") && ds_list_size(Value(object::oGame)[void_boss_id_list]) > 0)
        link_connections_effect(Value(object::oGame)[void_boss_id_list], 5646540);
    if (is_key(c, "cVoidBoss") && !flag(c.stackable_(f)) && c.placed(f)) {
        const Value p = pulse(1.16, 1.19);
        draw_sprite_ext(sprite::sVoidBossAura, c.sub, c.x, c.y, p * 1.05, p, c.angle, 5646540, c.alpha);
    }
    if (is_type(c, "Quest") && f[questTimer] < 1320) {
        const Value p = pulse(1.08, 1.11);
        draw_sprite_ext(sprite::sQuestGlow, c.sub, c.x, c.y, p, p, c.angle, c.blend, c.alpha);
    }
    if (flag(f, highlight) && flat) {
        const Value p = pulse(1.03, 1.06);
        const Value glow = is_void_king(c) ? Value(sprite::sVoidGlow) : Value(sprite::sCardGlow);
        draw_sprite_ext(glow, c.sub, c.x, c.y, p, p, c.angle, c.blend, c.alpha);
    }
    if ((is_type(c, "Village") || is_type(c, "City")) && !is_key(c, "cTempleOfRites")) {
        const Value pips = Value(f[villageSlots]) - 1;
        draw_sprite_ext(sprite::sVillageSlotPips, pips, c.x, c.y + lift, c.image_xs, c.image_ys, c.angle,
                        c_black, 0.3);
        draw_sprite_ext(sprite::sVillageSlotPips, pips, c.x, c.yz(), c.image_xs, c.image_ys, c.angle,
                        c.colour, c.alpha);
    }
}

// ---- the face ----

// What the face asks of the witch being played: whether she is the chaos, chef or phoenix
// witch, and which card is hers. Within one pass of the card draw manager the globals are read
// once (no card's draw changes them) while the card is an uncounted value, as an id is;
// outside a pass, or for any other value, they are read every time.
struct WitchFacts {
    bool chaos = false, chef = false, phoenix = false;
    Value card;
};

WitchFacts witch_facts()
{
    static WitchFacts kept;
    static uint64_t kept_pass = 0;
    static bool held = false;
    const game::ViewReach* pass = game::drawing_reach();
    if (pass != nullptr && held && kept_pass == pass->pass) return kept;
    WitchFacts now;
    const Value witch = global[currentWitch];
    now.chaos = witch == "chaos";
    now.chef = witch == "chef";
    now.phoenix = witch == "phoenix";
    now.card = global[witchCard];
    held = pass != nullptr && !RValue_IsCounted(now.card.raw());
    if (held) {
        kept = now;
        kept_pass = pass->pass;
    }
    return now;
}

// Whether a witch card draws the name band and her name as other cards do. The chaos, chef and
// phoenix witch cards are drawn with a picture of a whole card and draw no band over it; a witch
// card drawn with her card-table face (the celestial witch's, or a witch card that is not the
// player's) has a face like any card's, no bigger than its art, and takes the band round it.
// And a witch lying under another card of her stack shows only the strip along her top, which
// must say whose it is whatever her picture: without it a witch laid between a quest and a
// crystal showed an empty strip, or one the quest's face showed through, and seemed gone.
bool witch_named(Frame& f, const Card& c)
{
    const WitchFacts witch = witch_facts();
    const bool whole_card = same_id(c.id, witch.card) && (witch.chaos || witch.chef || witch.phoenix);
    return !whole_card || !same_id(c.top_(f), c.id);
}

void face(Frame& f, const Card& c)
{
    const bool is_collapsed = c.collapsed;
    if (is_collapsed)
        draw_sprite_ext(sprite::sCardCollapsedBacking, c.sub, c.x, c.yz(), c.xs * 1.07, c.ys * 1.07, c.angle, c.colour,
                        c.alpha);

    const WitchFacts witch = witch_facts();
    const bool chaos = witch.chaos, chef = witch.chef;
    // The familiars take the chaos or chef witch's art (kept on the card); the witch card's own
    // art is chosen below for the drawing only.
    if ((chaos || chef) && is_type(c, "Witch") && !is_key(c, "cWitch"))
        f[sprite_] = character_specific_sprites(c.key, f[sprite_]);
    Value art = card_step::own(f, sprite_);
    if (same_id(c.id, witch.card)) {
        if (chaos) art = sprite::sWitchChaos;
        else if (chef) art = sprite::sWitchChef;
        else if (witch.phoenix) art = sprite::sWitchPhoenix;
    }

    if (in_global(c, chestCards) || in_global(c, specialChestCards) || is_key(c, "cTradeHubSlot") ||
        is_key(c, "cIngredientStoreSlot") || is_key(c, "cTraderSlot")) {
        Value icon = sprite::sHeartSpark;
        Value factor = 1.2, colour = c_white;
        if (f[storageChestContains] != "") {
            icon = card_sprite_get(f[storageChestContains]);
            factor = 0.5;
            if (f[storageChestContainsCount] == 0) colour = c_gray;
        }
        if (f[tradeSlotKey] != -1) {
            icon = card_sprite_get(f[tradeSlotKey]);
            factor = 0.5;
        }
        draw_sprite_ext(icon, c.sub, c.x, c.yz() + 44 * c.scale, c.xs * factor, c.ys * factor, c.angle, colour,
                        c.alpha);
    }

    with_card(c, art);

    if (is_key(c, "cVoidWarningRed")) {
        Value w = ratio(global[dayTimer], global[dayTimerMax]) - 0.6;
        if (instance_exists(object::oEndOfDay).truthy()) w = 0.8;
        if (w > 0) draw_sprite_ext(sprite::sVoidWarningOverlay, c.sub, c.x, c.yz(), c.xs, c.ys, c.angle, c.blend, w);
    }
    if (is_key(c, "cTempleOfRites") && f[templeCooldownTimer] > 0) {
        const Value w = sprite_get_width(sprite::sTempleCooldownBar);
        const Value h = sprite_get_height(sprite::sTempleCooldownBar);
        draw_sprite_part_ext(sprite::sTempleCooldownBar, c.sub, 0, 0,
                             ratio(f[templeCooldownTimer], f[templeCooldownTimerStart]) * w, h,
                             c.x - w * 0.5 * c.scale, c.yz() - 49, c.xs, c.ys, -1, c.alpha);
    }
    const bool top = !is_collapsed && same_id(c.top_(f), c.id);
    if (top && f[questTimer] > 0 && !is_key(c, "cAncientQuest0") && !is_key(c, "cAncientQuest1") &&
        !is_key(c, "cAncientQuest2") && !is_key(c, "cCouncilQuestGoldenWonder")) {
        with_card(c, sprite::sQuestTimerFrame, c_white);
        const Value full = sprite_get_width(sprite::sTimerBar) - 8;
        const Value fx = c.x - full * 0.5 * c.scale;
        // The card carries no sprite of its own (its art is drawn here), so sprite_height reads 0
        // and the bar would fall to the card's middle, its seconds under the quest's icon. The
        // card is measured as the rules measure it, by its mask, so the bar lies under the name.
        const Value q = c.y - card_step::sprite_size(f, true) * 0.5 * c.scale + f[cardNameplateHeight] + 5;
        const Value width = clamp(ratio(f[questTimer], f[questTimerStart]) * full, 0, 999);
        draw_sprite_ext(sprite::sBarFill, 0, fx, q - c.z, width * c.scale, c.scale, c.angle, c_white, c.alpha);
        const Value seconds = Value(f[questTimer]) / 60;
        const Value text = folio(Value("[") + set_font_string(knl_asset::font::fSmall) + "][fa_center][fa_top][c_white]" +
                                 string_format(seconds, -1, 1) + "s");
        text[m_transform](1, 1, c.angle);
        text[m_draw](c.x, q - c.z + 15);
    }
    if (top) {
        if (is_key(c, "cExplore1")) with_card(c, sprite::sExploreOverlay1);
        if (is_key(c, "cExplore2")) with_card(c, sprite::sExploreOverlay2);
        if (is_key(c, "cExplore3")) with_card(c, sprite::sExploreOverlay3);
    }
    if ((!is_key(c, "cWitch") || witch_named(f, c)) && !is_type(c, "Pack") && !is_void_king(c) &&
        !is_key(c, "cVoidWarning") && !is_key(c, "cVoidWarningRed"))
        with_card(c, sprite::sCardFrame, c.colour);
}

// ---- statistics, texts, icons and flash ----

struct CityIcons {
    std::string_view key;
    double left;
    double right;
};
const CityIcons k_city_icons[] = {
    {"cFaerieCity1", sprite::sCityIconSun, sprite::sCityIconCapital},
    {"cFaerieCity2", sprite::sCityIconLeaf, sprite::sCityIconSun},
    {"cFaerieCity3", sprite::sCityIconStar, sprite::sCityIconLeaf},
    {"cFaerieCity4", sprite::sCityIconLeaf, sprite::sCityIconStar},
    {"cFaerieCity5", sprite::sCityIconStar, sprite::sCityIconLantern},
    {"cFaerieCapital", sprite::sCityIconCapital, sprite::sCityIconCrown},
};

void statistics(Frame& f, const Card& c)
{
    const bool void_king = is_void_king(c);
    const bool flat = c.image_ys == 1;
    const bool in_combat = c.timer_(f) > 0 && is_type(c, "Enemy") && !void_king;
    const Value n = c.y - 75 - c.z;
    Value r = in_combat ? n - 75.5 : c.yz();
    if (void_king) r = r + 80;
    const Value h = in_combat ? c.x + 36 : c.x;
    const Value a = in_combat ? c.x - 36 : c.x;
    const bool still = f[wiggleAmount] == 0;

    if (flag(f, frozen))
        draw_sprite_ext(sprite::sFrozenOverlay, c.sub, c.x, c.yz(), c.xs, void_king ? c.ys * 1.8 : c.ys, c.angle,
                        c.blend, c.alpha);
    const bool named = flat && (!is_key(c, "cWitch") || witch_named(f, c)) && !is_type(c, "Pack") && !void_king;
    const bool shows_stats = flat && (!text_equals(c.state_(f), "stacked") || same_id(c.top_(f), c.id) || is_type(c, "Enemy")) &&
                             !in_global(c, summonFamiliarPortals);
    // The value is read only of a card that shows its statistics, as it always was.
    const Value worth = shows_stats ? Value(f[value]) : Value(-1);
    const bool shows_value =
        shows_stats && worth != -1 && worth != 0 &&
        ((!is_key(c, "cStorageChest") && !is_key(c, "cMagnetChest")) || f[storageChestContainsCount] == 0) &&
        !in_global(c, lockedIntoSlotCards) && !flag(f, folioCacheValue);
    // The value badge lies at the card's foot and the name at its head, clear of each other: the
    // badge is drawn first, so that the name and the value, both from the small font's page,
    // follow one another in one batch instead of the badge's page coming between them.
    if (shows_value) with_card(c, sprite::sBadgeValue, c.colour);
    if (named) {
        set_draw_font(small_font());
        if (!flag(f, folioCacheName)) draw_element(f, nameString, c.x, n);
    }
    if (shows_stats) {
        const bool kingly = !void_king || flag(c.stackable_(f));
        const bool boss_ok = !is_key(c, "cVoidBoss") || flag(c.stackable_(f));
        if (shows_value) draw_element(f, valueString, c.x - 50, c.y + 74.5 - c.z);
        const Value health = f[hp];
        if (health != -1 && health != 0 && (!is_type(c, "City") || f[friendshipState] == "Hostile") && boss_ok &&
            kingly && !in_global(c, attackSpellsList)) {
            at(c, sprite::sBadgeHP, h, r, c.colour);
            if (still && !flag(f, folioCacheHP)) draw_element(f, hpString, h + 50, r + 74.5);
        }
        const Value shield = f[armor];
        if (shield > 0 && (is_type(c, "Witch") || is_type(c, "Enemy"))) {
            at(c, sprite::sBadgeArmor, h, r - 35, c.colour);
            if (still) draw_element(kept_number_text(f, k_armor_text, shield, "[c_white]"), h + 50, r + 74.5 - 35);
        }
        const Value strength = f[attack];
        if (strength > 0 && boss_ok && kingly) {
            at(c, sprite::sBadgeAttack, a, r + 1, c.colour);
            const bool bramble = is_key(c, "cFamiliarBramblepelt") || is_key(c, "cVoidBramble");
            const char* tag = "[c_white]";
            const Value bonus = f[attackBonus];
            const Value weakness = f[weakened];
            if (bonus > 0) tag = "[#32ED9B]";
            else if (shield > 0 && bramble) tag = "[#32ED9B]";
            if (weakness > 0) tag = "[c_red]";
            Value shown = strength + bonus - weakness;
            if (bramble) shown = shown + shield;
            if (still) draw_element(kept_number_text(f, k_attack_text, shown, tag), a - 51, r + 74.5);
        }
        if (flag(f, weakened)) at(c, sprite::sWeakenedIcon, c.x - 36, n - 28, c.colour);
        if (flag(f, marked)) at(c, sprite::sMarkedIcon, c.x + 36, n - 32, c.colour);
        if (f[hasteTimer] > 0) {
            at(c, sprite::sHasteIcon, c.x + 36, n - 32 + 46, c.colour);
            const Value w = sprite_get_width(sprite::sHasteBar);
            const Value hh = sprite_get_height(sprite::sHasteBar);
            draw_sprite_part_ext(sprite::sHasteBar, c.sub, 0, 0, ratio(f[hasteTimer], f[hasteTimerStart]) * w, hh,
                                 c.x + sprite_get_width(sprite::sCardFrame) * 0.5 * c.scale - 16, n + 67, c.xs, c.ys,
                                 c.colour, c.alpha);
        }
        static constexpr std::string_view k_sanctums[] = {"cWitchsSanctumArmor",  "cWitchsSanctumAttack",
                                                 "cChefSanctumArmor",    "cChefSanctumAttack",
                                                 "cChaosSanctumArmor",   "cChaosSanctumAttack",
                                                 "cPhoenixSanctumArmor", "cPhoenixSanctumAttack"};
        bool sanctum = false;
        for (std::string_view k : k_sanctums) sanctum = sanctum || is_key(c, k);
        if (is_type(c, "Building") && !sanctum && !in_global(c, gatewayCards) && !in_global(c, recordCards))
            with_card(c, sprite::sCardGemHeart, c.colour);
        if (is_type(c, "Quest")) draw_quest_icons();
        if (is_type(c, "City") && f[friendshipState] != "Hostile" && !is_key(c, "cVoidNest") &&
            !is_key(c, "cVoidHive") && !is_key(c, "cAncientEmpire")) {
            Value left = sprite::sCityIconSun, right = sprite::sCityIconMoon;
            for (const CityIcons& icons : k_city_icons)
                if (is_key(c, icons.key)) left = icons.left, right = icons.right;
            at(c, left, c.x - 51, c.y + 74.5 - c.z, c_white);
            at(c, right, c.x + 12, c.y + 74.5 - c.z, c_white);
            with_card(c, sprite::sCityBadge, c_white);
            if (!flag(f, folioCacheFaerieSellValue)) draw_element(f, faerieSellValueString, c.x + 50, c.y + 74.5 - c.z);
        }
        if (f[storageChestContainsCount] > 0) {
            at(c, sprite::sBadgeChestCount, c.x, c.yz() - 1, c.colour);
            if (still && !flag(f, folioCacheChestCount)) {
                draw_element(f, chestCountShadowString, c.x + 50, c.y + 74.5 + 2 - c.z);
                draw_element(f, chestCountString, c.x + 50, c.y + 74.5 - c.z);
            }
        }
        if ((is_key(c, "cVoidBoss") ||
             ((is_key(c, "cVoidKing2") || is_key(c, "cSuperVoidKing2")) && f[currentHP] > 0)) &&
            !flag(c.stackable_(f))) {
            const Value crown = c.y + 74.5 + (void_king ? 80 : 0);
            draw_sprite_ext(sprite::sBossCrown, c.sub, c.x, crown - c.z, c.image_xs * 0.7, c.image_ys * 0.7,
                            c.angle, c_white, c.alpha);
        }
        if (is_key(c, "cTradeHubSlot") || is_key(c, "cIngredientStoreSlot") || is_key(c, "cTraderSlot")) {
            const Value icon = is_key(c, "cIngredientStoreSlot") ? Value(sprite::sIngredientSlotIcon)
                                                                  : Value(sprite::sTradeSlotIcon);
            at(c, icon, c.x, c.yz() - 27, c_white);
            draw_element(kept_number_text(f, k_trade_slot_text, f[tradeSlotValue], "[c_white]"), c.x, c.yz() - 27);
        }
        if (is_key(c, "cChaosGatewaySlot")) {
            at(c, sprite::sGatewayCost, h + 50, r + 74.5, c_white);
            draw_element(kept_number_text(f, k_gateway_cost_text, global[chaosGatewayCost], "[c_white]"), h + 50,
                         r + 74.5);
        }
        if (is_key(c, "cFamiliarPhoenix")) {
            const Value mood = f[happiness];
            Value icon = sprite::sPhoenixMoodBad;
            if (mood > 25) icon = sprite::sPhoenixMoodPlain;
            if (mood > 50) icon = sprite::sPhoenixMoodGood;
            if (mood > 85) icon = sprite::sPhoenixMoodGreat;
            at(c, icon, a, r + 1, c_white);
        }
    }
    if (f[flashAlpha] > 0) {
        f[flashAlpha] = approach(f[flashAlpha], 0, 0.2);
        // The fade ends at 0: a flash that reaches it draws nothing rather than a negative alpha.
        if (f[flashAlpha] > 0) draw_sprite_ext(f[flashSprite], c.sub, c.x, c.yz(), c.xs, c.ys, c.angle, c.blend,
                                               f[flashAlpha]);
    }
}

} // namespace

KNL_EVENT(oCard, Draw, 0)
{
    const Card c = read_card(f);
    if (flag(f, flipping)) {
        with_card(c, sprite::sCardBack);
        return;
    }
    bar_and_switch(f, c);
    if (!c.collapsed) under_card(f, c);
    face(f, c);
    if (!c.collapsed) statistics(f, c);
}

namespace {

// The texture entry a sprite draws for a sub-image, or null when it draws anything else (a page,
// a vector or skeleton sprite, nine slices).
const TPE* frame_entry(const Value& spr, const Value& sub, int32_t* xorigin, int32_t* yorigin)
{
    const CSprite* s = Sprite_AtIndex(whole(spr));
    if (s == nullptr || s->frameCount <= 0 || s->spriteType != k_sprite_bitmap || s->nineSlice != nullptr ||
        s->frameTPEs == nullptr)
        return nullptr;
    const float at = std::floor(Real(sub).v);
    if (!(at > -2147483648.0f && at < 2147483648.0f)) return nullptr;
    const intptr_t texture = s->GetTexture(s->WrapFrame(int32_t(at)));
    if (texture == -1 || (texture >= 0 && texture <= intptr_t(TexturePage_Count()))) return nullptr;
    *xorigin = s->xOrigin;
    *yorigin = s->yOrigin;
    return reinterpret_cast<const TPE*>(texture);
}

// Rectangles about a card's centre, in the pixels of its art: the picture's middle (the 256 by 256
// picture fills the frame's window, whose edge both soften), and the frame's bands round the
// window inside its rounded corners.
const HiddenRect k_picture_middle = {-126, -126, 126, 126};
const HiddenRect k_frame_bands[] = {
    {-148, -172, 148, -131},
    {-148, 131, 148, 172},
    {-148, -131, -131, 131},
    {131, -131, 148, 131},
};

} // namespace

int game::card_cover_rects(Frame& f, HiddenRect* out, int most)
{
    if (flag(f, flipping)) return 0;
    const Card c = read_card(f);
    // Exactly so, with no tolerance: an alpha a hair below 1 draws a byte below 255.
    auto exactly = [](const Value& v, double want) { return v.is_number() && v.real() == want; };
    if (c.collapsed || !exactly(c.image_xs, 1) || !exactly(c.image_ys, 1) || !exactly(c.angle, 0) ||
        !exactly(c.alpha, 1))
        return 0;
    if (!c.scale.is_number() || !(c.scale.real() > 0) || !c.x.is_number() || !c.y.is_number() || !c.z.is_number())
        return 0;
    // The face as face() draws it: the sprite and the frame over it, both in the card's place.
    if (is_type(c, "Witch") || is_type(c, "Pack") || is_void_king(c) || is_key(c, "cWitch") ||
        is_key(c, "cVoidWarning") || is_key(c, "cVoidWarningRed") || same_id(c.id, witch_facts().card))
        return 0;
    const float s = Real(c.scale).v, x = Real(c.x).v, y = Real(c.yz()).v;
    int n = 0;
    auto add = [&](const Value& spr, const HiddenRect& r) {
        int32_t ox = 0, oy = 0;
        const TPE* entry = frame_entry(spr, c.sub, &ox, &oy);
        if (n == most || entry == nullptr) return;
        if (!TPE_OpaqueOver(entry, r.left + float(ox), r.top + float(oy), r.right + float(ox), r.bottom + float(oy)))
            return;
        out[n++] = {x + r.left * s, y + r.top * s, x + r.right * s, y + r.bottom * s};
    };
    add(card_step::own(f, sprite_), k_picture_middle);
    for (const HiddenRect& r : k_frame_bands) add(sprite::sCardFrame, r);
    return n;
}

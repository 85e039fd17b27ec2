// oCardDrawManager: draws every card of the board. Cards are left out of the engine's draw pass;
// each frame the manager gathers them afresh, sorts them back to front and runs the draw event of
// those near the view centre, so a card far away is neither drawn nor has its display state
// advanced. The reach grows by 0.15 view widths for every whole 70 of camera distance. A card
// another lies on is drawn less what that card's face will paint over it.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/instance.h"
#include "engine/draw/hidden_area.h"
#include "engine/draw/texture_page.h"
#include "engine/object/instance_commands.h"
#include "engine/script/knl/knl.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"
#include "game/objects/card_draw_order.h"
#include "game/objects/oCard/card_cover.h"
#include "game/scripts/utilities/view_reach.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var depth{"depth"}, cardBelow{"cardBelow"};

Fn texture_is_ready{"texture_is_ready"};
Fn texture_prefetch{"texture_prefetch"};

// What cards draw round themselves only at some moments: the shadow and glows of a stack taken
// up and of the cards it may be laid on, and the highlights of locked cards and slots.
const int32_t k_moment_sprites[] = {
    knl_asset::sprite::sCardShadow, knl_asset::sprite::sSlotHighlight,     knl_asset::sprite::sCardGlow,
    knl_asset::sprite::sQuestGlow,  knl_asset::sprite::sCelestialLinkGlow, knl_asset::sprite::sVoidBossAura,
    knl_asset::sprite::sVoidGlow,
};

// The texture page of a sprite's first frame, or -1.
int32_t sprite_page(int32_t sprite)
{
    const CSprite* s = Sprite_AtIndex(sprite);
    if (s == nullptr) return -1;
    const intptr_t texture = s->GetTexture(0);
    if (texture == -1) return -1;
    // A value up to the number of pages is a page id, anything else an entry.
    if (texture >= 0 && texture <= intptr_t(TexturePage_Count())) return int32_t(texture);
    return reinterpret_cast<const TPE*>(texture)->page;
}

// Puts the pages of those sprites on the device before the board draws a card. Without it the
// page of the glow round a stack's targets was first needed in the frame a stack is taken up,
// and was decoded and uploaded inside that frame, which then took ten times the rest of it.
// Asking whether a page is ready costs little, so it is asked every frame, and a page is sent
// up once, in the first frame the board draws its cards.
void prefetch_moment_pages()
{
    for (const int32_t sprite : k_moment_sprites) {
        const int32_t page = sprite_page(sprite);
        if (page >= 0 && !texture_is_ready(page).truthy()) texture_prefetch(page);
    }
}

// The id of the instance a value names (an instance reference, or a number at or above 0), else -1.
int32_t named_id(const Value& v)
{
    const RValue& r = v.raw();
    if (r.Is(RValueKind::Ref)) return int32_t(r.v32);
    if (r.Is(RValueKind::Number) && r.real >= 0 && r.real < 2147483648.0) return int32_t(r.real);
    return -1;
}

// What a card's draw leaves out: the rectangles the face of the card lying on it paints over.
struct Cover {
    std::array<HiddenRect, 5> rects;
    int count = 0;
};

// The covers of the cards found, by their place among them. A card's draw may leave out what the
// card on it (the card whose cardBelow it is) paints: that card is drawn after it and within the
// reach, and paints those rectangles opaque whatever is under them (game::card_cover_rects), so
// nothing drawn there before it shows.
std::vector<Cover> covers(Frame& f, const std::vector<CInstance*>& found, const std::vector<uint32_t>& order,
                          const game::ViewReach& reach)
{
    std::vector<Cover> out(found.size());
    std::vector<size_t> position(found.size());
    for (size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
    std::unordered_map<int32_t, size_t> by_id;
    for (size_t i = 0; i < found.size(); ++i) by_id.emplace(found[i]->m_id, i);
    for (size_t at = 0; at < found.size(); ++at) {
        With(Value::Ref(k_RefInstance, found[at]->m_id), [&] {
            const auto below = by_id.find(named_id(Value(f[cardBelow])));
            if (below == by_id.end() || below->second == at || position[below->second] >= position[at]) return;
            Cover& cover = out[below->second];
            if (cover.count > 0 || !game::within_reach(f, reach)) return;
            cover.count = game::card_cover_rects(f, cover.rects.data(), int(cover.rects.size()));
        });
    }
    return out;
}

// The hidden rectangles named for as long as one card draws.
struct HidingWhile {
    explicit HidingWhile(const Cover& c)
    {
        if (c.count > 0) Draw_SetHiddenRects(c.rects.data(), c.count);
    }
    ~HidingWhile() { Draw_ClearHiddenRects(); }
    HidingWhile(const HidingWhile&) = delete;
    HidingWhile& operator=(const HidingWhile&) = delete;
};

} // namespace

KNL_EVENT(oCardDrawManager, Draw, 0)
{
    // var cards = [], i = 0;
    // while (i < instance_number(oCard)) { array_push(cards, instance_find(oCard, i)); i += 1; }
    // array_sort(cards, function(a, b) { return b.depth - a.depth; });
    // array_foreach(cards, function(card) { with (card) { ... if (d < r) event_perform(ev_draw, 0); } });
    // Nothing in the gathering loop makes or ends an instance, so the count and the cards found
    // are those of one moment: they are taken in one walk. The sort gives the array sort's own
    // order, over the cards' positions with their depths read once (not run where it would leave
    // them as found, and counted by depth where the depths are whole), and the walk draws each
    // card through a with block of its own, as the method would.
    prefetch_moment_pages();
    const int32_t object = knl_asset::object::oCard;
    const int32_t count = Command_InstanceNumber(object);
    std::vector<CInstance*> found;
    Command_InstanceFindAll(f.self_instance(), f.other_instance(), object, &found);
    if (found.size() > size_t(count)) found.resize(size_t(count));
    // instance_find answers noone past the instances it finds, and the sort's comparison then
    // reads noone's depth: the error the script would raise.
    if (size_t(count) > found.size() && count >= 2) (void)Value(Value(-4)[depth]);
    std::vector<double> depths(found.size());
    std::vector<uint32_t> order(found.size()), scratch(found.size());
    for (size_t i = 0; i < found.size(); ++i) depths[i] = double(found[i]->m_depth);
    game::card_draw_order::Sort(order, scratch, depths);

    // Drawing a card never moves the camera, so the view's centre and reach are read once.
    const game::ViewReach reach = game::view_reach_now(f);
    // (Where no pixel is shaded, as on the null device, nothing is worked out.)
    const std::vector<Cover> cover = Draw_HidingPays() ? covers(f, found, order, reach) : std::vector<Cover>(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        const size_t at = order[i];
        const HidingWhile hiding(cover[at]);
        With(Value::Ref(k_RefInstance, found[at]->m_id), [&] { game::draw_within(f, reach); });
    }
}

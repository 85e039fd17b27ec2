// The clip renderer. Each actor is drawn once at its own size; every frame then places it where
// its key frames put it, faded and scaled, over the clip's background.
#include "tools/artgen/clip.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>

#include "tools/artgen/lettering.h"
#include "tools/artgen/recipe_json.h"

namespace artgen {

namespace {

struct Key {
    float frame = 0, x = 0, y = 0, alpha = 1, scale = 1;
};

struct Actor {
    Canvas picture{1, 1};
    std::vector<Key> keys;
    float first = -1e9f, last = 1e9f;            // frames it is shown
    std::vector<std::pair<float, float>> reveal;  // (frame, fraction from the left)
};

float ease(float t) { return t * t * (3 - 2 * t); }

// A value that follows (frame, value) pairs, eased between them and held beyond them.
template <class T, class Get>
float follow(const std::vector<T>& keys, float frame, Get get)
{
    if (frame <= keys.front().first) return get(keys.front());
    for (size_t i = 1; i < keys.size(); ++i)
        if (frame <= keys[i].first) {
            const float span = keys[i].first - keys[i - 1].first;
            const float t = span > 0 ? ease((frame - keys[i - 1].first) / span) : 1;
            return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * t;
        }
    return get(keys.back());
}

bool colour_of(json_object* o, const char* key, const std::string& fallback, Colour* out)
{
    return parse_colour(json_text(o, key, fallback), out);
}

// A picture scaled into a canvas with bilinear filtering, each colour part times the tint's, as
// the board's sprite drawing blends a sprite with a colour.
void draw_picture(Canvas& c, const ClipPicture& p, float left, float top, float width, float height,
                  const Colour& tint = Colour{1, 1, 1, 1})
{
    for (int32_t y = std::max(0, int32_t(top)); y < std::min(c.height(), int32_t(std::ceil(top + height))); ++y)
        for (int32_t x = std::max(0, int32_t(left)); x < std::min(c.width(), int32_t(std::ceil(left + width))); ++x) {
            const float u = (float(x) + 0.5f - left) / width * float(p.width) - 0.5f;
            const float v = (float(y) + 0.5f - top) / height * float(p.height) - 0.5f;
            if (u < -0.5f || v < -0.5f || u > float(p.width) - 0.5f || v > float(p.height) - 0.5f) continue;
            const int32_t u0 = std::clamp(int32_t(std::floor(u)), 0, p.width - 1), v0 = std::clamp(int32_t(std::floor(v)), 0, p.height - 1);
            const int32_t u1 = std::min(u0 + 1, p.width - 1), v1 = std::min(v0 + 1, p.height - 1);
            const float fu = std::clamp(u - float(u0), 0.0f, 1.0f), fv = std::clamp(v - float(v0), 0.0f, 1.0f);
            float px[4] = {0, 0, 0, 0};
            const float w[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
            const int32_t at[4] = {v0 * p.width + u0, v0 * p.width + u1, v1 * p.width + u0, v1 * p.width + u1};
            for (int k = 0; k < 4; ++k) {
                const uint8_t* s = &p.rgba[size_t(at[k]) * 4];
                const float a = float(s[3]) / 255.0f;
                for (int ch = 0; ch < 3; ++ch) px[ch] += w[k] * a * float(s[ch]) / 255.0f;
                px[3] += w[k] * a;
            }
            if (px[3] <= 0) continue;
            c.blend(x, y, Colour{px[0] / px[3] * tint.r, px[1] / px[3] * tint.g, px[2] / px[3] * tint.b, 1}, px[3]);
        }
}

void draw_text(Canvas& c, const std::string& text, const Colour& ink, float outline, float left, float top, float width, float height)
{
    LetteringMask mask;
    std::string why;
    const float margin = std::ceil(outline);
    if (!set_lettering(find_font_file("DejaVuSans-Bold.ttf"), text, width - 2 * margin, height - 2 * margin, &mask, &why)) return;
    const int32_t x0 = int32_t(std::lround(left + width * 0.5f - float(mask.width) * 0.5f));
    const int32_t y0 = int32_t(std::lround(top + height * 0.5f - float(mask.height) * 0.5f));
    const int32_t reach = int32_t(margin);
    for (int32_t y = -reach; y < mask.height + reach; ++y)
        for (int32_t x = -reach; x < mask.width + reach; ++x) {
            if (x0 + x < 0 || y0 + y < 0 || x0 + x >= c.width() || y0 + y >= c.height()) continue;
            if (outline > 0) {
                float edge = 0;
                for (int32_t dy = -reach; dy <= reach; ++dy)
                    for (int32_t dx = -reach; dx <= reach; ++dx)
                        if (std::hypot(float(dx), float(dy)) <= outline + 0.5f) edge = std::max(edge, mask.at(x + dx, y + dy));
                if (edge > 0) c.blend(x0 + x, y0 + y, Colour{0.1f, 0.07f, 0.12f, 1}, edge);
            }
            const float v = mask.at(x, y);
            if (v > 0) c.blend(x0 + x, y0 + y, ink, v);
        }
}

// A card as the board draws it, from the board's own sprites: its picture on the middle, the card
// frame over it in the card's colour, its name on the frame's band and its badges with their
// numbers in the lower corners. The board lays these out on a 300 x 400 card; the actor's canvas
// holds that card scaled to fit, centred. A witch card drawn whole is its picture and badges only.
bool draw_card(Canvas& c, const ClipCard& card, const ClipSources& sources, std::string* error)
{
    const auto picture = [&](const std::string& sprite, ClipPicture* out) {
        if (sources.sprite && sources.sprite(sprite, 0, out)) return true;
        if (error) *error = "no picture " + sprite;
        return false;
    };
    const float k = std::min(float(c.width()) / 300.0f, float(c.height()) / 400.0f);
    const float left = (float(c.width()) - 300 * k) * 0.5f, top = (float(c.height()) - 400 * k) * 0.5f;
    // A sprite of the board's card laid on it by its centre, at its own size on the 300 x 400 card.
    const auto lay = [&](const ClipPicture& p, const Colour& tint) {
        const float w = float(p.width) * k, h = float(p.height) * k;
        draw_picture(c, p, left + 150 * k - w * 0.5f, top + 200 * k - h * 0.5f, w, h, tint);
    };
    ClipPicture face, frame;
    if (!picture(card.sprite, &face)) return false;
    const Colour plain{1, 1, 1, 1};
    lay(face, plain);
    if (!card.whole) {
        if (!picture("sCardFrame", &frame)) return false;
        lay(frame, card.colour);
        draw_text(c, card.name, plain, 1, left + 24 * k, top + 14 * k, 252 * k, 44 * k);
    }
    // The badges, tinted with the card's colour, their numbers on their circles (centres as
    // fractions of the card).
    const struct Badge {
        const char* sprite;
        int number;
        float x, y;
    } badges[] = {{"sBadgeValue", card.value, 0.1667f, 0.8725f},
                  {"sBadgeHP", card.hp, 0.8333f, 0.8725f},
                  {"sBadgeAttack", card.attack, 0.16f, 0.8675f}};
    for (const Badge& b : badges) {
        if (b.number <= 0) continue;
        ClipPicture badge;
        if (!picture(b.sprite, &badge)) return false;
        lay(badge, card.colour);
        const float side = 60 * k;
        draw_text(c, std::to_string(b.number), plain, 1, left + 300 * k * b.x - side * 0.5f, top + 400 * k * b.y - side * 0.5f,
                  side, side);
    }
    return true;
}

bool make_actor(json_object* a, const ClipSources& sources, const std::string& witch_art, Actor* out, std::string* error)
{
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    const std::vector<double> size = json_numbers(a, "size");
    if (size.size() != 2 || size[0] < 1 || size[1] < 1 || size[0] > 2048 || size[1] > 2048) return fail("\"size\" is [width, height]");
    out->picture = Canvas(int32_t(size[0]), int32_t(size[1]));
    Canvas& c = out->picture;
    const float w = float(c.width()), h = float(c.height());
    json_object* v = nullptr;
    if (json_object_object_get_ex(a, "card", &v)) {
        ClipCard card;
        const std::string key = json_object_get_string(v);
        if (!sources.card || !sources.card(key, &card)) return fail("no card " + key);
        if (key == "cWitch" && !witch_art.empty()) card.sprite = witch_art, card.whole = true;
        if (!draw_card(c, card, sources, error)) return false;
    } else if (json_object_object_get_ex(a, "sprite", &v)) {
        ClipPicture p;
        if (!sources.sprite || !sources.sprite(json_object_get_string(v), int(json_number(a, "frame", 0)), &p))
            return fail(std::string("no sprite ") + json_object_get_string(v));
        draw_picture(c, p, 0, 0, w, h);
    } else if (json_object_object_get_ex(a, "text", &v)) {
        Colour ink;
        if (!colour_of(a, "colour", "#FFFFFF", &ink)) return fail("bad \"colour\"");
        draw_text(c, json_object_get_string(v), ink, float(json_number(a, "outline", 2)), 0, 0, w, h);
    } else if (json_object_object_get_ex(a, "rect", &v)) {
        Paint p;
        if (!parse_colour(json_object_get_string(v), &p.from)) return fail("bad \"rect\" colour");
        const float r = float(json_number(a, "radius", 0));
        c.fill(0, 0, w, h, [&](float x, float y) { return sd_round_rect(x, y, 0, 0, w, h, r); }, p);
    } else if (json_object_object_get_ex(a, "ring", &v)) {
        Paint p;
        if (!parse_colour(json_object_get_string(v), &p.from)) return fail("bad \"ring\" colour");
        const float half = float(json_number(a, "width", 2)) * 0.5f;
        c.fill(0, 0, w, h, [&](float x, float y) { return std::fabs(sd_ellipse(x, y, w * 0.5f, h * 0.5f, w * 0.5f - half, h * 0.5f - half)) - half; }, p);
    } else {
        return fail("an actor is a card, sprite, text, rect or ring");
    }
    json_object* keys = nullptr;
    if (!json_object_object_get_ex(a, "keys", &keys) || json_object_array_length(keys) == 0) return fail("\"keys\" are missing");
    for (size_t i = 0; i < json_object_array_length(keys); ++i) {
        json_object* k = json_object_array_get_idx(keys, i);
        const size_t n = json_object_is_type(k, json_type_array) ? json_object_array_length(k) : 0;
        if (n < 3) return fail("a key is [frame, x, y, alpha, scale]");
        auto at = [&](size_t j, float fallback) { return j < n ? float(json_object_get_double(json_object_array_get_idx(k, j))) : fallback; };
        out->keys.push_back({at(0, 0), at(1, 0), at(2, 0), at(3, 1), at(4, 1)});
        if (i > 0 && out->keys[i].frame < out->keys[i - 1].frame) return fail("keys go forward in frames");
    }
    const std::vector<double> show = json_numbers(a, "show");
    if (show.size() == 2) out->first = float(show[0]), out->last = float(show[1]);
    json_object* reveal = nullptr;
    if (json_object_object_get_ex(a, "reveal", &reveal))
        for (size_t i = 0; i < json_object_array_length(reveal); ++i) {
            json_object* k = json_object_array_get_idx(reveal, i);
            if (json_object_array_length(k) != 2) return fail("a reveal is [frame, fraction]");
            out->reveal.emplace_back(float(json_object_get_double(json_object_array_get_idx(k, 0))),
                                     float(json_object_get_double(json_object_array_get_idx(k, 1))));
        }
    return true;
}

// The actor at a frame, composited onto the frame's canvas.
void place(const Actor& a, float frame, Canvas& c)
{
    if (frame < a.keys.front().frame || frame < a.first || frame > a.last) return;
    std::vector<std::pair<float, const Key*>> keyed;
    for (const Key& k : a.keys) keyed.emplace_back(k.frame, &k);
    const float x = follow(keyed, frame, [](const auto& p) { return p.second->x; });
    const float y = follow(keyed, frame, [](const auto& p) { return p.second->y; });
    const float alpha = follow(keyed, frame, [](const auto& p) { return p.second->alpha; });
    const float scale = follow(keyed, frame, [](const auto& p) { return p.second->scale; });
    const float shown = a.reveal.empty() ? 1 : follow(a.reveal, frame, [](const auto& p) { return p.second; });
    if (alpha <= 0 || scale <= 0 || shown <= 0) return;
    const Canvas& p = a.picture;
    const float w = float(p.width()) * scale, h = float(p.height()) * scale, left = x - w * 0.5f, top = y - h * 0.5f;
    for (int32_t py = std::max(0, int32_t(top)); py < std::min(c.height(), int32_t(std::ceil(top + h))); ++py)
        for (int32_t px = std::max(0, int32_t(left)); px < std::min(c.width(), int32_t(std::ceil(left + w * shown))); ++px) {
            const int32_t u = std::clamp(int32_t((float(px) + 0.5f - left) / scale), 0, p.width() - 1);
            const int32_t v = std::clamp(int32_t((float(py) + 0.5f - top) / scale), 0, p.height() - 1);
            const Colour& s = p.at(u, v);
            if (s.a > 0) c.blend(px, py, s, alpha);
        }
}

}  // namespace

ClipBook::~ClipBook()
{
    for (json_object* d : m_documents) json_object_put(d);
}

bool ClipBook::add_recipes(const std::string& json_text, const std::string& where, std::string* error)
{
    json_object* doc = parse_json_object(json_text);
    json_object* clips = nullptr;
    if (!doc || !json_object_object_get_ex(doc, "clips", &clips) || !json_object_is_type(clips, json_type_object)) {
        if (doc) json_object_put(doc);
        if (error) *error = where + ": a JSON object with \"clips\"";
        return false;
    }
    m_documents.push_back(doc);
    return true;
}

bool ClipBook::add_recipe_file(const std::string& path, std::string* error)
{
    std::string text;
    if (!read_text_file(path, &text)) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    return add_recipes(text, path, error);
}

json_object* ClipBook::find(const std::string& name) const
{
    for (auto it = m_documents.rbegin(); it != m_documents.rend(); ++it) {
        json_object *clips = nullptr, *c = nullptr;
        if (json_object_object_get_ex(*it, "clips", &clips) && json_object_object_get_ex(clips, name.c_str(), &c)) return c;
    }
    return nullptr;
}

bool ClipBook::has(const std::string& name) const { return find(name) != nullptr; }

bool ClipBook::render(const std::string& name, int32_t width, int32_t height, int32_t frames, const ClipSources& sources,
                      std::vector<std::vector<uint8_t>>* out, std::string* error, const std::string& witch_art) const
{
    json_object* clip = find(name);
    std::string why;
    auto fail = [&](const std::string& m) {
        if (error) *error = "clip " + name + ": " + m;
        return false;
    };
    if (!clip) return fail("no recipe");
    if (width < 2 || height < 2 || frames < 1) return fail("no frames to draw");
    Paint back;
    json_object* bg = nullptr;
    json_object_object_get_ex(clip, "background", &bg);
    const size_t bgn = bg && json_object_is_type(bg, json_type_array) ? json_object_array_length(bg) : 0;
    if (bgn != 2 || !parse_colour(json_object_get_string(json_object_array_get_idx(bg, 0)), &back.from) ||
        !parse_colour(json_object_get_string(json_object_array_get_idx(bg, 1)), &back.to))
        return fail("\"background\" is [top colour, bottom colour]");
    back.kind = Paint::Kind::Linear, back.x1 = 0, back.y1 = float(height);
    json_object* list = nullptr;
    if (!json_object_object_get_ex(clip, "actors", &list) || !json_object_is_type(list, json_type_array)) return fail("\"actors\" are missing");
    std::vector<Actor> actors(json_object_array_length(list));
    for (size_t i = 0; i < actors.size(); ++i)
        if (!make_actor(json_object_array_get_idx(list, i), sources, witch_art, &actors[i], &why)) return fail("actor " + std::to_string(i) + ": " + why);
    out->assign(size_t(frames), {});
    for (int32_t f = 0; f < frames; ++f) {
        Canvas c(width, height);
        c.fill(0, 0, float(width), float(height), [](float, float) { return -1.0f; }, back);
        // A little grain, as the board's cloth has.
        c.grain(0.04f, 9, hash_text(name));
        for (const Actor& a : actors) place(a, float(f), c);
        const std::vector<uint8_t> rgba = c.rgba8();
        std::vector<uint8_t>& rgb = (*out)[size_t(f)];
        rgb.resize(size_t(width) * size_t(height) * 3);
        for (size_t p = 0; p < size_t(width) * size_t(height); ++p)
            for (int ch = 0; ch < 3; ++ch) rgb[p * 3 + size_t(ch)] = rgba[p * 4 + size_t(ch)];
    }
    return true;
}

}  // namespace artgen

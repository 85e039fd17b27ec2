// Reading recipe files and drawing their layers. Layer coordinates are fractions of the frame
// (x and widths of its width, y and heights of its height, radii of the smaller side), so a
// recipe draws the same picture at any size; stroke and line widths are in pixels.
#include "tools/artgen/art_book.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "tools/artgen/lettering.h"
#include "tools/artgen/parallel.h"
#include "tools/artgen/recipe_json.h"

namespace artgen {

namespace {

std::string str(json_object* o, const char* key, const std::string& fallback = {}) { return json_text(o, key, fallback); }

bool has(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return json_object_object_get_ex(o, key, &v);
}

float num(json_object* o, const char* key, float fallback) { return float(json_number(o, key, fallback)); }

// A list of numbers under `key`; empty when absent or malformed.
std::vector<float> nums(json_object* o, const char* key)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v) || !json_object_is_type(v, json_type_array)) return {};
    const std::vector<double> d = json_numbers(o, key);
    return std::vector<float>(d.begin(), d.end());
}

// Trailing digits of a name (quest stages, letters), or -1.
int trailing_number(const std::string& name)
{
    size_t end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
    if (end == name.size() || name.size() - end > 2) return -1;
    return std::atoi(name.c_str() + end);
}

// Everything one layer needs while it is drawn.
struct Context {
    const ArtBook& book;
    const ArtSprite& sprite;
    int frame;
    Palette palette;
    Canvas& canvas;
    std::string where;
    std::string* error;
    int depth = 0;  // recipes drawn inside one another

    float w() const { return float(canvas.width()); }
    float h() const { return float(canvas.height()); }
    float m() const { return std::min(w(), h()); }
    uint32_t seed() const { return hash_text(sprite.name) + uint32_t(frame) * 7919U; }

    bool fail(const std::string& message) const
    {
        if (error) *error = where + ": " + message;
        return false;
    }

    // "#RRGGBB[AA]" or a palette role "$base", with "+0.3" / "-0.2" to lighten or darken and
    // "@0.5" for alpha: "$dark-0.2@0.6".
    bool colour(const std::string& text, Colour* out) const
    {
        if (text.empty()) return fail("a colour is missing");
        if (text[0] == '#') {
            const size_t at = text.find('@');
            if (!parse_colour(text.substr(0, at), out)) return fail("bad colour \"" + text + "\"");
            if (at != std::string::npos) out->a *= std::strtof(text.c_str() + at + 1, nullptr);
            return true;
        }
        if (text[0] != '$') return fail("bad colour \"" + text + "\"");
        size_t end = 1;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        const std::string role = text.substr(1, end - 1);
        const Palette& p = palette;
        if (role == "light") *out = p.light;
        else if (role == "base") *out = p.base;
        else if (role == "dark") *out = p.dark;
        else if (role == "accent") *out = p.accent;
        else if (role == "ink") *out = p.ink;
        else if (role == "white") *out = {1, 1, 1, 1};
        else if (role == "black") *out = {0, 0, 0, 1};
        else return fail("unknown palette role \"" + role + "\"");
        std::string rest = text.substr(end);
        const size_t at = rest.find('@');
        if (at != std::string::npos) {
            out->a *= std::strtof(rest.c_str() + at + 1, nullptr);
            rest = rest.substr(0, at);
        }
        if (!rest.empty()) *out = shade(*out, std::strtof(rest.c_str(), nullptr));
        return true;
    }

    // The layer's paint over the box it covers (pixels): "colour", "gradient" [top, bottom] or
    // "radial" [centre, edge].
    bool paint(json_object* op, float x0, float y0, float x1, float y1, Paint* out) const
    {
        json_object* v = nullptr;
        if (json_object_object_get_ex(op, "gradient", &v) || json_object_object_get_ex(op, "radial", &v)) {
            if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != 2)
                return fail("a gradient is two colours");
            const bool radial = has(op, "radial");
            if (!colour(json_object_get_string(json_object_array_get_idx(v, 0)), &out->from) ||
                !colour(json_object_get_string(json_object_array_get_idx(v, 1)), &out->to))
                return false;
            out->kind = radial ? Paint::Kind::Radial : Paint::Kind::Linear;
            out->x0 = radial ? (x0 + x1) * 0.5f : x0;
            out->y0 = radial ? (y0 + y1) * 0.5f : y0;
            out->x1 = x0;
            out->y1 = y1;
            out->radius = std::max(x1 - x0, y1 - y0) * 0.5f;
            return true;
        }
        out->kind = Paint::Kind::Solid;
        return colour(str(op, "colour", "$base"), &out->from);
    }

    // Fills a shape given by its pixel distance; "stroke" keeps a band of that width inside the edge.
    bool shape(json_object* op, float x0, float y0, float x1, float y1, const std::function<float(float, float)>& d) const
    {
        json_object* erase = nullptr;
        if (json_object_object_get_ex(op, "erase", &erase) && json_object_get_boolean(erase)) {
            canvas.erase(x0, y0, x1, y1, d);
            return true;
        }
        Paint p;
        if (!paint(op, x0, y0, x1, y1, &p)) return false;
        const float stroke = num(op, "stroke", 0);
        if (stroke > 0)
            canvas.fill(x0, y0, x1, y1, [&](float x, float y) {
                const float v = d(x, y);
                return std::max(v, -v - stroke);
            }, p);
        else
            canvas.fill(x0, y0, x1, y1, d, p);
        return true;
    }

    bool point(json_object* op, const char* key, float dx, float dy, float* x, float* y) const
    {
        std::vector<float> v = nums(op, key);
        if (v.empty()) v = {dx, dy};
        if (v.size() != 2) return fail(std::string("\"") + key + "\" is [x, y]");
        *x = v[0] * w();
        *y = v[1] * h();
        return true;
    }

    // A line of text ("text") in a font ("font", a file name, DejaVu Serif Bold by default), as
    // large as fits "box" and centred in it, filled with the layer's paint; "outline" pixels of
    // "outline_colour" around the letters and a drop "shadow" (alpha) beneath them.
    bool lettering(json_object* op) const
    {
        std::vector<float> b = nums(op, "box");
        if (b.empty()) b = {0.05f, 0.05f, 0.9f, 0.9f};
        if (b.size() != 4) return fail("\"box\" is [x, y, width, height]");
        const std::string text = str(op, "text");
        if (text.empty()) return fail("\"text\" is missing");
        const float outline = num(op, "outline", 0), shadow = num(op, "shadow", 0);
        const float margin = std::ceil(outline);
        LetteringMask mask;
        std::string why;
        if (!set_lettering(find_font_file(str(op, "font", "DejaVuSerif-Bold.ttf")), text, b[2] * w() - 2 * margin,
                           b[3] * h() - 2 * margin, &mask, &why))
            return fail(why);
        const int32_t left = int32_t(std::lround((b[0] + b[2] * 0.5f) * w() - float(mask.width) * 0.5f));
        const int32_t top = int32_t(std::lround((b[1] + b[3] * 0.5f) * h() - float(mask.height) * 0.5f));
        Paint p;
        if (!paint(op, float(left), float(top), float(left + mask.width), float(top + mask.height), &p)) return false;
        // The outline: the letters grown by its width, the largest coverage within reach.
        const int32_t reach = int32_t(margin);
        auto grown = [&](int32_t x, int32_t y) {
            float c = 0;
            for (int32_t dy = -reach; dy <= reach; ++dy)
                for (int32_t dx = -reach; dx <= reach; ++dx) {
                    const float d = std::hypot(float(dx), float(dy));
                    if (d > outline + 0.5f) continue;
                    c = std::max(c, mask.at(x + dx, y + dy) * std::min(1.0f, outline + 0.5f - d));
                }
            return c;
        };
        Colour edge;
        if (outline > 0 && !colour(str(op, "outline_colour", "$dark"), &edge)) return false;
        const int32_t drop = shadow > 0 ? std::max(1, int32_t(std::lround(float(mask.height) * 0.05f))) : 0;
        for (int32_t y = -reach; y < mask.height + reach + drop; ++y)
            for (int32_t x = -reach; x < mask.width + reach + drop; ++x) {
                const int32_t cx = left + x, cy = top + y;
                if (cx < 0 || cy < 0 || cx >= canvas.width() || cy >= canvas.height()) continue;
                if (drop > 0) {
                    const float c = outline > 0 ? grown(x - drop, y - drop) : mask.at(x - drop, y - drop);
                    if (c > 0) canvas.blend(cx, cy, Colour{0, 0, 0, shadow}, c);
                }
                if (outline > 0) {
                    const float c = grown(x, y);
                    if (c > 0) canvas.blend(cx, cy, edge, c);
                }
                const float c = mask.at(x, y);
                if (c > 0) canvas.blend(cx, cy, p.at(float(cx) + 0.5f, float(cy) + 0.5f), c);
            }
        return true;
    }

    bool layer(json_object* op) const
    {
        const std::vector<float> only = nums(op, "frames");
        if (!only.empty() && std::find(only.begin(), only.end(), float(frame)) == only.end()) return true;
        const std::string kind = str(op, "op");
        if (kind == "fill") return shape(op, 0, 0, w(), h(), [&](float x, float y) { return sd_round_rect(x, y, 0, 0, w(), h(), 0); });
        if (kind == "rect") {
            std::vector<float> b = nums(op, "box");
            if (b.empty()) b = {0, 0, 1, 1};
            if (b.size() != 4) return fail("\"box\" is [x, y, width, height]");
            const float x = b[0] * w(), y = b[1] * h(), bw = b[2] * w(), bh = b[3] * h(), r = num(op, "radius", 0) * m();
            return shape(op, x, y, x + bw, y + bh, [=](float px, float py) { return sd_round_rect(px, py, x, y, bw, bh, r); });
        }
        if (kind == "ellipse" || kind == "circle") {
            float cx, cy;
            if (!point(op, "centre", 0.5f, 0.5f, &cx, &cy)) return false;
            float rx, ry;
            if (kind == "circle") {
                rx = ry = num(op, "r", 0.4f) * m();
            } else {
                const std::vector<float> r = nums(op, "radius");
                if (r.size() != 2) return fail("\"radius\" is [x, y]");
                rx = r[0] * w(), ry = r[1] * h();
            }
            return shape(op, cx - rx, cy - ry, cx + rx, cy + ry, [=](float px, float py) { return sd_ellipse(px, py, cx, cy, rx, ry); });
        }
        if (kind == "polygon" || kind == "star") {
            std::vector<float> xy;
            if (kind == "star") {
                float cx, cy;
                if (!point(op, "centre", 0.5f, 0.5f, &cx, &cy)) return false;
                const float outer = num(op, "outer", 0.45f) * m();
                xy = star_points(cx, cy, int(num(op, "points", 5)), outer, num(op, "inner", num(op, "outer", 0.45f) * 0.45f) * m(),
                                 num(op, "rotation", 0) * 0.0174533f);
            } else {
                const std::vector<float> flat = nums(op, "points");
                if (flat.size() < 6 || flat.size() % 2 != 0) return fail("\"points\" is x, y pairs, at least three");
                for (size_t i = 0; i < flat.size(); i += 2) xy.push_back(flat[i] * w()), xy.push_back(flat[i + 1] * h());
            }
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (size_t i = 0; i < xy.size(); i += 2)
                x0 = std::min(x0, xy[i]), x1 = std::max(x1, xy[i]), y0 = std::min(y0, xy[i + 1]), y1 = std::max(y1, xy[i + 1]);
            return shape(op, x0, y0, x1, y1, [&](float px, float py) { return sd_polygon(px, py, xy); });
        }
        if (kind == "line") {
            float ax, ay, bx, by;
            if (!point(op, "from", 0, 0.5f, &ax, &ay) || !point(op, "to", 1, 0.5f, &bx, &by)) return false;
            const float half = num(op, "width", 2) * 0.5f;
            return shape(op, std::min(ax, bx) - half, std::min(ay, by) - half, std::max(ax, bx) + half, std::max(ay, by) + half,
                         [=](float px, float py) { return sd_segment(px, py, ax, ay, bx, by, half); });
        }
        if (kind == "glow") {
            float cx, cy;
            if (!point(op, "centre", 0.5f, 0.5f, &cx, &cy)) return false;
            const float r = num(op, "r", 0.5f) * m();
            Paint p;
            p.kind = Paint::Kind::Radial;
            if (!colour(str(op, "colour", "$light"), &p.from)) return false;
            p.to = p.from;
            p.to.a = 0;
            p.x0 = cx, p.y0 = cy, p.radius = r;
            canvas.fill(cx - r, cy - r, cx + r, cy + r, [=](float px, float py) { return std::hypot(px - cx, py - cy) - r; }, p);
            return true;
        }
        if (kind == "grain") {
            canvas.grain(num(op, "amount", 0.08f), num(op, "scale", 3), seed());
            return true;
        }
        if (kind == "pips") {
            // A row of dots: "count" of them, or the frame number plus "count_from" (default 1).
            float cx, cy;
            if (!point(op, "centre", 0.5f, 0.5f, &cx, &cy)) return false;
            const int count = has(op, "count") ? int(num(op, "count", 1)) : frame + int(num(op, "count_from", 1));
            const float r = num(op, "r", 0.08f) * m(), gap = num(op, "gap", 0.2f) * w();
            Paint p;
            if (!colour(str(op, "colour", "$ink"), &p.from)) return false;
            for (int i = 0; i < count; ++i) {
                const float px0 = cx + (float(i) - float(count - 1) * 0.5f) * gap;
                canvas.fill(px0 - r, cy - r, px0 + r, cy + r, [=](float px, float py) { return std::hypot(px - px0, py - cy) - r; }, p);
            }
            return true;
        }
        if (kind == "moon") {
            // The moon in phase frame / frames: new at frame 0, full half-way.
            float cx, cy;
            if (!point(op, "centre", 0.5f, 0.5f, &cx, &cy)) return false;
            const float r = num(op, "r", 0.4f) * m();
            const float t = sprite.frames > 1 ? float(frame) / float(sprite.frames) : 0.5f;
            const float lit = std::cos(t * 6.2831853f);  // 1 new, -1 full
            const float side = t < 0.5f ? 1.0f : -1.0f;
            Paint dark, light;
            if (!colour(str(op, "shadow", "$dark"), &dark.from) || !colour(str(op, "colour", "$light"), &light.from)) return false;
            canvas.fill(cx - r, cy - r, cx + r, cy + r, [=](float px, float py) { return std::hypot(px - cx, py - cy) - r; }, dark);
            // The lit part: the disc's half on the lit side, plus or minus an ellipse of the terminator.
            const float tx = std::fabs(lit) * r;
            canvas.fill(cx - r, cy - r, cx + r, cy + r, [=](float px, float py) {
                const float disc = std::hypot(px - cx, py - cy) - r;
                const float half = -(px - cx) * side;  // < 0 on the lit side
                const float term = sd_ellipse(px, py, cx, cy, std::max(tx, 0.01f), r);
                const float shape = lit > 0 ? std::max(half, -term) : std::min(half, term);
                return std::max(disc, shape);
            }, light);
            return true;
        }
        if (kind == "emblem") {
            std::vector<float> b = nums(op, "box");
            if (b.empty()) b = {0.15f, 0.15f, 0.7f, 0.7f};
            if (b.size() != 4) return fail("\"box\" is [x, y, width, height]");
            std::string motif = str(op, "motif", "auto");
            const std::string seed_text = str(op, "seed", sprite.name);
            if (motif == "auto") motif = book.motif_for(seed_text);
            else if (!is_motif(motif)) return fail("unknown motif \"" + motif + "\"");
            Colour fill, detail;
            if (!colour(str(op, "colour", "$ink"), &fill) || !colour(str(op, "detail", "$accent"), &detail)) return false;
            const float size = std::min(b[2] * w(), b[3] * h()), cx = (b[0] + b[2] * 0.5f) * w(), cy = (b[1] + b[3] * 0.5f) * h();
            const uint32_t s = hash_text(seed_text) + uint32_t(frame) * 7919U;
            if (num(op, "shadow", 0) > 0) {
                const float drop = std::max(1.0f, size * 0.04f);
                const Colour shadow{0, 0, 0, num(op, "shadow", 0)};
                draw_motif(canvas, motif, cx + drop, cy + drop, size, shadow, shadow, s);
            }
            draw_motif(canvas, motif, cx, cy, size, fill, detail, s, num(op, "outline", 0));
            return true;
        }
        if (kind == "text") return lettering(op);
        if (kind == "face" || kind == "card") {
            // "card": the card this sprite shows, in its type's palette; "face": a face seeded by
            // the sprite's name in the rule's palette.
            CardFaceSpec spec;
            spec.key = kind == "card" ? sprite.card_key : sprite.name;
            if (spec.key.empty()) return fail("no card shows this sprite");
            spec.palette = palette;
            if (kind == "card" && !book.palette(sprite.card_type, &spec.palette))
                return fail("no palette for card type \"" + sprite.card_type + "\"");
            spec.blueprint = kind == "card" && sprite.card_type == "Blueprint";
            std::string motif_source = spec.key;
            if (spec.blueprint && motif_source.size() > 9 && motif_source.compare(motif_source.size() - 9, 9, "Blueprint") == 0)
                motif_source.resize(motif_source.size() - 9);  // a plan shows what it builds
            spec.motif = book.motif_for(motif_source);
            spec.number = trailing_number(spec.key);
            if (sprite.frames > 1) spec.key += "#" + std::to_string(frame);
            draw_card_face(canvas, spec);
            return true;
        }
        if (kind == "recipe") {
            // Another sprite's layers, in that rule's palette, drawn here: an outline shares the
            // figure it rings instead of a copy of its layers.
            const std::string of = str(op, "of");
            const ArtRule* rule = book.rule_for(of);
            if (!rule) return fail("no art recipe matches \"" + of + "\"");
            if (depth >= 4) return fail("recipes drawn inside one another too deep at \"" + of + "\"");
            Palette p;
            if (!book.palette(rule->palette, &p)) return fail("no palette \"" + rule->palette + "\"");
            const Context inner{book, sprite, frame, p, canvas, where + " in " + rule->pattern, error, depth + 1};
            for (size_t i = 0; i < json_object_array_length(rule->layers); ++i)
                if (!inner.layer(json_object_array_get_idx(rule->layers, i))) return false;
            return true;
        }
        if (kind == "silhouette") {
            // What is drawn so far becomes its shape grown by "grow" pixels, in one colour.
            Colour c;
            if (!colour(str(op, "colour", "$white"), &c)) return false;
            canvas.silhouette(num(op, "grow", 0), c);
            return true;
        }
        return fail("unknown op \"" + kind + "\"");
    }
};

}  // namespace

ArtBook::~ArtBook()
{
    for (json_object* d : m_documents) json_object_put(d);
}

bool ArtBook::add_recipes(const std::string& json_text, const std::string& where, std::string* error)
{
    json_object* doc = parse_json_object(json_text);
    if (!doc) {
        if (error) *error = where + ": not a JSON object";
        return false;
    }
    m_documents.push_back(doc);
    auto fail = [&](const std::string& m) {
        if (error) *error = where + ": " + m;
        return false;
    };
    json_object* v = nullptr;
    if (json_object_object_get_ex(doc, "palettes", &v)) {
        json_object_object_foreach(v, name, entry) {
            Palette p;
            const std::pair<const char*, Colour*> roles[] = {{"light", &p.light}, {"base", &p.base}, {"dark", &p.dark}, {"accent", &p.accent}, {"ink", &p.ink}};
            for (const auto& [role, slot] : roles)
                if (!parse_colour(str(entry, role), slot)) return fail(std::string("palette ") + name + ": \"" + role + "\" is a colour #RRGGBB");
            m_palettes[name] = p;
        }
    }
    if (json_object_object_get_ex(doc, "motif_words", &v)) {
        json_object_object_foreach(v, motif, words) {
            if (!is_motif(motif)) return fail(std::string("motif_words: unknown motif \"") + motif + "\"");
            for (size_t i = 0; i < json_object_array_length(words); ++i)
                m_words.emplace_back(json_object_get_string(json_object_array_get_idx(words, i)), motif);
        }
    }
    if (json_object_object_get_ex(doc, "sprites", &v)) {
        if (!json_object_is_type(v, json_type_array)) return fail("\"sprites\" is a list");
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            json_object* r = json_object_array_get_idx(v, i);
            ArtRule rule;
            rule.pattern = str(r, "match");
            rule.palette = str(r, "palette", "ui");
            if (rule.pattern.empty()) return fail("sprites[" + std::to_string(i) + "]: missing \"match\"");
            if (!json_object_object_get_ex(r, "layers", &rule.layers) || !json_object_is_type(rule.layers, json_type_array))
                return fail("sprites[" + std::to_string(i) + "] (" + rule.pattern + "): \"layers\" is a list");
            m_rules.push_back(rule);
        }
    }
    if (json_object_object_get_ex(doc, "page_groups", &v)) {
        if (!json_object_is_type(v, json_type_array)) return fail("\"page_groups\" is a list");
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            json_object* g = json_object_array_get_idx(v, i);
            PageGroup group;
            group.name = str(g, "name");
            const std::string where_group = "page_groups[" + std::to_string(i) + "]";
            if (group.name.empty()) return fail(where_group + ": missing \"name\"");
            json_object* list = nullptr;
            if (json_object_object_get_ex(g, "sprites", &list)) {
                if (!json_object_is_type(list, json_type_array)) return fail(where_group + " (" + group.name + "): \"sprites\" is a list");
                for (size_t k = 0; k < json_object_array_length(list); ++k)
                    group.patterns.push_back(json_object_get_string(json_object_array_get_idx(list, k)));
            }
            if (json_object_object_get_ex(g, "fonts", &list)) {
                if (!json_object_is_type(list, json_type_array)) return fail(where_group + " (" + group.name + "): \"fonts\" is a list");
                for (size_t k = 0; k < json_object_array_length(list); ++k)
                    group.fonts.push_back(json_object_get_string(json_object_array_get_idx(list, k)));
            }
            json_object* faces = nullptr;
            group.card_faces = json_object_object_get_ex(g, "card_faces", &faces) && json_object_get_boolean(faces);
            const double side = json_number(g, "page_size", k_art_page_size);
            // A power of two keeps every texture coordinate an exact fraction of the page.
            if (side < 256 || side > 8192 || side != std::floor(side) || (int32_t(side) & (int32_t(side) - 1)) != 0)
                return fail(where_group + " (" + group.name + "): \"page_size\" is a power of two from 256 to 8192");
            group.page_size = int32_t(side);
            m_groups.push_back(std::move(group));
        }
    }
    // Longer words first, so "Firefly" is not taken for "Fire".
    std::stable_sort(m_words.begin(), m_words.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return true;
}

bool ArtBook::add_recipe_file(const std::string& path, std::string* error)
{
    std::string text;
    if (!read_text_file(path, &text)) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    return add_recipes(text, path, error);
}

const ArtRule* ArtBook::rule_for(const std::string& sprite_name) const
{
    for (const ArtRule& r : m_rules)
        if (glob_match(r.pattern, sprite_name)) return &r;
    return nullptr;
}

int ArtBook::page_group_of(const ArtSprite& sprite) const
{
    if (!sprite.picture.empty()) {
        for (size_t g = 0; g < m_groups.size(); ++g)
            for (const std::string& p : m_groups[g].fonts)
                if (glob_match(p, sprite.name)) return int(g);
        return -1;
    }
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (m_groups[g].card_faces && !sprite.card_key.empty()) return int(g);
        for (const std::string& p : m_groups[g].patterns)
            if (glob_match(p, sprite.name)) return int(g);
    }
    return -1;
}

bool ArtBook::groups_font(const std::string& font_name) const
{
    for (const PageGroup& group : m_groups)
        for (const std::string& p : group.fonts)
            if (glob_match(p, font_name)) return true;
    return false;
}

bool ArtBook::palette(const std::string& name, Palette* out) const
{
    const auto it = m_palettes.find(name);
    if (it == m_palettes.end()) return false;
    *out = it->second;
    return true;
}

std::string ArtBook::motif_for(const std::string& name) const
{
    for (const auto& [word, motif] : m_words)
        if (name.find(word) != std::string::npos) return motif;
    const std::vector<std::string>& all = motif_names();
    return all[hash_text(name) % all.size()];
}

bool ArtBook::render(const ArtSprite& sprite, int frame, Canvas* out, std::string* error) const
{
    const std::string where = "sprite " + sprite.name + " frame " + std::to_string(frame);
    const ArtRule* rule = rule_for(sprite.name);
    if (!rule) {
        if (error) *error = "sprite " + sprite.name + ": no art recipe matches it";
        return false;
    }
    Palette p;
    if (!palette(rule->palette, &p)) {
        if (error) *error = where + ": no palette \"" + rule->palette + "\"";
        return false;
    }
    *out = Canvas(sprite.width, sprite.height);
    const Context ctx{*this, sprite, frame, p, *out, where + " (" + rule->pattern + ")", error};
    for (size_t i = 0; i < json_object_array_length(rule->layers); ++i)
        if (!ctx.layer(json_object_array_get_idx(rule->layers, i))) return false;
    return true;
}

namespace {

// Shelves across pages: frames sorted tallest first fill rows left to right. A page group starts
// pages of its own side. Every frame has the gap of clear pixels on all four sides, page edges
// included, so that a filtered draw reads the same clear texels beyond its edges wherever the
// frame lands (a frame against a page edge would read its own edge there instead).
struct Packer {
    std::vector<ArtPage>& pages;
    int32_t x = 0, y = 0, row = 0;
    int32_t side = k_art_page_size;  // of the pages being filled
    bool open = false;               // whether the last page takes more frames
    std::vector<size_t> run_ends;    // the last page of each run of pages before the current one
    static constexpr int32_t k_gap = 2;

    // The frames placed from now on go onto new pages of this side.
    void start_pages(int32_t new_side)
    {
        if (open) run_ends.push_back(pages.size() - 1);
        side = new_side;
        open = false;
    }

    bool place(int32_t w, int32_t h, ArtEntry* e)
    {
        if (w + 2 * k_gap > side || h + 2 * k_gap > side) return false;
        if (!open || x + w + k_gap > side) {
            x = k_gap;
            y += row;
            row = 0;
        }
        if (!open || y + h + k_gap > side) {
            pages.push_back(ArtPage{side, side, {}});
            pages.back().rgba.assign(size_t(side) * size_t(side) * 4, 0);
            x = y = k_gap;
            row = 0;
            open = true;
        }
        *e = ArtEntry{x, y, w, h, int32_t(pages.size() - 1)};
        x += w + k_gap;
        row = std::max(row, h + k_gap);
        return true;
    }
};

}  // namespace

bool generate_art(const ArtBook& book, const std::vector<ArtSprite>& sprites, GeneratedArt* out, std::string* error)
{
    *out = GeneratedArt{};
    struct Frame {
        size_t sprite;
        int frame;
        std::vector<uint8_t> rgba;
    };
    std::vector<Frame> frames;
    for (size_t i = 0; i < sprites.size(); ++i)
        for (int f = 0; f < sprites[i].frames; ++f) frames.push_back({i, f, {}});
    // Frames are drawn on a few threads; a frame's pixels depend on its recipe alone.
    const bool drawn = run_parallel(frames.size(), [&](size_t k, std::string* problem) {
        const ArtSprite& s = sprites[frames[k].sprite];
        if (!s.picture.empty()) {
            if (s.picture.size() != size_t(s.width) * size_t(s.height) * 4) {
                *problem = "picture " + s.name + ": its pixels do not match its width and height";
                return false;
            }
            frames[k].rgba = s.picture;
            return true;
        }
        Canvas c(1, 1);
        if (!book.render(s, frames[k].frame, &c, problem)) return false;
        frames[k].rgba = c.rgba8();
        return true;
    }, error);
    if (!drawn) return false;
    std::vector<size_t> order(frames.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Each page group in the book's order, then the frames of no group; tallest first within each.
    const size_t groups = book.page_groups().size();
    std::vector<size_t> group_of(sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        const int g = book.page_group_of(sprites[i]);
        group_of[i] = g < 0 ? groups : size_t(g);
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const size_t ga = group_of[frames[a].sprite], gb = group_of[frames[b].sprite];
        if (ga != gb) return ga < gb;
        return sprites[frames[a].sprite].height > sprites[frames[b].sprite].height;
    });
    Packer packer{out->pages, 0, 0, 0, k_art_page_size, false, {}};
    size_t group = groups + 1;  // none yet
    std::unordered_map<std::string, int> seen;  // identical pictures share one entry
    std::vector<int> entry_of(frames.size(), -1);
    for (size_t k : order) {
        const ArtSprite& s = sprites[frames[k].sprite];
        const std::string bytes(frames[k].rgba.begin(), frames[k].rgba.end());
        const std::string key = std::to_string(s.width) + "x" + std::to_string(s.height) + ":" + bytes;
        const auto found = seen.find(key);
        if (found != seen.end()) {
            entry_of[k] = found->second;
            continue;
        }
        if (group_of[frames[k].sprite] != group) {
            group = group_of[frames[k].sprite];
            packer.start_pages(group < groups ? book.page_groups()[group].page_size : k_art_page_size);
        }
        ArtEntry e;
        if (!packer.place(s.width, s.height, &e)) {
            if (error) *error = "sprite " + s.name + ": a frame of " + std::to_string(s.width) + " x " + std::to_string(s.height) + " does not fit a texture page";
            return false;
        }
        ArtPage& page = out->pages[size_t(e.page)];
        for (int32_t y = 0; y < s.height; ++y)
            std::copy_n(frames[k].rgba.begin() + ptrdiff_t(y) * s.width * 4, s.width * 4,
                        page.rgba.begin() + (ptrdiff_t(e.y + y) * page.width + e.x) * 4);
        entry_of[k] = int(out->entries.size());
        seen.emplace(key, entry_of[k]);
        out->entries.push_back(e);
    }
    // The last page of each run (a page group's, and the last of all) keeps only the rows it uses
    // and the gap below them.
    packer.start_pages(k_art_page_size);
    for (size_t p : packer.run_ends) {
        ArtPage& last = out->pages[p];
        int32_t used = 0;
        for (const ArtEntry& e : out->entries)
            if (e.page == int32_t(p)) used = std::max(used, e.y + e.height + Packer::k_gap);
        used = std::max<int32_t>(4, (used + 3) / 4 * 4);
        last.height = used;
        last.rgba.resize(size_t(last.width) * size_t(used) * 4);
    }
    for (size_t k = 0; k < frames.size(); ++k) {
        const ArtSprite& s = sprites[frames[k].sprite];
        if (!s.picture.empty()) out->picture_entries[s.name] = entry_of[k];
        else out->sprite_frames[s.index].push_back(entry_of[k]);
    }
    return true;
}

bool glob_match(const std::string& pattern, const std::string& name)
{
    const size_t star = pattern.find('*');
    if (star == std::string::npos) return pattern == name;
    const size_t tail = pattern.size() - star - 1;
    return name.size() >= star + tail && name.compare(0, star, pattern, 0, star) == 0 &&
           name.compare(name.size() - tail, tail, pattern, star + 1, tail) == 0;
}

std::vector<std::vector<std::string>> parse_csv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
            continue;
        }
        if (c == '"') quoted = true, any = true;
        else if (c == ',') row.push_back(field), field.clear(), any = true;
        else if (c == '\r') continue;
        else if (c == '\n') {
            row.push_back(field);
            rows.push_back(row);
            row.clear(), field.clear(), any = false;
        } else field += c, any = true;
    }
    if (any || !row.empty()) row.push_back(field), rows.push_back(row);
    return rows;
}

}  // namespace artgen

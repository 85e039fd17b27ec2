// Paragraph layout of text boxes: a string cut into paragraphs, each laid out as one line or
// wrapped at words to a box width, with letter, line and paragraph spacing and horizontal
// (left, centre, right, justify) and vertical alignment; and the drawing of the laid-out lines.
#include <algorithm>

#include "engine/draw/draw_state.h"
#include "engine/script/string_utf8.h"
#include "engine/text/font.h"
#include "engine/text/text_draw.h"

namespace {

struct Paragraph {
    size_t start, end;  // code-point indices into the buffer, end exclusive
};

// Cuts at CR and LF (a CR LF or LF CR pair is one break); no empty last paragraph after a
// trailing break; an empty string has none.
std::vector<Paragraph> paragraphs_of(const std::vector<uint32_t>& cps)
{
    std::vector<Paragraph> out;
    size_t start = 0, i = 0;
    const size_t n = cps.size();
    while (i < n) {
        const uint32_t c = cps[i];
        if (c == '\r' || c == '\n') {
            out.push_back({start, i});
            const uint32_t other = c == '\r' ? '\n' : '\r';
            i += (i + 1 < n && cps[i + 1] == other) ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n) out.push_back({start, n});
    return out;
}

}  // namespace

void Text_LayoutParagraphs(const char* text, TextLineList& list, float W, float H, int32_t align, bool wrap,
                           float ls, float lsp, float psp, float* out_width, float* out_height)
{
    list.Free();
    std::vector<uint32_t> cps;
    for (const char* p = text != nullptr ? text : ""; *p != 0;) cps.push_back(Utf8_GetChar(&p));
    const std::vector<Paragraph> paras = paragraphs_of(cps);
    CFontKN* font = Text_PreparedFont();
    // Every line gets its own zero-ended copy in the buffer; the size is fixed first so the
    // line pointers stay valid.
    list.buffer.assign(cps.size() * 2 + paras.size() * 2 + 2, 0);
    size_t used = 0;
    auto emit = [&](const uint32_t* from, size_t count) {
        uint32_t* at = list.buffer.data() + used;
        std::copy(from, from + count, at);
        at[count] = 0;
        used += count + 1;
        return at;
    };
    const float h = font != nullptr ? float(font->m_line_height) : 0.0f;
    const float gap = (font != nullptr ? float(font->GetAdvance(32)) : 0.0f) + ls;
    const int32_t spacing = int32_t(ls);
    auto width_of = [&](const uint32_t* t, size_t n) {
        return font != nullptr ? font->TextWidthN(t, int32_t(n), spacing) : 0.0f;
    };
    float y = 0.0f, widest = 0.0f;
    auto add_line = [&](uint32_t* t, float width, int32_t words, bool last) {
        TextLine line;
        line.text = t;
        line.y = y;
        line.width = width;
        line.word_count = words;
        line.last_of_paragraph = last;
        list.lines.push_back(line);
        widest = std::max(widest, width);
        y += h + lsp;
    };
    for (size_t pi = 0; pi < paras.size(); ++pi) {
        const Paragraph& para = paras[pi];
        const uint32_t* src = cps.data() + para.start;
        const size_t len = para.end - para.start;
        if (!wrap) {
            uint32_t* t = emit(src, len);
            add_line(t, width_of(t, len), 0, pi + 1 == paras.size());
            if (pi + 1 == paras.size()) y += psp;
            continue;
        }
        // Words of the paragraph, runs of spaces reduced to one.
        std::vector<std::pair<size_t, size_t>> words;
        for (size_t i = 0; i < len;) {
            while (i < len && src[i] == ' ') ++i;
            const size_t s = i;
            while (i < len && src[i] != ' ') ++i;
            if (i > s) words.push_back({s, i - s});
        }
        if (words.empty()) {
            y += h + lsp + psp;
            continue;
        }
        size_t first = 0;
        float line_width = 0.0f;
        int32_t count = 0;
        auto flush = [&](size_t upto, bool last) {
            std::vector<uint32_t> joined;
            for (size_t w = first; w < upto; ++w) {
                if (w > first) joined.push_back(' ');
                joined.insert(joined.end(), src + words[w].first, src + words[w].first + words[w].second);
            }
            uint32_t* t = emit(joined.data(), joined.size());
            add_line(t, last ? width_of(t, joined.size()) : line_width, count, last);
        };
        for (size_t w = 0; w < words.size(); ++w) {
            const float ww = width_of(src + words[w].first, words[w].second);
            if (count == 0 || line_width + ww <= W) {
                if (count > 0) line_width += gap;
                line_width += ww;
                ++count;
                continue;
            }
            flush(w, false);
            first = w;
            line_width = ww;
            count = 1;
        }
        flush(words.size(), true);
        y += psp;
    }
    const float total = y - lsp - psp;
    if (wrap) {
        const int32_t v = (align >> 8) & 0xFF;
        if (v == 1 || v == 2) {
            const float d = (H - total) * (v == 1 ? 0.5f : 1.0f);
            for (TextLine& l : list.lines) l.y += d;
        }
    }
    const int32_t hal = align & 0xFF;
    for (TextLine& l : list.lines) {
        const float room = (wrap ? W : widest) - l.width;
        if (hal == 1) l.x = room / 2.0f;
        else if (hal == 2) l.x = room;
        else if (hal == 3 && !l.last_of_paragraph && l.word_count > 1) l.word_gap = room / float(l.word_count - 1);
    }
    if (out_width != nullptr) *out_width = widest;
    if (out_height != nullptr) *out_height = total;
}

void Text_DrawLayout(float x, float y, const TextLineList& list, float ls, const FontEffectParams* params)
{
    CFontKN* font = Text_PreparedFont();
    if (font == nullptr) return;
    const FontEffectParams& p = params != nullptr ? *params : font->m_effects;
    const bool shadow = Font_NeedsShadowPass(font, params);
    const uint32_t colour = Draw_GetColour();
    const float alpha = Draw_GetAlpha();
    for (int i = shadow ? 0 : 1; i < 2; ++i) {
        const bool shadow_pass = i == 0;
        const float dx = shadow_pass ? p.dropShadowOffsetX : 0.0f, dy = shadow_pass ? p.dropShadowOffsetY : 0.0f;
        if (font->IsSDF()) Font_SDFBegin(font, shadow_pass, params);
        for (const TextLine& l : list.lines)
            if (l.text != nullptr && l.text[0] != 0)
                font->DrawLineSpaced(x + l.x + dx, y + l.y + dy, l.text, colour, alpha, ls, l.word_gap);
        if (font->IsSDF()) Font_SDFEnd();
    }
}

// Splitting text into lines at CR, LF and their pairs, and at a wrap width by words.
#include <cstdio>
#include <string>

#include "engine/core/console.h"
#include "engine/script/string_utf8.h"
#include "engine/text/font.h"
#include "engine/text/text_draw.h"

namespace {

bool is_break(uint32_t c) { return c == 13 || c == 10; }

// A CR LF or LF CR pair is one line break.
bool is_pair(uint32_t first, uint32_t second)
{
    return (first == 13 && second == 10) || (first == 10 && second == 13);
}

// The script call stack appended to log lines; this program keeps none.
const char* call_stack_text() { return ""; }

}  // namespace

void TextLineList::Free()
{
    lines.clear();
    buffer.clear();
}

bool IsUnicodeWhitespace(uint32_t c)
{
    switch (c) {
    case 0: case 9: case 10: case 11: case 12: case 13: case 32: case 0x85: case 0x1680: case 0x180E:
    case 0x2028: case 0x2029: case 0x205F: case 0x3000:
        return true;
    default:
        return (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D);
    }
}

void Text_SplitLines(const char* text, int32_t wrap_width, TextLineList& list)
{
    list.Free();
    if (!text) return;
    const int32_t n = Utf8_Length(text);
    if (n <= 0) return;
    list.buffer.reserve(size_t(n) + 1);
    const char* p = text;
    for (int32_t i = 0; i < n; ++i) list.buffer.push_back(Utf8_GetChar(&p));
    list.buffer.push_back(0);
    uint32_t* buf = list.buffer.data();

    CFontKN* font = Text_PreparedFont();
    auto advance = [font](uint32_t c) { return font ? font->GetAdvance(c) : 0; };
    auto add_line = [&list, buf](int32_t start) {
        TextLine line;
        line.text = buf + start;
        list.lines.push_back(line);
    };

    const bool wrapping = wrap_width >= 0;
    const int32_t W = wrapping ? wrap_width : 10000000;
    int32_t start = 0;
    uint32_t ch = buf[0];  // the code point that ended the previous line
    while (start < n) {
        int32_t pos = start;
        if (!wrapping) {
            while (pos < n && !is_break(buf[pos])) ++pos;
            if (pos == start && pos < n && start > 0 && is_pair(ch, buf[pos])) {
                start = pos + 1;
                continue;
            }
            ch = buf[pos];
            buf[pos] = 0;
            add_line(start);
            start = pos + 1;
            continue;
        }

        int32_t width = 0;
        while (pos < n && buf[pos] == 32 && width < W) width += advance(buf[pos++]);
        while (pos < n && width < W && !is_break(buf[pos])) width += advance(buf[pos++]);
        if (pos == start && pos < n && start > 0 && is_pair(ch, buf[pos])) {
            start = pos + 1;
            continue;
        }
        if (width > W) --pos;
        if (pos < n && is_break(buf[pos])) {
            ch = buf[pos];
            buf[pos] = 0;
            add_line(start);
            start = pos + 1;
            continue;
        }
        if (pos == start) {
            // The lines made so far are the result.
            DebugConsole().Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, W,
                                  call_stack_text());
            return;
        }
        if (pos < n && !IsUnicodeWhitespace(buf[pos])) {
            int32_t space = pos - 1;
            while (space > start && buf[space] != 32) --space;
            if (space > start) {
                pos = space;
            } else {
                // A single word wider than the line stays whole.
                while (pos < n && !IsUnicodeWhitespace(buf[pos])) ++pos;
            }
        }
        int32_t end = pos;
        while (end > start && IsUnicodeWhitespace(buf[end - 1])) --end;
        ch = buf[pos];
        buf[end] = 0;
        buf[pos] = 0;
        add_line(start);
        start = pos + 1;
    }
}

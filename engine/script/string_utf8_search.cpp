// Text search, counting, replacing, prefix and suffix tests, trimming and splitting over
// UTF-8 texts: matches compare raw bytes, walks move a character at a time.
#include <cstring>

#include "engine/script/string_utf8.h"

namespace {

const char* next_char(const char* p)
{
    if (*p == '\0') return p;
    int n = Utf8_CharLength(uint8_t(*p));
    for (int i = 1; i < n; ++i)
        if (p[i] == '\0') return p + i;
    return p + n;
}

bool is_continuation(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

// The m bytes at offset `at` of a text of B bytes equal the piece (never reads past B).
bool matches_at(const char* text, int64_t B, int64_t at, const char* piece, int64_t m)
{
    return at >= 0 && at + m <= B && std::memcmp(text + at, piece, size_t(m)) == 0;
}

// The backward search from offset `at` with position counter `counter`.
int32_t search_back(const char* text, int64_t B, int64_t at, int32_t counter, const char* piece, int64_t m)
{
    for (;;) {
        if (matches_at(text, B, at, piece, m)) return counter;
        if (at <= 0) return 0;
        do {
            --at;
        } while (at > 0 && is_continuation(text[at]));
        --counter;
    }
}

} // namespace

int32_t String_Pos(const char* piece, const char* text) { return String_PosExt(piece, text, 1); }

int32_t String_PosExt(const char* piece, const char* text, int32_t start)
{
    if (piece == nullptr || text == nullptr || start < 0) return 0;
    int64_t m = int64_t(std::strlen(piece));
    int64_t B = int64_t(std::strlen(text));
    if (B < m) return 0;
    bool end = false;
    const char* p = Utf8_Skip(text, start > 1 ? start - 1 : 0, &end);
    int32_t counter = end ? Utf8_Length(text) + 1 : (start > 1 ? start : 1);
    while (p - text <= B - m) {
        if (matches_at(text, B, p - text, piece, m)) return counter;
        if (*p == '\0') break;
        p = next_char(p);
        ++counter;
    }
    return 0;
}

int32_t String_LastPos(const char* piece, const char* text)
{
    if (piece == nullptr || text == nullptr) return 0;
    int64_t m = int64_t(std::strlen(piece));
    int64_t B = int64_t(std::strlen(text));
    if (B < m || B == 0) return 0;
    int64_t at = B - 1;
    while (at > 0 && is_continuation(text[at])) --at;
    return search_back(text, B, at, Utf8_Length(text), piece, m);
}

int32_t String_LastPosExt(const char* piece, const char* text, int32_t start)
{
    if (piece == nullptr || text == nullptr || start < 0) return 0;
    int64_t m = int64_t(std::strlen(piece));
    int64_t B = int64_t(std::strlen(text));
    if (B < m) return 0;
    const char* p = text;
    int32_t counter = start;
    if (start >= 2) {
        bool end = false;
        p = Utf8_Skip(text, start - 1, &end);
        if (end) counter = Utf8_Length(text) + 1;
    }
    return search_back(text, B, p - text, counter, piece, m);
}

int32_t String_Count(const char* piece, const char* text)
{
    int64_t m = int64_t(std::strlen(piece));
    int64_t B = int64_t(std::strlen(text));
    int32_t n = 0;
    for (const char* p = text; *p; p = next_char(p))
        if (matches_at(text, B, p - text, piece, m)) ++n;
    return n;
}

std::string String_Replace(const char* text, const char* piece, const char* replacement, bool all)
{
    int64_t m = int64_t(std::strlen(piece));
    if (m == 0) return text;
    int64_t B = int64_t(std::strlen(text));
    std::string out;
    out.reserve(256);
    const char* copy_from = text;
    const char* p = text;
    while (*p) {
        if (matches_at(text, B, p - text, piece, m)) {
            out.append(copy_from, size_t(p - copy_from));
            out += replacement;
            p += m;
            copy_from = p;
            if (!all) break;
            continue;
        }
        p = next_char(p);
        const char* next = std::strchr(p, piece[0]);
        p = next ? next : text + B;
    }
    out.append(copy_from);
    return out;
}

bool String_StartsWith(const char* text, const char* piece)
{
    if (text == nullptr || piece == nullptr) return false;
    size_t m = std::strlen(piece);
    return std::strlen(text) >= m && std::memcmp(text, piece, m) == 0;
}

bool String_EndsWith(const char* text, const char* piece)
{
    if (text == nullptr || piece == nullptr) return false;
    size_t m = std::strlen(piece);
    size_t B = std::strlen(text);
    return B >= m && std::memcmp(text + B - m, piece, m) == 0;
}

int32_t String_TrimStartWhite(const char* text)
{
    const char* p = text;
    while (*p && Utf8_IsWhiteSpace(p)) p = next_char(p);
    return int32_t(p - text);
}

int32_t String_TrimEndWhite(const char* text, int32_t byte_length)
{
    int32_t keep = 0;
    for (const char* p = text; p - text < byte_length && *p;) {
        const char* next = next_char(p);
        if (!Utf8_IsWhiteSpace(p)) keep = int32_t(next - text);
        p = next;
    }
    return keep;
}

int32_t String_TrimStartBySet(const char* text, const std::vector<std::string>& set)
{
    int64_t B = int64_t(std::strlen(text));
    int64_t at = 0;
    for (bool again = true; again;) {
        again = false;
        for (const std::string& piece : set) {
            // An empty piece matches everywhere and would never let the trim end.
            if (piece.empty() || !matches_at(text, B, at, piece.data(), int64_t(piece.size()))) continue;
            at += int64_t(piece.size());
            again = true;
            break;
        }
    }
    return int32_t(at);
}

int32_t String_TrimEndBySet(const char* text, int32_t byte_length, const std::vector<std::string>& set)
{
    int64_t end = byte_length;
    for (bool again = true; again;) {
        again = false;
        for (const std::string& piece : set) {
            int64_t m = int64_t(piece.size());
            if (m == 0 || m > end || std::memcmp(text + end - m, piece.data(), size_t(m)) != 0) continue;
            end -= m;
            again = true;
            break;
        }
    }
    return int32_t(end);
}

std::vector<std::string> String_Split(const char* text, const std::vector<std::string>& delimiters,
                                      bool remove_empty, double max_splits)
{
    std::vector<std::string> pieces;
    int64_t B = int64_t(std::strlen(text));
    int64_t piece_start = 0;
    int64_t p = 0;
    double splits = 0;
    auto add = [&](int64_t from, int64_t to) {
        if (to > from || !remove_empty) pieces.emplace_back(text + from, size_t(to - from));
    };
    while (splits < max_splits) {
        bool any_fits = false;
        bool matched = false;
        for (const std::string& d : delimiters) {
            int64_t m = int64_t(d.size());
            if (m == 0 || p + m > B) continue;
            any_fits = true;
            if (std::memcmp(text + p, d.data(), size_t(m)) != 0) continue;
            add(piece_start, p);
            p += m;
            piece_start = p;
            splits += 1;
            matched = true;
            break;
        }
        if (matched) continue;
        if (!any_fits || p >= B) break;
        p = next_char(text + p) - text;
    }
    add(piece_start, B);
    return pieces;
}

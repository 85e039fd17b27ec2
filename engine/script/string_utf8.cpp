// The UTF-8 helpers and the text operations of the string built-ins that build texts and
// read or rewrite characters and bytes.
#include "engine/script/string_utf8.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <locale.h>

#include "engine/script/array_ops.h"

namespace {

// The next character's start, never past the terminator even when a first byte promises
// more continuation bytes than the text has.
const char* next_char(const char* p)
{
    if (*p == '\0') return p;
    int n = Utf8_CharLength(uint8_t(*p));
    for (int i = 1; i < n; ++i)
        if (p[i] == '\0') return p + i;
    return p + n;
}

// The case mapping runs in a UTF-8 locale object of its own, so the process locale (which
// number formatting relies on) is never touched. Null when no such locale exists: then
// only ASCII letters change case.
locale_t case_locale()
{
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (l == locale_t(0)) l = newlocale(LC_CTYPE_MASK, "", locale_t(0));
        return l;
    }();
    return loc;
}

uint32_t map_case(uint32_t c, bool to_upper)
{
    // Code points past the 16-bit range are left as they are.
    if (c > 0xFFFF) return c;
    locale_t loc = case_locale();
    if (loc == locale_t(0)) {
        if (to_upper && c >= 'a' && c <= 'z') return c - 32;
        if (!to_upper && c >= 'A' && c <= 'Z') return c + 32;
        return c;
    }
    wint_t w = wint_t(c);
    if (to_upper) return iswlower_l(w, loc) ? uint32_t(towupper_l(w, loc)) : c;
    return iswupper_l(w, loc) ? uint32_t(towlower_l(w, loc)) : c;
}

std::string map_text_case(const char* text, bool to_upper)
{
    std::string out;
    out.reserve(std::strlen(text));
    const char* p = text;
    while (*p) {
        const char* next = next_char(p);
        uint32_t c = Utf8_PeekChar(p);
        if (next - p < Utf8_CharLength(uint8_t(*p))) {
            out.append(p, size_t(next - p));  // a cut character is copied as it stands
        } else {
            Utf8_Append(out, map_case(c, to_upper));
        }
        p = next;
    }
    return out;
}

} // namespace

int Utf8_CharLength(uint8_t b)
{
    if (b < 0x80) return 1;
    if ((b & 0xF8) == 0xF0) return 4;
    return (b & 0x20) ? 3 : 2;
}

uint32_t Utf8_PeekChar(const char* text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    uint8_t b = s[0];
    switch (Utf8_CharLength(b)) {
    case 1: return b;
    case 2: return (uint32_t(b & 0x1F) << 6) | (s[1] & 0x3F);
    case 3: return (uint32_t(b & 0x0F) << 12) | (uint32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    default:
        return (uint32_t(b & 0x07) << 18) | (uint32_t(s[1] & 0x3F) << 12) | (uint32_t(s[2] & 0x3F) << 6) |
               (s[3] & 0x3F);
    }
}

uint32_t Utf8_GetChar(const char** cursor)
{
    // A first byte promising more bytes than the text has decodes only what is there.
    const char* p = *cursor;
    const char* next = next_char(p);
    uint32_t c = next - p < Utf8_CharLength(uint8_t(*p)) ? uint8_t(*p) : Utf8_PeekChar(p);
    *cursor = *p ? next : p + 1;
    return c;
}

void Utf8_PutChar(char** cursor, uint32_t c)
{
    auto* p = reinterpret_cast<uint8_t*>(*cursor);
    if (c < 0x80) {
        *p++ = uint8_t(c);
    } else if (c < 0x800) {
        *p++ = uint8_t(0xC0 | ((c >> 6) & 0x1F));
        *p++ = uint8_t(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = uint8_t(0xE0 | ((c >> 12) & 0x0F));
        *p++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
        *p++ = uint8_t(0x80 | (c & 0x3F));
    } else {
        *p++ = uint8_t(0xF0 | ((c >> 18) & 0x07));
        *p++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
        *p++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
        *p++ = uint8_t(0x80 | (c & 0x3F));
    }
    *cursor = reinterpret_cast<char*>(p);
}

void Utf8_Append(std::string& out, uint32_t c)
{
    char bytes[4];
    char* cursor = bytes;
    Utf8_PutChar(&cursor, c);
    out.append(bytes, size_t(cursor - bytes));
}

int32_t Utf8_Length(const char* text)
{
    // Characters are the bytes that are not continuation bytes (10xxxxxx).
    int32_t n = 0;
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p; ++p)
        if ((*p & 0xC0) != 0x80) ++n;
    return n;
}

int32_t Utf8_CompareN(const char* a, const char* b, int32_t n)
{
    do {
        uint32_t ca = Utf8_GetChar(&a);
        uint32_t cb = Utf8_GetChar(&b);
        if (ca != cb) return int32_t(ca - cb);
        if (ca == 0) return 0;
    } while (--n > 0);
    return 0;
}

int32_t Utf8_CompareNoCase(const char* a, const char* b)
{
    for (;;) {
        uint32_t ca = Utf8_GetChar(&a);
        uint32_t cb = Utf8_GetChar(&b);
        if (ca != cb && map_case(ca & 0xFFFF, false) != map_case(cb & 0xFFFF, false)) return int32_t(ca - cb);
        if (ca == 0) return 0;
    }
}

const char* Utf8_FindLastOf(const char* text, char x, char y)
{
    for (const char* p = text + std::strlen(text);; --p) {
        if (*p == x || *p == y) return p;
        if (p == text) return nullptr;
    }
}

bool Utf8_IsWhiteSpace(const char* text)
{
    if (*text == '\0') return false;
    uint32_t c = Utf8_PeekChar(text);
    if ((c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160 || c == 5760 || c == 6158) return true;
    if (c >= 8192 && c <= 8205) return true;
    return c == 8232 || c == 8233 || c == 8239 || c == 8287 || c == 8288 || c == 12288 || c == 65279;
}

const char* Utf8_Skip(const char* text, int64_t n, bool* reached_end)
{
    const char* p = text;
    int64_t skipped = 0;
    while (skipped < n && *p) {
        p = next_char(p);
        ++skipped;
    }
    if (reached_end) *reached_end = skipped < n;
    return p;
}

std::string String_FormatPlaceholders(const char* format, const std::vector<std::string>& args)
{
    if (args.empty()) return format;
    static std::vector<std::string> placeholders;  // "{0}", "{1}", ... kept for later calls
    while (placeholders.size() < args.size()) placeholders.push_back("{" + std::to_string(placeholders.size()) + "}");
    std::string out;
    const char* copy_from = format;
    const char* p = format;
    while (*p) {
        bool taken = false;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& ph = placeholders[i];
            if (std::strncmp(p, ph.c_str(), ph.size()) != 0) continue;
            out.append(copy_from, size_t(p - copy_from));
            out += args[i];
            p += ph.size();
            copy_from = p;
            taken = true;
            break;
        }
        if (taken) continue;
        p = next_char(p);
        const char* brace = std::strchr(p, '{');
        p = brace ? brace : p + std::strlen(p);
    }
    out.append(copy_from);
    return out;
}

std::string String_FormatFixed(double x, int32_t integer_digits, int32_t decimals)
{
    // The text is built in a 256-byte buffer: wider requests are cut to it, and the field
    // sizes are bounded first so the formatting itself stays small.
    int32_t t = integer_digits < 0 ? 0 : (integer_digits > 300 ? 300 : integer_digits);
    int32_t d = decimals < 0 ? 0 : (decimals > 300 ? 300 : decimals);
    int32_t width = t + d + (d > 0 ? 1 : 0);
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%*.*f", int(width), int(d), x);
    return buffer;
}

std::string String_Chr(uint32_t code_point)
{
    std::string out;
    if (code_point != 0) Utf8_Append(out, code_point);
    return out;
}

std::string String_Repeat(const char* text, int32_t count)
{
    std::string out;
    if (count <= 0) return out;
    size_t n = std::strlen(text);
    out.reserve(n * size_t(count));
    for (int32_t i = 0; i < count; ++i) out.append(text, n);
    return out;
}

std::string String_Lower(const char* text) { return map_text_case(text, false); }
std::string String_Upper(const char* text) { return map_text_case(text, true); }

std::string String_Filter(const char* text, bool letters, bool digits)
{
    std::string out;
    if (text == nullptr) return out;
    out.reserve(std::strlen(text));
    for (const char* p = text; *p;) {
        const char* next = next_char(p);
        char b = *p;
        bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        bool digit = b >= '0' && b <= '9';
        if ((letters && letter) || (digits && digit)) out.append(p, size_t(next - p));
        p = next;
    }
    return out;
}

std::string String_HashToNewline(const char* text)
{
    std::string out;
    bool after_backslash = false;
    for (const char* p = text; *p;) {
        const char* next = next_char(p);
        if (*p == '#') {
            if (after_backslash) {
                out.pop_back();
                out += '#';
            } else {
                out += "\r\n";
            }
        } else {
            out.append(p, size_t(next - p));
        }
        after_backslash = *p == '\\';
        p = next;
    }
    return out;
}

std::string String_CharAt(const char* text, int32_t position)
{
    bool end = false;
    const char* p = Utf8_Skip(text, position > 1 ? position - 1 : 0, &end);
    if (end) return std::string();
    return std::string(p, size_t(next_char(p) - p));
}

int32_t String_OrdAt(const char* text, int32_t position)
{
    bool end = false;
    const char* p = Utf8_Skip(text, position > 1 ? position - 1 : 0, &end);
    if (end) return -1;
    return *p ? int32_t(Utf8_PeekChar(p)) : 0;
}

std::string String_Copy(const char* text, int32_t position, int32_t count)
{
    bool end = false;
    const char* from = Utf8_Skip(text, position > 1 ? position - 1 : 0, &end);
    if (end) return std::string();
    const char* to = Utf8_Skip(from, count > 0 ? count : 0, nullptr);
    return std::string(from, size_t(to - from));
}

std::string String_Delete(const char* text, int32_t position, int32_t count)
{
    int32_t L = Utf8_Length(text);
    double a = position > 0 ? double(position) - 1 : double(position);
    ArrayWalk walk = ArrayWalk_Make(L, a, count);
    if (walk.count <= 0) return text;
    bool end = false;
    const char* from = Utf8_Skip(text, walk.BlockFirst(), &end);
    if (end) return text;
    const char* to = Utf8_Skip(from, walk.count, nullptr);
    std::string out(text, size_t(from - text));
    out += to;
    return out;
}

std::string String_Insert(const char* piece, const char* text, int32_t position)
{
    const char* at = Utf8_Skip(text, position > 1 ? position - 1 : 0, nullptr);
    std::string out(text, size_t(at - text));
    out += piece;
    out += at;
    return out;
}

int32_t String_ByteAt(const char* text, int32_t position)
{
    int64_t bytes = int64_t(std::strlen(text));
    // The empty text has no byte to clamp to: reading "the last byte" would read before it.
    if (bytes == 0) return 0;
    int64_t i = int64_t(position) - 1;
    if (i < 0) i = 0;
    if (i > bytes - 1) i = bytes - 1;
    return uint8_t(text[i]);
}

bool String_SetByteAt(const char* text, int32_t position, int32_t byte, std::string* out)
{
    int64_t bytes = int64_t(std::strlen(text));
    int64_t i = int64_t(position) - 1;
    if (i < 0 || i >= bytes) return false;
    std::string copy(text, size_t(bytes));
    copy[size_t(i)] = char(uint8_t(byte));
    // The result is read as a zero-terminated text: a 0 byte shortens it.
    *out = copy.c_str();
    return true;
}

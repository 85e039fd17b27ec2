// Script-facing string built-ins that convert values to text, build strings from characters
// and read or rewrite characters and bytes.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/value_text.h"
#include "engine/script/builtin_fast_paths.h"
#include "engine/script/maths_group.h"
#include "engine/script/string_utf8.h"

namespace {

using K = RValueKind;

void text(RValue& result, const std::string& s) { RValue_AssignString(&result, s.c_str()); }

void number(RValue& result, double d)
{
    value_from_real(&result, d);
    result.flags = 0;
}

bool is_exactly(const RValue& v, K k) { return v.kind == uint32_t(k); }

// A whole number (keys and labels made from counters) is written straight into its new
// string, as the general text would write it, without building a std::string first; false,
// with result untouched, for any other value.
bool string_of_whole_number(RValue& result, const RValue& value)
{
    if (!is_exactly(value, K::Number)) return false;
    char digits[24];
    const int32_t length = ValueText_WholeNumber(value.real, digits);
    if (length == 0) return false;
    free_value(&result);
    result.flags = 0;
    RValue_InitStringJoin(&result, digits, length, "", 0);
    return true;
}

void F_String(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    args = pad.args();
    if (is_exactly(args[0], K::String) && argc >= 2) {
        std::string format = QJGS(args, 0);
        std::vector<std::string> texts;
        for (int i = 1; i < argc; ++i) texts.emplace_back(QJGS(args, i));
        text(result, String_FormatPlaceholders(format.c_str(), texts));
        return;
    }
    // A string is its own text: the result shares it (with the variable id its record
    // remembers) instead of copying it.
    if (is_exactly(args[0], K::String) && args[0].str != nullptr) {
        value_copy_construct(&result, &args[0]);
        return;
    }
    if (string_of_whole_number(result, args[0])) return;
    text(result, RValue_TextOf(&args[0]));
}

// string(x) of a whole number in place (see F_String); anything else takes the built-in.
bool string_fast(RValue& result, int argc, RValue** argv)
{
    return argc == 1 && string_of_whole_number(result, *argv[0]);
}

void F_StringFormat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    args = pad.args();
    if (is_exactly(args[0], K::String)) {
        value_copy_construct(&result, &args[0]);
        return;
    }
    double x = QJGR(args, 0);
    int32_t t = QJGI32(args, 1);
    int32_t d = QJGI32(args, 2);
    text(result, String_FormatFixed(x, t, d));
}

void F_StringExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    args = pad.args();
    if (!args[0].Is(K::String)) {
        RaiseError("string_ext :: argument 0 is not a string");
        return;
    }
    if (!args[1].Is(K::Array)) {
        RaiseError("string_ext :: argument 1 is not an array");
        return;
    }
    std::string format = QJGS(args, 0);
    std::vector<std::string> texts;
    RefArray* array = args[1].arr;
    for (int32_t i = 0; array && i < array->m_length; ++i) texts.emplace_back(QJGS(array->m_items, i));
    text(result, String_FormatPlaceholders(format.c_str(), texts));
}

void F_Chr(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    text(result, String_Chr(uint32_t(QJGI32(pad.args(), 0))));
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    char bytes[2] = {char(uint8_t(QJGI32(pad.args(), 0))), 0};
    RValue_AssignString(&result, bytes);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    const char* s = QJGS(pad.args(), 0);
    number(result, *s ? Utf8_PeekChar(s) : 0);
}

void F_StringLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    number(result, Utf8_Length(QJGS(pad.args(), 0)));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    number(result, double(std::strlen(QJGS(pad.args(), 0))));
}

// The readers of a few characters below read the text in place: the string may be very long, and
// a copy of the whole would cost its size for a handful of characters. Their integer arguments
// make no text, so the argument's own (or converted) text stays valid while they are read.
void F_StringCharAt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    const char* s = QJGS(pad.args(), 0);
    text(result, String_CharAt(s, QJGI32(pad.args(), 1)));
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    const char* s = QJGS(pad.args(), 0);
    number(result, String_OrdAt(s, QJGI32(pad.args(), 1)));
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    const char* s = QJGS(pad.args(), 0);
    number(result, String_ByteAt(s, QJGI32(pad.args(), 1)));
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    std::string s = QJGS(pad.args(), 0);
    std::string out;
    if (!String_SetByteAt(s.c_str(), QJGI32(pad.args(), 1), QJGI32(pad.args(), 2), &out)) {
        RaiseError("string_set_byte_at : index beyond end of string");
        return;
    }
    text(result, out);
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    const char* s = QJGS(pad.args(), 0);
    text(result, String_Copy(s, QJGI32(pad.args(), 1), QJGI32(pad.args(), 2)));
}

void F_StringDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    std::string s = QJGS(pad.args(), 0);
    text(result, String_Delete(s.c_str(), QJGI32(pad.args(), 1), QJGI32(pad.args(), 2)));
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    std::string piece = QJGS(pad.args(), 0);
    std::string s = QJGS(pad.args(), 1);
    text(result, String_Insert(piece.c_str(), s.c_str(), QJGI32(pad.args(), 2)));
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    std::string s = QJGS(pad.args(), 0);
    text(result, String_Repeat(s.c_str(), QJGI32(pad.args(), 1)));
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    text(result, String_Lower(QJGS(pad.args(), 0)));
}

void F_StringUpper(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    text(result, String_Upper(QJGS(pad.args(), 0)));
}

void filter(RValue& result, int argc, RValue* args, bool letters, bool digits)
{
    if (argc < 1) {
        text(result, "");
        return;
    }
    text(result, String_Filter(QJGS(args, 0), letters, digits));
}

void F_StringLetters(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    filter(result, argc, args, true, false);
}

void F_StringDigits(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    filter(result, argc, args, false, true);
}

void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    filter(result, argc, args, true, true);
}

void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    text(result, String_HashToNewline(QJGS(pad.args(), 0)));
}

const BuiltinFunction k_string_builtins[] = {
    // registered 118
    {"string", F_String, -1},
    // registered 122-126
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    // registered 131-144
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    // registered 148-149
    {"string_hash_to_newline", F_StringHashToNewline, 1},
    {"string_ext", F_StringExt, 2},
};

} // namespace

BuiltinFastPath Builtin_StringFastPath(BuiltinFn function) { return function == F_String ? string_fast : nullptr; }

BuiltinTable MathGroup_StringTable()
{
    return {k_string_builtins, int32_t(sizeof k_string_builtins / sizeof k_string_builtins[0])};
}

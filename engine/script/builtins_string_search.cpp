// Script-facing string built-ins that search, count, replace, trim, split, join and walk
// texts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"
#include "engine/script/array_ops.h"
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

// (piece, text) searches.
template <int32_t (*Fn)(const char*, const char*)>
void search(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    std::string piece = QJGS(pad.args(), 0);
    std::string s = QJGS(pad.args(), 1);
    number(result, Fn(piece.c_str(), s.c_str()));
}

// (piece, text, start) searches.
template <int32_t (*Fn)(const char*, const char*, int32_t)>
void search_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    std::string piece = QJGS(pad.args(), 0);
    std::string s = QJGS(pad.args(), 1);
    number(result, Fn(piece.c_str(), s.c_str(), QJGI32(pad.args(), 2)));
}

void replace(RValue& result, int argc, RValue* args, bool all)
{
    ArgPad pad(argc, args, 3);
    std::string s = QJGS(pad.args(), 0);
    std::string piece = QJGS(pad.args(), 1);
    std::string with = QJGS(pad.args(), 2);
    text(result, String_Replace(s.c_str(), piece.c_str(), with.c_str(), all));
}

void F_StringReplace(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { replace(result, argc, args, false); }
void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { replace(result, argc, args, true); }

template <bool (*Fn)(const char*, const char*)>
void affix(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    std::string s = QJGS(pad.args(), 0);
    std::string piece = QJGS(pad.args(), 1);
    value_from_bool(&result, Fn(s.c_str(), piece.c_str()));
    result.flags = 0;
}

// ---- trimming ----

struct TrimMessages {
    const char* count;
    const char* set;
};

// 1 trim the start, 2 the end, 3 both.
void trim(RValue& result, int argc, RValue* args, int sides, const TrimMessages& m)
{
    if (argc != 1 && argc != 2) {
        RaiseErrorText(m.count);
        return;
    }
    std::string s = QJGS(args, 0);
    int32_t from = 0;
    int32_t to = int32_t(s.size());
    if (argc == 1) {
        if (sides & 1) from = String_TrimStartWhite(s.c_str());
        if (sides & 2) to = from + String_TrimEndWhite(s.c_str() + from, to - from);
    } else {
        RefArray* array = GetArgArray(args, 1, false);
        if (array == nullptr) return;
        std::vector<std::string> set;
        for (int32_t i = 0; i < array->m_length; ++i) {
            if (array->m_items[i].kind != uint32_t(K::String)) {
                RaiseErrorText(m.set);
                return;
            }
            set.emplace_back(RValue_GetTextOrEmpty(&array->m_items[i]));
        }
        if (sides & 1) from = String_TrimStartBySet(s.c_str(), set);
        if (sides & 2) to = from + String_TrimEndBySet(s.c_str() + from, to - from, set);
    }
    text(result, s.substr(size_t(from), size_t(to - from)));
}

void F_StringTrimStart(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const TrimMessages m{"string_trim_start:: function expects either 1 or 2 arguments",
                                "string_trim_start :: argument1 should be an array of strings"};
    trim(result, argc, args, 1, m);
}

void F_StringTrimEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const TrimMessages m{"string_trim_end :: function expects either 1 or 2 arguments",
                                "string_trim_end :: argument1 should be an array of strings"};
    trim(result, argc, args, 2, m);
}

void F_StringTrim(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const TrimMessages m{"string_trim :: function expects either 1 or 2 arguments",
                                "string_trim :: argument1 should be an array of strings"};
    trim(result, argc, args, 3, m);
}

// ---- splitting ----

void pieces_to_array(RValue& result, const std::vector<std::string>& pieces)
{
    RefArray* array = ArrayValue_New(&result);
    if (pieces.empty() || !RefArray_EnsureLength(array, int32_t(pieces.size()))) return;
    for (size_t i = pieces.size(); i-- > 0;) RValue_InitString(&array->m_items[i], pieces[i].c_str());
}

void whole_argument(RValue& result, RValue* value)
{
    RefArray* array = ArrayValue_New(&result);
    RefArray_AppendCopy(array, value);
}

void F_StringSplit(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    args = pad.args();
    std::string s = QJGS(args, 0);
    std::string delimiter = QJGS(args, 1);
    bool remove_empty = argc > 2 && QJGB(args, 2);
    double max_splits = argc > 3 ? QJGR(args, 3) : 2147483647.0;
    if (!(max_splits > 0) || delimiter.empty()) {
        whole_argument(result, &args[0]);
        return;
    }
    pieces_to_array(result, String_Split(s.c_str(), {delimiter}, remove_empty, max_splits));
}

void F_StringSplitExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    args = pad.args();
    std::string s = QJGS(args, 0);
    if (!args[1].Is(K::Array)) {
        RaiseError("string_split_ext :: argument 1 is not an array");
        return;
    }
    std::vector<std::string> delimiters;
    RefArray* array = args[1].arr;
    for (int32_t i = 0; array && i < array->m_length; ++i) delimiters.emplace_back(QJGS(array->m_items, i));
    bool remove_empty = argc > 2 && QJGB(args, 2);
    double max_splits = argc > 3 ? QJGR(args, 3) : 2147483647.0;
    if (!(max_splits > 0)) {
        whole_argument(result, &args[0]);
        return;
    }
    pieces_to_array(result, String_Split(s.c_str(), delimiters, remove_empty, max_splits));
}

// ---- joining ----

// The texts of the walked elements with the delimiter between them.
std::string join_walk(RefArray* array, const ArrayWalk& walk, const std::string& delimiter)
{
    std::string out;
    for (int32_t m = 0; m < walk.count; ++m) {
        if (m > 0) out += delimiter;
        out += QJGS(array->m_items, walk.At(m));
    }
    return out;
}

ArrayWalk walk_from(RefArray* array, int argc, RValue* args, int offset_arg)
{
    int32_t L = array ? array->m_length : 0;
    double offset = argc > offset_arg ? QJGR(args, offset_arg) : 0.0;
    double length = argc > offset_arg + 1 ? QJGR(args, offset_arg + 1) : double(L);
    return ArrayWalk_Make(L, offset, length);
}

void F_StringJoin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) {
        text(result, "");
        return;
    }
    std::string delimiter = QJGS(args, 0);
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) out += delimiter;
        out += QJGS(args, i);
    }
    text(result, out);
}

void F_StringJoinExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) {
        text(result, "");
        return;
    }
    if (!args[1].Is(K::Array)) {
        RaiseError("string_build_ext :: argument 1 is not an array");
        return;
    }
    std::string delimiter = QJGS(args, 0);
    text(result, join_walk(args[1].arr, walk_from(args[1].arr, argc, args, 2), delimiter));
}

void F_StringConcat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        RaiseError("string_concat :: needs at least 1 argument to operate on");
        return;
    }
    std::string out;
    for (int i = 0; i < argc; ++i) out += QJGS(args, i);
    text(result, out);
}

void F_StringConcatExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    if (!pad.args()[0].Is(K::Array)) {
        RaiseError("string_build_ext :: argument 0 is not an array");
        return;
    }
    RefArray* array = args[0].arr;
    text(result, join_walk(array, walk_from(array, argc, args, 1), ""));
}

// ---- per character ----

void F_StringForeach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    std::string s = QJGS(pad.args(), 0);
    RValue* function = GetArgMethod(pad.args(), 1, self, other);
    if (function == nullptr) return;
    // Byte offsets of every character, and of the terminator at index L.
    std::vector<size_t> starts;
    for (size_t at = 0; at < s.size();) {
        starts.push_back(at);
        const char* p = s.c_str() + at;
        bool end = false;
        at = size_t(Utf8_Skip(p, 1, &end) - s.c_str());
    }
    const double L = double(starts.size());
    starts.push_back(s.size());
    double position = argc > 2 ? QJGR(args, 2) : 1.0;
    double length = argc > 3 ? QJGR(args, 3) : L;
    if (std::isnan(position)) position = 0;
    if (std::isnan(length)) length = 0;
    double a = position > 0 ? position - 1 : position;
    double start = std::trunc(a >= 0 ? std::min(a, L) : std::max(a + L, 0.0));
    int32_t step = length >= 0 ? 1 : -1;
    double count = length >= 0 ? std::min(length, L - start) : std::min(-length, start + 1);
    count = std::trunc(count);
    for (int64_t m = 0; m < int64_t(count); ++m) {
        int64_t i = int64_t(start) + m * step;
        // A backward walk from just past the end visits the terminator first: the empty string.
        size_t from = starts[size_t(i)];
        size_t to = size_t(i) < starts.size() - 1 ? starts[size_t(i) + 1] : from;
        RValue character, index, ignored;
        RValue_InitString(&character, s.substr(from, to - from).c_str());
        character.flags = 0;
        value_from_real(&index, double(i + 1));
        index.flags = 0;
        value_from_undefined(&ignored);
        ignored.flags = 0;
        struct Release {
            RValue* v[2];
            ~Release()
            {
                for (RValue* p : v) free_value(p);
            }
        } release{{&character, &ignored}};
        RValue* call_args[2] = {&character, &index};
        Builtins_CallFunction(&ignored, self, other, function, 2, call_args);
    }
}

const BuiltinFunction k_string_search_builtins[] = {
    // registered 127-130
    {"string_pos", search<String_Pos>, 2},
    {"string_pos_ext", search_ext<String_PosExt>, 3},
    {"string_last_pos", search<String_LastPos>, 2},
    {"string_last_pos_ext", search_ext<String_LastPosExt>, 3},
    // registered 145-147
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", search<String_Count>, 2},
    // registered 150-161
    {"string_trim_start", F_StringTrimStart, 1},
    {"string_trim_end", F_StringTrimEnd, 1},
    {"string_trim", F_StringTrim, 1},
    {"string_starts_with", affix<String_StartsWith>, 2},
    {"string_ends_with", affix<String_EndsWith>, 2},
    {"string_split", F_StringSplit, -1},
    {"string_split_ext", F_StringSplitExt, -1},
    {"string_join", F_StringJoin, -1},
    {"string_join_ext", F_StringJoinExt, -1},
    {"string_concat", F_StringConcat, -1},
    {"string_concat_ext", F_StringConcatExt, -1},
    {"string_foreach", F_StringForeach, -1},
};

} // namespace

BuiltinTable MathGroup_StringSearchTable()
{
    return {k_string_search_builtins, int32_t(sizeof k_string_search_builtins / sizeof k_string_search_builtins[0])};
}

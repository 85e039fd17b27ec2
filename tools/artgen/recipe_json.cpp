// JSON helpers of the recipe books.
#include "tools/artgen/recipe_json.h"

#include <json-c/json.h>

#include <fstream>
#include <sstream>

namespace artgen {

json_object* parse_json_object(const std::string& text)
{
    json_tokener* tok = json_tokener_new();
    json_object* doc = json_tokener_parse_ex(tok, text.c_str(), int(text.size()));
    const bool bad = json_tokener_get_error(tok) != json_tokener_success;
    json_tokener_free(tok);
    if (doc && (bad || !json_object_is_type(doc, json_type_object))) {
        json_object_put(doc);
        return nullptr;
    }
    return bad ? nullptr : doc;
}

bool read_text_file(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

std::string json_text(json_object* o, const char* key, const std::string& fallback)
{
    json_object* v = nullptr;
    if (!o || !json_object_object_get_ex(o, key, &v) || !json_object_is_type(v, json_type_string)) return fallback;
    return json_object_get_string(v);
}

double json_number(json_object* o, const char* key, double fallback)
{
    json_object* v = nullptr;
    if (!o || !json_object_object_get_ex(o, key, &v)) return fallback;
    if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double)) return fallback;
    return json_object_get_double(v);
}

std::vector<double> json_numbers(json_object* o, const char* key)
{
    std::vector<double> out;
    json_object* v = nullptr;
    if (!o || !json_object_object_get_ex(o, key, &v)) return out;
    if (json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double)) return {json_object_get_double(v)};
    if (!json_object_is_type(v, json_type_array)) return out;
    for (size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* n = json_object_array_get_idx(v, i);
        if (!json_object_is_type(n, json_type_int) && !json_object_is_type(n, json_type_double)) return {};
        out.push_back(json_object_get_double(n));
    }
    return out;
}

}  // namespace artgen

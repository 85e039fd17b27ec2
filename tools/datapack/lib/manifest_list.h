// Reading a manifest list whose entries are pinned by "index" and named uniquely by "name",
// for the chunk writers that read their own section of the manifest.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/datapack/lib/manifest.h"

namespace datapack {

// Reads manifest section `key` (absent: an empty list) into *out in index order, every gap an
// entry with present = false. For each entry, after its index (0-99999, pinned once) and its
// name (used once) are read into the Spec's `name`, read_rest(entry, where, spec) reads the
// rest, answering an error text or "" when it is fine. False with *error on the first error.
template <typename Spec>
bool read_pinned_list(const Manifest& manifest, const char* key, std::vector<Spec>* out, std::string* error,
                      const std::function<std::string(json_object*, const std::string&, Spec&)>& read_rest) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    out->clear();
    json_object* list = nullptr;
    if (!manifest.root || !json_object_object_get_ex(manifest.root.get(), key, &list)) return true;
    if (!json_object_is_type(list, json_type_array)) return fail(std::string("\"") + key + "\" must be an array");
    std::map<int64_t, Spec> by_index;
    std::set<std::string> names;
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object* e = json_object_array_get_idx(list, i);
        std::string where = std::string(key) + "[" + std::to_string(i) + "]";
        json_object* v = nullptr;
        if (!json_object_is_type(e, json_type_object)) return fail(where + " must be an object");
        if (!json_object_object_get_ex(e, "index", &v) || !json_object_is_type(v, json_type_int))
            return fail(where + ": \"index\" must be a number");
        int64_t index = json_object_get_int64(v);
        if (index < 0 || index > 99999) return fail(where + ": index is outside 0-99999");
        if (by_index.count(index)) return fail(where + ": index " + std::to_string(index) + " is pinned twice");
        Spec spec;
        if (!json_object_object_get_ex(e, "name", &v) || !json_object_is_type(v, json_type_string))
            return fail(where + ": \"name\" must be a text");
        spec.name = json_object_get_string(v);
        if (!names.insert(spec.name).second) return fail(where + ": name \"" + spec.name + "\" is used twice");
        std::string problem = read_rest(e, where, spec);
        if (!problem.empty()) return fail(problem);
        by_index.emplace(index, std::move(spec));
    }
    int64_t next = 0;
    for (auto& [index, spec] : by_index) {
        for (; next < index; ++next) {
            Spec gap;
            gap.present = false;
            out->push_back(gap);
        }
        out->push_back(std::move(spec));
        next = index + 1;
    }
    return true;
}

}  // namespace datapack

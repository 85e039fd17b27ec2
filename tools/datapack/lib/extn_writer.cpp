// The "EXTN" chunk writer and its manifest reader.
#include "tools/datapack/lib/extn_writer.h"

#include <json-c/json.h>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"

namespace datapack {

namespace {

json_object* member(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

std::string text(json_object* o, const char* key, const std::string& fallback = "")
{
    json_object* v = member(o, key);
    return v && json_object_is_type(v, json_type_string) ? json_object_get_string(v) : fallback;
}

int32_t number(json_object* o, const char* key, int32_t fallback)
{
    json_object* v = member(o, key);
    return v && json_object_is_type(v, json_type_int) ? json_object_get_int(v) : fallback;
}

size_t length(json_object* list)
{
    return list && json_object_is_type(list, json_type_array) ? json_object_array_length(list) : 0;
}

// A list of records, each a self reference to a record written after the list.
template <typename T, typename Fn>
void record_list(ChunkBuilder& c, const std::vector<T>& items, Fn write_item)
{
    c.u32(uint32_t(items.size()));
    std::vector<size_t> refs;
    for (size_t i = 0; i < items.size(); ++i) refs.push_back(c.self_ref());
    for (size_t i = 0; i < items.size(); ++i) {
        c.set_self_ref(refs[i], c.size());
        write_item(items[i]);
    }
}

}  // namespace

std::string base64_text(const std::string& bytes)
{
    static const char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += k_alphabet[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += k_alphabet[(v >> 18) & 63];
        out += k_alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? k_alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void write_extn_chunk(DataFileWriter& file, const std::vector<ExtensionSpec>& packages)
{
    ChunkBuilder& c = file.add_chunk("EXTN");
    record_list(c, packages, [&](const ExtensionSpec& p) {
        c.string_ref(p.internal_name);
        c.string_ref(p.name);
        c.string_ref(p.version);
        c.string_ref("");
        const size_t files = c.self_ref();
        const size_t options = c.self_ref();
        c.set_self_ref(files, c.size());
        record_list(c, p.files, [&](const ExtensionFileSpec& f) {
            c.string_ref(f.name);
            c.string_ref(f.final);
            c.string_ref(f.init);
            c.i32(f.kind);
            record_list(c, f.functions, [&](const ExtensionFunctionSpec& fn) {
                c.string_ref(fn.name);
                c.i32(fn.id);
                c.i32(fn.kind);
                c.i32(fn.return_type);
                c.string_ref(fn.external);
                c.u32(uint32_t(fn.args.size()));
                for (int32_t a : fn.args) c.i32(a);
            });
        });
        c.set_self_ref(options, c.size());
        record_list(c, p.options, [&](const ExtensionOptionSpec& o) {
            c.string_ref(o.name);
            c.string_ref(base64_text(o.value));
            c.i32(o.kind);
        });
    });
}

bool extensions_from_manifest(const Manifest& manifest, std::vector<ExtensionSpec>* out, std::string* error)
{
    json_object* list = member(manifest.root.get(), "extensions");
    for (size_t i = 0; i < length(list); ++i) {
        json_object* p = json_object_array_get_idx(list, i);
        ExtensionSpec spec;
        spec.name = text(p, "name");
        if (spec.name.empty()) {
            if (error) *error = "extension " + std::to_string(i) + " has no name";
            return false;
        }
        spec.internal_name = text(p, "internal_name", spec.name);
        spec.version = text(p, "version");
        json_object* files = member(p, "files");
        for (size_t f = 0; f < length(files); ++f) {
            json_object* fo = json_object_array_get_idx(files, f);
            ExtensionFileSpec file;
            file.name = text(fo, "name");
            file.init = text(fo, "init");
            file.final = text(fo, "final");
            file.kind = number(fo, "kind", 1);
            json_object* functions = member(fo, "functions");
            for (size_t k = 0; k < length(functions); ++k) {
                json_object* fn = json_object_array_get_idx(functions, k);
                ExtensionFunctionSpec function;
                function.name = text(fn, "name");
                function.external = text(fn, "external", function.name);
                function.id = number(fn, "id", 0);
                function.kind = number(fn, "kind", 12);
                function.return_type = number(fn, "return", 2);
                json_object* args = member(fn, "args");
                for (size_t a = 0; a < length(args); ++a)
                    function.args.push_back(json_object_get_int(json_object_array_get_idx(args, a)));
                file.functions.push_back(function);
            }
            spec.files.push_back(file);
        }
        json_object* options = member(p, "options");
        for (size_t o = 0; o < length(options); ++o) {
            json_object* oo = json_object_array_get_idx(options, o);
            spec.options.push_back({text(oo, "name"), text(oo, "value"), number(oo, "kind", 2)});
        }
        out->push_back(spec);
    }
    return true;
}

bool write_extn(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    if (member(manifest.root.get(), "extensions") == nullptr) return true;
    std::vector<ExtensionSpec> packages;
    if (!extensions_from_manifest(manifest, &packages, error)) return false;
    write_extn_chunk(file, packages);
    return true;
}

}  // namespace datapack

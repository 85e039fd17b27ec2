// The "TMLN" chunk writer: timelines with their moments, from code or from the manifest.
#include "tools/datapack/lib/tmln_writer.h"

#include <json-c/json.h>

#include <algorithm>
#include <map>
#include <set>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/manifest_list.h"

namespace datapack {

void write_timeline_chunk(DataFileWriter& file, const std::vector<TimelineSpec>& timelines)
{
    ChunkBuilder& c = file.add_chunk("TMLN");
    c.u32(uint32_t(timelines.size()));
    std::vector<size_t> refs(timelines.size(), 0);
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (timelines[i].present) refs[i] = c.self_ref();
        else c.u32(0);
    }
    for (size_t i = 0; i < timelines.size(); ++i) {
        const TimelineSpec& t = timelines[i];
        if (!t.present) continue;
        c.set_self_ref(refs[i], c.size());
        c.string_ref(t.name);
        c.u32(uint32_t(t.moments.size()));
        std::vector<size_t> event_refs;
        for (const TimelineMomentSpec& m : t.moments) {
            c.i32(m.step);
            event_refs.push_back(c.self_ref());
        }
        for (size_t k = 0; k < t.moments.size(); ++k) {
            // The event record: one action, its code index at offset 32.
            c.set_self_ref(event_refs[k], c.size());
            c.u32(1);
            size_t action = c.self_ref();
            c.set_self_ref(action, c.size());
            c.zeros(32);
            c.i32(t.moments[k].code);
        }
    }
}

bool timelines_from_manifest(const Manifest& manifest, std::vector<TimelineSpec>* out, std::string* error)
{
    return read_pinned_list<TimelineSpec>(
        manifest, "timelines", out, error,
        [&manifest](json_object* e, const std::string& where, TimelineSpec& t) -> std::string {
            json_object* v = nullptr;
            json_object* moments = nullptr;
            if (json_object_object_get_ex(e, "moments", &moments)) {
                if (!json_object_is_type(moments, json_type_array)) return where + ": \"moments\" must be an array";
                for (size_t k = 0; k < json_object_array_length(moments); ++k) {
                    json_object* m = json_object_array_get_idx(moments, k);
                    std::string at = where + ".moments[" + std::to_string(k) + "]";
                    TimelineMomentSpec spec;
                    if (!json_object_object_get_ex(m, "step", &v) || !json_object_is_type(v, json_type_int))
                        return at + ": \"step\" must be a number";
                    spec.step = json_object_get_int(v);
                    if (json_object_object_get_ex(m, "function", &v)) {
                        spec.code = manifest.function_row(json_object_get_string(v));
                        if (spec.code < 0)
                            return at + ": \"" + std::string(json_object_get_string(v)) + "\" is no compiled function";
                    }
                    t.moments.push_back(spec);
                }
            }
            std::sort(t.moments.begin(), t.moments.end(),
                      [](const TimelineMomentSpec& a, const TimelineMomentSpec& b) { return a.step < b.step; });
            for (size_t k = 1; k < t.moments.size(); ++k)
                if (t.moments[k].step == t.moments[k - 1].step)
                    return where + ": step " + std::to_string(t.moments[k].step) + " appears twice";
            return "";
        });
}

bool write_tmln(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<TimelineSpec> timelines;
    if (!timelines_from_manifest(manifest, &timelines, error)) return false;
    if (!timelines.empty()) write_timeline_chunk(file, timelines);
    return true;
}

} // namespace datapack

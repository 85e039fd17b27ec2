// Skeleton JSON: bones, slots, skins (an array) with region, mesh, bounding-box and clipping
// attachments, events, and animations with bone, slot, event and draw-order timelines.
#include <json-c/json.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/skeleton/skel.h"
#include "engine/skeleton/timelines.h"

namespace skel {

namespace {

struct ReadError {
    Str text;
};

json_object* get(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return o && json_object_is_type(o, json_type_object) && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}
float num(json_object* o, const char* key, float def)
{
    json_object* v = get(o, key);
    return v && (json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int))
               ? float(json_object_get_double(v))
               : def;
}
int32_t inum(json_object* o, const char* key, int32_t def)
{
    json_object* v = get(o, key);
    return v && (json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int))
               ? int32_t(json_object_get_int(v))
               : def;
}
const char* text(json_object* o, const char* key, const char* def)
{
    json_object* v = get(o, key);
    return v && json_object_is_type(v, json_type_string) ? json_object_get_string(v) : def;
}
size_t count(json_object* a) { return a && json_object_is_type(a, json_type_array) ? json_object_array_length(a) : 0; }
json_object* at(json_object* a, size_t i) { return json_object_array_get_idx(a, i); }

[[noreturn]] void fail(const Str& what) { throw ReadError{what}; }

// "RRGGBBAA" (alpha optional) into a colour.
bool parse_colour(const char* hex, Color* out, bool with_alpha)
{
    if (!hex) return false;
    const size_t n = std::strlen(hex);
    if (n < 6) return false;
    auto byte = [&](size_t i) {
        char b[3] = {hex[i], hex[i + 1], 0};
        return float(std::strtol(b, nullptr, 16)) / 255.0f;
    };
    out->r = byte(0);
    out->g = byte(2);
    out->b = byte(4);
    if (with_alpha && n >= 8) out->a = byte(6);
    return true;
}

TransformMode transform_mode(const char* s)
{
    if (!s) return TransformMode::Normal;
    if (!std::strcmp(s, "onlyTranslation")) return TransformMode::OnlyTranslation;
    if (!std::strcmp(s, "noRotationOrReflection")) return TransformMode::NoRotationOrReflection;
    if (!std::strcmp(s, "noScale")) return TransformMode::NoScale;
    if (!std::strcmp(s, "noScaleOrReflection")) return TransformMode::NoScaleOrReflection;
    return TransformMode::Normal;
}

BlendMode blend_mode(const char* s)
{
    if (!s) return BlendMode::Normal;
    if (!std::strcmp(s, "additive")) return BlendMode::Additive;
    if (!std::strcmp(s, "multiply")) return BlendMode::Multiply;
    if (!std::strcmp(s, "screen")) return BlendMode::Screen;
    return BlendMode::Normal;
}

// Vertices of a vertex attachment: unweighted pairs when their count is twice the vertex count.
void read_vertices(json_object* o, int32_t vertex_count, VertexAttachment* a, float scale)
{
    json_object* v = get(o, "vertices");
    const size_t n = count(v);
    a->world_vertices_length = vertex_count * 2;
    if (n == size_t(vertex_count) * 2) {
        for (size_t i = 0; i < n; ++i) a->vertices.push_back(float(json_object_get_double(at(v, i))) * scale);
        return;
    }
    for (size_t i = 0; i < n;) {
        const int32_t bones = json_object_get_int(at(v, i++));
        a->bones.push_back(bones);
        for (int32_t k = 0; k < bones; ++k) {
            if (i + 4 > n) fail("Vertex list of " + a->name + " ends early");
            a->bones.push_back(json_object_get_int(at(v, i)));
            a->vertices.push_back(float(json_object_get_double(at(v, i + 1))) * scale);
            a->vertices.push_back(float(json_object_get_double(at(v, i + 2))) * scale);
            a->vertices.push_back(float(json_object_get_double(at(v, i + 3))));
            i += 4;
        }
    }
}

Attachment* read_attachment(JsonReader& reader, SkeletonData& data, Skin* skin, int32_t slot_index,
                            const char* name, json_object* o, AtlasAttachmentLoader& loader)
{
    const float scale = reader.scale;
    const char* attachment_name = text(o, "name", name);
    const char* type = text(o, "type", "region");
    const char* path = text(o, "path", attachment_name);
    if (!std::strcmp(type, "region")) {
        auto* a = static_cast<RegionAttachment*>(loader.Create(skin, AttachmentType::Region, attachment_name, path));
        if (!a) fail(loader.error);
        a->x = num(o, "x", 0) * scale;
        a->y = num(o, "y", 0) * scale;
        a->scale_x = num(o, "scaleX", 1);
        a->scale_y = num(o, "scaleY", 1);
        a->rotation = num(o, "rotation", 0);
        a->width = num(o, "width", 32) * scale;
        a->height = num(o, "height", 32) * scale;
        parse_colour(text(o, "color", nullptr), &a->color, true);
        a->UpdateOffset();
        return a;
    }
    if (!std::strcmp(type, "mesh") || !std::strcmp(type, "linkedmesh")) {
        if (!std::strcmp(type, "linkedmesh")) return nullptr;  // not read (see the header)
        auto* a = static_cast<MeshAttachment*>(loader.Create(skin, AttachmentType::Mesh, attachment_name, path));
        if (!a) fail(loader.error);
        parse_colour(text(o, "color", nullptr), &a->color, true);
        a->width = num(o, "width", 32) * scale;
        a->height = num(o, "height", 32) * scale;
        json_object* uvs = get(o, "uvs");
        for (size_t i = 0; i < count(uvs); ++i) a->region_uvs.push_back(float(json_object_get_double(at(uvs, i))));
        read_vertices(o, int32_t(a->region_uvs.size() / 2), a, scale);
        json_object* tris = get(o, "triangles");
        const int32_t vertex_count = int32_t(a->region_uvs.size() / 2);
        for (size_t i = 0; i < count(tris); ++i) {
            const int32_t t = json_object_get_int(at(tris, i));
            if (t < 0 || t >= vertex_count) {
                Attachment_Unref(a);
                fail(Str("Mesh ") + attachment_name + " has a triangle index out of range");
            }
            a->triangles.push_back(uint16_t(t));
        }
        a->hull_length = inum(o, "hull", 0) * 2;
        a->UpdateUVs();
        return a;
    }
    if (!std::strcmp(type, "boundingbox")) {
        auto* a = static_cast<BoundingBoxAttachment*>(loader.Create(skin, AttachmentType::BoundingBox, attachment_name, path));
        read_vertices(o, inum(o, "vertexCount", 0), a, scale);
        return a;
    }
    if (!std::strcmp(type, "clipping")) {
        auto* a = static_cast<ClippingAttachment*>(loader.Create(skin, AttachmentType::Clipping, attachment_name, path));
        read_vertices(o, inum(o, "vertexCount", 0), a, scale);
        if (const char* end = text(o, "end", nullptr)) a->end_slot = data.FindSlot(end);
        return a;
    }
    (void)slot_index;
    return nullptr;  // path and point attachments are not read
}

void read_skin(JsonReader& reader, SkeletonData& data, json_object* o, AtlasAttachmentLoader& loader)
{
    Skin* skin = Skin_Create(text(o, "name", ""));
    data.skins.push_back(skin);
    if (skin->name == "default") data.default_skin = skin;
    json_object* attachments = get(o, "attachments");
    if (!attachments || !json_object_is_type(attachments, json_type_object)) return;
    json_object_object_foreach(attachments, slot_name, slot_map)
    {
        SlotData* slot = data.FindSlot(slot_name);
        if (!slot) fail(Str("Skin slot not found: ") + slot_name);
        if (!json_object_is_type(slot_map, json_type_object)) continue;
        json_object_object_foreach(slot_map, entry_name, entry)
        {
            Attachment* a = read_attachment(reader, data, skin, slot->index, entry_name, entry, loader);
            if (!a) continue;
            skin->SetAttachment(slot->index, entry_name, a);
            Attachment_Unref(a);  // the skin holds it now
        }
    }
}

// The curve of key i of a timeline with the given channels: "stepped", or a Bezier given as
// four numbers (cx1, cy1, cx2, cy2) per channel.
void read_curve(json_object* key, CurveTimeline& t, size_t frame, int channels)
{
    json_object* c = get(key, "curve");
    if (!c) return;
    if (json_object_is_type(c, json_type_string)) {
        if (!std::strcmp(json_object_get_string(c), "stepped")) t.curves[frame] = CurveTimeline::k_stepped;
        return;
    }
    if (count(c) < size_t(channels) * 4) return;
    t.curves[frame] = CurveTimeline::k_bezier;
    for (int k = 0; k < channels * 4; ++k) t.bezier[frame * size_t(channels) * 4 + size_t(k)] = float(json_object_get_double(at(c, size_t(k))));
}

// Fills the frames of a curve timeline from keys, each value read by its key name.
template <size_t N>
void read_keys(json_object* keys, CurveTimeline& t, const char* const (&names)[N], const float (&defaults)[N], float scale)
{
    const size_t n = count(keys);
    t.Init(n, int(N));
    for (size_t i = 0; i < n; ++i) {
        json_object* k = at(keys, i);
        t.times[i] = num(k, "time", 0);
        for (size_t c = 0; c < N; ++c) t.values[i * N + c] = num(k, names[c], defaults[c]) * scale;
        read_curve(k, t, i, int(N));
    }
}

float read_bone_timelines(json_object* bones, SkeletonData& data, Animation& anim, float scale)
{
    float duration = 0;
    json_object_object_foreach(bones, bone_name, timelines)
    {
        BoneData* bone = data.FindBone(bone_name);
        if (!bone) fail(Str("Bone not found: ") + bone_name);
        json_object_object_foreach(timelines, kind, keys)
        {
            if (!count(keys)) continue;
            BoneTimeline* t = nullptr;
            if (!std::strcmp(kind, "rotate")) {
                t = New<BoneTimeline>(BoneProperty::Rotate, bone->index);
                read_keys(keys, *t, {"value"}, {0.0f}, 1);
            } else if (!std::strcmp(kind, "translate")) {
                t = New<BoneTimeline>(BoneProperty::Translate, bone->index);
                read_keys(keys, *t, {"x", "y"}, {0.0f, 0.0f}, scale);
            } else if (!std::strcmp(kind, "translatex")) {
                t = New<BoneTimeline>(BoneProperty::TranslateX, bone->index);
                read_keys(keys, *t, {"value"}, {0.0f}, scale);
            } else if (!std::strcmp(kind, "translatey")) {
                t = New<BoneTimeline>(BoneProperty::TranslateY, bone->index);
                read_keys(keys, *t, {"value"}, {0.0f}, scale);
            } else if (!std::strcmp(kind, "scale")) {
                t = New<BoneTimeline>(BoneProperty::Scale, bone->index);
                read_keys(keys, *t, {"x", "y"}, {1.0f, 1.0f}, 1);
            } else if (!std::strcmp(kind, "scalex")) {
                t = New<BoneTimeline>(BoneProperty::ScaleX, bone->index);
                read_keys(keys, *t, {"value"}, {1.0f}, 1);
            } else if (!std::strcmp(kind, "scaley")) {
                t = New<BoneTimeline>(BoneProperty::ScaleY, bone->index);
                read_keys(keys, *t, {"value"}, {1.0f}, 1);
            } else if (!std::strcmp(kind, "shear")) {
                t = New<BoneTimeline>(BoneProperty::Shear, bone->index);
                read_keys(keys, *t, {"x", "y"}, {0.0f, 0.0f}, 1);
            } else if (!std::strcmp(kind, "shearx")) {
                t = New<BoneTimeline>(BoneProperty::ShearX, bone->index);
                read_keys(keys, *t, {"value"}, {0.0f}, 1);
            } else if (!std::strcmp(kind, "sheary")) {
                t = New<BoneTimeline>(BoneProperty::ShearY, bone->index);
                read_keys(keys, *t, {"value"}, {0.0f}, 1);
            } else {
                continue;
            }
            anim.timelines.push_back(t);
            duration = std::max(duration, t->times.back());
        }
    }
    return duration;
}

float read_slot_timelines(json_object* slots, SkeletonData& data, Animation& anim)
{
    float duration = 0;
    json_object_object_foreach(slots, slot_name, timelines)
    {
        SlotData* slot = data.FindSlot(slot_name);
        if (!slot) fail(Str("Slot not found: ") + slot_name);
        json_object_object_foreach(timelines, kind, keys)
        {
            const size_t n = count(keys);
            if (!n) continue;
            if (!std::strcmp(kind, "attachment")) {
                AttachmentTimeline* t = New<AttachmentTimeline>(slot->index);
                for (size_t i = 0; i < n; ++i) {
                    json_object* k = at(keys, i);
                    t->times.push_back(num(k, "time", 0));
                    const char* name = text(k, "name", nullptr);
                    t->names.push_back(name ? Str(name) : Str());
                    t->has_name.push_back(name != nullptr);
                }
                anim.timelines.push_back(t);
                duration = std::max(duration, t->times.back());
                continue;
            }
            const bool rgba = !std::strcmp(kind, "rgba"), rgba2 = !std::strcmp(kind, "rgba2");
            if (!rgba && !rgba2) continue;
            SlotColorTimeline* t = New<SlotColorTimeline>(slot->index, rgba2);
            const int channels = rgba2 ? 7 : 4;
            t->Init(n, channels);
            for (size_t i = 0; i < n; ++i) {
                json_object* k = at(keys, i);
                t->times[i] = num(k, "time", 0);
                Color light, dark{0, 0, 0, 1};
                parse_colour(text(k, rgba2 ? "light" : "color", nullptr), &light, true);
                if (rgba2) parse_colour(text(k, "dark", nullptr), &dark, false);
                const float v[7] = {light.r, light.g, light.b, light.a, dark.r, dark.g, dark.b};
                for (int c = 0; c < channels; ++c) t->values[i * size_t(channels) + size_t(c)] = v[c];
                read_curve(k, *t, i, channels);
            }
            anim.timelines.push_back(t);
            duration = std::max(duration, t->times.back());
        }
    }
    return duration;
}

Animation* read_animation(const char* name, json_object* o, SkeletonData& data, float scale)
{
    Animation* anim = New<Animation>();
    anim->name = name;
    try {
        float duration = 0;
        if (json_object* bones = get(o, "bones")) duration = std::max(duration, read_bone_timelines(bones, data, *anim, scale));
        if (json_object* slots = get(o, "slots")) duration = std::max(duration, read_slot_timelines(slots, data, *anim));
        // IK, transform, path and deform timelines are not applied: see the header.
        json_object* order = get(o, "drawOrder");
        if (!order) order = get(o, "draworder");
        if (const size_t n = count(order)) {
            DrawOrderTimeline* t = New<DrawOrderTimeline>();
            anim->timelines.push_back(t);
            const size_t slot_count = data.slots.size();
            for (size_t i = 0; i < n; ++i) {
                json_object* k = at(order, i);
                t->times.push_back(num(k, "time", 0));
                json_object* offsets = get(k, "offsets");
                Vec<int32_t> orderv;
                if (offsets) {
                    orderv.assign(slot_count, -1);
                    Vec<int32_t> unchanged(slot_count, 0);
                    size_t original = 0, u = 0;
                    for (size_t j = 0; j < count(offsets); ++j) {
                        json_object* off = at(offsets, j);
                        SlotData* slot = data.FindSlot(text(off, "slot", ""));
                        if (!slot) fail(Str("Slot not found: ") + text(off, "slot", ""));
                        while (original != size_t(slot->index)) unchanged[u++] = int32_t(original++);
                        const long target = long(original) + inum(off, "offset", 0);
                        if (target < 0 || size_t(target) >= slot_count) fail("Draw order offset out of range");
                        orderv[size_t(target)] = int32_t(original++);
                    }
                    while (original < slot_count) unchanged[u++] = int32_t(original++);
                    for (size_t j = slot_count; j-- > 0;)
                        if (orderv[j] == -1) orderv[j] = unchanged[--u];
                }
                t->orders.push_back(orderv);
            }
            duration = std::max(duration, t->times.back());
        }
        if (const size_t n = count(get(o, "events"))) {
            json_object* events = get(o, "events");
            EventTimeline* t = New<EventTimeline>();
            anim->timelines.push_back(t);
            for (size_t i = 0; i < n; ++i) {
                json_object* k = at(events, i);
                EventData* ed = data.FindEvent(text(k, "name", ""));
                if (!ed) fail(Str("Event not found: ") + text(k, "name", ""));
                Event* e = New<Event>();
                e->data = ed;
                e->time = num(k, "time", 0);
                e->int_value = inum(k, "int", ed->int_value);
                e->float_value = num(k, "float", ed->float_value);
                const char* s = text(k, "string", nullptr);
                e->has_string = s != nullptr || ed->has_string;
                e->string_value = s ? Str(s) : ed->string_value;
                // Keys are kept in time order.
                size_t pos = t->events.size();
                while (pos > 0 && t->events[pos - 1]->time > e->time) --pos;
                t->events.insert(t->events.begin() + long(pos), e);
            }
            duration = std::max(duration, t->events.back()->time);
        }
        anim->duration = duration;
    } catch (...) {
        Delete(anim);
        throw;
    }
    return anim;
}

void read_data(JsonReader& reader, json_object* root, SkeletonData& data)
{
    const float scale = reader.scale;
    if (json_object* sk = get(root, "skeleton")) {
        data.x = num(sk, "x", 0);
        data.y = num(sk, "y", 0);
        data.width = num(sk, "width", 0);
        data.height = num(sk, "height", 0);
    }
    json_object* bones = get(root, "bones");
    for (size_t i = 0; i < count(bones); ++i) {
        json_object* b = at(bones, i);
        const char* name = text(b, "name", nullptr);
        if (!name) fail("A bone has no name");
        BoneData* parent = nullptr;
        if (const char* p = text(b, "parent", nullptr)) {
            parent = data.FindBone(p);
            if (!parent) fail(Str("Parent bone not found: ") + p);
        }
        BoneData* bd = New<BoneData>();
        data.bones.push_back(bd);
        bd->index = int32_t(i);
        bd->name = name;
        bd->parent = parent;
        bd->length = num(b, "length", 0) * scale;
        bd->x = num(b, "x", 0) * scale;
        bd->y = num(b, "y", 0) * scale;
        bd->rotation = num(b, "rotation", 0);
        bd->scale_x = num(b, "scaleX", 1);
        bd->scale_y = num(b, "scaleY", 1);
        bd->shear_x = num(b, "shearX", 0);
        bd->shear_y = num(b, "shearY", 0);
        bd->transform_mode = transform_mode(text(b, "transform", nullptr));
    }
    json_object* slots = get(root, "slots");
    for (size_t i = 0; i < count(slots); ++i) {
        json_object* s = at(slots, i);
        const char* name = text(s, "name", nullptr);
        if (!name) fail("A slot has no name");
        const char* bone_name = text(s, "bone", "");
        BoneData* bone = data.FindBone(bone_name);
        if (!bone) fail(Str("Slot bone not found: ") + bone_name);
        SlotData* sd = New<SlotData>();
        data.slots.push_back(sd);
        sd->index = int32_t(i);
        sd->name = name;
        sd->bone = bone;
        parse_colour(text(s, "color", nullptr), &sd->color, true);
        sd->has_dark = parse_colour(text(s, "dark", nullptr), &sd->dark, false);
        if (const char* a = text(s, "attachment", nullptr)) {
            sd->attachment_name = a;
            sd->has_attachment = true;
        }
        sd->blend = blend_mode(text(s, "blend", nullptr));
    }
    // Constraints ("ik", "transform", "path") are not applied: see the header.
    if (json_object* events = get(root, "events")) {
        json_object_object_foreach(events, name, e)
        {
            EventData* ed = New<EventData>();
            data.events.push_back(ed);
            ed->name = name;
            ed->int_value = inum(e, "int", 0);
            ed->float_value = num(e, "float", 0);
            if (const char* s = text(e, "string", nullptr)) {
                ed->string_value = s;
                ed->has_string = true;
            }
        }
    }
    AtlasAttachmentLoader loader(reader.atlas);
    json_object* skins = get(root, "skins");
    if (skins && !json_object_is_type(skins, json_type_array)) fail("\"skins\" is not an array");
    for (size_t i = 0; i < count(skins); ++i) read_skin(reader, data, at(skins, i), loader);
    if (json_object* anims = get(root, "animations")) {
        json_object_object_foreach(anims, name, a) data.animations.push_back(read_animation(name, a, data, scale));
    }
}

}  // namespace

JsonReader* JsonReader_Create(Atlas* atlas)
{
    JsonReader* r = New<JsonReader>();
    r->atlas = atlas;
    return r;
}

void JsonReader_Free(JsonReader* reader) { Delete(reader); }

SkeletonData* JsonReader_Read(JsonReader* reader, const char* json, size_t length)
{
    reader->error.clear();
    if (!json || length == 0) {
        reader->error = "No skeleton JSON";
        return nullptr;
    }
    json_tokener* tok = json_tokener_new();
    // The text ends where the top-level value does; whatever follows is not looked at.
    json_object* root = json_tokener_parse_ex(tok, json, int(std::min<size_t>(length, 0x7fffffff)));
    const json_tokener_error err = json_tokener_get_error(tok);
    json_tokener_free(tok);
    if (!root || (err != json_tokener_success)) {
        if (root) json_object_put(root);
        char buf[160];
        std::snprintf(buf, sizeof buf, "Invalid skeleton JSON: %s",
                      err == json_tokener_continue ? "the text ends inside the object" : json_tokener_error_desc(err));
        reader->error = buf;
        return nullptr;
    }
    if (!json_object_is_type(root, json_type_object)) {
        json_object_put(root);
        reader->error = "Invalid skeleton JSON: the top level is not an object";
        return nullptr;
    }
    SkeletonData* data = New<SkeletonData>();
    try {
        read_data(*reader, root, *data);
    } catch (const ReadError& e) {
        reader->error = e.text;
        SkeletonData_Free(data);
        data = nullptr;
    }
    json_object_put(root);
    return data;
}

}  // namespace skel

// Writing the objects chunk ("OBJT") in the record layout of a format version, from code or
// from the manifest's "objects" entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

struct ObjectEventSpec {
    int32_t type = 0;
    int32_t subtype = 0;
    int32_t code = -1;        // the compiled function row; -1 an action without code
    bool no_action = false;   // a body without actions (no code either)
};

struct ObjectSpec {
    bool present = true;      // false: offset 0 (no object at this index)
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    bool uses_physics = false;
    bool sensor = false;
    int32_t shape_kind = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linear_damping = 0.1f;
    float angular_damping = 0.1f;
    std::vector<float> points;  // x, y pairs
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<ObjectEventSpec> events;
};

// Appends an "OBJT" chunk with one record per spec (index = position) for format version
// `version` (below 6 without physics, 6 to 8 without friction, awake and kinematic).
void write_objects_chunk(DataFileWriter& file, const std::vector<ObjectSpec>& objects, int32_t version);

// The event type of a manifest event name ("Create", "Step", "Alarm", "Collision", ...), or
// -1 for an unknown name.
int32_t object_event_type(const std::string& name);

// The objects of the manifest: each entry's events (compiled rows), and its optional keys
// "sprite", "mask", "depth" (numbers), "visible", "solid", "persistent", "managed" (booleans)
// and "parent" (an object name); "physics" ({"shape": "circle" | "box" | "polygon", "points":
// [x, y, ...], "density", "restitution", "friction", "linear_damping", "angular_damping",
// "sensor", "awake", "kinematic", "group"}) turns the object's physics on. A circle's points
// are its centre and a point whose x is the radius.
bool objects_from_manifest(const Manifest& manifest, std::vector<ObjectSpec>* out, std::string* error);

// The writer-table entry: an "OBJT" chunk of the manifest's objects (none without objects).
bool write_objt(const Manifest& manifest, DataFileWriter& file, std::string* error);

} // namespace datapack

// The particle chunks: "PSEM" emitters (each with the description of the particles it emits)
// and "PSYS" systems that list them, from code or from the manifest's "particle_emitters"
// and "particle_systems".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

struct ParticleEmitterSpec {
    bool present = true;  // false writes a zero entry
    std::string name;
    bool enabled = true;
    int32_t mode = 0;  // 0 stream, 1 burst
    float number = 1;
    bool relative = false;
    float delay[2] = {0, 0};
    int32_t delay_unit = 1;  // 0 seconds, 1 frames
    float interval[2] = {0, 0};
    int32_t interval_unit = 1;
    int32_t distribution = 0;
    int32_t region_shape = 0;
    float region[4] = {0, 0, 0, 0};  // centre x, centre y, width, height
    int32_t sprite = -1;
    int32_t shape = 0;
    float frame = 0;
    bool animate = false, stretch = false, random = false;
    // Start, middle and end colours with alpha in the top byte (0xAABBGGRR).
    uint32_t colours[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    bool additive = false;
    float life[2] = {100, 100};
    float scale[2] = {1, 1};
    // size x min, x max, y min, y max, x increase, y increase, x wiggle, y wiggle
    float size[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    float speed[4] = {0, 0, 0, 0};  // min, max, increase, wiggle
    float gravity[2] = {0, 270};    // amount, direction
    float direction[4] = {0, 0, 0, 0};
    float angle[4] = {0, 0, 0, 0};
    bool angle_relative = false;
    int32_t death_type = 0, death_number = 0, step_type = 0, step_number = 0;
};

struct ParticleSystemSpec {
    bool present = true;  // false writes a zero entry
    std::string name;
    int32_t origin[2] = {0, 0};
    int32_t draw_order = 0;  // 0 old to new
    bool global_space = false;
    std::vector<int32_t> emitters;  // indices into the emitter list
};

// Appends "PSEM" (236-byte records) and "PSYS"; both are {0, count, entry offsets, records}.
void write_particle_chunks(DataFileWriter& file, const std::vector<ParticleEmitterSpec>& emitters,
                           const std::vector<ParticleSystemSpec>& systems);

// The manifest's lists (see content/MANIFEST.md); a gap in the indices is a zero entry.
bool particles_from_manifest(const Manifest& manifest, std::vector<ParticleEmitterSpec>* emitters,
                             std::vector<ParticleSystemSpec>* systems, std::string* error);
// The writer-table entry (no chunks without particle systems or emitters).
bool write_psys(const Manifest& manifest, DataFileWriter& file, std::string* error);

}  // namespace datapack

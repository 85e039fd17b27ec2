// The three shaders distance-field fonts draw through, added to the shader chunk whenever the
// manifest has a font with a spread: the plain one, the effect one (core, outline, glow) and
// the drop-shadow one.
#pragma once

#include <vector>

namespace datapack {

struct ShaderSpec;
struct Manifest;

// The three shaders, named as the runner looks them up.
std::vector<ShaderSpec> sdf_shaders();
// Whether a font of the manifest asks for distance-field glyphs ("spread" above 0).
bool manifest_has_sdf_font(const Manifest& manifest);

}  // namespace datapack

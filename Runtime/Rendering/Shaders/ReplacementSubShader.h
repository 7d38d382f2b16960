#pragma once

#include <cstdint>

class Material;
class Shader;

// The subshader to draw a material with. Without a replacement shader: the
// active subshader of the material's shader. With one and no tag (-1): its
// first subshader. With a tag: the first subshader of the replacement whose
// value of that tag equals the material's (its override or its shader's);
// -1 when none matches or the material has no value for the tag.
int SelectReplacementSubShader(Shader* materialShader, Shader* replacement, int32_t replacementTagID,
                               Material* material);

#pragma once

#include "Tools/Shaders/ShaderWriter.h"

// Fog for the composer's scene shaders: every variant of a pass gets three
// more, with "FOG_LINEAR", "FOG_EXP" or "FOG_EXP2" added to its keywords,
// whose OpenGL core program is the same one with fog: the vertex stage keeps
// the eye depth of what it places through WorldToClip ("sorvi_MatrixV"), the
// fragment stage runs as before and then blends its colour towards
// "sorvi_FogColor" by the fog factor of "sorvi_FogParams" (the render
// settings publish both and set the keyword of their fog mode):
// - linear: depth * z + w,
// - exponential: exp2(-y * depth),
// - exponential squared: exp2(-(x * depth)^2),
// clamped to 0..1, 1 where there is no fog. An additive pass (one light's
// share added onto the base pass) fades towards black instead, so the fogged
// base colour is not brightened again.
void AddFogVariants(ShaderPassText& pass, bool additive = false);

// The program text with fog of the given mode ("FOG_LINEAR", "FOG_EXP" or
// "FOG_EXP2"); empty when the text has no WorldToClip or no fragment main.
std::string FoggedProgramText(const std::string& program, const std::string& mode, bool additive);

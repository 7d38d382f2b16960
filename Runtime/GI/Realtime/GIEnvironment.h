#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Hashing/Hash128.h"

class EnlightenRuntimeManager;
class Material;

// The environment the solver lights clusters with: the skybox or the
// render settings' ambient colours as a small float cube, resent only when
// its hash changes; and the skybox's projection onto harmonics for the
// render settings' ambient probe.

// The per-update step; the value of the kit's final queued call.
bool UpdateGIEnvironment(EnlightenRuntimeManager& manager);
Hash128 ComputeGIEnvironmentHash();
Hash128 ComputeGIMaterialHash(Material& material);
// n x n x 6 texels of red, green, blue, alpha floats (faces +X, -X, +Y, -Y,
// +Z, -Z) from the current render settings.
bool FillGIEnvironmentCube(int n, float* buffer);
bool RenderSkyboxToGIEnvironment(Material* material, int n, float* buffer, float intensity, bool& floatUsed);
// Zeroes the output; for a material, projects its skybox rendered at 64 x 64
// texels per face.
bool ComputeSkyboxAmbientProbe(Material* material, SphericalHarmonicsL2& out);

// The cube's faces: first, second and third view axes (outward is minus the third).
extern const float kGIEnvironmentFaceAxes[6][3][3];
// The pass of a six-pass skybox that draws a face.
extern const int kSixPassSkyboxFacePass[6];

// One face's texels as rendered: n x n red, green, blue, alpha values (bytes
// or floats), row j at v = (2j + 1) / n - 1.
struct GIFaceImage
{
    const void* texels = nullptr;
    bool isFloat = false;
};
// Writes face f of the buffer (alpha 1), scaled by intensity (and 1/255 for
// bytes); with toLinear the scaled value is made linear, else the intensity
// applies in gamma space.
void ConvertFaceToGIEnvironment(const GIFaceImage& image, int n, int face, float intensity, bool toLinear,
                                float* buffer);
// Adds the six faces' projection (each face normalised by its own weight).
void ProjectFacesToAmbientProbe(const GIFaceImage faces[6], int n, bool toLinear, SphericalHarmonicsL2& out);

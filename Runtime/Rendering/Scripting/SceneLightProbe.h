#pragma once

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Renderer;

// The light probe of the active scene at a position, as the render loops
// sample it: the blend of the cell's probes (baked plus realtime times the
// indirect output scale), or the ambient probe without probes. The search starts at the renderer's cached cell (the
// first cell without a renderer) and leaves that cache as it is.
void InterpolateSceneLightProbe(const Vector3f& position, const Renderer* renderer, SphericalHarmonicsL2& out);

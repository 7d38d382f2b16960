#pragma once

#include <cstdint>

class Material;
class RenderTexture;
class Texture;

// The mip level the specular convolution samples for level m of a cube of the
// given width: s = (m / 6)^1.9 x 2 x width texels of spread, mapped onto the
// blurred chain (7 for a level of size 1; s below 1 gives -1).
float GetConvolutionSampleLevel(int width, int mip);

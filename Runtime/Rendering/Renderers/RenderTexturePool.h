#pragma once

#include "Runtime/Rendering/Image/TextureFormat.h"

class RenderTexture;

// The pool of temporary render textures shared by image effects and conversions.
// STAND-IN: RenderTexturePool: render textures cannot be created yet; GetTemporary logs and returns null
class RenderTexturePool
{
public:
    static RenderTexture* GetTemporary(int width, int height, int depthBits, RenderTextureFormat format, int dimension,
                                       int antiAliasing);
    static void ReleaseTemporary(RenderTexture* texture);
};

#pragma once

#include <cstdint>

class Material;
class RenderTexture;
class Texture;

// The mip level the specular convolution samples for level m of a cube of the
// given width: s = (m / 6)^1.9 x 2 x width texels of spread, mapped onto the
// blurred chain (7 for a level of size 1; s below 1 gives -1).
float GetConvolutionSampleLevel(int width, int mip);

// Draws face quads of a cube render texture with one material: the quad
// spans the target's face and each corner's texture coordinate is the
// direction into the cube through that corner.
class CubeFaceDrawer
{
public:
    CubeFaceDrawer();
    CubeFaceDrawer(const CubeFaceDrawer&) = delete;
    CubeFaceDrawer& operator=(const CubeFaceDrawer&) = delete;

    void SetMaterial(Material* material);
    void SetTexture(const char* property, Texture* texture);
    void SetFloat(const char* property, float value);
    void DrawFace(RenderTexture* target, int mip, int face, float z);

private:
    Material* m_Material = nullptr;
    int m_Pass = 0;
    int m_Channels = -1;
};

// The kept cube materials (blend, blur, copy), null where none was made yet.
void GetKeptCubeMaterials(Material* out[3]);

// target = lerp(a, b, t) on every face and mip (t clamped to 0..1). False
// when the blend shader is missing or a texture is null; nothing is drawn then.
bool BlendCubemap(Texture* a, Texture* b, float t, RenderTexture* target);
// Draws pass 0 of the material into the masked faces of every mip of the
// target (mip 0 only when the target has no chain or makes its mips itself).
bool RenderCubemapFacesWithMaterial(Material* material, uint32_t faceMask, RenderTexture* target);
// The blur chain and specular convolution of a probe's working cubemaps: -1
// when a texture or shader is missing or a cube cannot be made, 1 when the
// last face of the last level was done, else 0. first and last compare
// unsigned (last -1: no limit).
int FilterReflectionCubemapMips(RenderTexture* a, RenderTexture* b, bool keepPreviousLevel, uint32_t faceMask,
                                int first, int last, bool final);

#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Registry/Seam.h"

class Material;
class Texture;

// Sets the texture as "_MainTex" of the GUI-texture material and binds the
// material's first pass; answers the channels the pass reads, -1 when it
// cannot (always while no shaders are up). The player's rendering installs it.
class GUITexturePassInterface
{
public:
    virtual int32_t BindPass(Texture* texture) = 0;

protected:
    ~GUITexturePassInterface() = default;
};

class NullGUITexturePassInterface final : public GUITexturePassInterface
{
public:
    int32_t BindPass(Texture*) override { return -1; }
};

Seam<GUITexturePassInterface>& GUITexturePassSeam();
// The pass the player binds once the shaders are up: "_MainTex" of the
// GUI-texture material and its pass 0 (-1 when the pass cannot be set).
int32_t BindGUITextureMaterialPass(Texture* texture);

// The process's GUI-texture material, made on first use from the shader
// "Hidden/Internal-GUITexture" (without shader when there is none) with hide
// flags 61 and kept from then on; the GUITexture class cleanup forgets it.
void EnsureGUITextureMaterial();
void ForgetGUITextureMaterial();
// The material (made first when needed).
Material* GetGUITextureMaterial();

// Sets "_MainTex" of the material and its scale and offset: a
// non-power-of-two 2D texture the device pads draws only its data's part.
void SetMainTextureWithScale(Material& material, Texture& texture);

// The 54 indices of the nine cells of a four by four vertex grid (vertex k
// at row k / 4, column k % 4), two triangles per cell.
const uint16_t* GUINineSliceIndexTable();

// A textured quad in screen space through immediate mode: the texture
// rectangle over the screen rectangle at the depth, the colour halved.
void DrawGUITextureQuad(const Rectf& textureRect, const Rectf& screenRect, float depth, Texture* texture,
                        const ColorRGBA& color);
// The quad of the aspect ratio (width / height) fitted into the screen
// rectangle and centred; in linear colour space on Metal and Vulkan the
// colour is converted to linear first.
void DrawGUITextureFitted(const Rectf& screenRect, const ColorRGBA& color, const Rectf& textureRect, float aspect,
                          Texture* texture, float depth);

// Draws the source rectangle (0..1 texture units) of the texture into the
// screen rectangle (pixels, corners rounded half up) of the current target:
// nine slices when any border (pixels, unstretched; the border scale
// multiplies the texel size) is not 0, else one quad. The material (null: the
// GUI-texture material) keeps the texture as "_MainTex"; a negative pass draws
// every pass. The caller sets the target and a projection in pixels.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, float borderScale, ColorRGBA32 color, Material* material,
                    int pass);
// The whole texture without borders.
void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material, int pass);
// The whole texture into a rectangle of window pixels, with the pixel
// projection loaded and the device's matrices put back afterwards; nothing
// without a device.
void DrawGUITextureInPixels(const Rectf& screenRect, Texture& texture, ColorRGBA32 color);
// The whole texture with borders.
void DrawGUITextureBordered(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                            int bottomBorder, ColorRGBA32 color, Material* material, int pass);

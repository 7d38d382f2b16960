#pragma once

#include "Runtime/Foundation/Math/Vector2.h"

class Texture;
class RenderTexture;
class Material;
class Shader;
class GfxDevice;
struct ShaderGlobalState;
class MaterialSharedState;

// Blit flags: bind the destination as render target; set the source as the
// material's "_MainTex" with the scale and offset.
enum : int
{
    kBlitBindTarget = 1,
    kBlitSetMainTexture = 2
};

namespace Graphics
{
// Copies the source into the destination (null: the back buffer) with the
// built-in copy material; without a source, grabs the current camera's
// pixels into the destination. False when nothing was drawn.
bool Blit(ShaderGlobalState& context, Texture* source, RenderTexture* destination);
// Draws one screen-filling quad per pass (-1: every pass) of the material;
// face -1 means no particular cube face or slice.
bool BlitMaterial(ShaderGlobalState& context, Texture* source, RenderTexture* destination, Material* material, int pass,
                  int flags, int face, const Vector2f& scale, const Vector2f& offset);
// Draws every pass with the texture coordinates offset by the taps (in texels).
bool BlitMultiTap(ShaderGlobalState& context, Texture* source, RenderTexture* destination, Material* material,
                  int tapCount, const Vector2f* taps, int face);

// The forms with the global shader state; a null material means the built-in
// convert material.
bool Blit(Texture* source, RenderTexture* destination);
bool BlitMaterial(Texture* source, RenderTexture* destination, Material* material, int pass, int flags, int face);
} // namespace Graphics

// The common drawing step of the blits.
bool BlitMaterialPasses(ShaderGlobalState& context, Texture* source, RenderTexture* destination, Material& material,
                        const char* materialName, Shader* shader, int pass, int flags, int face, const Vector2f& scale,
                        const Vector2f& offset);
// Binds the destination (created when needed), or the back buffer.
void BindBlitTarget(RenderTexture* destination, int targetFlags, int face);

// The four built-in blit materials, made on first use from their shaders
// (hide flags 61) and kept for the process; null (with an error) while the
// shader is missing. One that was destroyed is made again.
Material* GetBuiltinCopyMaterial(bool fromTextureArray);
Material* GetBuiltinDepthCopyMaterial();
Material* GetBuiltinConvertMaterial();

// Script entry points: argument exceptions for a null material or offsets array.
namespace GraphicsBlitBindings
{
void Blit(Texture* source, RenderTexture* destination);
void Internal_BlitMaterial(Texture* source, RenderTexture* destination, Material* material, int pass, bool setRT);
void Internal_BlitMultiTap(Texture* source, RenderTexture* destination, Material* material, const Vector2f* offsets,
                           int offsetCount);
} // namespace GraphicsBlitBindings

#pragma once

class Texture;
class RenderTexture;
class Material;

namespace Graphics
{
// Draws the source into the destination (null: the back buffer) with the copy shader.
// STAND-IN: Graphics::Blit: no full-screen draws yet; only equal-size copies into render textures, the rest log and
// return false
bool Blit(Texture* source, RenderTexture* destination);
// Draws with the material's pass; flags bit 0 binds the source as main
// texture, bit 1 writes sRGB; face selects a cube face of the destination.
bool BlitMaterial(Texture* source, RenderTexture* destination, Material* material, int pass, int flags, int face);
} // namespace Graphics

// The material texture conversion draws cube faces with, made once from the
// shader "Hidden/ConvertTexture" (hide flags 61); null (with "Unable to use
// Blit. Shader is not yet initialized!") while that shader is missing.
Material* GetConvertTextureMaterial();

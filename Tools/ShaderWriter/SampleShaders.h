#pragma once

#include "Tools/Shaders/ShaderWriter.h"

// The two shaders of the sample game and of the rendering tests, with GLSL
// 3.30 programs for OpenGL core (other platforms get trivial programs, which
// the null device accepts):
// - unlit: one pass without a light mode (type "ALWAYS"), the colour
//   property "_Color" written as it is;
// - lit: one "ForwardBase" pass, "_Color" times the ambient colour plus the
//   main directional light's colour by the clamped cosine between the world
//   normal and "_WorldSpaceLightPos0", times the light's shadow attenuation in
//   its "SHADOWS_DEPTH" and "SHADOWS_SCREEN" variants; then the deferred
//   paths' passes (AddDeferredLitPasses); last a "META" pass (light mode
//   "Meta") that lays the mesh out in its lightmap space for realtime GI's
//   albedo and emission renders.
// Both test depth (less or equal), write depth and cull back faces. Every
// opaque shader here casts shadows through the same "ShadowCaster" pass
// (depth, pushed away by "sorvi_LightShadowBias"; its colour is zero), kept
// in a second subshader as a fallback shader's caster is: a blit through all
// passes draws the first subshader's only.
ShaderText MakeUnlitColorShaderText(const char* name);
// The unlit pass of the first reflection probe's cubemap ("sorvi_SpecCube0")
// read along the view ray reflected about the surface normal (from
// "_WorldSpaceCameraPos", or along the camera's forward axis of
// "sorvi_MatrixV" when "sorvi_OrthoParams".w says it is orthographic), at
// its sharpest level, so a mirror shows what lies around it; a "ForwardBase"
// pass, darkened by the main light's shadow in the lit shader's shadowed
// variants.
ShaderText MakeReflectiveShaderText(const char* name);
// An image effect's shader for Graphics.Blit: "_MainTex" at the quad's first
// texture coordinate (through "_MainTex_ST") times "_Color", with depth
// neither tested nor written and no culling.
ShaderText MakeImageEffectShaderText(const char* name);
// _Color times the vertex colour, both faces drawn (ribbons of lines and
// trails); its caster reads no normals.
ShaderText MakeVertexColorShaderText(const char* name);
// Particles: the vertex colour times _Color, both faces drawn; no caster.
ShaderText MakeParticleShaderText(const char* name);
// The particle shader depth-tested but not writing depth: where particles
// overlap, the one drawn last shows.
ShaderText MakeLayeredParticleShaderText(const char* name);
// The material colour over billboard quads: each vertex is the renderer's
// position moved along the published tangent by the asset's width and up by
// its height and lower edge, both scaled by the renderer's scales.
ShaderText MakeBillboardShaderText(const char* name);
// Unlit: "_MainTex" (scaled and offset by "_MainTex_ST") times "_Color" at the
// mesh's first texture coordinate.
ShaderText MakeUnlitTextureShaderText(const char* name);
ShaderText MakeLitColorShaderText(const char* name);
// A tree's shader: the lit shader naming TreeBillboardShaderName(name) as its
// "BillboardShader" dependency, the shader the tree renderer draws the mesh
// with into its imposter atlas for the far billboards. That one has one pass
// (no light mode) of "_Color" lit by the ambient colour and the tree lights
// ("_TerrainTreeLightDirections", "_TerrainTreeLightColors"), the alpha
// times "_HalfOverCutoff", the vertices bent by "_TerrainEngineBendTree".
ShaderText MakeTreeShaderText(const char* name);
ShaderText MakeTreeBillboardShaderText(const char* name);
std::string TreeBillboardShaderName(const std::string& treeShader);
// A procedural sky: one pass without a light mode, depth tested (less or
// equal) and not written, no culling; the colour depends only on the view
// direction d (the sky mesh's texture coordinate, normalised):
// mix(kSkyGroundColor, kSkyZenithColor, d.y * 0.5 + 0.5).
ShaderText MakeSkyShaderText(const char* name);
ShaderText MakeSixSidedSkyShaderText(const char* name);
constexpr float kSkyGroundColor[3] = {0.37f, 0.32f, 0.28f};
constexpr float kSkyZenithColor[3] = {0.22f, 0.45f, 0.85f};

// The engine's own shaders of the built-in resource file, with the same
// programs for OpenGL core:
// - the error shader ("Hidden/InternalErrorShader"): every fragment magenta,
//   depth tested and written, back faces culled;
// - "Hidden/BlitCopy": the blit's full-screen pass, the "_MainTex" property
//   (white by default) sampled at the quad's texture coordinate scaled and
//   offset by "_MainTex_ST"; depth always passes and is not written, no
//   culling.
ShaderText MakeErrorShaderText();
ShaderText MakeBlitCopyShaderText();
// "Hidden/VideoDecode": the eight passes that turn video planes into RGBA
// pictures and composite them, with the CPU converter's coefficients.
ShaderText MakeVideoDecodeShaderText();

// The sprite shaders, each one pass of the vertex colour times a texture at
// the vertex's coordinate, depth always passing and not written, no culling:
// - "Hidden/Internal-GUITexture": "_MainTex" (scaled and offset by
//   "_MainTex_ST") times twice the colour (grey is neutral), blended by alpha;
// - "Hidden/Internal-Halo": the global "_HaloFalloff" times the colour, added;
// - "Hidden/Internal-Flare": "_FlareTexture" times the colour, added.
ShaderText MakeGUITextureShaderText();
// The immediate-mode GUI's shaders, each SpriteShader's pass state (blended
// by alpha) over "_MainTex" (white by default) times the vertex colour:
// "Hidden/Internal-GUITextureBlit" as it is, "Hidden/Internal-GUITextureClip"
// with the alpha cut by "_GUIClipTexture" at sorvi_GUIClipTextureMatrix times
// the eye position (view times world), "Hidden/Internal-GUITextureClipText" the same with only
// the texture's alpha (glyph coverage), tinted by "_Color".
enum class GUIShaderKind
{
    kBlit,
    kClip,
    kClipText
};
ShaderText MakeGUIShaderText(GUIShaderKind kind);
// The canvases' default shader ("UI/Default", and "UI/DefaultETC1" the same
// program): the vertex colour times "_MainTex" (plus "_TextureSampleAdd",
// white for an alpha-only texture) times "_Color", blended by alpha, depth
// tested by the global "sorvi_GUIZTestMode", no culling.
ShaderText MakeUIDefaultShaderText(const char* name);
// "GUI/Text Shader", the built-in "Font.shader": vertex colour times glyph coverage.
ShaderText MakeFontShaderText();
// The sprite renderers' default shader ("Hidden/Internal-Sprite"): "_MainTex"
// at the vertex's coordinate times "_RendererColor", the local x and y
// mirrored by "_Flip", blended by alpha, depth always passing and not
// written, no culling.
ShaderText MakeSpriteShaderText();
ShaderText MakeHaloShaderText();
// The screen-space shadows shader ("Hidden/Internal-ScreenSpaceShadows"):
// each pixel's world position from "_CameraDepthTexture" and the quad's
// far-plane ray (texture coordinate 1, in a view space looking along +z), the
// cascade chosen by view depth between "_LightSplitsNear" and
// "_LightSplitsFar", compared with "_ShadowMapTexture" through
// "sorvi_WorldToShadow0..3", lightened by the strength and faded out towards
// the shadow distance by "_LightShadowData". Pass 0 hard shadows, pass 1 the
// "ShadowmapFilter" "PCF_5x5" (four taps at "_ShadowOffsets0..3").
ShaderText MakeScreenSpaceShadowsShaderText();
ShaderText MakeLensFlareShaderText();

// The engine's clear shader ("Hidden/Internal-Clear", the built-in
// "Internal-Clear.shader"): 8 passes, pass i for the clear flags i (bit 0
// colour, bit 1 depth, bit 2 stencil), each writing the vertex colour where
// its colour bit is set and the quad's depth where its depth bit is set; the
// quad's vertices through the device matrices, no culling, depth always passing.
ShaderText MakeClearShaderText();

// The terrain engine's shaders, found by name (lit by the ambient and the
// main light, with the lit shader's shadowed variants; the first splat
// shader and "Diffuse" cast shadows): a splat pass ("Nature/Terrain/..." first passes and the
// "...-AddPass" passes, added onto the first) blends the four layer textures
// "_Splat0".."_Splat3" (tiled by their "_ST") by the weights of "_Control";
// the first pass names its add pass and its base-map shader as dependencies.
// "Diffuse" draws "_MainTex" times "_Color", and its "META" pass gives realtime
// GI that albedo (the lit shader's meta pass with the texture at the first UV
// set; a terrain's base map takes its chunk there). The detail shaders draw
// "_MainTex" times the vertex colour, cut out below "_Cutoff"; the billboard
// one stands each vertex up along "_CameraRight" and "_CameraUp" by its tangent.
ShaderText MakeTerrainSplatShaderText(const char* name, const char* addPass, const char* baseMap);
ShaderText MakeTerrainAddPassShaderText(const char* name);
ShaderText MakeDiffuseShaderText(const char* name);
ShaderText MakeDetailShaderText(const char* name, bool billboard);
// The terrain's far-tree billboards: quads facing the billboard camera, each
// sampling its prototype's cell of the imposter atlas.
ShaderText MakeBillboardTreeShaderText(const char* name);

// A custom render texture update shader: no vertex buffers, 6 vertices per
// update zone made from the vertex id (zone = id / 6) out of the arrays
// "CustomRenderTextureCenters" and "CustomRenderTextureSizesAndRotations" (16
// zones, pixel-space zones divided by "_CustomRenderTextureInfo".xy, the
// rotation in degrees). The fragment body reads "localTexcoord" (0..1 over the
// zone) and "globalTexcoord" (0..1 over the texture), may sample
// "_SelfTexture2D" and the named colour "_Color", and writes "fragColor".
ShaderText MakeCustomRenderTextureShaderText(const char* name, const char* fragmentBody);

// The realtime GI debug view's shaders, one pass each, depth always passing
// and not written, no culling: "Hidden/GIDebug/TextureUV" shows "_MainTex"
// over the quad (RGBM decoded by "_Decode_HDR".x when positive, made linear
// by "_ConvertToLinearSpace"); "Hidden/GIDebug/UV1sAsPositions" (uvLayout)
// places the mesh at its second ("_StaticUV1" set) or third texture
// coordinate through the lightmap scale-offsets, in "_Color".
ShaderText MakeGIDebugShaderText(bool uvLayout);

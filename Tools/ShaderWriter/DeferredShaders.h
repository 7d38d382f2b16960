#pragma once

#include "Tools/Shaders/ShaderWriter.h"

// The engine's shaders of the deferred shading and light pre-pass paths,
// with GLSL 3.30 programs for OpenGL core. The light shaders place each
// pixel from "_CameraDepthTexture" through the camera's projection
// ("sorvi_CameraProjection") and "sorvi_CameraToWorld"; point and spot
// lights fade as 1 / (1 + 25 t) with t = d² / range² ("_LightPos".w),
// falling to 0 over the last 36% of t; spot lights are limited to their cone
// through "sorvi_WorldToLight" and multiply by the cookie's alpha
// ("_LightTexture0"). In LDR the lighting buffer holds exp2(-light), so
// lights multiply into it; in HDR ("SORVI_HDR_ON") it holds the light.
// - "Hidden/Internal-DeferredShading": pass 0 one light (albedo from
//   "_CameraGBufferTexture0", normal from "_CameraGBufferTexture2") blended by
//   "_SrcBlend"/"_DstBlend"; pass 1 the final pass, -log2 of "_LightBuffer"
//   where the stencil holds 128 (pixels drawn into the G-buffer).
// - "Hidden/Internal-PrePassLighting": the light alone (normal from
//   "_CameraNormalsTexture"): pass 0 LDR (multiplied in), pass 1 HDR (added).
// - "Hidden/Internal-DeferredReflections": pass 0 "sorvi_SpecCube0" along
//   the reflected view ray, faded by the probe's blend distance at its box;
//   pass 1 adds "_CameraReflectionsTexture" times the G-buffer's specular.
// - "Hidden/Internal-StencilWrite": position only, no colour.
// - "Hidden/Internal-CombineDepthNormals": the view-space normal (xy, from
//   the normals texture) and the linear 0..1 depth split over two bytes (zw).
// The GLSL of "float Falloff(float t)": the point and spot lights' falloff
// above, for t = d² / range²; the forward lit shaders fade by it too.
extern const char kLightFalloffGLSL[];
ShaderText MakeDeferredShadingShaderText();
ShaderText MakePrePassLightingShaderText();
ShaderText MakeDeferredReflectionsShaderText();
ShaderText MakeStencilWriteShaderText();
ShaderText MakeCombineDepthNormalsShaderText();
// "Hidden/Internal-MotionVectors": pass 0 ("MotionVectors") an object's
// motion, (clip xy / w now - clip xy / w before) × 0.5 through
// "_NonJitteredVP" and "_PreviousVP" x "_PreviousM", zero with
// "_ForceNoMotion"; passes 1 and 2 the camera's motion of each pixel of the
// depth texture, pass 2 also writing that depth.
ShaderText MakeMotionVectorsShaderText();

// The cube filters, each one pass over a face quad whose texture
// coordinate is the direction into the cube: "Hidden/CubeBlend" lerp of
// "_TexA" and "_TexB" by "_value" at level "_Level"; "Hidden/CubeCopy"
// "_MainTex" at level "_Level"; "Hidden/CubeBlur" the average of "_MainTex"
// at level "_Level" over a (2 "_Radius" + 1)² square of texels "_Texel"
// apart on the face, scaled by "_Scale".
ShaderText MakeCubeBlendShaderText();
ShaderText MakeCubeCopyShaderText();
ShaderText MakeCubeBlurShaderText();

// The passes the sample lit shader gains for the deferred paths: "Deferred"
// (albedo, specular 0, normal × 0.5 + 0.5 and the ambient light into the four
// G-buffer targets), "PrePassBase" (the normal), "PrePassFinal" (albedo
// times ambient plus "_LightBuffer"), each with its SORVI_HDR_ON variant, and
// "MotionVectors" (the object motion of the motion vector shader's pass 0).
void AddDeferredLitPasses(ShaderText& litShader);

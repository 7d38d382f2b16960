#pragma once

#include <string>

// Writes the combined GLSL text of one shader variant as the OpenGL device
// reads it: the shared code, then each stage inside "#ifdef <STAGE>" ...
// "#endif". Empty stages are left out.
struct GLSLProgramText
{
    std::string common;
    std::string vertex;
    std::string fragment;
    std::string geometry;
    std::string hull;
    std::string domain;
};

std::string WriteGLSLProgramText(const GLSLProgramText& program);

// The keywords the translation of a program for the devices other than
// OpenGL (Vulkan and Direct3D) defines: their rasterised rows and texture
// rows start at the top, and their depth textures hold the clip depth
// itself where OpenGL's hold 0.5 + 0.5 z.
inline constexpr char kUVStartsAtTopKeyword[] = "SORVI_UV_STARTS_AT_TOP";
inline constexpr char kDepthTextureHoldsClipDepthKeyword[] = "SORVI_DEPTH_TEXTURE_HOLDS_CLIP_DEPTH";

// Fragment-stage helpers of the built-in shaders that read the camera's
// textures at the pixel, decided by those keywords:
// - SorviScreenUV(_ScreenParams, _ProjectionParams): the pixel's place on
//   its target, 0..1 with rows from the picture's bottom as render textures
//   store them. A top-origin device draws into a render texture with its
//   projection inverted (_ProjectionParams.x below 0), which keeps that
//   order; on its screen the rows run the other way.
// - SorviClipDepth(stored): the clip depth of a camera depth texture sample.
inline constexpr char kDeviceConventionsGLSL[] = "vec2 SorviScreenUV(vec4 screenParams, vec4 projectionParams) {\n"
                                                 "    vec2 uv = gl_FragCoord.xy / screenParams.xy;\n"
                                                 "#if defined(SORVI_UV_STARTS_AT_TOP)\n"
                                                 "    if (projectionParams.x > 0.0) uv.y = 1.0 - uv.y;\n"
                                                 "#endif\n"
                                                 "    return uv;\n"
                                                 "}\n"
                                                 "float SorviClipDepth(float stored) {\n"
                                                 "#if defined(SORVI_DEPTH_TEXTURE_HOLDS_CLIP_DEPTH)\n"
                                                 "    return stored;\n"
                                                 "#else\n"
                                                 "    return 2.0 * stored - 1.0;\n"
                                                 "#endif\n"
                                                 "}\n";

/*
 * Assembles a one-pass copy shader in memory and loads it through the test shader support. One
 * source text serves both stages, split by the VERTEX and FRAGMENT defines. The vertex part maps
 * corner 0 to -1 and corner 1 to 1, so the quad fills clip space.
 */
#pragma once

#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"

// "Hidden/BlitCopy" for the OpenGL tests: the quad's 0..1 corners cover the target and
// the texture is sampled at the quad's coordinates.
inline const char* const kBlitCopyProgram =
    "#version 330\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\n"
    "in vec4 in_TEXCOORD0;\n"
    "out vec2 uv;\n"
    "void main() { uv = in_TEXCOORD0.xy; gl_Position = vec4(in_POSITION0.xy * 2.0 - 1.0, 0.0, "
    "1.0); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "in vec2 uv;\n"
    "out vec4 color;\n"
    "void main() { color = texture(_MainTex, uv); }\n"
    "#endif\n";

inline Shader* LoadBlitCopyShader()
{
    ShaderText text;
    text.name = "Hidden/BlitCopy";
    text.properties = {MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white", 2)};
    ShaderSubShaderText sub;
    ShaderPassText pass;
    ShaderVariantText variant;
    variant.programs[kShaderPlatformGLCore] = ShaderProgramText{6, kBlitCopyProgram};
    variant.channels = {{0, 0}, {3, 3}};
    pass.stages[kShaderStageVertex].push_back(variant);
    // push_back copied the variant, so clearing the channels here leaves the vertex stage's copy
    // intact and gives the fragment stage none.
    variant.channels.clear();
    pass.stages[kShaderStageFragment].push_back(variant);
    sub.passes.push_back(pass);
    text.subShaders.push_back(sub);
    text.platforms = {kShaderPlatformGLCore};
    return LoadTestShader(text);
}

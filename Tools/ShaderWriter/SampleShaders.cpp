#include "Tools/ShaderWriter/SampleShaders.h"

#include "Tools/ShaderWriter/GLSLProgramWriter.h"

namespace
{
// GLSL 3.30 for desktop OpenGL core contexts; the stages share one text.
constexpr int32_t kGLCoreProgramType = 6;
constexpr float kCompareLessEqual = 4.0f;
constexpr float kCullBack = 2.0f;

// Object to clip space through the per-draw matrices (each a column array).
constexpr char kTransform[] =
    "uniform vec4 hlslcc_mtx4x4sorvi_ObjectToWorld[4];\n"
    "uniform vec4 hlslcc_mtx4x4sorvi_MatrixVP[4];\n"
    "vec4 ObjectToWorld(vec4 p) {\n"
    "    return hlslcc_mtx4x4sorvi_ObjectToWorld[0] * p.x + "
    "hlslcc_mtx4x4sorvi_ObjectToWorld[1] * p.y +\n"
    "           hlslcc_mtx4x4sorvi_ObjectToWorld[2] * p.z + "
    "hlslcc_mtx4x4sorvi_ObjectToWorld[3] * p.w;\n"
    "}\n"
    "vec4 WorldToClip(vec4 p) {\n"
    "    return hlslcc_mtx4x4sorvi_MatrixVP[0] * p.x + hlslcc_mtx4x4sorvi_MatrixVP[1] * p.y +\n"
    "           hlslcc_mtx4x4sorvi_MatrixVP[2] * p.z + hlslcc_mtx4x4sorvi_MatrixVP[3] * p.w;\n"
    "}\n";

std::string UnlitProgram()
{
    GLSLProgramText text;
    text.common = "#version 330\n";
    text.vertex = std::string("in vec4 in_POSITION0;\n") + kTransform +
                  "void main() { gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0))); }\n";
    text.fragment = "uniform vec4 _Color;\n"
                    "out vec4 fragColor;\n"
                    "void main() { fragColor = _Color; }\n";
    return WriteGLSLProgramText(text);
}

std::string LitProgram()
{
    GLSLProgramText text;
    text.common = "#version 330\n";
    text.vertex = std::string("in vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nout vec3 worldNormal;\n") + kTransform +
                  "void main() {\n"
                  "    worldNormal = ObjectToWorld(vec4(in_NORMAL0, 0.0)).xyz;\n"
                  "    gl_Position = WorldToClip(ObjectToWorld(vec4(in_POSITION0.xyz, 1.0)));\n"
                  "}\n";
    text.fragment = "uniform vec4 _Color;\n"
                    "uniform vec4 _WorldSpaceLightPos0;\n"
                    "uniform vec4 _LightColor0;\n"
                    "uniform vec4 glstate_lightmodel_ambient;\n"
                    "in vec3 worldNormal;\n"
                    "out vec4 fragColor;\n"
                    "void main() {\n"
                    "    float diffuse = max(0.0, dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz)));\n"
                    "    fragColor = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + _LightColor0.rgb * "
                    "diffuse), _Color.a);\n"
                    "}\n";
    return WriteGLSLProgramText(text);
}

ShaderText ColorShader(const char* name, const std::string& program, bool normals, const char* lightMode)
{
    ShaderText text;
    text.name = name;
    text.properties = {MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1)};
    ShaderSubShaderText subShader;
    subShader.tags = {{"RenderType", "Opaque"}};
    ShaderPassText pass;
    pass.state.zTest = SerializedShaderFloatValue(kCompareLessEqual);
    pass.state.zWrite = SerializedShaderFloatValue(1.0f);
    pass.state.culling = SerializedShaderFloatValue(kCullBack);
    if (lightMode != nullptr)
        pass.state.m_Tags.Add("LightMode", lightMode);
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        ShaderVariantText variant;
        variant.programs[kShaderPlatformGLCore] = ShaderProgramText{kGLCoreProgramType, program};
        if (stage == kShaderStageVertex)
        {
            variant.channels = {{0, 0}};
            if (normals)
                variant.channels.push_back({1, 1});
        }
        pass.stages[stage].push_back(variant);
    }
    subShader.passes.push_back(pass);
    text.subShaders.push_back(subShader);
    return text;
}
} // namespace

ShaderText MakeUnlitColorShaderText(const char* name)
{
    return ColorShader(name, UnlitProgram(), false, nullptr);
}

ShaderText MakeLitColorShaderText(const char* name)
{
    return ColorShader(name, LitProgram(), true, "ForwardBase");
}

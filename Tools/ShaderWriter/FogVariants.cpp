/*
 * Derives fogged copies of a pass's shader variants by editing their GLSL as text. AddFogVariants
 * walks the vertex and fragment stages and hands each OpenGL core program to FoggedProgramText,
 * which finds its insertion points by searching for fixed strings and splices in the code from
 * kFogDepth and FogFactor. An empty result means the text lacks the expected shape, and that
 * variant gets no fogged copy.
 */
#include "Tools/ShaderWriter/FogVariants.h"

namespace
{
constexpr char kFogModes[][11] = {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"};

constexpr char kWorldToClip[] = "vec4 WorldToClip(vec4 p) {\n";

// The eye depth of a world position, for the fragment stage's fog.
constexpr char kFogDepth[] =
    "uniform vec4 hlslcc_mtx4x4sorvi_MatrixV[4];\n"
    "out float fogDepth;\n"
    "void KeepFogDepth(vec4 p) {\n"
    "    vec4 eye = hlslcc_mtx4x4sorvi_MatrixV[0] * p.x + hlslcc_mtx4x4sorvi_MatrixV[1] * p.y +\n"
    "               hlslcc_mtx4x4sorvi_MatrixV[2] * p.z + hlslcc_mtx4x4sorvi_MatrixV[3] * p.w;\n"
    "    fogDepth = abs(eye.z);\n"
    "}\n";

// The factor is the share of the unfogged colour that stays. In linear mode with z = -0.01 and w =
// 1.5, depth 100 gives 0.5, while depths under 50 clamp to 1.
std::string FogFactor(const std::string& mode)
{
    std::string factor;
    if (mode == "FOG_LINEAR")
        factor = "fogDepth * sorvi_FogParams.z + sorvi_FogParams.w";
    else if (mode == "FOG_EXP")
        factor = "exp2(-sorvi_FogParams.y * fogDepth)";
    else
        factor = "exp2(-(sorvi_FogParams.x * fogDepth) * (sorvi_FogParams.x * fogDepth))";
    return "float FogFactor() { return clamp(" + factor + ", 0.0, 1.0); }\n";
}
} // namespace

std::string FoggedProgramText(const std::string& program, const std::string& mode, bool additive)
{
    const size_t fragmentAt = program.find("#ifdef FRAGMENT\n");
    const size_t transformAt = program.find(kWorldToClip);
    // WorldToClip must come before the fragment block, since the edits below rely on that order of
    // offsets.
    if (fragmentAt == std::string::npos || transformAt == std::string::npos || transformAt > fragmentAt)
        return {};
    const size_t mainAt = program.find("void main()", fragmentAt);
    // The fog code goes before the last #endif, so the fragment stage has to be the final block of
    // the text.
    const size_t endAt = program.rfind("#endif");
    if (mainAt == std::string::npos || endAt == std::string::npos || endAt < mainAt)
        return {};
    const std::string target = additive ? "vec3(0.0)" : "sorvi_FogColor.rgb";
    std::string text = program;
    // Back to front, so that the places found stay where they are.
    text.insert(endAt, "uniform vec4 sorvi_FogColor;\n"
                       "uniform vec4 sorvi_FogParams;\n"
                       "in float fogDepth;\n" +
                           FogFactor(mode) +
                           "void main() {\n"
                           "    UnfoggedMain();\n"
                           "    fragColor = vec4(mix(" +
                           target +
                           ", fragColor.rgb, FogFactor()), fragColor.a);\n"
                           "}\n");
    // Renaming keeps the old body whole, so even an early return in it still reaches the blend in
    // the new main.
    text.replace(mainAt, std::string("void main()").size(), "void UnfoggedMain()");
    text.insert(transformAt + std::string(kWorldToClip).size(), "    KeepFogDepth(p);\n");
    text.insert(transformAt, kFogDepth);
    return text;
}

void AddFogVariants(ShaderPassText& pass, bool additive)
{
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        std::vector<ShaderVariantText>& variants = pass.stages[stage];
        // Iterating over a copy keeps the loop valid while push_back grows the vector, and stops
        // fogged variants from being fogged again.
        const std::vector<ShaderVariantText> plain = variants;
        for (const char* mode : kFogModes)
            for (const ShaderVariantText& base : plain)
            {
                const auto found = base.programs.find(kShaderPlatformGLCore);
                if (found == base.programs.end())
                    continue;
                const std::string text = FoggedProgramText(found->second.code, mode, additive);
                if (text.empty())
                    continue;
                ShaderVariantText variant = base;
                variant.keywords.push_back(mode);
                variant.programs[kShaderPlatformGLCore].code = text;
                variants.push_back(variant);
            }
    }
}

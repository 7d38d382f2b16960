#include "Tools/ShaderWriter/ProgramShapes.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
constexpr int32_t kGLSL330ProgramType = 6;
}

void AddProgramPairs(ShaderText& text, uint32_t platform, ProgramPairMaker make, const char* what)
{
    // The variants given the platform's pair here, and the first pair that
    // could not be made (with how many were not).
    std::vector<ShaderVariantText*> added;
    std::string failure;
    int failures = 0;
    for (ShaderSubShaderText& subShader : text.subShaders)
        for (ShaderPassText& pass : subShader.passes)
        {
            std::vector<ShaderVariantText>& vertices = pass.stages[kShaderStageVertex];
            std::vector<ShaderVariantText>& pixels = pass.stages[kShaderStageFragment];
            if (vertices.size() != pixels.size())
                continue;
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                const auto gl = vertices[i].programs.find(kShaderPlatformGLCore);
                if (gl == vertices[i].programs.end() || gl->second.programType != kGLSL330ProgramType ||
                    vertices[i].programs.count(platform) != 0)
                    continue;
                D3DProgramPair pair;
                std::string error;
                if (!make(gl->second.code, pair, &error))
                {
                    if (failures++ == 0)
                        failure = error;
                    continue;
                }
                vertices[i].programs[platform] = pair.vertex;
                pixels[i].programs[platform] = pair.pixel;
                added.push_back(&vertices[i]);
                added.push_back(&pixels[i]);
            }
        }
    if (failures != 0)
    {
        // A shader has the platform's programs for every pass or for none:
        // the device then falls back from the whole shader, quietly, instead
        // of finding a pass without its program at every load.
        if (what != nullptr)
            fprintf(stderr, "%s programs of '%s' not made (%d of %d variants): %s\n", what, text.name.c_str(), failures,
                    failures + int(added.size() / 2), failure.c_str());
        for (ShaderVariantText* variant : added)
            variant->programs.erase(platform);
        return;
    }
    if (!added.empty() && std::find(text.platforms.begin(), text.platforms.end(), platform) == text.platforms.end())
        text.platforms.push_back(platform);
}

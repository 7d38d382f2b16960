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
    bool added = false;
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
                    if (what != nullptr)
                        fprintf(stderr, "%s programs of '%s' not made: %s\n", what, text.name.c_str(), error.c_str());
                    continue;
                }
                vertices[i].programs[platform] = pair.vertex;
                pixels[i].programs[platform] = pair.pixel;
                added = true;
            }
        }
    if (added && std::find(text.platforms.begin(), text.platforms.end(), platform) == text.platforms.end())
        text.platforms.push_back(platform);
}

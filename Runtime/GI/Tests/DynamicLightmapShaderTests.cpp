/*
 * Builds the sample lit shader's text and checks its first pass: the vertex and fragment stages
 * must each hold a variant whose sole keyword is DYNAMICLIGHTMAP_ON, with GLCore code declaring
 * the realtime lightmap, its ST vector and the in_TEXCOORD2 input.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Tools/ShaderWriter/SampleShaders.h"

TEST(DynamicLightmapShader, LitShaderHasTheRealtimeLightmapVariant)
{
    const ShaderText text = MakeLitColorShaderText("Sorvi/Lit");
    const ShaderPassText& base = text.subShaders[0].passes[0];
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        const auto& variants = base.stages[stage];
        auto found = std::find_if(variants.begin(), variants.end(),
                                  [](const ShaderVariantText& v)
                                  { return v.keywords == std::vector<std::string>{"DYNAMICLIGHTMAP_ON"}; });
        // Fatal rather than EXPECT, because the lines below dereference found, which must not be
        // the end iterator.
        ASSERT_NE(found, variants.end()) << stage;
        const std::string& program = found->programs.at(kShaderPlatformGLCore).code;
        EXPECT_NE(program.find("uniform sampler2D sorvi_DynamicLightmap;"), std::string::npos);
        EXPECT_NE(program.find("uniform vec4 sorvi_DynamicLightmapST;"), std::string::npos);
        EXPECT_NE(program.find("in vec4 in_TEXCOORD2;"), std::string::npos);
        if (stage == kShaderStageVertex)
        {
            EXPECT_NE(std::find(found->channels.begin(), found->channels.end(), std::pair<uint32_t, uint32_t>{5, 5}),
                      found->channels.end());
        }
    }
}

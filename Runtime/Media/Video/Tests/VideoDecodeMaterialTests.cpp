/*
 * Checks the text of the built-in decode shader, and what the material functions answer when that
 * shader was never registered. The first test holds the passes against a fixed list of names and
 * puts each fragment program through the Vulkan writer. The second expects null, -1 and false,
 * with the failed lookup in the log.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Media/Video/VideoDecodeMaterial.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
TEST(VideoDecodeMaterialTest, TheBuiltInShaderHasTheEightPassesInBothProgramLanguages)
{
    const ShaderText text = MakeVideoDecodeShaderText();
    EXPECT_EQ(text.name, "Hidden/VideoDecode");
    ASSERT_EQ(text.subShaders.size(), 1u);
    // Compared position by position, so the order of the passes counts as much as their names.
    const char* const names[] = {"CondFlip_YCbCr_TO_RGB1",
                                 "CondFlip_YCbCrA_TO_RGBAFull",
                                 "CondFlip_YCbCrA_TO_RGBA",
                                 "Composite_RGBA_TO_RGBA",
                                 "Flip_RGBA_To_RGBA",
                                 "Flip_RGBASplit_To_RGBA",
                                 "Flip_SemiPlanarYCbCr_To_RGB1",
                                 "Flip_SemiPlanarYCbCrA_To_RGBA"};
    const auto& passes = text.subShaders[0].passes;
    // Has to stop the test on a mismatch: a ninth pass would index past the names.
    ASSERT_EQ(passes.size(), 8u);
    for (size_t i = 0; i < passes.size(); ++i)
    {
        EXPECT_EQ(std::string(passes[i].state.m_Name.CStr()), names[i]);
        // The GLSL of every pass compiles for the Vulkan device.
        ShaderProgramText vulkan;
        std::string error;
        const std::string& glsl =
            passes[i].stages[kShaderStageFragment].front().programs.at(kShaderPlatformGLCore).code;
        EXPECT_TRUE(MakeVulkanProgram(glsl, vulkan, &error)) << names[i] << ": " << error;
        // The CPU converter's coefficients.
        EXPECT_NE(glsl.find("102.0 * r - 13056.0"), std::string::npos);
    }
}

TEST(VideoDecodeMaterialTest, WithoutTheShaderThereIsNoMaterial)
{
    LogEntryCapture log;
    EXPECT_EQ(GetVideoDecodeMaterial(), nullptr);
    // back() needs at least one message; earlier ones may be there and are not compared.
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_EQ(log.Messages().back(), "Could not find material Hidden/VideoDecode");
    EXPECT_EQ(GetVideoDecodePassIndex(kVideoDecodeComposite), -1);
    EXPECT_FALSE(ConvertPlanesToTexture(VideoPlaneTextures(), nullptr));
}
} // namespace

#pragma once

// The first picture's scene through a Direct3D device on vkd3d over Mesa's
// lavapipe, with the Vulkan validation layer under vkd3d: in a window of a
// private Xvfb and headless, the screenshot is the analytic picture and the
// OpenGL screenshot within 2 per channel (edges within one pixel), and 100
// frames stay silent.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

namespace PlayerPictures
{
class Direct3DPictureTest : public PlayerPictureTest
{
protected:
    // The player forced onto a device (`force`, e.g. "-force-d3d12"), whose
    // files are named after `name`; its log holds `version`, and no line of
    // a run holds `failure`.
    void ExpectTheOpenGLPicture(const char* force, const std::string& name, const char* version, const char* failure)
    {
        constexpr char kLavapipe[] = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
        constexpr char kValidation[] = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";
        if (access(kLavapipe, R_OK) != 0 || access(kValidation, R_OK) != 0 || access("/usr/bin/glslangValidator", X_OK))
            GTEST_SKIP() << "lavapipe, the validation layer or glslangValidator is not installed";
        const RGBImage gl = Screenshot("opengl.png");
        // The validation layer's module is unloaded with vkd3d's instance and
        // leaves blocks no one frees: a sanitized player would end with a leak
        // report from an unknown module instead of its exit status, so the leak
        // check is off for the player, as for the GL child processes.
        m_Environment = {std::string("VK_ICD_FILENAMES=") + kLavapipe, "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation",
                         "ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1"};
        const std::vector<std::string> arguments = {force, "-force-gfx-without-build"};
        const std::string png = (m_Folder / (name + ".png")).string();
        const std::string log = Play(png, name, arguments);
        const std::string printed = ReadFileBytes((m_Folder / (name + ".out")).string());
        EXPECT_NE(log.find(version), std::string::npos) << log;
        // The device's own compiler platform is in every composed shader.
        EXPECT_EQ(log.find("Desired shader compiler platform"), std::string::npos) << log;
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << log;
        ExpectTheScenePicture(image);
        ASSERT_EQ(image.width, gl.width);
        ASSERT_EQ(image.height, gl.height);
        const PictureComparison same = ComparePicture(
            image,
            [&](int x, int y) -> std::optional<PictureColour>
            {
                if (x < 0 || y < 0 || x >= gl.width || y >= gl.height)
                    return std::nullopt;
                return ColourAt(gl, x, y);
            },
            2);
        EXPECT_EQ(same.wrong, 0) << FirstWrongPixel(same);
        for (const std::string* where : {&log, &printed})
            EXPECT_EQ(where->find("Validation Error"), std::string::npos) << *where;

        const std::string later = Play((m_Folder / (name + "100.png")).string(), name + "100", arguments, 0, 100);
        const std::string laterPrinted = ReadFileBytes((m_Folder / (name + "100.out")).string());
        EXPECT_NE(later.find("Screenshot of frame 100"), std::string::npos) << later;
        for (const std::string* where : {&later, &laterPrinted})
        {
            EXPECT_EQ(where->find("Validation"), std::string::npos) << *where;
            EXPECT_EQ(where->find(failure), std::string::npos) << *where;
        }
    }
};

inline std::string PictureOutputName(const ::testing::TestParamInfo<PictureOutput>& info)
{
    return info.param == PictureOutput::kWindow ? "Window" : "Headless";
}
} // namespace PlayerPictures

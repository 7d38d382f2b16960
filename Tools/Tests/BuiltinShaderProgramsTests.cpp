// The composer's check that every built-in shader carries the programs of
// every device a composed game lists: what it says of a shader that lacks
// some (the built-in resource file it refuses is tested with the file).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Tools/DataFolder/BuiltinResourceFile.h"
#include "Tools/ShaderWriter/D3D9ProgramWriter.h"
#include "Tools/ShaderWriter/DeferredShaders.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
const std::vector<int> kFiveDevices = {kGfxApiOpenGLCore, kGfxApiVulkan, kGfxApiD3D11, kGfxApiD3D12, kGfxApiD3D9};

TEST(BuiltinShaderProgramsTest, AShaderLackingADevicesProgramsIsNamedWithThatDevice)
{
    // The cube copy with OpenGL programs alone, as the file once wrote it.
    const ShaderText glOnly = MakeCubeCopyShaderText();
    EXPECT_EQ(MissingDevicePrograms(glOnly, {kGfxApiOpenGLCore}), std::vector<std::string>{});
    EXPECT_EQ(MissingDevicePrograms(glOnly, kFiveDevices),
              (std::vector<std::string>{"built-in shader 'Hidden/CubeCopy' has no Vulkan programs (2 of 2 variants)",
                                        "built-in shader 'Hidden/CubeCopy' has no Direct3D 11 and Direct3D 12 "
                                        "programs (2 of 2 variants)",
                                        "built-in shader 'Hidden/CubeCopy' has no Direct3D 9 programs (2 of 2 "
                                        "variants)"}));
    // Direct3D 12 alone reads the Direct3D 11 programs under its own name;
    // a device the composer writes no programs for is named by its number.
    EXPECT_EQ(
        MissingDevicePrograms(glOnly, {kGfxApiD3D12, 99}),
        (std::vector<std::string>{"built-in shader 'Hidden/CubeCopy' has no Direct3D 12 programs (2 of 2 variants)",
                                  "built-in shader 'Hidden/CubeCopy' has no programs for graphics API 99"}));

    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    // Whole on every device once given the programs; one variant of a pass
    // without its Direct3D 9 program is found although the shader lists the
    // platform.
    ShaderText whole = WithVulkanPrograms(MakeDeferredShadingShaderText());
    EXPECT_EQ(MissingDevicePrograms(whole, kFiveDevices), std::vector<std::string>{});
    const size_t variants = whole.subShaders[0].passes[0].stages[kShaderStageVertex].size() +
                            whole.subShaders[0].passes[0].stages[kShaderStageFragment].size() +
                            whole.subShaders[0].passes[1].stages[kShaderStageVertex].size() +
                            whole.subShaders[0].passes[1].stages[kShaderStageFragment].size();
    whole.subShaders[0].passes[1].stages[kShaderStageFragment][0].programs.erase(kShaderPlatformD3D9);
    EXPECT_EQ(MissingDevicePrograms(whole, kFiveDevices),
              std::vector<std::string>{"built-in shader 'Hidden/Internal-DeferredShading' has no Direct3D 9 programs "
                                       "(1 of " +
                                       std::to_string(variants) + " variants)"});
}

} // namespace

#include <string>

#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/MonoTestSupport.h"

namespace
{
// The texture and property-name scripts of GameCode.TextureProbe, run in a
// child process on the null graphics device; the output holds one line per
// check and the engine's log.
class TextureBindingsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Child = RunChild("textures", {MakeDataFolder({EngineAssembly(), GameAssembly()})});
    }
    static bool Has(const std::string& line) { return CountLines(s_Child.output, line) > 0; }

    static ChildResult s_Child;
};
ChildResult TextureBindingsTest::s_Child;

TEST_F(TextureBindingsTest, CubemapsAreMadeFilledAndReadByFace)
{
    ASSERT_EQ(s_Child.exitCode, 0) << s_Child.output;
    EXPECT_TRUE(Has("cube mips 7 format 4")) << s_Child.output;
    EXPECT_TRUE(Has("pixel 1,0,0,1 other face 0.8039216")) << s_Child.output;
    EXPECT_TRUE(Has("level 1 of -Z 1024 green 1")) << s_Child.output;
    EXPECT_TRUE(Has("smoothed, +Y 1")) << s_Child.output;
    // The null device has restricted non-power-of-two support, which serves
    // scripts: they never ask for a mip count above 1.
    EXPECT_TRUE(Has("npot without mips created")) << s_Child.output;
    EXPECT_TRUE(Has("npot with mips created")) << s_Child.output;
    // Beyond the largest 2D texture.
    EXPECT_TRUE(Has("too large SorviException: Failed to create texture because of invalid parameters."))
        << s_Child.output;
}

TEST_F(TextureBindingsTest, VolumesStartFilledAndCheckTheirPixelCounts)
{
    ASSERT_EQ(s_Child.exitCode, 0) << s_Child.output;
    EXPECT_TRUE(Has("volume depth 2 texels 16 first 205,205,205,205")) << s_Child.output;
    EXPECT_TRUE(Has("last 15,2,3,4")) << s_Child.output;
    EXPECT_TRUE(Has("SetPixels32 called with invalid number of pixels in the array")) << s_Child.output;
    EXPECT_TRUE(Has("after short set 15,2,3,4")) << s_Child.output;
    EXPECT_TRUE(Has("first as floats 255,255,255,0 of 16")) << s_Child.output;
    EXPECT_TRUE(Has("too wide SorviException: Failed to create texture because of invalid parameters."))
        << s_Child.output;
    EXPECT_TRUE(Has("Texture3D does not support compressed formats (format 10)")) << s_Child.output;
}

TEST_F(TextureBindingsTest, KindsTheDeviceLacksRaiseTheirCreationMessages)
{
    ASSERT_EQ(s_Child.exitCode, 0) << s_Child.output;
    EXPECT_TRUE(Has("array SorviException: Failed to create 2D array texture because of invalid parameters."))
        << s_Child.output;
    EXPECT_TRUE(Has("Texture2DArray is not supported on this platform/GPU")) << s_Child.output;
    EXPECT_TRUE(Has("cube array SorviException: Failed to create cubemap array texture because of invalid "
                    "parameters."))
        << s_Child.output;
    EXPECT_TRUE(Has("TextureCubeArray is not supported on this platform/GPU")) << s_Child.output;
    EXPECT_TRUE(Has("sparse SorviException: Failed to create sparse texture because of invalid parameters."))
        << s_Child.output;
    EXPECT_TRUE(Has("Sparse textures are not supported")) << s_Child.output;
}

TEST_F(TextureBindingsTest, ScriptStringsGiveTheIdsOfTheirText)
{
    ASSERT_EQ(s_Child.exitCode, 0) << s_Child.output;
    EXPECT_TRUE(Has("null -1")) << s_Child.output;
    // Empty, a short name, the longest fast-path name, one past it and a
    // name with an accented letter.
    for (int length : {0, 8, 255, 256, 9})
        EXPECT_TRUE(Has("length " + std::to_string(length) + " same")) << length << "\n" << s_Child.output;
    EXPECT_TRUE(Has("distinct True")) << s_Child.output;
}
} // namespace

namespace
{
// The array kinds need a device that has them: OpenGL core over EGL without
// a window (Mesa's software renderer on machines without a GPU).
TEST(TextureArrayBindingsTest, ArraysAndCubeArraysAreFilledBySliceFaceAndLevel)
{
    const ChildResult child = RunChild("textures", {MakeDataFolder({EngineAssembly(), GameAssembly()}), "glcore"});
    if (child.exitCode == 4)
        GTEST_SKIP() << "no OpenGL core device here\n" << child.output;
    ASSERT_EQ(child.exitCode, 0) << child.output;
    auto has = [&](const std::string& line) { return CountLines(child.output, line) > 0; };
    EXPECT_TRUE(has("array depth 3 texels 16 first 255,255,255,255")) << child.output;
    EXPECT_TRUE(has("slice 1 level 1 9,3,7,255 slice 2 level 1 255,255,255,255")) << child.output;
    EXPECT_TRUE(has("Invalid Texture2DArray array element (has 3 elements, got index 3)")) << child.output;
    EXPECT_TRUE(has("slice 3 refused")) << child.output;
    EXPECT_TRUE(has("slice 0 texel 5 0,0,0,0 of 16")) << child.output;
    EXPECT_TRUE(has("cube array count 2 face texels 16 alpha 1")) << child.output;
    EXPECT_TRUE(has("+Z red of cube 1 0 of cube 0 255")) << child.output;
    EXPECT_TRUE(has("SetPixels32 called with invalid number of pixels in the array")) << child.output;
}
// Scripts change a custom render texture's settings and zones through its
// properties; zones keep their fields through the engine's list and follow
// a change of zone space (a 256 x 256 texture).
TEST_F(TextureBindingsTest, CustomRenderTexturesTakeTheirSettingsAndZonesFromScripts)
{
    ASSERT_EQ(s_Child.exitCode, 0) << s_Child.output;
    EXPECT_TRUE(Has("init colour 0.25,0.5,0.75,1")) << s_Child.output;
    EXPECT_TRUE(Has("modes Realtime OnLoad mask 5 double True wrap True pass 3")) << s_Child.output;
    EXPECT_TRUE(Has("material True init material True init texture True")) << s_Child.output;
    EXPECT_TRUE(Has("zones 2")) << s_Child.output;
    EXPECT_TRUE(Has("zone 0.5,0.25,0 size 0.5,0.5 rotation 45 pass -1 swap False")) << s_Child.output;
    EXPECT_TRUE(Has("zone 0.75,0.25,0 size 0.5,0.5 rotation 45 pass 1 swap True")) << s_Child.output;
    EXPECT_TRUE(Has("space Pixel first 128,64,0 size 128,128 rotation 45 pass -1 swap False")) << s_Child.output;
    EXPECT_TRUE(Has("cleared 0")) << s_Child.output;
    EXPECT_TRUE(Has("null zones ArgumentNullException")) << s_Child.output;
    EXPECT_FALSE(Has("probe threw")) << s_Child.output;
}
// Scripts set a reflection probe's settings through its properties (the
// importance held to 0, the box from the size's magnitudes); a probe that is
// not active answers a render request with the frame count and no texture.
TEST_F(TextureBindingsTest, ReflectionProbesTakeTheirSettingsFromScripts)
{
    ASSERT_EQ(s_Child.exitCode, 0) << s_Child.output;
    EXPECT_TRUE(Has("probe Realtime ViaScripting importance 0 resolution 64 intensity 0.5")) << s_Child.output;
    EXPECT_TRUE(Has("bounds 1,2,3 extents 2,3,4")) << s_Child.output;
    EXPECT_TRUE(Has("render 0 finished False")) << s_Child.output;
    EXPECT_TRUE(Has("limits 16 2048 texture True")) << s_Child.output;
    EXPECT_TRUE(Has("blend no target False no input False")) << s_Child.output;
}

TEST_F(TextureBindingsTest, ARendererWithoutProbesEmptiesTheScriptsList)
{
    ASSERT_EQ(s_Child.exitCode, 0) << s_Child.output;
    EXPECT_TRUE(Has("closest 0")) << s_Child.output;
    EXPECT_TRUE(Has("closest without a list raises")) << s_Child.output;
}
} // namespace

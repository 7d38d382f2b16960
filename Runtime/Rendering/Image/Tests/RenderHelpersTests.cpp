/*
 * Checks small rendering helpers against values worked out by hand: colour curves, rounding,
 * temporary integer arrays, root solvers, finite boxes and the saving of device matrices. The
 * colour-space test steers the helpers through a callback that reads a file-wide variable, so it
 * sets that variable before each call and resets it at the end. The matrix test works on the
 * device of the CameraTest fixture and depends on saves being restored in reverse order.
 */
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Image/RenderHelpers.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"

namespace
{
// File-wide because the query is passed as a plain function pointer, which cannot carry state of
// its own.
int s_ProjectColorSpace = -1;
int ProjectColorSpace()
{
    return s_ProjectColorSpace;
}

// Each conversion applies only in its own colour space (0 gamma, 1 linear);
// any other answer, the -1 of missing player settings too, keeps the colour.
TEST(RenderHelpersTest, ProjectColourConversionsApplyOnlyInTheirColourSpace)
{
    ScopedActiveColorSpaceQuery query(&ProjectColorSpace);
    const ColorRGBA linear(0.5f, 0.0f, 1.0f, 0.25f);
    // Taken from the helper itself, so this test checks when a conversion applies; the curve has
    // its own test below.
    const float converted = LinearToGammaSpace(0.5f);
    struct Case
    {
        int space;
        float ifGamma, ifLinear;
    };
    const Case cases[] = {{0, converted, 0.5f}, {1, 0.5f, converted}, {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        // Changed between calls, so a helper that remembered its first answer would fail from the
        // second case on.
        s_ProjectColorSpace = c.space;
        const ColorRGBA ifGamma = LinearToGammaColorIfGammaProject(linear);
        const ColorRGBA ifLinear = LinearToGammaColorIfLinearProject(linear);
        EXPECT_FLOAT_EQ(ifGamma.r, c.ifGamma) << c.space;
        EXPECT_FLOAT_EQ(ifLinear.r, c.ifLinear) << c.space;
        // 1.0 maps to itself on the curve, so this holds whether or not the colour was converted.
        EXPECT_FLOAT_EQ(ifGamma.b, 1.0f);
        EXPECT_FLOAT_EQ(ifLinear.a, 0.25f); // alpha is never converted
    }
    // EXPECT failures do not leave the test, so this reset is reached and no later user of the
    // callback sees the last case's space.
    s_ProjectColorSpace = -1;
}

TEST(RenderHelpersTest, ColourCurvesAndRounding)
{
    // The point where the sRGB curve changes from its straight part to its power part: 0.0031308 *
    // 12.92 is about 0.04045. Above 1 a plain 1/2.2 power is expected, and below 0 the straight
    // part goes on.
    EXPECT_NEAR(LinearToGammaSpace(0.0031308f), 0.04045f, 1e-6f);
    EXPECT_FLOAT_EQ(LinearToGammaSpace(2.0f), std::pow(2.0f, 1.0f / 2.2f));
    EXPECT_FLOAT_EQ(GammaToLinearSpace(-0.5f), -0.5f / 12.92f);
    const ColorRGBA gamma = LinearToGammaColor(ColorRGBA(1.0f, 0.0f, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(gamma.r, 1.0f);
    EXPECT_FLOAT_EQ(gamma.a, 0.25f);
    EXPECT_NEAR(gamma.b, 0.7353569f, 1e-5f);
    // Halves go towards plus infinity, as floor(x + 0.5) does, not away from zero: -2.5 gives -2
    // and -0.5 gives 0.
    const std::pair<float, int> rounding[] = {{-0.5f, 0}, {-0.6f, -1}, {2.5f, 3}, {2.49f, 2}, {-2.5f, -2}};
    for (const auto& [x, expected] : rounding)
        EXPECT_EQ(RoundHalfUpToInt(x), expected) << x;
    // The expected width fits rounding the edges, not the size: the right edge 0.4 + 10.2 = 10.6
    // goes to 11 and the left to 0, giving 11, where 10.2 alone would round to 10.
    const RectInt r = RectfToRectInt(Rectf(0.4f, 0.6f, 10.2f, 9.9f));
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 1);
    EXPECT_EQ(r.width, 11);
    EXPECT_EQ(r.height, 10);
}

TEST(RenderHelpersTest, TempJobIntArraysTakeTheirCapacityAndFreeClears)
{
    const size_t counts[5] = {3, 0, 17, 1, 4096};
    TempJobIntArray arrays[5];
    ASSERT_TRUE(AllocTempJobIntArrays5(counts, arrays));
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(arrays[i].size, 0u);
        EXPECT_EQ(arrays[i].capacity, counts[i]);
        // Holds for the capacity of 0 as well: an empty request still gets a non-null, 16-byte
        // aligned pointer.
        ASSERT_NE(arrays[i].data, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(arrays[i].data) % 16, 0u);
        for (size_t k = 0; k < counts[i]; ++k)
            arrays[i].data[k] = static_cast<int32_t>(k); // the whole capacity is writable
        FreeTempJobIntArray(arrays[i]);
        EXPECT_EQ(arrays[i].data, nullptr);
        EXPECT_EQ(arrays[i].capacity, 0u);
    }
    TempJobIntArray huge;
    // At four bytes an entry this byte count does not fit in size_t; it must be refused and the
    // array left empty, and freeing such an array must be allowed.
    EXPECT_FALSE(AllocTempJobIntArray(huge, SIZE_MAX / 2));
    EXPECT_EQ(huge.data, nullptr);
    FreeTempJobIntArray(huge);
}

TEST(RenderHelpersTest, RootSolversAndFiniteBoxes)
{
    float a = 0.0f, b = 0.0f;
    // A tiny leading coefficient counts as zero, so 2x - 4 = 0 gives the one root 2 and the far
    // root near -2000002 is not reported.
    EXPECT_EQ(SolveQuadratic(0.000001f, 2.0f, -4.0f, a, b), 1);
    EXPECT_FLOAT_EQ(a, 2.0f);
    EXPECT_EQ(SolveQuadratic(0.0f, 0.0f, 1.0f, a, b), 0);
    EXPECT_EQ(SolveQuadratic(1.0f, 0.0f, 1.0f, a, b), 0);
    EXPECT_EQ(SolveQuadratic(1.0f, -3.0f, 2.0f, a, b), 2);
    // Max and min are used so that the test does not depend on the order of the two roots.
    EXPECT_FLOAT_EQ(std::max(a, b), 2.0f);
    EXPECT_FLOAT_EQ(std::min(a, b), 1.0f);

    double r1 = 0, r2 = 0, r3 = 0;
    // The arguments are the coefficients after a leading x^3: this is x^3 - x = 0, and the one
    // below is x^3 - 8 = 0, which has a single real root.
    ASSERT_EQ(SolveCubic(0.0, -1.0, 0.0, r1, r2, r3), 3);
    double roots[3] = {r1, r2, r3};
    std::sort(roots, roots + 3);
    EXPECT_NEAR(roots[0], -1.0, 1e-6);
    EXPECT_NEAR(roots[1], 0.0, 1e-6);
    EXPECT_NEAR(roots[2], 1.0, 1e-6);
    ASSERT_EQ(SolveCubic(0.0, 0.0, -8.0, r1, r2, r3), 1);
    EXPECT_NEAR(r1, 2.0, 1e-9);

    EXPECT_TRUE(IsFinite(AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 1.0f, 1.0f))));
    // One bad component in either vector is enough to make the box not finite.
    EXPECT_FALSE(
        IsFinite(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f))));
    EXPECT_FALSE(
        IsFinite(AABB(Vector3f(std::numeric_limits<float>::infinity(), 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f))));
}

using DeviceScopesTest = CameraTest;

TEST_F(DeviceScopesTest, NestedSavesRestoreTheOuterMatricesAndTheirPlanes)
{
    Matrix4x4f outer;
    outer.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    device.SetProjectionMatrix(&outer);
    SavedDeviceMatrices first;
    first.Save(device);
    LoadOrthoProjection(-1.0f, 1.0f, device);
    SavedViewProjection second;
    second.Save(device);
    LoadOrthoRect(Rectf(0.0f, 0.0f, 10.0f, 20.0f), device, true);
    // Reverse order matters: second holds the first ortho projection and first holds the
    // perspective one, so restoring first before second would leave the ortho projection on the
    // device.
    second.Restore();
    first.Restore();
    EXPECT_TRUE(CompareApproximately(*device.GetSourceProjectionMatrix(), outer, 1e-6f));
    Matrix4x4f viewProjection;
    // Planes are derived from the device projection, not the source projection compared above. The
    // shader vector must match them, so a restore that put back the matrices but not the planes
    // would fail here.
    MultiplyMatrices4x4(*device.GetDeviceProjectionMatrix(), *device.GetViewMatrix(), viewProjection);
    Plane expected[6];
    ExtractProjectionPlanes(viewProjection, expected);
    const Vector4f nearPlane = BuiltinVector("sorvi_CameraWorldClipPlanes4");
    EXPECT_FLOAT_EQ(nearPlane.z, expected[4].normal.z);
    EXPECT_FLOAT_EQ(nearPlane.w, expected[4].distance);
}
} // namespace

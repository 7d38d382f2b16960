/*
 * Tests the 4x4 inverses, the determinant, the 3x3 inverse transpose and the projection builders.
 * The general inverse pivots and refuses an exactly zero pivot; the affine one ignores the bottom
 * row and refuses a small determinant. Both zero their output on failure, so many outputs are
 * prefilled with Garbage to expose an element left unwritten. Plain indices count down the
 * columns, which puts translation in elements 12 to 14. The last test holds the scalar, SSE2 and,
 * where the CPU has it, AVX versions of the general inverse to identical bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/MatrixInverseKernels.h"
#include "Runtime/Foundation/Math/SimdSupport.h"
#include "Runtime/Foundation/Math/Tests/MathTestHelpers.h"

namespace
{
Matrix4x4f Garbage()
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = 123.0f + i;
    return m;
}

void ExpectAllZero(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], 0.0f) << i;
}

void ExpectElements(const Matrix4x4f& m, const float (&expected)[16], float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], tolerance) << "element " << i;
}

// The quaternion is a turn of 0.7 radians about Y, given as sine and cosine of half the angle, so
// it has unit length. Rotation leaves the determinant at 2 × 0.5 × 3 = 3, which the determinant
// test relies on.
Matrix4x4f SampleAffine()
{
    Matrix4x4f m;
    const float s = std::sin(0.35f), c = std::cos(0.35f);
    m.SetTRS(Vector3f(4.0f, -3.0f, 2.0f), Quaternionf(0.0f, s, 0.0f, c), Vector3f(2.0f, 0.5f, 3.0f));
    return m;
}
} // namespace

TEST(MatrixInverseTest, ZeroMatrixFailsBothInversesWithZeroOutput)
{
    const Matrix4x4f zero;
    Matrix4x4f out = Garbage();
    EXPECT_FALSE(InvertMatrix4x4Full(zero, out));
    ExpectAllZero(out);
    // Filled again, or the zeros of the first call would hide a second call that wrote nothing.
    out = Garbage();
    EXPECT_FALSE(InvertMatrix4x4General3D(zero, out));
    ExpectAllZero(out);
}

TEST(MatrixInverseTest, NearSingularScaleFailsTheAffineInverseOnly)
{
    Matrix4x4f tiny;
    tiny.SetScale(Vector3f(1e-9f, 1e-9f, 1e-9f));
    tiny[12] = 1.0f;
    Matrix4x4f out = Garbage();
    // Determinant 1e-27: its square is far below 1e-25.
    EXPECT_FALSE(InvertMatrix4x4General3D(tiny, out));
    ExpectAllZero(out);

    // The general inverse has no such threshold: its pivots of 1e-9 are tiny but not zero.
    ASSERT_TRUE(InvertMatrix4x4Full(tiny, out));
    EXPECT_FLOAT_EQ(out[0], 1e9f);
    EXPECT_FLOAT_EQ(out[10], 1e9f);
    EXPECT_FLOAT_EQ(out[12], -1e9f);
    EXPECT_EQ(out[15], 1.0f);

    // Just above the threshold the affine inverse succeeds.
    Matrix4x4f small;
    // The determinant is 1e-12 and its square 1e-24, ten times the 1e-25 limit.
    small.SetScale(Vector3f(1e-4f, 1e-4f, 1e-4f));
    EXPECT_TRUE(InvertMatrix4x4General3D(small, out));
    EXPECT_FLOAT_EQ(out[5], 1e4f);
}

TEST(MatrixInverseTest, InversesOfAnAffineMatrixAgree)
{
    const Matrix4x4f m = SampleAffine();
    Matrix4x4f full, affine, product;
    ASSERT_TRUE(InvertMatrix4x4Full(m, full));
    ASSERT_TRUE(InvertMatrix4x4General3D(m, affine));
    EXPECT_TRUE(CompareApproximately(full, affine, 1e-5f));
    MultiplyMatrices4x4(m, affine, product);
    EXPECT_TRUE(product.IsIdentity(1e-5f));

    // In place for the general inverse.
    Matrix4x4f inPlace = m;
    // Source and destination are one object, so no input element may be overwritten while it is
    // still needed. Tolerance 0 asks for the same values as the separate output.
    ASSERT_TRUE(InvertMatrix4x4Full(inPlace, inPlace));
    EXPECT_TRUE(CompareApproximately(inPlace, full, 0.0f));
}

TEST(MatrixInverseTest, AffineInverseIgnoresTheBottomRow)
{
    Matrix4x4f m = SampleAffine();
    Matrix4x4f expected, actual;
    ASSERT_TRUE(InvertMatrix4x4General3D(m, expected));
    // An affine matrix has 0, 0, 0, 1 in row 3. Other values there must change nothing, and the
    // output still gets 1 in its corner.
    m.Get(3, 0) = 1.0f;
    m.Get(3, 1) = 2.0f;
    m.Get(3, 2) = 3.0f;
    m.Get(3, 3) = 4.0f;
    ASSERT_TRUE(InvertMatrix4x4General3D(m, actual));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(actual[i], expected[i]);
    EXPECT_EQ(actual.Get(3, 3), 1.0f);
}

TEST(MatrixInverseTest, GeneralInversePivotsAndInvertsProjections)
{
    // A permutation has zeros on the diagonal and needs every pivot swap.
    const float rows[4][4] = {{0, 0, 0, 2}, {0, 0, 4, 0}, {0, 8, 0, 0}, {16, 0, 0, 0}};
    Matrix4x4f out;
    ASSERT_TRUE(InvertMatrix4x4Full(MatrixFromRows(rows), out));
    // An entry v at row r, column c becomes 1/v at row c, column r: the 16 at (3, 0) gives 0.0625
    // at (0, 3). Powers of two invert exactly, so equality is exact.
    const float expectedRows[4][4] = {{0, 0, 0, 0.0625f}, {0, 0, 0.125f, 0}, {0, 0.25f, 0, 0}, {0.5f, 0, 0, 0}};
    const Matrix4x4f expected = MatrixFromRows(expectedRows);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], expected[i]);

    Matrix4x4f projection, product;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    ASSERT_TRUE(InvertMatrix4x4Full(projection, out));
    MultiplyMatrices4x4(projection, out, product);
    EXPECT_TRUE(product.IsIdentity(1e-4f));

    // Rank three: fails at the last pivot.
    const float singularRows[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    out = Garbage();
    EXPECT_FALSE(InvertMatrix4x4Full(MatrixFromRows(singularRows), out));
    ExpectAllZero(out);
}

TEST(MatrixInverseTest, Determinant)
{
    const float diagonal[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}};
    EXPECT_EQ(MatrixFromRows(diagonal).GetDeterminant(), 120.0f);
    const float general[4][4] = {{1, 3, 5, 9}, {1, 3, 1, 7}, {4, 3, 9, 7}, {5, 2, 0, 9}};
    EXPECT_EQ(MatrixFromRows(general).GetDeterminant(), -376.0f);
    const float singular[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    EXPECT_EQ(MatrixFromRows(singular).GetDeterminant(), 0.0f);
    EXPECT_NEAR(SampleAffine().GetDeterminant(), 3.0f, 1e-5f);
}

TEST(MatrixInverseTest, InvertTransposeGivesTheNormalMatrix)
{
    Matrix3x3f m;
    m.SetIdentity();
    m.Scale(Vector3f(2.0f, 4.0f, 8.0f));
    m.Get(0, 1) = 2.0f; // shear: row 0, column 1
    // The determinant is 2 × 4 × 8 = 64. The shear becomes −2 / (2 × 4) = −0.25 at (0, 1), and the
    // transpose moves it to (1, 0).
    m.InvertTranspose();
    // inverse of [[2,2,0],[0,4,0],[0,0,8]] is [[0.5,-0.25,0],[0,0.25,0],[0,0,0.125]]; transposed:
    EXPECT_EQ(m.Get(0, 0), 0.5f);
    EXPECT_EQ(m.Get(1, 0), -0.25f);
    EXPECT_EQ(m.Get(0, 1), 0.0f);
    EXPECT_EQ(m.Get(1, 1), 0.25f);
    EXPECT_EQ(m.Get(2, 2), 0.125f);

    // With a single nonzero entry the matrix has no inverse; the result is all zeros, and element
    // 0 loses the 1 it held.
    Matrix3x3f singular;
    singular.Get(0, 0) = 1.0f;
    singular.InvertTranspose();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], 0.0f);
}

TEST(MatrixProjectionTest, PerspectiveElementByElement)
{
    Matrix4x4f m = Garbage();
    m.SetPerspective(90.0f, 2.0f, 1.0f, 3.0f);
    // The scale is cot(45°) = 1, divided by the aspect 2 for x. Depth is −(3 + 1) / (3 − 1) = −2
    // in element 10 and −2 × 3 × 1 / (3 − 1) = −3 in element 14; the −1 in element 11 puts −z into
    // w.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    ExpectElements(m, expected, 1e-6f);

    m = Garbage();
    m.SetPerspective(60.0f, 1.0f, 0.5f, 100.0f);
    const float cot = 1.7320508f; // 1 / tan 30°
    const float expected60[16] = {cot, 0, 0, 0, 0, cot, 0, 0, 0, 0, -100.5f / 99.5f, -1, 0, 0, -100.0f / 99.5f, 0};
    ExpectElements(m, expected60, 1e-6f);

    m = Garbage();
    // The cotangent is given directly and used for both axes, so no trigonometry rounds the result
    // and the tolerance can be 0.
    m.SetPerspectiveCotan(2.5f, 1.0f, 3.0f);
    const float expectedCotan[16] = {2.5f, 0, 0, 0, 0, 2.5f, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    ExpectElements(m, expectedCotan, 0.0f);
}

TEST(MatrixProjectionTest, OrthographicElementByElement)
{
    Matrix4x4f m = Garbage();
    m.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    const float unit[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    ExpectElements(m, unit, 0.0f);

    m = Garbage();
    m.SetOrtho(0.0f, 4.0f, 0.0f, 2.0f, 1.0f, 5.0f);
    // Scales are 2/4, 2/2 and −2/4; offsets are −(4 + 0)/4, −(2 + 0)/2 and −(5 + 1)/4.
    const float offset[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, -1, -1, -1.5f, 1};
    ExpectElements(m, offset, 0.0f);
    // Depth -1 at the near plane (z = -near in view space), +1 at the far plane.
    EXPECT_FLOAT_EQ(m.MultiplyPoint3(Vector3f(0.0f, 0.0f, -1.0f)).z, -1.0f);
    EXPECT_FLOAT_EQ(m.MultiplyPoint3(Vector3f(0.0f, 0.0f, -5.0f)).z, 1.0f);
}

TEST(MatrixProjectionTest, FrustumTakesBottomBeforeTop)
{
    Matrix4x4f m = Garbage();
    // With left −1, right 3, bottom 2 and top −1, element 8 is (3 − 1) / 4 = 0.5 and element 9 is
    // (2 − 1) / 3 = 1/3.
    m.SetFrustum(-1.0f, 3.0f, 2.0f, -1.0f, 2.0f, 6.0f);
    // element 5 = 2·near ÷ (bottom − top) is positive because bottom > top.
    const float expected[16] = {1.0f, 0, 0, 0, 0, 4.0f / 3.0f, 0, 0, 0.5f, 1.0f / 3.0f, -2, -1, 0, 0, -6, 0};
    ExpectElements(m, expected, 1e-6f);
}

TEST(MatrixProjectionTest, AdjustDepthRange)
{
    Matrix4x4f built, adjusted;
    built.SetPerspective(75.0f, 1.6f, 0.3f, 500.0f);
    adjusted = built;
    // The arguments are the near plane the matrix was built with, then the new near and far
    // planes. Unchanged planes must give the matrix back.
    adjusted.AdjustDepthRange(0.3f, 0.3f, 500.0f);
    EXPECT_TRUE(CompareApproximately(adjusted, built, 1e-5f));

    Matrix4x4f expected;
    expected.SetPerspective(75.0f, 1.6f, 2.0f, 50.0f);
    adjusted = built;
    adjusted.AdjustDepthRange(0.3f, 2.0f, 50.0f);
    EXPECT_TRUE(CompareApproximately(adjusted, expected, 1e-5f));

    // An asymmetric frustum keeps its extents as angles.
    Matrix4x4f frustum, frustumExpected;
    frustum.SetFrustum(-0.1f, 0.3f, 0.2f, -0.1f, 0.1f, 10.0f);
    // The near plane moves from 0.1 to 1, so each extent grows tenfold to keep the same angle.
    frustumExpected.SetFrustum(-1.0f, 3.0f, 2.0f, -1.0f, 1.0f, 20.0f);
    frustum.AdjustDepthRange(0.1f, 1.0f, 20.0f);
    EXPECT_TRUE(CompareApproximately(frustum, frustumExpected, 1e-5f));

    // An orthographic matrix changes only its depth terms.
    Matrix4x4f ortho;
    ortho.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 0.5f, 10.0f);
    Matrix4x4f orthoExpected;
    orthoExpected.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 1.0f, 3.0f);
    ortho.AdjustDepthRange(0.5f, 1.0f, 3.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ortho[i], orthoExpected[i]) << i;
}

TEST(MatrixInverseTest, VectorAndScalarKernelsGiveTheSameBits)
{
    // Random matrices (every pivot order occurs), rows with zeros where the
    // masked elimination matters, signed zeros, and singular ones.
    std::vector<Matrix4x4f> inputs;
    uint32_t state = 12345;
    auto next = [&state]
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly; the result lies in [−4, 4).
        return static_cast<float>(state >> 8) / 16777216.0f * 8.0f - 4.0f;
    };
    for (int n = 0; n < 200; ++n)
    {
        Matrix4x4f m;
        // In every third matrix elements 0, 5, 10 and 15, the diagonal, are zero, so the first
        // pivot must come from another row.
        for (int i = 0; i < 16; ++i)
            m[i] = (n % 3 == 1 && i % 5 == 0) ? 0.0f : next();
        inputs.push_back(m);
    }
    const float permutation[4][4] = {{0, 0, 0, 2}, {0, 0, 4, 0}, {0, 8, 0, 0}, {16, 0, 0, 0}};
    const float signedZeros[4][4] = {{-0.0f, 1, 0, 0}, {1, -0.0f, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 3}};
    const float singular[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {1, 0, 1, 0}};
    // Equal magnitudes down the pivot columns never swap; a larger one last
    // in the column bubbles up past the others.
    const float ties[4][4] = {{2, 1, 0, 3}, {-2, 3, 1, 0}, {2, -3, 5, 1}, {-2, 0, 1, 4}};
    // The −9 climbs by swaps of neighbours, giving row order 3, 0, 1, 2. A single exchange of rows
    // 0 and 3 would give 3, 1, 2, 0 and could round differently.
    const float lateLarger[4][4] = {{1, 1, 0, 0}, {1, 1, 2, 0}, {1, 0, 1, 3}, {-9, 0, 0, 1}};
    for (const auto* rows : {&permutation, &signedZeros, &singular, &ties, &lateLarger})
        inputs.push_back(MatrixFromRows(*rows));
    inputs.push_back(SampleAffine());
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    inputs.push_back(projection);

    using Kernel = bool (*)(const Matrix4x4f&, Matrix4x4f&);
    std::vector<Kernel> kernels = {&InvertMatrix4x4Full, &InvertMatrix4x4FullSSE2};
    // Running AVX instructions on a CPU without them would fault.
    if (CpuHasAVX())
        kernels.push_back(&InvertMatrix4x4FullAVX);
    for (size_t n = 0; n < inputs.size(); ++n)
    {
        Matrix4x4f scalar = Garbage();
        const bool scalarOk = InvertMatrix4x4FullScalar(inputs[n], scalar);
        for (size_t k = 0; k < kernels.size(); ++k)
        {
            Matrix4x4f vector = Garbage();
            EXPECT_EQ(kernels[k](inputs[n], vector), scalarOk) << "kernel " << k << " matrix " << n;
            for (int i = 0; i < 16; ++i)
            {
                // Compared as integers because float equality takes +0 and −0 as equal and a NaN
                // as unequal to itself.
                uint32_t a, b;
                memcpy(&a, &vector[i], 4);
                memcpy(&b, &scalar[i], 4);
                EXPECT_EQ(a, b) << "kernel " << k << " matrix " << n << " element " << i;
            }
        }
    }
}

/*
 * Pins down the matrix maths: element layout, field serialization, products, builders from
 * translation, rotation and scale, scale classification and array transforms. Inputs come from the
 * small helpers below, and expected values are either worked out by hand or produced by a second
 * routine that must agree. EXPECT_EQ on floats is deliberate where it appears between two
 * routines: it ties them to the same rounding, so reordering the arithmetic in one can fail a
 * test. Tolerances are used where the two ways of computing a value round differently.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Tests/MathTestHelpers.h"

namespace
{
// Fills the 16 elements from a sine, so the same seed gives the same matrix on each call. The
// bottom row gets ordinary values too, for example element 3 with seed 0.5 is 3·sin(2) + 0.3,
// about 3.03. The result is therefore not affine, which the 3x4 product test relies on.
Matrix4x4f SampleMatrix(float seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = std::sin(seed * (i + 1)) * 3.0f + 0.1f * i;
    return m;
}

// The axis must have unit length, or the quaternion will not. Half the angle goes into sine and
// cosine: a quarter turn about z gives (0, 0, 0.7071, 0.7071).
Quaternionf AxisRotation(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// Compares component by component, so a failure names the component. A tolerance of 0 demands
// equal values.
void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST(MatrixTest, ColumnMajorLayoutWithTranslationInElements12To14)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(m[12], 7.0f);
    EXPECT_EQ(m[13], 8.0f);
    EXPECT_EQ(m[14], 9.0f);
    EXPECT_EQ(m.Get(0, 3), 7.0f);
    // A point picks up the translation (1 + 7 = 8), while the direction on the next line must come
    // back unchanged.
    ExpectVectorNear(m.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(8.0f, 9.0f, 10.0f), 0.0f);
    ExpectVectorNear(m.MultiplyVector3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(1.0f, 1.0f, 1.0f), 0.0f);
}

TEST(MatrixTest, SerializedFieldsListTheMatrixRowByRow)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    // The index is column * 4 + row, so row 0, column 1 is element 4. Element 1 still holds 1, so
    // a transfer that walked memory order would give e01 the value 1 instead of 5.
    m[4] = 5.0f; // row 0, column 1
    RecordingTransfer transfer;
    m.Transfer(transfer);
    // Stops the test here on a wrong count, because the code below indexes the recorded fields up
    // to 15.
    ASSERT_EQ(transfer.fields.size(), 16u);
    EXPECT_EQ(transfer.fields[1].name, "e01");
    EXPECT_EQ(transfer.fields[1].value, 5.0);
    // Entry k is (k % 4) * 4 + k / 4. For k = 6, named e12, that is 2 * 4 + 1 = 9.
    const int memoryOrder[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    const char* names[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                             "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(transfer.fields[i].name, names[i]);
        EXPECT_EQ(transfer.fields[i].value, m[memoryOrder[i]]);
    }
    EXPECT_STREQ(Matrix4x4f::GetTypeString(), "Matrix4x4f");
}

TEST(MatrixTest, ValueTypesTransferTheirFieldsInOrder)
{
    Vector3f v(1.0f, 2.0f, 3.0f);
    Quaternionf q(4.0f, 5.0f, 6.0f, 7.0f);
    // One recorder takes both values, so the fields of the quaternion follow those of the vector
    // and the expected values run on from 1 to 7.
    RecordingTransfer transfer;
    v.Transfer(transfer);
    q.Transfer(transfer);
    const char* names[] = {"x", "y", "z", "x", "y", "z", "w"};
    ASSERT_EQ(transfer.fields.size(), 7u);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(transfer.fields[i].name, names[i]);
        EXPECT_EQ(transfer.fields[i].value, double(i + 1));
    }
}

TEST(MatrixTest, ProductsApplyTheRightOperandFirst)
{
    Matrix4x4f translate, scale, product;
    translate.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    scale.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    MultiplyMatrices4x4(translate, scale, product);
    // T·S scales first, then translates.
    ExpectVectorNear(product.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(3.0f, 4.0f, 5.0f), 0.0f);
    // With the operands swapped the translation happens first and is scaled as well: (1 + 1) * 2 =
    // 4, (1 + 2) * 2 = 6, (1 + 3) * 2 = 8.
    MultiplyMatrices4x4Ref(scale, translate, product);
    ExpectVectorNear(product.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(4.0f, 6.0f, 8.0f), 0.0f);
}

TEST(MatrixTest, ProductsMayAliasEitherOperand)
{
    const Matrix4x4f a = SampleMatrix(0.7f);
    const Matrix4x4f b = SampleMatrix(1.3f);
    using Product = void (*)(const Matrix4x4f&, const Matrix4x4f&, Matrix4x4f&);
    // The three products share one signature, so the same aliasing checks run over each of them.
    const Product products[] = {MultiplyMatrices4x4, MultiplyMatrices4x4Ref, MultiplyMatrices3x4};
    for (Product multiply : products)
    {
        Matrix4x4f separate;
        // Output kept apart from both operands: the result the aliased calls are held to.
        multiply(a, b, separate);
        Matrix4x4f left = a;
        // The output is also the left operand. A product that stored elements before it had read
        // what it still needs would differ from the separate result here.
        multiply(left, b, left);
        Matrix4x4f right = b;
        multiply(a, right, right);
        Matrix4x4f both = a;
        // Both operands and the output are one object, so this needs its own expected value, a·a,
        // computed below into square.
        multiply(both, both, both);
        Matrix4x4f square;
        multiply(a, a, square);
        // Exact comparison is fair because each pair comes from the same function with the same
        // input values.
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(left[i], separate[i]);
            EXPECT_EQ(right[i], separate[i]);
            EXPECT_EQ(both[i], square[i]);
        }
    }
}

TEST(MatrixTest, FourLaneProductMatchesTheReferenceWithinRounding)
{
    const Matrix4x4f a = SampleMatrix(0.31f);
    const Matrix4x4f b = SampleMatrix(2.9f);
    Matrix4x4f fast, reference;
    MultiplyMatrices4x4(a, b, fast);
    MultiplyMatrices4x4Ref(a, b, reference);
    // The tolerance grows with the size of the element: for a reference value of 9 it is 1e-4.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(fast[i], reference[i], 1e-5f * (1.0f + std::fabs(reference[i])));

    // Exactly representable operands give exact results in both.
    const float rows[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const Matrix4x4f m = MatrixFromRows(rows);
    MultiplyMatrices4x4(m, m, fast);
    MultiplyMatrices4x4Ref(m, m, reference);
    // Row 0 times column 0: 1*1 + 2*5 + 3*9 + 4*13 = 90. Likewise row 1 times column 2 is 15 + 42
    // + 77 + 120 = 254.
    EXPECT_EQ(fast.Get(0, 0), 90.0f);
    EXPECT_EQ(fast.Get(3, 3), 600.0f);
    EXPECT_EQ(fast.Get(1, 2), 254.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(fast[i], reference[i]);

    // The compound operator must equal the plain product. Squaring one matrix cannot show which
    // side the operand goes on; TRSBuildersAgree covers that.
    Matrix4x4f chained = m;
    chained *= m;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(chained[i], fast[i]);
}

TEST(MatrixTest, AffineProductForcesTheBottomRowAndAddsTranslation)
{
    // Neither operand has 0, 0, 0, 1 as its bottom row, so the checks below show that the product
    // writes that row itself rather than computing it.
    Matrix4x4f a = SampleMatrix(0.5f);
    Matrix4x4f b = SampleMatrix(0.9f);
    Matrix4x4f out;
    MultiplyMatrices3x4(a, b, out);
    EXPECT_EQ(out.Get(3, 0), 0.0f);
    EXPECT_EQ(out.Get(3, 1), 0.0f);
    EXPECT_EQ(out.Get(3, 2), 0.0f);
    EXPECT_EQ(out.Get(3, 3), 1.0f);
    for (int r = 0; r < 3; ++r)
    {
        // Column 3 of a is added with weight one, whatever b holds at (3, 3). The sum is taken in
        // double and rounded to float once at the end; the exact comparison holds the product to
        // that result, which a sum rounded at each step could miss in the last bit.
        const double translation = double(a.Get(r, 0)) * b.Get(0, 3) + double(a.Get(r, 1)) * b.Get(1, 3) +
                                   double(a.Get(r, 2)) * b.Get(2, 3) + a.Get(r, 3);
        EXPECT_EQ(out.Get(r, 3), float(translation));
    }
}

TEST(MatrixTest, TRSBuildersAgree)
{
    const Vector3f position(1.0f, -2.0f, 3.5f);
    const Quaternionf rotation = AxisRotation(Normalize(Vector3f(1.0f, 2.0f, 3.0f)), 0.8f);
    Matrix4x4f tr, trs;
    tr.SetTR(position, rotation);
    trs.SetTRS(position, rotation, Vector3f(1.0f, 1.0f, 1.0f));
    // A scale of one must change no bit, so the builder without scale and the one with it have to
    // match exactly.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(tr[i], trs[i]);

    Matrix4x4f inverse, product;
    inverse.SetTRInverse(position, rotation);
    // The inverse on the left undoes rotation and translation, leaving the identity up to
    // rounding.
    MultiplyMatrices4x4(inverse, tr, product);
    EXPECT_TRUE(product.IsIdentity(1e-6f));

    // T·R·S from its factors.
    const Vector3f scale(2.0f, 0.5f, -3.0f);
    Matrix4x4f t, r, s, composed;
    t.SetTranslate(position);
    QuaternionToMatrix(rotation, r);
    s.SetScale(scale);
    MultiplyMatrices4x4(t, r, composed);
    // The scale must end up on the right, giving (T·R)·S. Its negative z also checks that a
    // mirroring sign survives the builder.
    composed *= s;
    trs.SetTRS(position, rotation, scale);
    EXPECT_TRUE(CompareApproximately(trs, composed, 1e-6f));
}

TEST(MatrixTest, QuaternionRotationFollowsTheHamiltonConvention)
{
    // A quarter turn about +z maps +x to +y.
    const Quaternionf q = AxisRotation(Vector3f(0.0f, 0.0f, 1.0f), 1.5707964f);
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f(1.0f, 0.0f, 0.0f)), Vector3f(0.0f, 1.0f, 0.0f), 1e-6f);
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    // The 4x4 conversion has to fill the elements outside the rotation block too: corner 1, the
    // bottom row and translation 0.
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[12], 0.0f);

    const Quaternionf general = AxisRotation(Normalize(Vector3f(-1.0f, 0.5f, 2.0f)), 2.1f);
    QuaternionToMatrix(general, m);
    Matrix3x3f m3;
    QuaternionToMatrix3x3(general, m3);
    const Vector3f v(0.3f, -7.0f, 2.5f);
    const Vector3f rotated = RotateVectorByQuat(general, v);
    // The quaternion path and both matrix paths must agree to the last bit, so a change in how one
    // of them orders its arithmetic has to be carried over to the others.
    EXPECT_EQ(rotated, m.MultiplyVector3(v));
    EXPECT_EQ(rotated, m3.MultiplyVector3(v));
}

TEST(MatrixTest, ScaleAndTranslateMultiplyOnTheRight)
{
    const Matrix4x4f base = SampleMatrix(1.7f);
    const Vector3f s(2.0f, -1.0f, 0.5f);
    Matrix4x4f scaled = base, scaleMatrix, expected;
    scaled.Scale(s);
    scaleMatrix.SetScale(s);
    MultiplyMatrices4x4Ref(base, scaleMatrix, expected);
    // Scaling on the right just multiplies the first three columns by 2, -1 and 0.5. The full
    // product adds nothing but zero terms to that, hence the tolerance of 0.
    EXPECT_TRUE(CompareApproximately(scaled, expected, 0.0f));

    const Vector3f t(3.0f, 4.0f, -5.0f);
    Matrix4x4f translated = base, translateMatrix;
    translated.Translate(t);
    translateMatrix.SetTranslate(t);
    MultiplyMatrices4x4Ref(base, translateMatrix, expected);
    // The new translation column is a sum of several products, which may round differently in the
    // two routines, so a small tolerance is allowed.
    EXPECT_TRUE(CompareApproximately(translated, expected, 1e-5f));
}

TEST(MatrixTest, AxesAreTheTransposeOfColumnsAndTransposeSwapsPairs)
{
    const Vector3f x(1.0f, 2.0f, 3.0f), y(4.0f, 5.0f, 6.0f), z(7.0f, 8.0f, 9.0f);
    Matrix4x4f columns, axes;
    columns.SetColumns(x, y, z);
    axes.SetAxes(x, y, z);
    // x becomes column 0 here, putting its y component at row 1, column 0; as an axis it becomes
    // row 0, putting the same component at row 0, column 1.
    EXPECT_EQ(columns.Get(1, 0), 2.0f);
    EXPECT_EQ(axes.Get(0, 1), 2.0f);
    columns.Transpose();
    EXPECT_TRUE(CompareApproximately(columns, axes, 0.0f));

    Matrix4x4f positioned;
    positioned.SetPositionAndColumns(Vector3f(-1.0f, -2.0f, -3.0f), x, y, z);
    EXPECT_EQ(positioned.GetPosition(), Vector3f(-1.0f, -2.0f, -3.0f));
    EXPECT_EQ(positioned[15], 1.0f);
    // Element 7 is row 3, column 1, part of the bottom row that must be cleared although no
    // argument supplies it.
    EXPECT_EQ(positioned[7], 0.0f);
}

TEST(MatrixTest, ClassifyScaleKinds)
{
    // The expected kind is 0 for lengths close to one, 1 for lengths close to each other and 2 for
    // lengths that differ.
    struct Case
    {
        Vector3f axisLengths;
        float tolerance;
        int expected;
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, 0.0001f, 0}, {{1.04f, 1.04f, 1.04f}, 0.1f, 0}, // squared length 1.0816 is within 1.1
        {{1.05f, 1.0f, 1.0f}, 0.1f, 1}, // length 1.05 is within 1.1, its square 1.1025 is not
        {{2.0f, 2.0f, 2.0f}, 0.1f, 1},    {{0.5f, 0.5f, 0.52f}, 0.1f, 1},   {{1.0f, 1.0f, 2.0f}, 0.1f, 2},
        {{0.0f, 1.0f, 1.0f}, 0.1f, 2},    {{3.0f, 3.0f, 3.5f}, 0.1f, 2},
    };
    // Rotation spreads each axis over several elements, so the diagonal alone would not give the
    // lengths. The translation must not affect the kind either.
    const Quaternionf rotation = AxisRotation(Normalize(Vector3f(0.2f, 1.0f, -0.4f)), 1.1f);
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(5.0f, 6.0f, 7.0f), rotation, c.axisLengths);
        EXPECT_EQ(m.ClassifyScale(c.tolerance), c.expected)
            << c.axisLengths.x << " " << c.axisLengths.y << " " << c.axisLengths.z;
    }
}

TEST(MatrixTest, ArrayTransformsHonourStridesAndWorkInPlace)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), AxisRotation(Vector3f(0.0f, 1.0f, 0.0f), 0.6f), Vector3f(2.0f, 3.0f, 4.0f));
    // The extra float makes the stride larger than a bare vector. The position comes first, so the
    // address of a vertex is also the address of its position.
    struct Vertex
    {
        Vector3f position;
        float padding;
    };
    Vertex vertices[7];
    Vector3f points[7];
    for (int i = 0; i < 7; ++i)
    {
        // The inputs are kept in points as well, since vertices is overwritten in place further
        // down. For i = 3 the point is (3, 6, 1.5).
        points[i] = Vector3f(float(i), float(i * i) - 3.0f, 0.5f * i);
        vertices[i] = {points[i], -1.0f};
    }
    Vertex transformed[7];
    TransformPointArrayStrided(m, vertices, sizeof(Vertex), transformed, sizeof(Vertex), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(transformed[i].position, m.MultiplyPoint3(points[i]));

    // Source and destination are the same array. Directions must ignore the translation, and the
    // padding between positions must keep its -1.
    TransformDirectionArrayStrided(m, vertices, sizeof(Vertex), vertices, sizeof(Vertex), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(vertices[i].position, m.MultiplyVector3(points[i]));
        EXPECT_EQ(vertices[i].padding, -1.0f);
    }

    Vector3f directions[7];
    TransformDirectionArray(m, points, directions, 7);
    // Compares the tightly packed version with the in-place results above, so this has to run
    // after them.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(directions[i], vertices[i].position);
}

TEST(MatrixTest, Matrix3x3OperationsMatchTheir4x4Counterparts)
{
    const Quaternionf q = AxisRotation(Normalize(Vector3f(1.0f, 1.0f, 0.0f)), 0.9f);
    Matrix4x4f m4;
    m4.SetTRS(Vector3f(9.0f, 9.0f, 9.0f), q, Vector3f(1.0f, 2.0f, 3.0f));
    Matrix3x3f m3;
    // Takes the rotation and scale block and drops the translation of 9.
    m3.FromMatrix4x4(m4);
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(q, rotation);
    // Scales on the right, the same R·S order that SetTRS uses, so the elements can be compared
    // exactly.
    rotation.Scale(Vector3f(1.0f, 2.0f, 3.0f));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3[i], rotation[i]);

    Matrix3x3f product = m3;
    product *= m3;
    Matrix4x4f block, square;
    // The 3x3 block is widened to 4x4 so that the reference product can check the 3x3 one. Exact
    // equality holds if the added row and column contribute zero terms to the block.
    block.SetFromMatrix3x3(m3);
    MultiplyMatrices4x4Ref(block, block, square);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(product.Get(r, c), square.Get(r, c));

    Matrix3x3f identity;
    identity.SetIdentity();
    EXPECT_EQ(identity.Get(1, 1), 1.0f);
    EXPECT_EQ(identity.Get(0, 1), 0.0f);
}

// The four-lane product and general inverse against the same arithmetic
// written one element at a time: the results must be the same bits, on
// matrices with zeros (the elimination skips zero pivot values), negative
// zeros, pivoting, singular inputs and aliased outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"

namespace
{
// The product in the lanes' order, one float at a time.
Matrix4x4f ScalarProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out.Get(r, c) = ((a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c)) + a.Get(r, 2) * b.Get(2, c)) +
                            a.Get(r, 3) * b.Get(3, c);
    return out;
}

// Gauss-Jordan with partial pivoting one element at a time: the order of
// operations the inverse keeps.
bool ScalarInverse(const Matrix4x4f& in, Matrix4x4f& out)
{
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = in.Get(r, c);
            rows[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    float* p[4] = {rows[0], rows[1], rows[2], rows[3]};
    auto eliminate = [](float* row, const float* pivot, float m, int first, bool skipZeros)
    {
        for (int k = first; k < 8; ++k)
            if (k < 4 || !skipZeros || pivot[k] != 0.0f)
                row[k] -= m * pivot[k];
    };
    for (int column = 0; column < 4; ++column)
    {
        for (int r = 3; r > column; --r)
            if (std::fabs(p[r][column]) > std::fabs(p[r - 1][column]))
                std::swap(p[r], p[r - 1]);
        if (p[column][column] == 0.0f)
        {
            out = Matrix4x4f();
            return false;
        }
        for (int r = column + 1; r < 4 && column < 3; ++r)
            eliminate(p[r], p[column], p[r][column] / p[column][column], column + 1, column < 2);
    }
    float* r0 = p[0];
    float* r1 = p[1];
    float* r2 = p[2];
    float* r3 = p[3];
    const float s = 1.0f / r3[3];
    for (int k = 4; k < 8; ++k)
        r3[k] *= s;
    for (int k = 4; k < 8; ++k)
        r2[k] = (r2[k] - r2[3] * r3[k]) / r2[2];
    for (int k = 4; k < 8; ++k)
    {
        r1[k] -= r1[3] * r3[k];
        r0[k] -= r0[3] * r3[k];
    }
    for (int k = 4; k < 8; ++k)
        r1[k] = (r1[k] - r1[2] * r2[k]) / r1[1];
    for (int k = 4; k < 8; ++k)
        r0[k] -= r0[2] * r2[k];
    for (int k = 4; k < 8; ++k)
        r0[k] = (r0[k] - r0[1] * r1[k]) / r0[0];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = p[r][c + 4];
    return true;
}

void ExpectSameBits(const Matrix4x4f& actual, const Matrix4x4f& expected, int item)
{
    EXPECT_EQ(memcmp(actual.m_Data, expected.m_Data, sizeof(actual.m_Data)), 0) << "matrix " << item;
}

// Random matrices; about a third of the elements are +0 or -0, every fourth
// matrix has a column copied (singular) or zeros in one row of each column,
// and every tenth a NaN or an infinity.
std::vector<Matrix4x4f> Inputs()
{
    std::vector<Matrix4x4f> matrices;
    uint64_t state = 0x243F6A8885A308D3ull;
    auto next = [&state]
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    };
    for (int i = 0; i < 400; ++i)
    {
        Matrix4x4f m;
        for (float& e : m.m_Data)
        {
            const uint64_t r = next();
            const int kind = static_cast<int>(r % 6);
            e = kind == 0   ? 0.0f
                : kind == 1 ? -0.0f
                            : static_cast<float>(static_cast<int64_t>(r >> 40) - (1 << 23)) / 65536.0f;
        }
        if (i % 4 == 1)
            for (int r = 0; r < 4; ++r)
                m.Get(r, 2) = m.Get(r, 0);
        if (i % 4 == 3)
            for (int r = 0; r < 4; ++r)
                m.Get(r, static_cast<int>(next() % 4)) = 0.0f;
        // Non-finite values make the multipliers NaN, where a skipped zero
        // and a subtracted one differ.
        if (i % 10 == 5)
            m.m_Data[next() % 16] = i % 20 == 5 ? std::nanf("") : INFINITY;
        matrices.push_back(m);
    }
    return matrices;
}
} // namespace

TEST(Matrix4x4LaneTest, ProductGivesTheBitsOfTheElementOrderAlsoWhenAliased)
{
    const std::vector<Matrix4x4f> m = Inputs();
    for (size_t i = 0; i + 1 < m.size(); ++i)
    {
        const Matrix4x4f expected = ScalarProduct(m[i], m[i + 1]);
        Matrix4x4f out;
        MultiplyMatrices4x4(m[i], m[i + 1], out);
        ExpectSameBits(out, expected, static_cast<int>(i));
        Matrix4x4f intoA = m[i];
        MultiplyMatrices4x4(intoA, m[i + 1], intoA);
        ExpectSameBits(intoA, expected, static_cast<int>(i));
        Matrix4x4f intoB = m[i + 1];
        MultiplyMatrices4x4(m[i], intoB, intoB);
        ExpectSameBits(intoB, expected, static_cast<int>(i));
    }
    Matrix4x4f square = m[0];
    MultiplyMatrices4x4(square, square, square);
    ExpectSameBits(square, ScalarProduct(m[0], m[0]), 0);
}

TEST(Matrix4x4LaneTest, GeneralInverseGivesTheBitsOfTheElementOrder)
{
    int inverted = 0;
    int refused = 0;
    const std::vector<Matrix4x4f> m = Inputs();
    for (size_t i = 0; i < m.size(); ++i)
    {
        Matrix4x4f expected;
        const bool expectedOk = ScalarInverse(m[i], expected);
        Matrix4x4f out;
        for (float& e : out.m_Data)
            e = 7.0f;
        ASSERT_EQ(InvertMatrix4x4Full(m[i], out), expectedOk) << i;
        ExpectSameBits(out, expected, static_cast<int>(i));
        Matrix4x4f inPlace = m[i];
        EXPECT_EQ(InvertMatrix4x4Full(inPlace, inPlace), expectedOk) << i;
        ExpectSameBits(inPlace, expected, static_cast<int>(i));
        (expectedOk ? inverted : refused)++;
    }
    // Both outcomes were exercised.
    EXPECT_GT(inverted, 100);
    EXPECT_GT(refused, 10);
}

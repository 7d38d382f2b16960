/*
 * Runs TransformVerticesForBatching on a single vertex and compares the floats it writes, covering
 * the output order, the flags and the returned count. The Transform helper prefills the output
 * with a marker value, so a test can also see where writing stopped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Rendering/Mesh/TransformVertices.h"

namespace
{
// Position, normal, tangent.
const float kVertex[10] = {1, 2, 3, 1, 0, 0, 0, 1, 0, -1};

// The source stride is 40 bytes, the ten floats of kVertex. extraBytes serves as both stride and
// size of the extra data, and a negative offset means that the channel is absent.
std::vector<float> Transform(const Matrix4x4f& m, int normalOffset, int tangentOffset, uint32_t flags,
                             const uint8_t* extra = nullptr, uint32_t extraBytes = 0)
{
    // 99 does not occur in the inputs, so a slot that still holds it was not written.
    std::vector<float> out(32, 99.0f);
    TransformVerticesForBatching(out.data(), m, 1, reinterpret_cast<const uint8_t*>(kVertex), normalOffset,
                                 tangentOffset, 40, extra, extraBytes, extraBytes, flags, 0x11223344);
    return out;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

TEST(TransformVerticesTest, IdentityCopiesAndLaysOutWithoutGaps)
{
    const float extra[2] = {7, 8};
    std::vector<float> out = Transform(Identity(), 12, 24, 0, reinterpret_cast<const uint8_t*>(extra), 8);
    // The extra floats 7 and 8 sit between the normal and the tangent.
    const float expected[12] = {1, 2, 3, 1, 0, 0, 7, 8, 0, 1, 0, -1};
    EXPECT_EQ(memcmp(out.data(), expected, sizeof(expected)), 0);
    EXPECT_EQ(out[12], 99.0f) << "12 + 12 + 8 + 16 bytes per vertex";
    EXPECT_EQ(TransformVerticesForBatching(out.data(), Identity(), 1, reinterpret_cast<const uint8_t*>(kVertex), 12, 24,
                                           40, reinterpret_cast<const uint8_t*>(extra), 8, 8, 0, 0),
              2);
}

TEST(TransformVerticesTest, FlagsMirrorSynthesiseAndScale)
{
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(10, 0, 0));
    std::vector<float> mirrored = Transform(translate, -1, -1, kTransformNegateX);
    // Negating x turns 1 into -1, and the translation is then added unchanged: -1 + 10 = 9.
    EXPECT_EQ(mirrored[0], 9.0f);

    std::vector<float> synthesized = Transform(
        Identity(), -1, -1, kTransformSynthesizeNormal | kTransformNegateSynthesized | kTransformSynthesizeTangent);
    // The made normal is (0, 0, 1) negated. The made tangent is the x axis, with the negate factor
    // -1 as its w.
    const float expected[10] = {1, 2, 3, 0, 0, -1, 1, 0, 0, -1};
    EXPECT_EQ(std::vector<float>(synthesized.begin(), synthesized.begin() + 10),
              std::vector<float>(expected, expected + 10));
    std::vector<float> tangent = Transform(Identity(), -1, -1, kTransformSynthesizeTangent);
    // Without the negate flag w is 1. It lands at index 6, after three position floats and three
    // tangent floats.
    EXPECT_EQ(tangent[6], 1.0f);

    std::vector<float> colored = Transform(Identity(), -1, -1, kTransformWriteColor | kTransformWriteEmptyTexCoord);
    uint32_t color;
    // The colour is stored as raw bits in a float slot, so it is copied out instead of being read
    // as a number.
    memcpy(&color, &colored[3], 4);
    EXPECT_EQ(color, 0x11223344u);
    EXPECT_EQ(colored[4], 0.0f);
    // Position 3, colour 1 and texture coordinate 2 make six floats, so index 6 must be untouched.
    EXPECT_EQ(colored[6], 99.0f);

    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    std::vector<float> scaled = Transform(scale, 12, -1, kTransformNonUniformScale);
    // The inverse transpose of a scale by 2 is 0.5, and the normal is not brought back to unit
    // length.
    EXPECT_EQ(scaled[3], 0.5f);
    EXPECT_EQ(scaled[0], 2.0f);
}
} // namespace

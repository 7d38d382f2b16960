/*
 * Compresses rotation curves, expands them again and checks what survives: key times, slopes, wrap
 * modes and path. Two helpers build curves and round-trip their times, while the packing test
 * works on the quaternion vector directly. The tests also look at item counts and bit sizes, so
 * they pin the stored form as well as the decoded values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Mesh/CompressedAnimationCurve.h"

namespace
{
// Each key holds the identity rotation, so curves from here differ only in their key times until a
// test edits the keys.
QuaternionCurve Curve(const std::vector<float>& times)
{
    QuaternionCurve curve;
    DynamicArray<KeyframeQuat> keys(kMemTempAlloc);
    for (float t : times)
        keys.PushBack(KeyframeQuat(t, Quaternionf(0, 0, 0, 1)));
    curve.curve.AssignKeys(keys.begin(), keys.end());
    curve.path = "Root/Arm";
    return curve;
}

std::vector<float> RoundTripTimes(const std::vector<float>& times)
{
    CompressedAnimationCurve compressed;
    compressed.CompressFrom(Curve(times));
    QuaternionCurve out;
    EXPECT_TRUE(compressed.DecompressTo(out));
    std::vector<float> result;
    for (const KeyframeQuat& key : out.curve.GetKeys())
        result.push_back(key.time);
    return result;
}

TEST(CompressedAnimationCurveTest, KeyTimesAreTruncatedHundredths)
{
    CompressedAnimationCurve compressed;
    compressed.CompressFrom(Curve({0.0f, 0.5f, 1.0f}));
    // In hundredths the keys are 0, 50 and 100. Six bits hold at most 63, enough for the steps of
    // 50 between keys but not for 100 itself.
    EXPECT_EQ(compressed.m_Times.m_BitSize, 6);
    EXPECT_EQ(RoundTripTimes({0.0f, 0.5f, 1.0f}), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    // 0.29f lies slightly below 0.29, so its hundredths come to just under 29 and truncate to 28;
    // 0.7f becomes 69 in the same way.
    EXPECT_EQ(RoundTripTimes({0.29f, 0.7f}), (std::vector<float>{0.28f, 0.69f}));
    // A negative start comes back as 0 and the gap of one second is kept, so the second key moves
    // from 0.5 to 1.0.
    EXPECT_EQ(RoundTripTimes({-0.5f, 0.5f}), (std::vector<float>{0.0f, 1.0f}));
}

TEST(CompressedAnimationCurveTest, RotationsPackInto32Bits)
{
    PackedQuatVector packed;
    const float identity[4] = {0, 0, 0, 1};
    packed.PackRotations(identity, 1);
    ASSERT_EQ(packed.m_Data.Size(), 4u);
    const uint8_t expected[4] = {0xFB, 0xF7, 0xDF, 0x7F};
    EXPECT_EQ(memcmp(packed.m_Data.Data(), expected, 4), 0);
    float out[4];
    packed.UnpackRotations(out);
    // Zero falls between two quantization steps, so it decodes slightly off, and x is twice as far
    // off as y. The expected w is what unit length leaves: the square root of 1 - 0.00196² - 2 ·
    // 0.00098², about 0.999997.
    EXPECT_NEAR(out[0], -0.00196f, 1e-5f);
    EXPECT_NEAR(out[1], -0.00098f, 1e-5f);
    EXPECT_NEAR(out[3], 0.999997f, 1e-5f);

    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    packed.PackRotations(half, 1);
    EXPECT_EQ(packed.m_Data[0] & 7, 0) << "the tie omits x";
    const float negative[4] = {0, -0.9f, 0.1f, 0.1f};
    packed.PackRotations(negative, 1);
    // The component of largest magnitude is left out: here y, index 1, at -0.9. The low three bits
    // hold that index plus 4, whereas the all-positive tie above held a plain 0.
    EXPECT_EQ(packed.m_Data[0] & 7, 1 + 4);
}

TEST(CompressedAnimationCurveTest, SlopesAreStoredOnceWhenInAndOutAgree)
{
    QuaternionCurve curve = Curve({0.0f, 1.0f});
    CompressedAnimationCurve same;
    same.CompressFrom(curve);
    // Two keys of four components make 8 stored values; once any out slope differs from its in
    // slope, both sets are stored, which makes 16.
    EXPECT_EQ(same.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(same.m_Slopes.m_BitSize, 0) << "equal slopes need no bits";

    DynamicArray<KeyframeQuat> keys = curve.curve.GetKeys();
    keys[1].outSlope = Quaternionf(0, 1, 0, 0);
    curve.curve.AssignKeys(keys.begin(), keys.end());
    curve.curve.SetStoredWrapModes(1, 2);
    CompressedAnimationCurve apart;
    apart.CompressFrom(curve);
    EXPECT_EQ(apart.m_Slopes.m_NumItems, 16u);
    QuaternionCurve out;
    ASSERT_TRUE(apart.DecompressTo(out));
    EXPECT_NEAR(out.curve.GetKey(1).outSlope.y, 1.0f, 1e-6f);
    EXPECT_NEAR(out.curve.GetKey(1).inSlope.y, 0.0f, 1e-6f);
    EXPECT_EQ(out.curve.GetStoredPreInfinity(), 1);
    EXPECT_EQ(out.curve.GetStoredPostInfinity(), 2);
    EXPECT_STREQ(out.path.CStr(), "Root/Arm");
}

TEST(CompressedAnimationCurveTest, DisagreeingCountsAreRefused)
{
    CompressedAnimationCurve compressed;
    compressed.CompressFrom(Curve({0.0f, 1.0f}));
    compressed.m_Values.m_NumItems = 3;
    // The output starts with one key of its own, so the count of 1 at the end shows that the
    // refused data did not replace it.
    QuaternionCurve out = Curve({5.0f});
    LogCapture log;
    EXPECT_FALSE(compressed.DecompressTo(out));
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(out.curve.GetKeyCount(), 1);
}
} // namespace

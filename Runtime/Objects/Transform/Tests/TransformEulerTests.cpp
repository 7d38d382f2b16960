/*
 * Checks conversions between Euler angles and quaternions for each rotation order, first as free
 * functions and then through a Transform. Units differ by function: EulerToQuaternionWide takes
 * degrees, QuaternionToEulerWide returns radians, the general conversions use radians both ways,
 * and the Transform methods use degrees. RegularAngles feeds the round trips with values away from
 * gimbal lock; separate tests cover the pole and invalid orders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformEuler.h"

namespace
{
constexpr float kDegrees = 57.29578f;
// The middle axis of each rotation order.
constexpr int kMiddleAxis[kRotationOrderCount] = {1, 2, 2, 0, 0, 1};

Vector3f ToDegrees(const Vector3f& radians)
{
    return radians * kDegrees;
}

// Angles (radians) with the middle one inside ±1.4 and the outer ones inside ±π.
std::vector<Vector3f> RegularAngles(int order)
{
    // Gives 7 * 6 * 3 = 126 vectors per order. The middle angle stops at 1.39, short of the pole
    // at about 1.571, so each vector has one reading and can be compared directly.
    const float outer[] = {-3.1f, -1.7f, -0.3f, 0.0f, 0.6f, 2.2f, 3.13f};
    const float middle[] = {-1.39f, -0.8f, 0.0f, 0.45f, 1.1f, 1.39f};
    std::vector<Vector3f> angles;
    for (float first : outer)
        for (float m : middle)
            for (float last : {-2.5f, 0.25f, 3.0f})
            {
                Vector3f e;
                int outerIndex = 0;
                // The middle axis takes m, and the other two take first and last in axis order.
                // Order 0 gives (first, m, last) and order 3 gives (m, first, last).
                for (int axis = 0; axis < 3; ++axis)
                    e[axis] = axis == kMiddleAxis[order] ? m : (outerIndex++ == 0 ? first : last);
                angles.push_back(e);
            }
    return angles;
}

TEST(TransformEulerTest, EveryOrderReadsBackWhatItWrote)
{
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (const Vector3f& e : RegularAngles(order))
        {
            const Quaternionf q = EulerToQuaternionWide(ToDegrees(e), order);
            const Vector3f back = QuaternionToEulerWide(q, order);
            SCOPED_TRACE("order " + std::to_string(order) + " angles " + std::to_string(e.x) + " " +
                         std::to_string(e.y) + " " + std::to_string(e.z));
            ExpectNearVector(back, e, 2e-6f);
        }
    }
}

TEST(TransformEulerTest, WideConversionsAgreeWithTheGeneralOnes)
{
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (const Vector3f& e : RegularAngles(order))
        {
            SCOPED_TRACE("order " + std::to_string(order));
            const Quaternionf wide = EulerToQuaternionWide(ToDegrees(e), order);
            // The general conversion takes e as it is, in radians, while the wide one needed
            // degrees.
            ExpectSameRotation(wide, EulerToQuaternion(e, order), 1e-6f);
            ExpectNearVector(QuaternionToEulerWide(wide, order), QuaternionToEuler(wide, order), 1e-5f);
        }
    }
}

TEST(TransformEulerTest, GimbalLockGivesTheOuterRotationToTheFirstAppliedAxis)
{
    const Quaternionf q = EulerToQuaternionWide(Vector3f(0.9f * kDegrees, 90.0f, -0.5f * kDegrees), kOrderXYZ);
    const Vector3f wide = QuaternionToEulerWide(q, kOrderXYZ);
    // With y at 90 degrees, x and z turn about the same line and just x - z can be recovered. All
    // of it goes to x: 0.9 - (-0.5) = 1.4, and z is exactly 0.
    EXPECT_EQ(wide.z, 0.0f);
    EXPECT_NEAR(wide.x, 1.4f, 1e-5f);
    EXPECT_NEAR(wide.y, 1.5707964f, 1e-5f);
    // The general conversion zeroes the first-applied axis instead; both
    // describe the same rotation.
    const Vector3f general = QuaternionToEuler(q, kOrderXYZ);
    EXPECT_EQ(general.x, 0.0f);
    ExpectSameRotation(EulerToQuaternion(wide, kOrderXYZ), q, 1e-5f);
    ExpectSameRotation(EulerToQuaternion(general, kOrderXYZ), q, 1e-5f);
}

TEST(TransformEulerTest, GimbalBranchStartsWithinAboutTwoThousandthsOfThePole)
{
    struct Case
    {
        float middleDegrees;
        bool gimbal;
    };
    // The cases lie 0.1 and 0.2 degrees from the pole, about 0.0017 and 0.0035 radians, on either
    // side of the switch. Past it z is still read back, 11 degrees as about 0.192, with a wider
    // tolerance so near the pole.
    for (const Case c : {Case{89.9f, true}, Case{-89.9f, true}, Case{89.8f, false}, Case{-89.8f, false}})
    {
        SCOPED_TRACE(c.middleDegrees);
        const Vector3f e = QuaternionToEulerWide(EulerToQuaternionWide(Vector3f(17.0f, c.middleDegrees, 11.0f), 0), 0);
        if (c.gimbal)
            EXPECT_EQ(e.z, 0.0f);
        else
            EXPECT_NEAR(e.z, 11.0f / kDegrees, 2e-3f);
    }
}

TEST(TransformEulerTest, OrdersOutsideTheTableGiveIdentityAndZeros)
{
    // Valid orders are 0 to 5, so 6 and -1 are the first values outside at each end.
    EXPECT_EQ(EulerToQuaternionWide(Vector3f(10, 20, 30), 6), Quaternionf::Identity());
    EXPECT_EQ(QuaternionToEulerWide(AxisAngle(Vector3f(1, 0, 0), 1.0f), -1), Vector3f(0, 0, 0));
    // Half-angle polynomial: whole turns wrap.
    ExpectSameRotation(EulerToQuaternionWide(Vector3f(370.0f, 0, 0), kOrderZXY),
                       EulerToQuaternionWide(Vector3f(10.0f, 0, 0), kOrderZXY), 1e-5f);
}

class TransformEulerAnglesTest : public GameObjectTestBase
{
};

TEST_F(TransformEulerAnglesTest, SetAndGetInDegreesThroughTheNode)
{
    GameObject* object = Root("E");
    Transform* t = object->GetTransform();
    // Starts from another rotation so that setting zero angles is a real change and raises an
    // event.
    t->SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), 0.5f));
    RecordedEvents().clear();
    t->SetLocalEulerAngles(Vector3f(0, 0, 0), kOrderZXY);
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::Identity());
    EXPECT_EQ(RecordedEvents(), (std::vector<std::string>{"changed:E:0x2"}));

    t->SetLocalEulerAngles(Vector3f(30.0f, -45.0f, 120.0f), kOrderZXY);
    ExpectNearVector(t->GetLocalEulerAngles(kOrderZXY), Vector3f(30.0f, -45.0f, 120.0f), 2e-4f);
    ExpectSameRotation(t->GetLocalRotation(), EulerToQuaternion(Vector3f(30.0f, -45.0f, 120.0f) / kDegrees, kOrderZXY),
                       1e-6f);

    // Setting equal angles again must stay silent, so the events of the first call are cleared
    // beforehand.
    RecordedEvents().clear();
    t->SetLocalEulerAngles(Vector3f(30.0f, -45.0f, 120.0f), kOrderZXY);
    EXPECT_TRUE(RecordedEvents().empty());
}
} // namespace

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Lighting/CullingGroup.h"

namespace
{
constexpr int32_t kCamera = 42;
const float kInf = std::numeric_limits<float>::infinity();

TEST(CullingGroupTest, DistanceBandsAndCullingBeyondTheLastDistance)
{
    std::vector<Vector4f> spheres = {{15, 0, 0, 0}, {25, 0, 0, 0}, {5, 0, 0, 0}, {10, 0, 0, 0}};
    CullingGroupData group;
    group.SetBoundingSpheres(spheres.data(), int32_t(spheres.size()));
    group.SetTargetCamera(kCamera);
    const float open[] = {10, 20, kInf};
    ASSERT_TRUE(group.SetBoundingDistances(open, 3));
    group.Evaluate(kCamera, nullptr, 0, Vector3f(0, 0, 0));
    EXPECT_EQ(1, group.GetDistance(0));
    EXPECT_EQ(2, group.GetDistance(1));
    EXPECT_EQ(0, group.GetDistance(2));
    EXPECT_EQ(0, group.GetDistance(3)) << "exactly on a distance stays in the lower band";
    EXPECT_NE(0, group.GetCurrentState(1) & kCullingGroupVisible);

    const float closed[] = {10, 20};
    ASSERT_TRUE(group.SetBoundingDistances(closed, 2));
    group.Evaluate(kCamera, nullptr, 0, Vector3f(0, 0, 0));
    EXPECT_EQ(2, group.GetDistance(1));
    EXPECT_EQ(0, group.GetCurrentState(1) & kCullingGroupVisible) << "beyond the last finite distance: invisible";

    // Frustum test: a plane keeping x < 12 hides the sphere at 15 and 25.
    const Plane planes[] = {Plane(Vector3f(-1, 0, 0), 12)};
    group.Evaluate(kCamera, planes, 1, Vector3f(0, 0, 0));
    EXPECT_EQ(0, group.GetCurrentState(0) & kCullingGroupVisible);
    EXPECT_NE(0, group.GetCurrentState(2) & kCullingGroupVisible);

    // Another camera clears the visible bits it evaluates; the sent states are untouched.
    group.Evaluate(kCamera + 1, nullptr, 0, Vector3f(0, 0, 0));
    EXPECT_EQ(0, group.QueryIndices(true, 0, 2, nullptr, 0, 0));
}

TEST(CullingGroupTest, DistanceListsAreCheckedAndMisuseChangesNothing)
{
    CullingGroupData group;
    LogCapture log;
    std::vector<float> many(128, 1.0f);
    EXPECT_FALSE(group.SetBoundingDistances(many.data(), 128));
    EXPECT_EQ(1u, log.Count("CullingGroup only supports a maximum of 127 bounding distances."));
    const float equal[] = {5, 5, 10};
    EXPECT_TRUE(group.SetBoundingDistances(equal, 3));
    const float descending[] = {10, 5};
    EXPECT_FALSE(group.SetBoundingDistances(descending, 2));
    EXPECT_EQ(1u, log.Count("CullingGroup bounding distances must be sorted in ascending order."));

    std::vector<Vector4f> spheres = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
    group.SetBoundingSpheres(spheres.data(), 3);
    group.SetBoundingSphereCount(4);
    EXPECT_EQ(1u, log.Count("Bounding sphere count must be less or equal to the bounding sphere array."));
    EXPECT_EQ(3, group.GetCount());
    group.EraseSwapBack(0);
    EXPECT_EQ(2, group.GetCount());
    EXPECT_EQ(3.0f, spheres[0].x) << "the last sphere moves into the erased slot";
    group.EraseSwapBack(1);
    EXPECT_EQ(1, group.GetCount());
    group.EraseSwapBack(5);
    EXPECT_EQ(1u, log.Count("CullingGroup index is out of bounds"));
}

TEST(CullingGroupTest, EventsComeInTwoCallsVisibleFirst)
{
    std::vector<Vector4f> spheres = {{5, 0, 0, 0}, {15, 0, 0, 0}, {25, 0, 0, 0}};
    CullingGroupData group;
    group.SetBoundingSpheres(spheres.data(), 3);
    group.SetTargetCamera(kCamera);
    const float distances[] = {10, 20};
    group.SetBoundingDistances(distances, 2);
    group.Evaluate(kCamera, nullptr, 0, Vector3f(0, 0, 0));
    std::vector<CullingGroupEvent> first, second;
    group.DeliverEvents(first, second);
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ(0, first[0].index);
    EXPECT_EQ(1, first[1].index);
    EXPECT_EQ(0x81, first[1].currentState);
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(2, second[0].index);
    EXPECT_EQ(2, second[0].currentState);
    EXPECT_TRUE(group.IsVisible(1));
    EXPECT_FALSE(group.IsVisible(2));

    // Nothing changed: two empty calls.
    group.Evaluate(kCamera, nullptr, 0, Vector3f(0, 0, 0));
    group.DeliverEvents(first, second);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());

    int32_t found[3] = {};
    EXPECT_EQ(2, group.QueryIndices(true, 0, 2, found, 3, 0));
    EXPECT_EQ(1, found[1]);
    EXPECT_EQ(1, group.QueryIndices(false, 2, 0, found, 3, 0));
    EXPECT_EQ(2, found[0]);

    EXPECT_EQ(1, CullingGroupJobCount(100000, 0));
    EXPECT_EQ(16, CullingGroupJobCount(100000, 15));
    EXPECT_EQ(4, CullingGroupJobCount(1000, 15));
    EXPECT_EQ(4, CullingGroupJobCount(100000, 1));
}
} // namespace

/*
 * Tests the sorting of bounding spheres into distance bands and visible or hidden states, and the
 * events sent when those states change. The first tests drive CullingGroupData directly: spheres,
 * distances and a target camera are set, Evaluate works out the states, and DeliverEvents reports
 * the changes. The later ones go through the engine's list of enabled groups, where
 * EvaluateCullingGroups handles every group for one camera and passes events to an installed sink.
 * That sink records into a file-wide list, which the tests clear before counting calls.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Rendering/Lighting/CullingGroup.h"
#include "Runtime/Rendering/Lighting/CullingStartupObjects.h"
#include "Runtime/Rendering/Lighting/Tests/OcclusionBackendStub.h"

namespace
{
// Only an ID: the groups compare it with the evaluated camera's, and no Camera object is made
// here.
constexpr int32_t kCamera = 42;
const float kInf = std::numeric_limits<float>::infinity();

TEST(CullingGroupTest, DistanceBandsAndCullingBeyondTheLastDistance)
{
    // The spheres lie on the x axis with radius 0 and the reference point is the origin, so each
    // distance is simply x.
    std::vector<Vector4f> spheres = {{15, 0, 0, 0}, {25, 0, 0, 0}, {5, 0, 0, 0}, {10, 0, 0, 0}};
    CullingGroupData group;
    group.SetBoundingSpheres(spheres.data(), int32_t(spheres.size()));
    group.SetTargetCamera(kCamera);
    // Ending in infinity leaves the last band open: the sphere at 25 falls in band 2 and stays
    // visible.
    const float open[] = {10, 20, kInf};
    ASSERT_TRUE(group.SetBoundingDistances(open, 3));
    group.Evaluate(kCamera, nullptr, 0, Vector3f(0, 0, 0));
    EXPECT_EQ(1, group.GetDistance(0));
    EXPECT_EQ(2, group.GetDistance(1));
    EXPECT_EQ(0, group.GetDistance(2));
    EXPECT_EQ(0, group.GetDistance(3)) << "exactly on a distance stays in the lower band";
    EXPECT_NE(0, group.GetCurrentState(1) & kCullingGroupVisible);

    // Without infinity the same sphere still gets band 2, one past the last distance, but is
    // culled.
    const float closed[] = {10, 20};
    ASSERT_TRUE(group.SetBoundingDistances(closed, 2));
    group.Evaluate(kCamera, nullptr, 0, Vector3f(0, 0, 0));
    EXPECT_EQ(2, group.GetDistance(1));
    EXPECT_EQ(0, group.GetCurrentState(1) & kCullingGroupVisible) << "beyond the last finite distance: invisible";

    // Frustum test: a plane keeping x < 12 hides the sphere at 15 and 25.
    const Plane planes[] = {Plane(Vector3f(-1, 0, 0), 12)};
    // The plane's value is 12 - x: -3 for the sphere at 15, which is hidden, and 7 for the one at
    // 5, which stays visible.
    group.Evaluate(kCamera, planes, 1, Vector3f(0, 0, 0));
    EXPECT_EQ(0, group.GetCurrentState(0) & kCullingGroupVisible);
    EXPECT_NE(0, group.GetCurrentState(2) & kCullingGroupVisible);

    // Another camera clears the visible bits it evaluates; the sent states are untouched.
    group.Evaluate(kCamera + 1, nullptr, 0, Vector3f(0, 0, 0));
    // A null buffer with no capacity is accepted here.
    EXPECT_EQ(0, group.QueryIndices(true, 0, 2, nullptr, 0, 0));
}

TEST(CullingGroupTest, DistanceListsAreCheckedAndMisuseChangesNothing)
{
    CullingGroupData group;
    LogCapture log;
    // One more than the limit of 127. The values are all equal, which is allowed, so only the
    // count can be the reason for the refusal.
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
    // The group works on the caller's array rather than a copy: erasing slot 0 turns {1, 2, 3}
    // into {3, 2} in the test's own vector. The array must therefore outlive the group's use of
    // it.
    group.EraseSwapBack(0);
    EXPECT_EQ(2, group.GetCount());
    EXPECT_EQ(3.0f, spheres[0].x) << "the last sphere moves into the erased slot";
    // Index 1 is now the last sphere, so nothing has to move and the count just drops.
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
    // The state packs visibility and band into one value: 0x80 for visible plus band 1.
    EXPECT_EQ(0x81, first[1].currentState);
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(2, second[0].index);
    // The sphere at 25 is hidden before and after, but its band went from 0 to 2, and that alone
    // is a change worth an event.
    EXPECT_EQ(2, second[0].currentState);
    EXPECT_TRUE(group.IsVisible(1));
    EXPECT_FALSE(group.IsVisible(2));

    // Nothing changed: two empty calls.
    group.Evaluate(kCamera, nullptr, 0, Vector3f(0, 0, 0));
    group.DeliverEvents(first, second);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());

    int32_t found[3] = {};
    // Passing 2 as the third argument leaves the band out of the match: spheres 0 and 1 are in
    // bands 0 and 1, and both are found although band 0 was asked for. With 0, visibility and band
    // must both match.
    EXPECT_EQ(2, group.QueryIndices(true, 0, 2, found, 3, 0));
    EXPECT_EQ(1, found[1]);
    EXPECT_EQ(1, group.QueryIndices(false, 2, 0, found, 3, 0));
    EXPECT_EQ(2, found[0]);

    // Both arguments limit the result. With 0 as the second there is a single job; with 15, a
    // first argument of 100000 gives 16 jobs but 1000 gives only 4.
    EXPECT_EQ(1, CullingGroupJobCount(100000, 0));
    EXPECT_EQ(16, CullingGroupJobCount(100000, 15));
    EXPECT_EQ(4, CullingGroupJobCount(1000, 15));
    EXPECT_EQ(4, CullingGroupJobCount(100000, 1));
}

struct SentCall
{
    CullingGroup* group;
    std::vector<CullingGroupEvent> events;
};
std::vector<SentCall> s_Sent;

class EventRecorder final : public CullingGroupEventSinkInterface
{
public:
    void SendEvents(CullingGroup& group, const CullingGroupEvent* events, int32_t count) override
    {
        // The events are copied, so the tests can read them after the evaluation has returned.
        s_Sent.push_back({&group, std::vector<CullingGroupEvent>(events, events + count)});
    }
};
EventRecorder s_Recorder;

// The engine side: the list of enabled groups, one camera's evaluation over
// all their spheres (cut into jobs across groups) and the events of the
// groups that target the camera, two calls each.
TEST(CullingGroupTest, EnabledGroupsAreEvaluatedPerCameraAndTheTargetsGetTheirEvents)
{
    // Runs the creations that are still queued, so that the module array exists before a group is
    // made.
    RunDeferredCreates();
    ASSERT_NE(GetCullingModuleArray(), nullptr);
    // Counts and list indices below are relative to this, as other groups may already be enabled.
    const size_t before = GetEnabledCullingGroupCount();
    const ScopedSeamInstall<CullingGroupEventSinkInterface> recorder(CullingGroupEventSinkSeam(), &s_Recorder);
    s_Sent.clear();

    // 300 spheres in front of the camera's single plane (z > 0) and one behind.
    std::vector<Vector4f> many(300, Vector4f(0, 0, 5, 1));
    // At z = -5 with radius 1 the sphere lies wholly behind the plane.
    many[299] = Vector4f(0, 0, -5, 1);
    std::vector<Vector4f> few = {{0, 0, 15, 0}, {0, 0, 25, 0}};
    CullingGroup* a = CullingGroup::Create(nullptr);
    CullingGroup* b = CullingGroup::Create(nullptr);
    CullingGroup* other = CullingGroup::Create(nullptr);
    EXPECT_EQ(GetEnabledCullingGroupCount(), before + 3);
    a->SetBoundingSpheres(many.data(), int32_t(many.size()), nullptr);
    b->SetBoundingSpheres(few.data(), int32_t(few.size()), nullptr);
    other->SetBoundingSpheres(few.data(), int32_t(few.size()), nullptr);
    a->SetTargetCamera(kCamera);
    b->SetTargetCamera(kCamera);
    other->SetTargetCamera(kCamera + 1);
    const float distances[] = {20};
    b->SetBoundingDistances(distances, 1);
    other->SetBoundingDistances(distances, 1);
    b->SetDistanceReferencePoint(Vector3f(0, 0, 0));

    const Plane front(Vector3f(0, 0, 1), 0.0f);
    // Evaluates all three groups, though only a and b target this camera and send events.
    EvaluateCullingGroups({&front, 1, nullptr, nullptr}, kCamera);
    ASSERT_EQ(s_Sent.size(), 4u) << "two calls for each group that targets the camera";
    EXPECT_EQ(s_Sent[0].group, a);
    // These 299 went from 0 to visible. The last sphere stayed at 0, so it appears in neither
    // call.
    EXPECT_EQ(s_Sent[0].events.size(), 299u) << "the visible spheres first";
    EXPECT_TRUE(s_Sent[1].events.empty()) << "the sphere behind never changed";
    EXPECT_EQ(s_Sent[2].group, b);
    ASSERT_EQ(s_Sent[2].events.size(), 1u);
    EXPECT_EQ(s_Sent[2].events[0].currentState, 0x80);
    ASSERT_EQ(s_Sent[3].events.size(), 1u) << "beyond the last finite distance: invisible";
    EXPECT_EQ(s_Sent[3].events[0].currentState, 1);
    EXPECT_EQ(a->GetCurrentState(299), 0);
    // The other camera's group got its bands but no visibility and no events.
    EXPECT_EQ(other->GetCurrentState(0), 0);
    EXPECT_EQ(other->GetCurrentState(1), 1);

    // Disabling moves the last group into the hole.
    a->SetEnabled(false);
    EXPECT_FALSE(a->GetEnabled());
    // The list was a, b, other. The last entry takes over a's slot, so other moves to index before
    // while b keeps its place; a group's index is therefore not stable.
    EXPECT_EQ(other->GetListIndex(), int32_t(before));
    s_Sent.clear();
    EvaluateCullingGroups({&front, 1, nullptr, nullptr}, kCamera);
    ASSERT_EQ(s_Sent.size(), 2u);
    EXPECT_EQ(s_Sent[0].group, b);

    // A group the finalizer found is logged and disposed on the next evaluation.
    {
        LogCapture log;
        CullingGroup::FinalizerFailure(other);
        EXPECT_EQ(1u, log.Count("Culling group was not disposed. You have to call Dispose explicitly from the main "
                                "thread. This will likely result in a crash."));
    }
    EXPECT_EQ(GetEnabledCullingGroupCount(), before + 2);
    // The finalizer call only logs and queues the group, so the count has not changed yet. The
    // group is disposed here and must not be disposed again below.
    DisposeQueuedCullingGroups();
    EXPECT_EQ(GetEnabledCullingGroupCount(), before + 1);
    CullingGroup::Dispose(a);
    CullingGroup::Dispose(b);
    EXPECT_EQ(GetEnabledCullingGroupCount(), before);
}

// With occlusion the backend decides visibility (here: spheres of even index
// are visible), not the planes.
class EvenSpheresVisible : public OcclusionBackendStub
{
public:
    // Handles only the flags from first up to but not including end, and changes only the given
    // bit, so the band stored in the same byte survives. Odd spheres lose the bit only when clear
    // is set.
    void MarkVisibleSpheres(const float (*)[4], const OcclusionObjectVisibility*, int first, int end, uint8_t* flags,
                            uint8_t bit, bool clear) const override
    {
        for (int i = first; i < end; ++i)
            if (i % 2 == 0)
                flags[i] |= bit;
            else if (clear)
                flags[i] &= uint8_t(~bit);
    }
};

TEST(CullingGroupTest, WithOcclusionTheBackendTestsTheSpheres)
{
    RunDeferredCreates();
    const ScopedSeamInstall<CullingGroupEventSinkInterface> recorder(CullingGroupEventSinkSeam(), &s_Recorder);
    // All four spheres lie behind the plane, so the plane test would hide every one. Seeing the
    // even ones visible shows that the backend's answer was used instead.
    std::vector<Vector4f> spheres(4, Vector4f(0, 0, -5, 1));
    CullingGroup* group = CullingGroup::Create(nullptr);
    group->SetBoundingSpheres(spheres.data(), 4, nullptr);
    group->SetTargetCamera(kCamera);
    EvenSpheresVisible backend;
    const Plane front(Vector3f(0, 0, 1), 0.0f);
    // Stands for some visibility data that is not null. The backend above ignores this argument,
    // so what it points to is not read there.
    const OcclusionObjectVisibility* anyVisibility = reinterpret_cast<const OcclusionObjectVisibility*>(&front);
    EvaluateCullingGroups({&front, 1, &backend, anyVisibility}, kCamera);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(group->GetCurrentState(i), i % 2 == 0 ? kCullingGroupVisible : 0) << i;
    CullingGroup::Dispose(group);
    // The recorded calls still hold pointers to the group just disposed, so they are dropped.
    s_Sent.clear();
}
} // namespace

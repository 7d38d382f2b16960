/*
 * Drives the trail renderer's point ring, bounds, loading and autodestruct against a clock the
 * tests step by hand. The fixture puts a time manager in its slot over a manual clock, and the
 * capture frame rate makes an update advance time by a quarter second. Tests add points, step the
 * clock, then call RemoveOldPoints themselves, so expiry happens at a known time. Times are
 * multiples of 0.25, which floating point holds exactly, so ages can be compared without a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Renderers/Lines/TrailRenderer.h"

namespace
{
void RegisterTrails(TypeRegistry& registry)
{
    // Class 96 may already be in the registry; the lookup keeps it from being registered a second
    // time.
    if (registry.FindByPersistentTypeID(96) == nullptr)
        TrailRenderer::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterTrails);

// Trails on a clock of quarter-second frames.
class TrailRendererTest : public RendererSpineTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the time manager sits in its slot
        // only while the base is set up.
        RendererSpineTest::SetUp();
        m_TimeManager = std::make_unique<ManagerInSlot<TimeManager>>(kTimeManagerSlot);
        (*m_TimeManager)->SetClock(m_Clock.Get());
        (*m_TimeManager)->ResetTime(true);
        (*m_TimeManager)->SetCaptureFramerate(4);
    }
    void TearDown() override
    {
        m_TimeManager.reset();
        RendererSpineTest::TearDown();
    }
    // Frames until the clock reads the time.
    void AdvanceTo(double seconds)
    {
        // The loop stops at the first frame at or past the target. A target off the quarter-second
        // grid, such as 0.6, would stop at 0.75 and fail the check below.
        while ((*m_TimeManager)->GetCurTime() < seconds)
            (*m_TimeManager)->Update();
        ASSERT_EQ((*m_TimeManager)->GetCurTime(), seconds);
    }
    TrailRenderer* MakeTrail()
    {
        TrailRenderer* trail = Add<TrailRenderer>(*MakeObject());
        // Starts the test from an empty trail, whatever adding the component did before.
        trail->Clear();
        return trail;
    }

    // Declared before the manager that reads it, so it is destroyed after it.
    ManualClock m_Clock;
    std::unique_ptr<ManagerInSlot<TimeManager>> m_TimeManager;
};
} // namespace

TEST_F(TrailRendererTest, ResetDefaultsAndTheMinimumDistance)
{
    TrailRenderer* trail = MakeTrail();
    EXPECT_EQ(trail->GetTime(), 5.0f);
    EXPECT_EQ(trail->GetMinVertexDistance(), 0.1f);
    EXPECT_EQ(trail->GetLightProbeUsage(), 0);
    EXPECT_EQ(trail->GetReflectionProbeUsage(), 0);
    trail->AddPosition(Vector3f(0, 0, 0));
    trail->AddPosition(Vector3f(0.1f, 0, 0));
    EXPECT_EQ(trail->GetLiveCount(), 1) << "a move of exactly the minimum distance adds nothing";
    // Distance is measured from the last recorded point, not the last offered one: 0.11 from the
    // origin passes, while 0.01 from the rejected 0.1 would not.
    trail->AddPosition(Vector3f(0.11f, 0, 0));
    EXPECT_EQ(trail->GetLiveCount(), 2);
}

TEST_F(TrailRendererTest, PointsExpireOnlyAfterTheirLifetime)
{
    TrailRenderer* trail = MakeTrail();
    trail->SetTime(1.0f);
    AdvanceTo(3.0);
    trail->AddPosition(Vector3f(0, 0, 0));
    AdvanceTo(4.0);
    trail->RemoveOldPoints();
    // The age is 4 - 3 = 1, equal to the lifetime, and the point stays. Only an age above it, 1.25
    // a frame later, removes the point.
    EXPECT_EQ(trail->GetLiveCount(), 1) << "dropped at 4";
    AdvanceTo(4.25);
    trail->RemoveOldPoints();
    EXPECT_EQ(trail->GetLiveCount(), 0);
}

TEST_F(TrailRendererTest, AFullRingGrowsByOneOldestFirst)
{
    TrailRenderer* trail = MakeTrail();
    // With a 0.6 lifetime, the points added at 0, 0.25, 0.5 and 0.75 have ages 1, 0.75, 0.5 and
    // 0.25 at time 1.0, so exactly two expire.
    trail->SetTime(0.6f);
    for (int i = 0; i < 4; ++i)
    {
        trail->AddPosition(Vector3f(float(i), 0, 0));
        AdvanceTo(0.25 * (i + 1));
    }
    // At 1.0 the points of 0 and 0.25 have expired: slots 2 and 3 remain.
    trail->RemoveOldPoints();
    ASSERT_EQ(trail->GetLiveCount(), 2);
    // These two reuse the freed slots 0 and 1, so the ring is full at four while its oldest point
    // is still in slot 2.
    trail->AddPosition(Vector3f(4, 0, 0));
    trail->AddPosition(Vector3f(5, 0, 0));
    ASSERT_EQ(trail->GetRing().size(), 4u);
    ASSERT_EQ(trail->GetLiveCount(), 4);
    ASSERT_EQ(trail->GetOldestIndex(), 2);
    // Growing a wrapped ring has to put it back in order: slots holding 4, 5, 2, 3 become 2, 3, 4,
    // 5, 6, with the oldest at index 0.
    trail->AddPosition(Vector3f(6, 0, 0));
    ASSERT_EQ(trail->GetRing().size(), 5u);
    EXPECT_EQ(trail->GetOldestIndex(), 0);
    EXPECT_EQ(trail->GetNewestIndex(), 4);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(trail->GetRing()[size_t(k)].position.x, float(k + 2)) << k;
}

TEST_F(TrailRendererTest, BoundsHoldThePointsAndTheCurrentPosition)
{
    TrailRenderer* trail = MakeTrail();
    Transform* transform = trail->GetGameObject()->GetTransform();
    // An empty trail's box is its current position alone.
    transform->SetPosition(Vector3f(5, 0, 0));
    AABB world = trail->GetWorldAABB();
    EXPECT_NEAR(world.m_Center.x, 5.0f, 1e-5f);
    // Half of the default width of 1 pads the box around a single point.
    EXPECT_NEAR(world.m_Extent.x, 0.5f, 1e-5f);
    transform->SetPosition(Vector3f(7, 2, 0));
    world = trail->GetWorldAABB();
    EXPECT_NEAR(world.m_Center.x, 6.0f, 1e-5f);
    EXPECT_NEAR(world.m_Center.y, 1.0f, 1e-5f);
    // The points span 5 to 7 in x: a half-length of 1 plus the 0.5 of half width.
    EXPECT_NEAR(world.m_Extent.x, 1.5f, 1e-5f);
    EXPECT_EQ(trail->GetLiveCount(), 2) << "each move records a point";
}

// A first-layout trail: widths and five packed colours become the
// multiplier, the width keys and gradient keys a quarter apart.
TEST_F(TrailRendererTest, TheFirstLayoutConvertsItsWidthsAndFiveColours)
{
    TypeTreeBuilder tree("TrailRenderer");
    tree.Version(1).Field("m_Time", "float", 4).Field("m_StartWidth", "float", 4).Field("m_EndWidth", "float", 4);
    tree.Begin("m_Colors", "DeprecatedColors");
    const char* names[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
    for (const char* name : names)
        tree.Begin(name, "ColorRGBA").Field("rgba", "unsigned int", 4).End();
    tree.End();
    ByteWriter data;
    // Values are written in the order the tree declares them: time, start width, end width, then
    // the colours.
    data.WriteFloat(2.0f);
    data.WriteFloat(0.5f);
    data.WriteFloat(4.0f);
    // Red is the low byte and alpha the high one, so the reds are 0, 50, 100, 150 and 200, all
    // opaque.
    for (uint32_t i = 0; i < 5; ++i)
        data.WriteU32(0xFF000000u | (i * 50u));
    TrailRenderer& trail = *Object::Produce<TrailRenderer>();
    ReadWithTypeTree(trail, tree, data);
    EXPECT_EQ(trail.GetTime(), 2.0f);
    const LineParameters& parameters = trail.GetParameters();
    // The larger width becomes the multiplier and the keys are fractions of it: 0.5 / 4 = 0.125
    // and 4 / 4 = 1.
    EXPECT_EQ(parameters.widthMultiplier, 4.0f);
    ASSERT_EQ(parameters.widthCurve.GetKeyCount(), 2);
    EXPECT_EQ(parameters.widthCurve.GetKey(0).value, 0.125f);
    EXPECT_EQ(parameters.widthCurve.GetKey(1).value, 1.0f);
    ASSERT_EQ(parameters.colorGradient.GetNumColorKeys(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(parameters.colorGradient.GetColorTime(i), NormalizedToWord(0.25f * float(i)));
        EXPECT_FLOAT_EQ(parameters.colorGradient.GetKey(i).r, float(i * 50) / 255.0f);
    }
    // Produced directly rather than through MakeTrail, so the test destroys it itself.
    DestroyObjectInstance(&trail);
}

// Autodestruct: the game object's destruction is scheduled once a trail that
// had points has none left; a trail that never had points keeps its object.
TEST_F(TrailRendererTest, AutodestructWaitsForATrailThatHadPoints)
{
    DelayedCallManager* calls = Object::Produce<DelayedCallManager>();
    GlobalManagerSlots::SetManager(kDelayedCallManagerSlot, calls);
    TrailRenderer* never = MakeTrail();
    never->SetAutodestruct(true);
    never->SetTime(1.0f);
    never->RemoveOldPoints();
    EXPECT_EQ(calls->GetCallCount(), 0u) << "no points yet";

    TrailRenderer* trail = MakeTrail();
    trail->SetAutodestruct(true);
    trail->SetTime(1.0f);
    trail->AddPosition(Vector3f(0, 0, 0));
    trail->RemoveOldPoints();
    EXPECT_EQ(calls->GetCallCount(), 0u) << "a live point";
    AdvanceTo(1.25);
    trail->RemoveOldPoints();
    EXPECT_EQ(trail->GetLiveCount(), 0);
    EXPECT_EQ(calls->GetCallCount(), 1u) << "its object goes at the next delayed calls";

    // Clearing the manager runs a pending destruction: the object goes.
    GameObject* doomed = trail->GetGameObject();
    // The ID is kept because the pointer can't be read once the object is destroyed.
    const int32_t doomedID = doomed->GetInstanceID();
    // Taken out of the fixture's list before the destruction runs, or the list would keep a
    // dangling pointer.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), doomed));
    calls->ClearAll();
    EXPECT_EQ(Object::FindByInstanceID(doomedID), nullptr);
    EXPECT_NE(never->GetGameObject(), nullptr);
    // The slot is emptied before the manager is destroyed, so it never points at a dead object.
    GlobalManagerSlots::ClearManager(calls);
    DestroyObjectInstance(calls);
}

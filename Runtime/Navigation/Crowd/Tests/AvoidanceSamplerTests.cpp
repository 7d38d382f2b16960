// The avoidance sampler's pattern, its early answers and its wall rules.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Crowd/AvoidanceSampler.h"

namespace
{
AvoidanceSampler& Fresh(AvoidanceSampler& sampler)
{
    sampler.Begin(Vector3f(), Quaternionf::Identity(), 0.5f, 2.0f);
    return sampler;
}

TEST(AvoidanceSamplerTest, NothingToAvoidOrNoHorizonKeepsTheDesiredVelocity)
{
    AvoidanceSampler sampler;
    const AvoidanceSettings settings;
    Vector3f out;
    EXPECT_EQ(Fresh(sampler).SampleVelocity(out, Vector3f(), Vector3f(1, 0, 0), 1.0f, 2.0f, settings), 0);
    EXPECT_EQ(out, Vector3f(1, 0, 0));
    Fresh(sampler).AddCircle(Vector3f(3, 0, 0), 0.5f, 1.0f, Vector3f());
    EXPECT_EQ(sampler.SampleVelocity(out, Vector3f(), Vector3f(1, 0, 0), 1.0f, 0.0f, settings), 0);
    EXPECT_EQ(out, Vector3f(1, 0, 0));
}

TEST(AvoidanceSamplerTest, ThePatternIsClampedAndDepthZeroAnswersItsCentre)
{
    AvoidanceSampler sampler;
    AvoidanceSettings settings;
    settings.adaptiveDepth = 1;
    Vector3f out;
    Fresh(sampler).AddCircle(Vector3f(0, 0, 5), 0.5f, 1.0f, Vector3f());
    // One iteration: the centre point and 3 rings of 7.
    EXPECT_EQ(sampler.SampleVelocity(out, Vector3f(), Vector3f(1, 0, 0), 1.0f, 2.0f, settings), 22);
    settings.adaptiveRings = 5;
    settings.adaptiveDivisions = 9;
    EXPECT_EQ(sampler.SampleVelocity(out, Vector3f(), Vector3f(1, 0, 0), 1.0f, 2.0f, settings), 22);
    settings.adaptiveDepth = 0;
    EXPECT_EQ(sampler.SampleVelocity(out, Vector3f(), Vector3f(1, 0, 0), 1.0f, 2.0f, settings), 0);
    // velocityBias × desired plus the side offset 0.04 × (dv.z, −dv.x).
    EXPECT_NEAR(out.x, 0.7f, 1e-6f);
    EXPECT_NEAR(out.z, -0.04f, 1e-6f);
}

TEST(AvoidanceSamplerTest, AnOverlapIsPenalisedFinitelyAndAHeadOnCircleIsAvoided)
{
    AvoidanceSampler sampler;
    const AvoidanceSettings settings;
    Vector3f out;
    // Inside the combined radius: a finite answer.
    Fresh(sampler).AddCircle(Vector3f(0.3f, 0, 0), 0.5f, 1.0f, Vector3f());
    EXPECT_GT(sampler.SampleVelocity(out, Vector3f(), Vector3f(1, 0, 0), 1.0f, 2.0f, settings), 0);
    EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.z));
    // A circle straight ahead: the full-speed head-on velocity is not chosen
    // (slowing until impact lies beyond the horizon costs less).
    Fresh(sampler).AddCircle(Vector3f(2, 0, 0), 0.5f, 1.0f, Vector3f());
    sampler.SampleVelocity(out, Vector3f(1, 0, 0), Vector3f(1, 0, 0), 1.0f, 2.0f, settings);
    EXPECT_LT(out.x, 0.9f);
}

TEST(AvoidanceSamplerTest, WallsBehindAreDroppedAndTouchedWallsKept)
{
    AvoidanceSampler sampler;
    // The agent at the origin; a wall in front (the agent on its front side).
    Fresh(sampler).AddWallSegment(Vector3f(-1, 0, 1), Vector3f(1, 0, 1));
    Fresh(sampler).AddWallSegment(Vector3f(1, 0, 1), Vector3f(-1, 0, 1));
    const int oneWay = sampler.GetWallCount();
    Fresh(sampler).AddWallSegment(Vector3f(-1, 0, 1), Vector3f(1, 0, 1));
    const int otherWay = sampler.GetWallCount();
    EXPECT_EQ(oneWay + otherWay, 1) << "a wall counts from one side only";
    // Touching (closer than 0.05): kept from either side.
    Fresh(sampler).AddWallSegment(Vector3f(-1, 0, 0.02f), Vector3f(1, 0, 0.02f));
    EXPECT_EQ(sampler.GetWallCount(), 1);
    Fresh(sampler).AddWallSegment(Vector3f(1, 0, 0.02f), Vector3f(-1, 0, 0.02f));
    EXPECT_EQ(sampler.GetWallCount(), 1);
}

TEST(AvoidanceSamplerTest, ObstaclesBecomeCirclesAndSweptSegments)
{
    AvoidanceSampler sampler;
    // An upright capsule crossing the agent's height: a stadium of two circles
    // and one swept segment.
    Fresh(sampler).AddCapsuleObstacle(Vector3f(3, 1, 0), Vector3f(0.5f, 1.5f, 0.5f), Vector3f(0, 1, 0), Vector3f());
    EXPECT_EQ(sampler.GetCircleCount(), 2);
    EXPECT_EQ(sampler.GetSweptCount(), 1);
    // A box in front, taller than the agent: the face the agent sees and its
    // two corners.
    Fresh(sampler).AddBoxObstacle(Vector3f(3, 1, 0), Vector3f(0.5f, 1.5f, 0.5f), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                  Vector3f(0, 0, 1), Vector3f());
    EXPECT_EQ(sampler.GetSweptCount(), 1);
    EXPECT_EQ(sampler.GetCircleCount(), 2);
}
} // namespace

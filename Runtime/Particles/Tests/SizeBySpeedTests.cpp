// The size-by-speed module: its range check, the speed to curve time, its
// random stream and the axes it scales, over both evaluation paths.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Particles/Modules/BySpeedModules.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

namespace
{
// speed s along x at t = s for range (0, 1): a line curve gives the size factor.
struct BySpeedFixture : testing::Test
{
    void SetUp() override { buffer = ParticleBuffer::Create(); }
    void TearDown() override { buffer->Release(); }

    void Give(std::initializer_list<float> speeds)
    {
        // The passes run over whole groups of four, as the system reserves.
        buffer->Reserve((speeds.size() + 31) & ~size_t(31));
        buffer->Resize(speeds.size());
        size_t i = 0;
        for (float speed : speeds)
        {
            for (int a = 0; a < 3; ++a)
            {
                buffer->velocity[a][i] = a == 0 ? speed * 0.5f : 0.0f;
                buffer->animatedVelocity[a][i] = a == 0 ? speed * 0.5f : 0.0f;
            }
            buffer->randomSeed[i] = uint32_t(i);
            ++i;
        }
    }
    // Size channels of 1 rounded up to whole groups of four; the module
    // scales as many as the buffer keeps.
    void Apply(const SizeBySpeedModule& module)
    {
        const size_t padded = (buffer->Count() + 3) / 4 * 4;
        for (int a = 0; a < 3; ++a)
            sizes[a].assign(padded, 1.0f);
        float* channels[3] = {sizes[0].data(), sizes[1].data(), sizes[2].data()};
        module.UpdateSizes(*buffer, channels);
    }

    ParticleBuffer* buffer = nullptr;
    std::vector<float> sizes[3];
};

AnimationCurve Line(float from, float to)
{
    AnimationCurve curve;
    Keyframe a(0.0f, from), b(1.0f, to);
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = to - from;
    curve.AddKey(a);
    curve.AddKey(b);
    return curve;
}
} // namespace

TEST(SizeBySpeedModuleTest, DefaultsAndRangeCheck)
{
    SizeBySpeedModule module;
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.range, Vector2f(0.0f, 1.0f));
    for (const MinMaxCurve* curve : {&module.curve, &module.y, &module.z})
    {
        EXPECT_EQ(curve->minMaxState, MinMaxCurve::kCurveModeCurve);
        EXPECT_EQ(curve->scalar, 1.0f);
        EXPECT_TRUE(curve->fastFormValid); // an empty curve is the zero curve
    }
    module.range = Vector2f(2.0f, 2.0f);
    module.CheckRange();
    EXPECT_FLOAT_EQ(module.range.x, 1.999f);
    EXPECT_EQ(module.range.y, 2.0f);
}

TEST(SizeBySpeedModuleTest, TheModulesRandomStream)
{
    // Seed 0 plus the module's offset 0xF3857F6F through the particle draw:
    // 23 bits of 3392504, scaled so that all bits set give 1.
    EXPECT_FLOAT_EQ(ParticleRandom01(0u, 0xF3857F6Fu), float(3392504.0 / 8388607.0));
}

TEST_F(BySpeedFixture, SpeedMapsToCurveTimeClampedToTheRange)
{
    SizeBySpeedModule module;
    module.curve.maxCurve = Line(1.0f, 3.0f);
    module.curve.BuildFastForm();
    Give({0.0f, 0.5f, 1.0f, 7.0f, 0.25f});
    Apply(module);
    const float expected[] = {1.0f, 2.0f, 3.0f, 3.0f, 1.5f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(sizes[0][size_t(i)], expected[i], 1e-5f) << i;

    // The single-particle path agrees.
    Particle particle{};
    particle.velocity = Vector3f(0.125f, 0.0f, 0.0f);
    particle.animatedVelocity = Vector3f(0.125f, 0.0f, 0.0f);
    float size[3] = {2.0f, 2.0f, 2.0f};
    module.EvaluateParticle(particle, false, size);
    EXPECT_NEAR(size[0], 3.0f, 1e-5f);
    EXPECT_EQ(size[1], 2.0f);
}

TEST_F(BySpeedFixture, NegativeValuesGiveSizeZero)
{
    SizeBySpeedModule module;
    SetCurveConstant(module.curve, -1.0f);
    Give({0.0f, 0.4f, 0.9f});
    Apply(module);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sizes[0][size_t(i)], 0.0f) << i;
}

TEST_F(BySpeedFixture, WithoutSeparateAxesEveryChannelTakesTheXCurve)
{
    SizeBySpeedModule module;
    module.curve.maxCurve = Line(2.0f, 2.0f);
    module.curve.BuildFastForm();
    SetCurveConstant(module.y, 5.0f);
    SetCurveConstant(module.z, 7.0f);
    buffer->EnableSize3D();
    Give({0.3f, 0.6f});
    Apply(module);
    for (int a = 0; a < 3; ++a)
        for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR(sizes[a][i], 2.0f, 1e-6f) << a;
    module.separateAxes = true;
    Apply(module);
    EXPECT_NEAR(sizes[0][0], 2.0f, 1e-6f);
    EXPECT_EQ(sizes[1][0], 5.0f);
    EXPECT_EQ(sizes[2][1], 7.0f);

    // Two constants pick by the particle's own random value.
    module.separateAxes = false;
    module.curve.minMaxState = MinMaxCurve::kCurveModeTwoConstants;
    module.curve.scalar = 1.0f;
    module.curve.minCurve = Line(0.0f, 0.0f);
    module.curve.maxCurve = Line(4.0f, 4.0f);
    module.curve.BuildFastForm();
    Apply(module);
    EXPECT_EQ(sizes[1][0], sizes[0][0]);
    EXPECT_NEAR(sizes[0][0], 4.0f * ParticleRandom01(0u, 0xF3857F6Fu), 1e-5f);
    EXPECT_NEAR(sizes[0][1], 4.0f * ParticleRandom01(1u, 0xF3857F6Fu), 1e-5f);
}

TEST_F(BySpeedFixture, TheVectorPathGivesTheSingleParticleSizes)
{
    // Every kind of value: a constant, two constants, two curves in their fast
    // form and a five-key curve that has none (evaluated through its keys).
    SizeBySpeedModule module;
    module.range = Vector2f(0.5f, 4.0f);
    SetCurveConstant(module.curve, 1.5f);
    module.y.minMaxState = MinMaxCurve::kCurveModeTwoConstants;
    module.y.minCurve = Line(1.0f, 1.0f);
    module.y.maxCurve = Line(3.0f, 3.0f);
    module.y.BuildFastForm();
    module.z.minMaxState = MinMaxCurve::kCurveModeTwoCurves;
    module.z.minCurve = Line(0.0f, 2.0f);
    module.z.maxCurve = Line(3.0f, -1.0f);
    module.z.BuildFastForm();
    ASSERT_TRUE(module.z.fastFormValid);
    module.separateAxes = true;
    buffer->EnableSize3D();
    Give({0.0f, 0.3f, 0.7f, 1.1f, 1.9f, 2.5f, 3.3f, 3.9f, 4.4f, 9.0f, 0.55f});
    for (int pass = 0; pass < 2; ++pass)
    {
        Apply(module);
        for (size_t i = 0; i < buffer->Count(); ++i)
        {
            Particle particle{};
            for (int a = 0; a < 3; ++a)
            {
                particle.velocity[a] = buffer->velocity[a][i];
                particle.animatedVelocity[a] = buffer->animatedVelocity[a][i];
            }
            particle.randomSeed = buffer->randomSeed[i];
            float size[3] = {1.0f, 1.0f, 1.0f};
            module.EvaluateParticle(particle, true, size);
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ(sizes[a][i], size[a]) << "particle " << i << " axis " << a << " pass " << pass;
        }
        AnimationCurve keys;
        for (int k = 0; k < 5; ++k)
            keys.AddKey(Keyframe(float(k) * 0.25f, float(k % 2) + 0.5f));
        module.curve.minMaxState = MinMaxCurve::kCurveModeCurve;
        module.curve.maxCurve = keys;
        module.curve.BuildFastForm();
        ASSERT_FALSE(module.curve.fastFormValid);
    }
}

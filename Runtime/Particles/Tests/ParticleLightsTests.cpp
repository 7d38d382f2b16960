/*
 * Checks how a particle system's lights are chosen, pooled, placed and handed to a camera. The
 * fixture prepares one camera's culling data, and MakeLit fills a particle buffer by hand, so
 * position, size and light bit are known for each particle. Place refreshes the prefab and then
 * places the lights, and Active reads them back in particle order. The tests then compare light
 * pointers, the lengths of the active and spare lists, and the reference counts that keep a light
 * from being reused.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/Tests/LightTestSupport.h"

// The lights module: the light bits of new particles, the pool of particle
// lights and their placement, and their submission to a camera.
namespace
{
const TypeSystemTestRegistration s_LightClasses(&RegisterLightTestClasses);

class ParticleLightsTest : public ParticleSimulationTest
{
protected:
    void SetUp() override
    {
        ParticleSimulationTest::SetUp();
        // A camera at the origin looking down -z.
        ShadowCullCamera camera;
        camera.cameraToWorld.SetIdentity();
        camera.worldToCamera.SetIdentity();
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
        camera.worldToClip = camera.eyeViewProjections[0] = camera.eyeViewProjections[1] = projection;
        camera.nearClip = camera.projectionNear = 1.0f;
        camera.farClip = camera.projectionFar = 100.0f;
        camera.pixelWidth = camera.pixelHeight = 100.0f;
        SetupShadowCullData(camera, nullptr, 50.0f, false, m_Cull);
        // The plane passes through the camera with its normal along the view, so a point's
        // distance to it is its depth: 10 for the particles MakeLit places.
        m_Depth.plane = Plane(m_Cull.cameraForward, -Dot(m_Cull.cameraForward, m_Cull.cameraPosition));
    }
    Light* MakePrefab(int32_t type)
    {
        // The list of class names ends with a null pointer.
        const char* classes[] = {"Transform", "Light", nullptr};
        GameObject* gameObject = CreateGameObjectFromList("Prefab", true, 0, classes);
        m_Objects.push_back(gameObject);
        Light* light = gameObject->FindComponent<Light>();
        light->SetType(type);
        light->SetRange(2.0f);
        return light;
    }
    // count particles of size 1 in front of the camera, every one lit.
    ParticleSystem& MakeLit(size_t count, Light* prefab)
    {
        ParticleSystem& system = MakePlaying();
        system.GetSettings().simulationSpace = kSimulationSpaceWorld;
        LightsModule& lights = system.GetModules().LightsModule_;
        lights.enabled = true;
        lights.light = prefab;
        ParticleBuffer& buffer = system.GetParticles();
        // The light bits are switched on before the resize and grown after it, so that a bit
        // exists for each index the loop sets.
        buffer.SetUsesLightBits(true);
        buffer.Resize(count);
        buffer.lightBits.GrowTo(count);
        for (size_t i = 0; i < count; ++i)
        {
            for (int a = 0; a < 3; ++a)
                buffer.position[a][i] = buffer.velocity[a][i] = buffer.animatedVelocity[a][i] = 0.0f;
            // Particle i sits at x = i - 2 and 10 units deep, so five particles span -2 to 2. A 60
            // degree view reaches about 5.8 units to each side at that depth, so all of them are
            // in sight.
            buffer.position[0][i] = float(i) - 2.0f;
            buffer.position[2][i] = -10.0f;
            buffer.size[0][i] = 1.0f;
            buffer.color[i] = ColorRGBA32(255, 255, 255, 255);
            buffer.agePercent[i] = 0.0f;
            buffer.invStartLifetime[i] = 1.0f;
            buffer.randomSeed[i] = uint32_t(i);
            buffer.lightBits.Set(i, true);
        }
        return system;
    }
    static void Place(ParticleSystem& system)
    {
        ParticleUpdateContext context(system, system.GetSettings(), system.GetState());
        LightsModule& lights = system.GetModules().LightsModule_;
        // This comes before Update because a changed prefab recycles the active lights, which has
        // to happen before lights are placed for the current particles.
        lights.UpdateLightPrefab();
        lights.Update(context, system.GetParticles(), system.GetLightsSource());
    }
    static std::vector<const ParticleLight*> Active(const LightsModule& lights)
    {
        std::vector<const ParticleLight*> out;
        // The list grows at its front, so walking it from the back gives the lights in particle
        // order, and the last element of the result is the list's front.
        lights.ForEachFromBack(lights.activeLights, [&](const ParticleLight& light) { out.push_back(&light); });
        return out;
    }
    ShadowCullData m_Cull;
    LightDepthPlane m_Depth;
};

TEST_F(ParticleLightsTest, EvenRatiosCountAcrossEmissionsAndRatioOneAtRandomLightsAll)
{
    ParticleSystem& system = MakeLit(3, nullptr);
    ParticleBuffer& buffer = system.GetParticles();
    LightsModule& lights = system.GetModules().LightsModule_;
    lights.randomDistribution = false;
    lights.ratio = 0.25f;
    // Each particle adds 0.25 to a running sum and is lit when the sum reaches 1. Particles 0 to 2
    // bring it to 0.75 and none is lit, which also clears the bits MakeLit had set.
    lights.SelectParticles(buffer, 0, 3);
    buffer.Resize(9);
    buffer.lightBits.GrowTo(9);
    // The sum carries over from the first call, so the first particle here, index 3, completes it.
    // Index 7 completes the next one. A sum restarted at 0 would light 6 instead of 3 and 7.
    lights.SelectParticles(buffer, 3, 6);
    std::vector<size_t> lit;
    for (size_t i = 0; i < 9; ++i)
        if (buffer.lightBits.Test(i))
            lit.push_back(i);
    EXPECT_EQ(lit, (std::vector<size_t>{3, 7}));

    lights.randomDistribution = true;
    lights.ratio = 1.0f;
    lights.SelectParticles(buffer, 0, 9);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_TRUE(buffer.lightBits.Test(i)) << i;
    lights.ratio = 0.0f;
    lights.SelectParticles(buffer, 0, 9);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_FALSE(buffer.lightBits.Test(i)) << i;
}

TEST_F(ParticleLightsTest, LightsArePooledAndOneACameraHoldsIsNeverReused)
{
    Light* prefab = MakePrefab(kLightPoint);
    ParticleSystem& system = MakeLit(3, prefab);
    LightsModule& lights = system.GetModules().LightsModule_;
    Place(system);
    std::vector<const ParticleLight*> first = Active(lights);
    ASSERT_EQ(first.size(), 3u);
    // Particle 1 was placed at x = 1 - 2 = -1, and its range is the prefab's 2 times its size of
    // 1.
    EXPECT_NEAR(first[1]->data->GetPosition().x, -1.0f, 1e-6f) << "read from the back: particle order";
    EXPECT_FLOAT_EQ(first[1]->data->m_Range, 2.0f);
    Place(system);
    EXPECT_EQ(Active(lights), first) << "a steady count reuses every light";

    first[0]->data->AddRef(); // a camera still holds it
    Place(system);
    const std::vector<const ParticleLight*> next = Active(lights);
    // The held light waits on the spare list while a fourth is made in its place: 3 active and 1
    // spare.
    EXPECT_EQ(lights.CountLights(lights.activeLights) + lights.CountLights(lights.spareLights), 4u);
    for (const ParticleLight* light : next)
        EXPECT_NE(light, first[0]);
    // Gives back the reference taken above, so the count is balanced before the pool is recycled.
    first[0]->data->Release();

    // Another prefab recycles every light at once.
    lights.light = MakePrefab(kLightPoint);
    lights.UpdateLightPrefab();
    EXPECT_EQ(lights.CountLights(lights.activeLights), 0u);
    EXPECT_EQ(lights.CountLights(lights.spareLights), 4u);
}

TEST_F(ParticleLightsTest, OrientedLightsAtRestLookAlongTheImageOfXAndAFlatEmitterHasAlmostNoRange)
{
    ParticleSystem& system = MakeLit(1, MakePrefab(kLightSpot));
    system.GetSettings().simulationSpace = kSimulationSpaceLocal;
    // A quarter turn about z: x goes to y.
    Matrix4x4f& m = system.GetState().localToWorld;
    m.SetIdentity();
    // Rows come first in Get, so column 0 becomes (0, 1, 0), the image of x, and column 1 becomes
    // (-1, 0, 0), the image of y.
    m.Get(0, 0) = m.Get(1, 1) = 0.0f;
    m.Get(1, 0) = 1.0f;
    m.Get(0, 1) = -1.0f;
    system.GetState().emitterScale = Vector3f(1.0f, 0.0f, 1.0f);
    Place(system);
    const std::vector<const ParticleLight*> active = Active(system.GetModules().LightsModule_);
    ASSERT_EQ(active.size(), 1u);
    const Vector3f forward = active[0]->data->GetForward();
    EXPECT_NEAR(forward.y, 1.0f, 1e-5f);
    // The zero in the emitter scale counts as 0.00001, which leaves a range of 0.00002 and not 0.
    // The tolerance is far below that value, so an exact 0 would fail.
    EXPECT_NEAR(active[0]->data->m_Range, 2.0f * 0.00001f, 1e-9f);
}

TEST_F(ParticleLightsTest, AtMostMaxLightsVisibleLightsAreSubmitted)
{
    Light* prefab = MakePrefab(kLightPoint);
    ParticleSystem& system = MakeLit(5, prefab);
    LightsModule& lights = system.GetModules().LightsModule_;
    Place(system);
    struct Case
    {
        int maxLights;
        size_t submitted;
    };
    // A limit of 0 lets all five lights through, as does a limit of 9, which is above the number
    // there is.
    for (const Case& c : {Case{2, 2}, Case{0, 5}, Case{9, 5}})
    {
        lights.maxLights = c.maxLights;
        ActiveLights out;
        int32_t count = 0;
        lights.SubmitLights(m_Depth, m_Cull, out, count, kLightPoint);
        ASSERT_EQ(out.Size(), c.submitted) << c.maxLights;
        EXPECT_EQ(size_t(count), c.submitted);
        if (c.maxLights == 2)
        {
            const std::vector<const ParticleLight*> active = Active(lights);
            EXPECT_EQ(out[0].lightData, active.back()->data) << "the list's front first";
            // One reference belongs to the pool and one to the submitted list, which is what keeps
            // the light from being reused while a camera still needs it.
            EXPECT_EQ(out[0].lightData->GetRefCount(), 2);
        }
        ActiveLights spots;
        lights.SubmitLights(m_Depth, m_Cull, spots, count, kLightSpot);
        EXPECT_EQ(spots.Size(), 0u) << "only the prefab's type";
    }
}
} // namespace

/*
 * Checks how surroundings become light for the solver: six face images reduced to an ambient
 * probe, faces converted to linear colour, and the ambient settings sent on as an environment of
 * six colours. The fixture installs its own global settings and a manager, then the tests change
 * the settings, call the update and look at what the update manager holds. An update compares a
 * hash of the settings with the last one, so it sends only after a change or an invalidation, and
 * the zero hash stands for no environment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GIEnvironment.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Tests/GITestSupport.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/Tests/LightTestSupport.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
void RegisterEnvironmentClasses(TypeRegistry& registry)
{
    RegisterLightTestClasses(registry);
    RegisterMissingTestClasses(registry, {{"LightmapSettings", &LightmapSettings::RegisterClass},
                                          {"LightProbes", &LightProbes::RegisterClass},
                                          {"Texture", &Texture::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass}});
}
// Constructed during static initialisation, so the registration is in place before a test produces
// one of these objects.
const TypeSystemTestRegistration s_Registration(&RegisterEnvironmentClasses);

constexpr int kFace = 64;

// Six float faces, each filled with its own colour.
struct Faces
{
    std::vector<float> texels[6];
    // Each image points into the texels of the same face, so this object must not be copied: the
    // copy's images would still refer to the original.
    GIFaceImage images[6];
    explicit Faces(const float (&colours)[6][3])
    {
        for (int f = 0; f < 6; ++f)
        {
            texels[f].resize(size_t(kFace) * kFace * 4);
            for (size_t i = 0; i < size_t(kFace) * kFace; ++i)
                for (int c = 0; c < 4; ++c)
                    texels[f][4 * i + size_t(c)] = c < 3 ? colours[f][c] : 1.0f;
            images[f] = GIFaceImage{texels[f].data(), true};
        }
    }
};

TEST(SkyboxAmbientProbeTest, UniformWhiteIsOneInTheConstantTermOnly)
{
    const float white[6][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    const Faces faces(white);
    SphericalHarmonicsL2 sh;
    // The result is scaled so that a uniform 1 gives exactly 1 in the constant term. The other
    // eight terms cancel over the whole sphere, and the tolerance covers the sum over separate
    // texels.
    ProjectFacesToAmbientProbe(faces.images, kFace, false, sh);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(sh.GetCoefficient(c, 0), 1.0f, 1e-4f) << c;
        for (int k = 1; k < 9; ++k)
            EXPECT_NEAR(sh.GetCoefficient(c, k), 0.0f, 1e-4f) << c << " " << k;
    }
}

TEST(SkyboxAmbientProbeTest, OneLitFaceIsASixthAndLeansTowardsIt)
{
    // Only +Y is white: a sixth of the sphere. Coefficient 1 (basis -0.49 y,
    // normalised by -0.33) comes out positive; x and z stay balanced.
    const float upOnly[6][3] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const Faces faces(upOnly);
    SphericalHarmonicsL2 sh;
    ProjectFacesToAmbientProbe(faces.images, kFace, false, sh);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(sh.GetCoefficient(c, 0), 1.0f / 6.0f, 1e-4f);
        EXPECT_GT(sh.GetCoefficient(c, 1), 0.1f);
        EXPECT_NEAR(sh.GetCoefficient(c, 2), 0.0f, 1e-4f);
        EXPECT_NEAR(sh.GetCoefficient(c, 3), 0.0f, 1e-4f);
    }
}

TEST(SkyboxAmbientProbeTest, NoMaterialGivesZeroAndFails)
{
    SphericalHarmonicsL2 sh;
    // Starts from a value other than zero, to show that a failure clears the result rather than
    // leaving it as it was.
    sh.sh[0] = 5.0f;
    EXPECT_FALSE(ComputeSkyboxAmbientProbe(nullptr, sh));
    EXPECT_EQ(sh, SphericalHarmonicsL2());
}

TEST(GIEnvironmentFaceTest, ConvertsInLinearOrGammaSpaceAndKeepsValuesAboveOne)
{
    const float texel[4] = {0.5f, 2.0f, 0.0f, 0.25f};
    // Room for two faces of one texel. The third argument picks the face, so 1 writes elements 4
    // to 7 and 0 writes elements 0 to 3.
    float buffer[4 * 2] = {};
    ConvertFaceToGIEnvironment(GIFaceImage{texel, true}, 1, 1, 1.0f, true, buffer);
    // The texel's 0.5 is taken as a gamma value and becomes 0.214. Above one the plain 2.2 power
    // applies, so 2 becomes about 4.59, and the texel's alpha of 0.25 is replaced by 1.
    EXPECT_NEAR(buffer[4], 0.21404f, 1e-4f);
    EXPECT_NEAR(buffer[5], std::pow(2.0f, 2.2f), 1e-4f); // the power rule, not clamped
    EXPECT_EQ(buffer[6], 0.0f);
    EXPECT_EQ(buffer[7], 1.0f);
    // Off: the intensity scales the gamma value (linear 0.5 at intensity 2 is gamma 0.7354 x 2).
    ConvertFaceToGIEnvironment(GIFaceImage{texel, true}, 1, 0, 2.0f, false, buffer);
    // In numbers, 2 x 0.7354 is 1.4707, and that to the power of 2.2 is about 2.34.
    EXPECT_NEAR(buffer[0], std::pow(2.0f * 0.735357f, 2.2f), 1e-3f);
}

// Realtime lightmaps on, fresh render settings, a manager with an update
// manager and no systems (all put back on tear-down).
class GIEnvironmentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slots are saved first, and the new settings are in them before the manager is made,
        // so it starts out under the settings of this test.
        m_PreviousLightmaps = GlobalManagerSlots::GetManager(kLightmapSettingsSlot);
        m_PreviousRender = GlobalManagerSlots::GetManager(kRenderSettingsSlot);
        m_Lightmaps = Object::Produce<LightmapSettings>();
        m_Render = Object::Produce<RenderSettings>();
        m_Render->Reset();
        GlobalManagerSlots::SetManager(kLightmapSettingsSlot, m_Lightmaps);
        GlobalManagerSlots::SetManager(kRenderSettingsSlot, m_Render);
        m_Manager = std::make_unique<EnlightenRuntimeManager>();
        m_Manager->RecreateUpdateManager();
        // Sent() dereferences the update manager. A fatal failure here skips the test body, while
        // TearDown still runs.
        ASSERT_NE(m_Manager->GetUpdateManager(), nullptr);
    }
    void TearDown() override
    {
        // The manager goes while its settings are still in place. The slots then get their old
        // managers back before the objects are destroyed, so they do not point at freed settings.
        m_Manager.reset();
        GlobalManagerSlots::SetManager(kLightmapSettingsSlot, m_PreviousLightmaps);
        GlobalManagerSlots::SetManager(kRenderSettingsSlot, m_PreviousRender);
        DestroyObjectInstance(m_Lightmaps);
        DestroyObjectInstance(m_Render);
    }
    // Null means that the solver has no environment. The update manager owns the result, so ask
    // again after each update instead of keeping the pointer.
    const Enlighten::EnvironmentCube* Sent() const { return m_Manager->GetUpdateManager()->GetEnvironment(); }

    // Declared before the manager, so it is built first and destroyed last and covers the
    // manager's whole life.
    GITestSupport::KitAllocatorScope m_Kit;
    LightmapSettings* m_Lightmaps = nullptr;
    RenderSettings* m_Render = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;

private:
    Object* m_PreviousLightmaps = nullptr;
    Object* m_PreviousRender = nullptr;
};

TEST_F(GIEnvironmentFixture, BlackTrilightIsSentAndBlackFlatSkyClearsIt)
{
    m_Render->m_AmbientMode = kAmbientTrilight;
    m_Render->m_AmbientSkyColor = m_Render->m_AmbientEquatorColor = m_Render->m_AmbientGroundColor =
        ColorRGBA(0, 0, 0, 1);
    // A black trilight still counts as an environment and is sent as six black faces.
    EXPECT_NE(ComputeGIEnvironmentHash(), Hash128());
    UpdateGIEnvironment(*m_Manager);
    ASSERT_NE(Sent(), nullptr);
    for (const auto& face : Sent()->faces)
        EXPECT_EQ(face[0] + face[1] + face[2], 0.0f);

    m_Render->m_AmbientMode = kAmbientFlat;
    // A black flat sky gives the zero hash, and the next update then removes what was sent before.
    EXPECT_EQ(ComputeGIEnvironmentHash(), Hash128());
    UpdateGIEnvironment(*m_Manager);
    EXPECT_EQ(Sent(), nullptr);
}

TEST_F(GIEnvironmentFixture, TrilightFacesTakeTheirColoursInLinearSpace)
{
    m_Render->m_AmbientMode = kAmbientTrilight;
    m_Render->m_AmbientSkyColor = ColorRGBA(1, 0, 0, 1);
    m_Render->m_AmbientEquatorColor = ColorRGBA(0, 0.5f, 0, 1);
    m_Render->m_AmbientGroundColor = ColorRGBA(0, 0, 2, 1); // clamped to 1
    UpdateGIEnvironment(*m_Manager);
    ASSERT_NE(Sent(), nullptr);
    EXPECT_FLOAT_EQ(Sent()->faces[2][0], 1.0f);                                // +Y: the sky
    EXPECT_FLOAT_EQ(Sent()->faces[3][2], 1.0f);                                // -Y: the ground
    // The equator colour passes through 8 bits: 0.5 x 255 is 127.5, rounded to 128, so the face
    // holds the linear value of 128 / 255 and not of 0.5.
    EXPECT_NEAR(Sent()->faces[0][1], GammaToLinearSpace(128 / 255.0f), 1e-6f); // +X: the equator
    // Face 5 lies on the horizon like face 0 and takes the same equator colour.
    EXPECT_FLOAT_EQ(Sent()->faces[5][1], Sent()->faces[0][1]);
}

TEST_F(GIEnvironmentFixture, AnUnchangedHashSendsNothingUntilInvalidated)
{
    m_Render->m_AmbientMode = kAmbientFlat;
    m_Render->m_AmbientSkyColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1);
    UpdateGIEnvironment(*m_Manager);
    ASSERT_NE(Sent(), nullptr);
    m_Manager->GetUpdateManager()->ClearEnvironment(); // stands for a solver that lost it
    // The settings have not changed, so the manager's remembered hash still matches and the update
    // sends nothing, although the solver's copy is gone.
    UpdateGIEnvironment(*m_Manager);
    EXPECT_EQ(Sent(), nullptr);
    // Forgets the remembered hash, so the same colours count as new and are sent again.
    m_Manager->InvalidateGIEnvironment();
    UpdateGIEnvironment(*m_Manager);
    ASSERT_NE(Sent(), nullptr);
    // The flat colour is not rounded to 8 bits as the trilight equator is, and the small tolerance
    // would tell 0.5 from 128 / 255.
    EXPECT_NEAR(Sent()->faces[4][0], GammaToLinearSpace(0.5f), 1e-6f);

    // Realtime lightmaps off: nothing to send, the environment goes.
    m_Lightmaps->GetGISettings().m_EnableRealtimeLightmaps = false;
    UpdateGIEnvironment(*m_Manager);
    EXPECT_EQ(Sent(), nullptr);
}

TEST_F(GIEnvironmentFixture, TheHashFollowsModeColoursAndIntensityOnly)
{
    m_Render->m_AmbientMode = kAmbientTrilight;
    // Kept as the reference for the comparisons below, which change one setting after another
    // without going back.
    const Hash128 trilight = ComputeGIEnvironmentHash();
    m_Render->m_AmbientIntensity = 3.0f; // not part of a colour environment
    EXPECT_EQ(ComputeGIEnvironmentHash(), trilight);
    // One channel of one of the three colours is enough to change the hash.
    m_Render->m_AmbientGroundColor.r += 0.25f;
    EXPECT_NE(ComputeGIEnvironmentHash(), trilight);
    m_Render->m_AmbientMode = kAmbientFlat;
    EXPECT_NE(ComputeGIEnvironmentHash(), trilight);
}
} // namespace

// The ParticleSystemRenderer's script calls: its stored settings, trail
// material, meshes and vertex streams, read back from both sides.
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "modules/ParticleSystem/Tests/ParticleBindingCaseRunner.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
// Drives named script methods against native renderers: a test builds its objects here, passes
// them over, compares the text that comes back and then looks at the native fields itself.
// Whatever MakeAsset makes belongs to the fixture, not to the test.
class ParticleRendererBindingTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        // A fatal failure leaves SetUp at once and gtest skips the test body, so no case runs
        // without a script runtime.
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        ParticleSystemTest::SetUp();
    }
    void TearDown() override
    {
        ParticleSystemTest::TearDown();
        // Runs after the base's teardown, so meshes and materials are still alive while the base
        // takes its own objects down.
        for (Object* object : m_Assets)
            DestroyObjectInstance(object);
    }
    template <class T> T& MakeAsset(const char* name)
    {
        T& asset = *Object::Produce<T>();
        asset.SetName(name);
        m_Assets.push_back(&asset);
        return asset;
    }
    // A named mesh of one triangle.
    Mesh& MakeMesh(const char* name)
    {
        Mesh& mesh = MakeAsset<Mesh>(name);
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const uint32_t indices[3] = {0, 1, 2};
        // Vertices go in before the triangle, whose indices refer to positions 0 to 2.
        mesh.SetVertices(positions, 3);
        mesh.SetTrianglesImpl(indices, 3, -1, true);
        return mesh;
    }
    static std::string Run(const char* method, std::initializer_list<Object*> arguments)
    {
        return RunParticleBindingCase(method, arguments);
    }
    static ParticleSystemRenderer& RendererOf(ParticleSystem& system)
    {
        return *system.GetGameObject()->FindComponent<ParticleSystemRenderer>();
    }

    std::vector<Object*> m_Assets;
};

TEST_F(ParticleRendererBindingTest, SettingsTrailMaterialAndMeshesAreStoredAsTheScriptGivesThem)
{
    ParticleSystemRenderer& renderer = RendererOf(MakeSystem());
    Mesh& a = MakeMesh("A");
    Mesh& b = MakeMesh("B");
    // The starting count against which the report's "slots 2" is read.
    renderer.SetMaterialCount(1);
    EXPECT_EQ(Run("RendererSettings", {&renderer, &a, &b, &MakeAsset<Material>("Trail")}),
              "settings Stretch YoungestInFront Facing 3 0.5 0.25 -2 -1 7 1.5 123\n"
              "any mode 9\n"
              "trail none Trail slots 2\n"
              "meshes 2 got 3 null A B\n"
              "mesh B count 3\n"
              "cut 1\n"
              "null meshes meshes\n");
    // The last SetMeshes kept one slot: mesh A resolved in slot 0.
    EXPECT_EQ(renderer.resolvedMeshes[0], &a);
    // Both A and B were in the list earlier in the report, so an empty slot 1 shows that a shorter
    // list leaves no old mesh behind.
    EXPECT_EQ(renderer.resolvedMeshes[1], nullptr);
    EXPECT_EQ(renderer.m_RenderMode, 9);
}

TEST_F(ParticleRendererBindingTest, TheStreamListIsReadAndWrittenAndTurnsCustomStreamsOn)
{
    ParticleSystemRenderer& renderer = RendererOf(MakeSystem());
    // Must be off to begin with, or the check after the script case would prove nothing.
    ASSERT_FALSE(renderer.m_UseCustomVertexStreams);
    EXPECT_EQ(Run("RendererStreams", {&renderer}), "default Position,Normal,Color,UV0\n"
                                                   "set 4 Position,Color,Center,Size1\n"
                                                   "empty Position\n"
                                                   "no position 2\n");
    EXPECT_TRUE(renderer.m_UseCustomVertexStreams);
    // The script reads two streams ("no position 2") where the native list holds just Color and
    // the end mark: Position is not stored but added on reading, which is also why an empty list
    // reads as "Position".
    EXPECT_EQ(renderer.m_VertexStreams[0], kVertexStreamColor);
    EXPECT_EQ(renderer.m_VertexStreams[1], kVertexStreamEnd);
}
} // namespace

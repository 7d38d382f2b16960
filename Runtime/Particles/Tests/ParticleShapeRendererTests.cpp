#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

// Shapes that emit from a renderer's mesh: the skinned renderer's posed
// vertices and the colours of the renderer's materials.
namespace
{
const TypeSystemTestRegistration s_RendererClasses(
    [](TypeRegistry& registry) {
        RegisterMissingTestClasses(registry, {{"Mesh", &Mesh::RegisterClass},
                                              {"Renderer", &Renderer::RegisterClass},
                                              {"SkinnedMeshRenderer", &SkinnedMeshRenderer::RegisterClass}});
    });

class ParticleShapeRendererTest : public ParticleSimulationTest
{
protected:
    void SetUp() override
    {
        ParticleSimulationTest::SetUp();
        m_Saved = GetGfxDevice();
        SetGfxDeviceForThread(&m_Null);
    }
    void TearDown() override
    {
        ParticleSimulationTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroyObjectInstance(mesh);
        SetGfxDeviceForThread(m_Saved);
    }
    GameObject& MakeObject(const char* name, const char* component = nullptr)
    {
        const char* classes[] = {"Transform", component, nullptr};
        GameObject* gameObject = CreateGameObjectFromList(name, true, 0, classes);
        m_Objects.push_back(gameObject);
        return *gameObject;
    }
    Mesh& Keep(Mesh* mesh)
    {
        m_Meshes.push_back(mesh);
        return *mesh;
    }
    // A unit quad in the xy plane whose lower edge follows bone 0 and upper
    // edge bone 1, both bound where they start.
    Mesh& SkinnedQuad()
    {
        Mesh& mesh = Keep(Object::Produce<Mesh>());
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetVertices(positions, 4);
        mesh.SetTrianglesImpl(indices, 6, -1, true);
        BoneInfluence skin[4];
        for (int v = 0; v < 4; ++v)
        {
            skin[v].weight[0] = 1.0f;
            skin[v].boneIndex[0] = v < 2 ? 0 : 1;
        }
        EXPECT_TRUE(mesh.SetBoneWeights(skin, 4));
        Matrix4x4f identity;
        identity.SetIdentity();
        const Matrix4x4f bindPoses[2] = {identity, identity};
        mesh.SetBindPoses(bindPoses, 2);
        return mesh;
    }
    Transform& MakeBone(const Vector3f& position)
    {
        Transform& bone = *MakeObject("Bone").GetTransform();
        bone.SetLocalPosition(position);
        return bone;
    }

    NullGfxDevice m_Null{kMemGfxDevice};
    GfxDevice* m_Saved = nullptr;
    std::vector<Mesh*> m_Meshes;
};

TEST_F(ParticleShapeRendererTest, ASkinnedRendererShapeEmitsFromThePosedVertices)
{
    Mesh& mesh = SkinnedQuad();
    SkinnedMeshRenderer& renderer = *MakeObject("Skin", "SkinnedMeshRenderer").FindComponent<SkinnedMeshRenderer>();
    renderer.SetMesh(&mesh);
    ParticleSystem& system = MakePlaying();
    ShapeModule& shape = system.GetModules().ShapeModule_;
    shape.enabled = true;
    shape.type = kShapeSkinnedMeshRenderer;
    shape.placementMode = 2;
    shape.m_SkinnedMeshRenderer = &renderer;

    // No bones: nothing is posed, so the shape keeps the mesh's own vertices.
    LogCapture log;
    shape.PrepareMeshData();
    EXPECT_EQ(log.Count("Bones do not match bindpose."), 1u);
    ASSERT_EQ(Emit(system, 64), 64);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR(system.GetParticles().position[2][i], 0.0f, 1e-4f);
    shape.ReleaseEmissionReferences();
    system.GetParticles().Resize(0);

    // The upper edge's bone lifts it two units: the posed quad rises along
    // z as y grows, where the bind pose lies flat.
    const Transform* bones[2] = {&MakeBone(Vector3f(0, 0, 0)), &MakeBone(Vector3f(0, 0, 2))};
    renderer.SetBones(bones, 2);
    shape.PrepareMeshData();
    ASSERT_EQ(Emit(system, 64), 64);
    const ParticleBuffer& buffer = system.GetParticles();
    float highest = 0.0f;
    for (size_t i = 0; i < 64; ++i)
    {
        const float y = buffer.position[1][i], z = buffer.position[2][i];
        EXPECT_NEAR(z, 2.0f * y, 1e-3f) << "particle " << i;
        highest = std::max(highest, z);
    }
    EXPECT_GT(highest, 1.0f);
    shape.ReleaseEmissionReferences();
}
} // namespace

/*
 * Builds a quad skinned to two bones and checks where particles start on it and which colour each
 * submesh hands to the shape. The posing test brackets each batch of particles with
 * PrepareMeshData, which takes the mesh data, and ReleaseEmissionReferences, which gives it up
 * again. The colour test needs no particles and calls ResolveMeshSource on a bare shape module.
 * Meshes, shaders and materials pass through Keep, which leaves their destruction to the fixture.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

// Shapes that emit from a renderer's mesh: the skinned renderer's posed
// vertices and the colours of the renderer's materials.
namespace
{
const TypeSystemTestRegistration s_RendererClasses(
    [](TypeRegistry& registry)
    {
        RegisterMissingTestClasses(registry, {{"Mesh", &Mesh::RegisterClass},
                                              {"Renderer", &Renderer::RegisterClass},
                                              {"SkinnedMeshRenderer", &SkinnedMeshRenderer::RegisterClass},
                                              {"Shader", &Shader::RegisterClass},
                                              {"Material", &Material::RegisterClass}});
    });

class ParticleShapeRendererTest : public ParticleSimulationTest
{
protected:
    void SetUp() override
    {
        ParticleSimulationTest::SetUp();
        // The shader state is process-wide. The fixture creates it only when there is none, and
        // remembers that, so teardown never destroys one it found in place.
        m_OwnGlobals = GetShaderGlobalState() == nullptr;
        if (m_OwnGlobals)
            CreateShaderGlobalState(false);
    }
    void TearDown() override
    {
        // The base teardown runs before the kept assets are destroyed, and the shader state goes
        // last, so it still exists while the shaders and materials are taken down.
        ParticleSimulationTest::TearDown();
        for (Object* object : m_Assets)
            DestroyObjectInstance(object);
        if (m_OwnGlobals)
            DestroyShaderGlobalState();
    }
    GameObject& MakeObject(const char* name, const char* component = nullptr)
    {
        // The list ends at its first null. Without a component the middle entry is that null and
        // the object gets only a Transform; with one, the last entry ends the list.
        const char* classes[] = {"Transform", component, nullptr};
        GameObject* gameObject = CreateGameObjectFromList(name, true, 0, classes);
        m_Objects.push_back(gameObject);
        return *gameObject;
    }
    // Hands the object to the fixture, which destroys it in TearDown, so a test must not destroy a
    // kept object itself.
    template <class T> T& Keep(T* object)
    {
        m_Assets.push_back(object);
        return *object;
    }
    // A material whose shader declares the given colour properties.
    Material& ColoredMaterial(std::initializer_list<std::pair<const char*, ColorRGBA>> colors)
    {
        ShaderText text = MakeSimpleShaderText("Test/Colored", "v", "f");
        for (const auto& [name, c] : colors)
            text.properties.push_back(MakeShaderProperty(name, kSerializedPropColor, c.r, c.g, c.b, c.a));
        Shader& shader = Keep(LoadTestShader(text));
        return Keep(Material::CreateMaterial(&shader, 0));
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
            // A single full weight ties each vertex to one bone: vertices 0 and 1 at y = 0 follow
            // bone 0, vertices 2 and 3 at y = 1 follow bone 1.
            skin[v].weight[0] = 1.0f;
            skin[v].boneIndex[0] = v < 2 ? 0 : 1;
        }
        EXPECT_TRUE(mesh.SetBoneWeights(skin, 4));
        Matrix4x4f identity;
        identity.SetIdentity();
        // Identity bind poses let a bone's own transform act directly on its vertices, so a bone
        // at (0, 0, 2) moves them by exactly that much.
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

    bool m_OwnGlobals = false;
    std::vector<Object*> m_Assets;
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
    // The mesh has two bind poses and the renderer no bones, which is reported once for the
    // preparation and does not stop the shape from emitting.
    EXPECT_EQ(log.Count("Bones do not match bindpose."), 1u);
    ASSERT_EQ(Emit(system, 64), 64);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR(system.GetParticles().position[2][i], 0.0f, 1e-4f);
    // Held mesh data is not taken anew by a later preparation, so it must be released here, or the
    // second batch would still use the unposed quad. The buffer is emptied as well because Emit
    // returns the total count, which has to be 64 again.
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
        // Height runs from 0 at y = 0 to 2 at y = 1, so a particle at y = 0.25 must lie at z =
        // 0.5.
        EXPECT_NEAR(z, 2.0f * y, 1e-3f) << "particle " << i;
        highest = std::max(highest, z);
    }
    // Particles that all sat on the lower edge would pass the slope check too; this makes sure
    // that some lie in the upper half.
    EXPECT_GT(highest, 1.0f);
    shape.ReleaseEmissionReferences();
}

TEST_F(ParticleShapeRendererTest, SubmeshColorsComeFromTheRenderersMaterials)
{
    Mesh& mesh = SkinnedQuad();
    mesh.SetSubMeshCount(2, false);
    const uint32_t lower[3] = {0, 1, 2}, upper[3] = {0, 2, 3};
    mesh.SetIndices32(lower, 3, 0, kPrimitiveTriangles, false);
    mesh.SetIndices32(upper, 3, 1, kPrimitiveTriangles, false);
    SkinnedMeshRenderer& renderer = *MakeObject("Skin", "SkinnedMeshRenderer").FindComponent<SkinnedMeshRenderer>();
    renderer.SetMesh(&mesh);
    // The tint is declared first and _Color second, so the red result below shows that the choice
    // goes by name and not by order of declaration.
    Material& both = ColoredMaterial({{"_TintColor", ColorRGBA(0, 0, 1, 1)}, {"_Color", ColorRGBA(1, 0, 0, 1)}});
    Material& tint = ColoredMaterial({{"_TintColor", ColorRGBA(0, 1, 0, 0.5f)}});
    renderer.SetMaterialCount(2);
    renderer.SetMaterialAtIndex(both.GetInstanceID(), 0);
    renderer.SetMaterialAtIndex(tint.GetInstanceID(), 1);

    ShapeModule shape;
    shape.type = kShapeSkinnedMeshRenderer;
    shape.m_SkinnedMeshRenderer = &renderer;
    shape.ResolveMeshSource();
    // The alpha of 0.5 becomes 127.5 on the byte scale and rounds up to 128.
    const ColorRGBA32 white(255, 255, 255, 255), red(255, 0, 0, 255), green(0, 255, 0, 128);
    ASSERT_EQ(shape.submeshColors.Size(), 2u);
    EXPECT_EQ(shape.submeshColors[0], red) << "_Color before _TintColor";
    EXPECT_EQ(shape.submeshColors[1], green);

    // One used submesh takes the colour of its own material.
    shape.m_UseMeshMaterialIndex = true;
    // The list shrinks to the one submesh in use, so its entry 0 now belongs to material 1. A
    // lookup by list position would wrongly give red.
    shape.m_MeshMaterialIndex = 1;
    shape.ResolveMeshSource();
    ASSERT_EQ(shape.submeshColors.Size(), 1u);
    EXPECT_EQ(shape.submeshColors[0], green);

    // A submesh past the renderer's materials is white.
    shape.m_UseMeshMaterialIndex = false;
    // Both submeshes are in use again, but the renderer has a material only for the first.
    renderer.SetMaterialCount(1);
    shape.ResolveMeshSource();
    ASSERT_EQ(shape.submeshColors.Size(), 2u);
    EXPECT_EQ(shape.submeshColors[0], red);
    EXPECT_EQ(shape.submeshColors[1], white);

    // The plain mesh shape has no renderer: white throughout.
    shape.type = kShapeMesh;
    // The renderer pointer stays set, so this also shows that the shape's type decides the source
    // and not whichever pointer is filled.
    shape.m_Mesh = &mesh;
    shape.ResolveMeshSource();
    ASSERT_EQ(shape.submeshColors.Size(), 2u);
    EXPECT_EQ(shape.submeshColors[0], white);
    EXPECT_EQ(shape.submeshColors[1], white);
}
} // namespace

/*
 * Runs the managed SkinnedMeshBindingCases against meshes built natively. The fixture makes a
 * weighted quad and an empty target, RunScriptCase hands their wrappers to the script side, and
 * the bake test then reads the vertices back from native memory, so the managed result is checked
 * without going through the bindings again.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Rendering/Mesh/Mesh.h"
#include "modules/Core/Tests/ScriptCaseSupport.h"

namespace
{
// A quad whose lower edge follows bone 0 and upper edge bone 1 (bind poses
// identity), with three blend-shape channels.
Mesh* NewSkinnedQuad()
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->SetName("Limb");
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetTrianglesImpl(indices, 6, -1, true);
    BoneInfluence skin[4];
    for (int v = 0; v < 4; ++v)
    {
        // Vertices 0 and 1 (y = 0) get bone 0 and vertices 2 and 3 (y = 1) bone 1, each at weight
        // 1, so moving one bone shifts its edge without blending.
        skin[v].weight[0] = 1.0f;
        skin[v].boneIndex[0] = v < 2 ? 0 : 1;
    }
    EXPECT_TRUE(mesh->SetBoneWeights(skin, 4));
    Matrix4x4f bindPoses[2];
    bindPoses[0].SetIdentity();
    bindPoses[1].SetIdentity();
    mesh->SetBindPoses(bindPoses, 2);
    mesh->GetBlendShapeDataForWriting().channels.resize(3);
    return mesh;
}

// Steps by the channel's stride, since vertices may hold more than a position. The index isn't
// checked, so callers make sure the vertex exists.
Vector3f PositionOf(const Mesh& mesh, uint32_t vertex)
{
    const VertexData& data = mesh.GetVertexData();
    Vector3f p;
    memcpy(&p, data.GetChannelPointer(kShaderChannelPosition) + size_t(vertex) * data.GetChannelStride(0), sizeof(p));
    return p;
}

class SkinnedMeshBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }
    void TearDown() override
    {
        DestroyObjectInstance(m_Skinned);
        DestroyObjectInstance(m_Target);
    }
    Mesh* m_Skinned = NewSkinnedQuad();
    Mesh* m_Target = Object::Produce<Mesh>();
};

TEST_F(SkinnedMeshBindingsTest, FieldsAndWeightsReachTheRenderer)
{
    RunScriptCase("SkinnedMeshBindingCases", "FieldsAndWeightsReachTheRenderer", {m_Skinned});
}

// Baking writes the posed vertices into the target; baking into the
// renderer's own mesh leaves it in its bind pose.
TEST_F(SkinnedMeshBindingsTest, BakeMeshTakesTheCurrentPose)
{
    RunScriptCase("SkinnedMeshBindingCases", "BakeMeshTakesTheCurrentPose", {m_Skinned, m_Target});
    // Fatal on purpose: the reads below index vertices 1 and 2. Vertex 2 goes from y = 1 to y = 3
    // with its bone.
    ASSERT_EQ(m_Target->GetVertexCount(), 4u);
    EXPECT_EQ(PositionOf(*m_Target, 1), Vector3f(1, 0, 0)) << "lower edge at the lower bone";
    EXPECT_EQ(PositionOf(*m_Target, 2), Vector3f(1, 3, 0)) << "upper edge lifted with the upper bone";
    EXPECT_EQ(PositionOf(*m_Skinned, 2), Vector3f(1, 1, 0));
    EXPECT_EQ(m_Target->GetSubMeshCount(), 1u);
}

TEST_F(SkinnedMeshBindingsTest, FiltersShareAndInstanceTheirMesh)
{
    RunScriptCase("SkinnedMeshBindingCases", "FiltersShareAndInstanceTheirMesh", {m_Skinned});
}
} // namespace

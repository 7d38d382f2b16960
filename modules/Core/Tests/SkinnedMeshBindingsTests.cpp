#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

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

// Runs a case of GameCode.SkinnedMeshBindingCases with the meshes' wrappers:
// an empty answer passes, "log:<text>" asks for that text in the log.
void RunCase(const char* name, Mesh* first, Mesh* second = nullptr)
{
    ManagedCall call("Game.dll", "GameCode", "SkinnedMeshBindingCases", name);
    ASSERT_FALSE(call.method.IsNull()) << name;
    call.AddObject(GetScriptingWrapper(first));
    if (second != nullptr)
        call.AddObject(GetScriptingWrapper(second));
    LogCapture log;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    ASSERT_EQ(exception, nullptr) << name;
    const std::string answer = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
    ExpectCaseAnswer(answer, answer.rfind("log:", 0) == 0 ? log.Count(answer.substr(4).c_str()) : 0, name);
}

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
    RunCase("FieldsAndWeightsReachTheRenderer", m_Skinned);
}

// Baking writes the posed vertices into the target; baking into the
// renderer's own mesh leaves it in its bind pose.
TEST_F(SkinnedMeshBindingsTest, BakeMeshTakesTheCurrentPose)
{
    RunCase("BakeMeshTakesTheCurrentPose", m_Skinned, m_Target);
    ASSERT_EQ(m_Target->GetVertexCount(), 4u);
    EXPECT_EQ(PositionOf(*m_Target, 1), Vector3f(1, 0, 0)) << "lower edge at the lower bone";
    EXPECT_EQ(PositionOf(*m_Target, 2), Vector3f(1, 3, 0)) << "upper edge lifted with the upper bone";
    EXPECT_EQ(PositionOf(*m_Skinned, 2), Vector3f(1, 1, 0));
    EXPECT_EQ(m_Target->GetSubMeshCount(), 1u);
}

TEST_F(SkinnedMeshBindingsTest, FiltersShareAndInstanceTheirMesh)
{
    RunCase("FiltersShareAndInstanceTheirMesh", m_Skinned);
}
} // namespace

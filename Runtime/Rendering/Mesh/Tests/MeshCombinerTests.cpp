/*
 * Combines small quads and checks the vertices, indices, bounds, channels and bones of the result.
 * Each test wraps source meshes in CombineInstance records and passes them to CombineMeshes, whose
 * first flag decides between one merged submesh and one submesh per instance. Static batching
 * splits the work in two calls: the first creates the mesh with all vertices, and the second fills
 * in its indices. Refused or null inputs are checked through the captured log as well as the
 * target.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/Mesh/MeshCombiner.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"

using namespace MeshTestSupport;

namespace
{
using Indices = std::vector<uint32_t>;

CombineInstance Instance(Mesh* mesh)
{
    CombineInstance instance;
    instance.mesh = mesh;
    return instance;
}

TEST(MeshCombinerTest, MergingTwoQuadsShiftsTheSecond)
{
    MeshPtr a = NewQuad(), b = NewQuad(5), target = NewMesh();
    CombineInstance instances[2] = {Instance(a.get()), Instance(b.get())};
    CombineMeshes(instances, 2, *target, true, true);
    EXPECT_EQ(target->GetVertexCount(), 8u);
    ASSERT_EQ(target->GetSubMeshCount(), 1u);
    // The second quad's indices are raised by the four vertices before it, so 0, 1, 2 becomes 4,
    // 5, 6.
    EXPECT_EQ(Triangles(*target, 0), (Indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Vertex 5 is the second quad's vertex 1, at x = 5 + 1. Both quads together span x 0 to 6 and
    // y 0 to 1, hence centre and extent are both (3, 0.5, 0).
    EXPECT_EQ(Position(*target, 5), Vector3f(6, 0, 0));
    EXPECT_EQ(target->GetBounds(), AABB(Vector3f(3, 0.5f, 0), Vector3f(3, 0.5f, 0)));
}

TEST(MeshCombinerTest, MirroringReversesTheWindingAndNullInstancesKeepTheirSubmesh)
{
    MeshPtr a = NewQuad(), target = NewMesh();
    CombineInstance instances[3] = {Instance(a.get()), Instance(nullptr), Instance(a.get())};
    // A negative scale on one axis mirrors the quad, which would turn its faces around if the
    // index order stayed as it was.
    instances[2].transform.SetScale(Vector3f(-1, 1, 1));
    LogCapture log;
    CombineMeshes(instances, 3, *target, false, true);
    EXPECT_EQ(log.Count("Combine mesh instance 1 is null."), 1u);
    ASSERT_EQ(target->GetSubMeshCount(), 3u);
    // The null instance adds no vertices or indices but keeps its slot, so the submesh number
    // still equals the instance number.
    EXPECT_EQ(target->GetSubMesh(1).indexCount, 0u);
    // The quad's list 0, 1, 2, 0, 2, 3 is read backwards as 3, 2, 0, 2, 1, 0 and raised by 4, the
    // vertices of the first quad alone.
    EXPECT_EQ(Triangles(*target, 2), (Indices{7, 6, 4, 6, 5, 4}));
    EXPECT_EQ(Position(*target, 5), Vector3f(-1, 0, 0));
}

TEST(MeshCombinerTest, ChannelsAreFilledAndLightmapCoordinatesGenerated)
{
    MeshPtr withNormals = NewQuad();
    // This mesh has positions and one texture coordinate but no normals, so the merge has to
    // supply them.
    MeshPtr bare = NewMesh();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const float uv[6] = {0, 0, 1, 0, 0, 1};
    const uint32_t triangle[3] = {0, 1, 2};
    bare->SetVertices(positions, 3);
    bare->SetUV(0, uv, 2, 3);
    bare->SetTrianglesImpl(triangle, 3, -1, true);
    MeshPtr target = NewMesh();
    CombineInstance instances[2] = {Instance(bare.get()), Instance(withNormals.get())};
    instances[0].lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.25f, 0);
    CombineMeshes(instances, 2, *target, true, false);
    ASSERT_TRUE(target->GetVertexData().HasChannel(kShaderChannelTexCoord1));
    // Vertex 0 comes from the bare mesh and gets the fill value; vertex 3 is the quad's first and
    // keeps its own normal.
    EXPECT_EQ(ChannelVector3(*target, kShaderChannelNormal, 0), Vector3f(0, 1, 0));
    EXPECT_EQ(ChannelVector3(*target, kShaderChannelNormal, 3), Vector3f(0, 0, -1));
    const VertexData& data = target->GetVertexData();
    // One stride past the start is vertex 1, whose stored coordinate is (1, 0). Scale 0.5 and
    // offset (0.25, 0) turn it into (0.5 + 0.25, 0) = (0.75, 0).
    const float* uv1 = reinterpret_cast<const float*>(data.GetChannelPointer(kShaderChannelTexCoord1) +
                                                      data.GetChannelStride(kShaderChannelTexCoord1));
    EXPECT_EQ(uv1[0], 0.75f);
    EXPECT_EQ(uv1[1], 0.0f);
}

TEST(MeshCombinerTest, RefusalsLeaveTheTargetUnchanged)
{
    MeshPtr a = NewQuad(), target = NewQuad(3);
    CombineInstance self[2] = {Instance(a.get()), Instance(target.get())};
    LogCapture log;
    CombineMeshes(self, 2, *target, true, true);
    EXPECT_EQ(log.Count("Cannot combine into a mesh that is also in the CombineInstances input: "), 1u);
    // The target keeps the x = 3 it was built with, so the check comes before any vertex is
    // written.
    EXPECT_EQ(Position(*target, 0), Vector3f(3, 0, 0));

    // Two instances of 40000 vertices add up to 80000, which is refused with a second message
    // while the target keeps its four vertices.
    std::vector<Vector3f> many(40000);
    MeshPtr big = NewMesh();
    big->SetVertices(many.data(), many.size());
    CombineInstance twice[2] = {Instance(big.get()), Instance(big.get())};
    CombineMeshes(twice, 2, *target, true, true);
    EXPECT_EQ(target->GetVertexCount(), 4u);
    EXPECT_EQ(log.Messages().size(), 2u);
}

TEST(MeshCombinerTest, SkinsAreOffsetByTheBonesBeforeThem)
{
    MeshPtr a = NewQuad(), b = NewQuad(2), target = NewMesh();
    BoneInfluence skin[4];
    // Every vertex hangs fully on bone 1, so a shifted bone index shows up directly in the result.
    for (BoneInfluence& s : skin)
        s.weight[0] = 1, s.boneIndex[0] = 1;
    Matrix4x4f poses[2];
    a->SetBoneWeights(skin, 4);
    a->SetBindPoses(poses, 2);
    b->SetBoneWeights(skin, 4);
    b->SetBindPoses(poses, 2);
    a->SetRootBoneNameHash(77);
    a->GetBoneNameHashes().PushBack(1);
    a->GetBoneNameHashes().PushBack(2);
    CombineInstance instances[2] = {Instance(a.get()), Instance(b.get())};
    CombineMeshes(instances, 2, *target, true, true);
    ASSERT_EQ(target->GetSkin().Size(), 8u);
    EXPECT_EQ(target->GetSkin()[0].boneIndex[0], 1);
    // The first mesh brings two bind poses, so the second mesh's bone 1 becomes 1 + 2 = 3.
    EXPECT_EQ(target->GetSkin()[4].boneIndex[0], 3);
    EXPECT_EQ(target->GetBindPoses().Size(), 4u);
    EXPECT_EQ(target->GetBoneNameHashes()[1], 2u);
    // The second mesh has no bone name hashes. Its bones 2 and 3 still get entries, filled with 0,
    // so that the hashes stay in step with the bind poses.
    EXPECT_EQ(target->GetBoneNameHashes()[3], 0u);
    EXPECT_EQ(target->GetRootBoneNameHash(), 77u);
}
} // namespace

namespace
{
TEST(MeshCombinerTest, StaticBatchingHalvesUseBaseVertices)
{
    MeshPtr a = NewQuad(), b = NewQuad(2);
    CombineInstance instances[2] = {Instance(a.get()), Instance(b.get())};
    instances[1].transform.SetTranslate(Vector3f(0, 0, 5));
    // The returned mesh belongs to the caller, hence the owning pointer.
    MeshPtr batched(StaticBatchingCombineVertices(instances, 2, "Combined Mesh (root: scene)"));
    ASSERT_NE(batched, nullptr);
    EXPECT_STREQ(batched->GetName(), "Combined Mesh (root: scene)");
    EXPECT_EQ(batched->GetVertexCount(), 8u);
    // Vertex 4 is the second quad's first vertex, (2, 0, 0) moved by (0, 0, 5).
    EXPECT_EQ(Position(*batched, 4), Vector3f(2, 0, 5));
    // The base vertices are set against the instance order, which proves that the indices are
    // shifted by this field and not by a running vertex count.
    instances[0].baseVertex = 4;
    instances[1].baseVertex = 0;
    StaticBatchingCombineIndices(instances, 2, *batched);
    ASSERT_EQ(batched->GetSubMeshCount(), 2u);
    EXPECT_EQ(Triangles(*batched, 0), (Indices{4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(Triangles(*batched, 1), (Indices{0, 1, 2, 0, 2, 3}));
}
} // namespace

/*
 * Tests the mesh object itself: its defaults, the editing of vertices and indices, shared state,
 * normals, bounds, skin weights and blend shapes. Many tests start from the quad of
 * MeshTestSupport, whose four vertices and six 2-byte indices explain the counts, byte offsets and
 * channel masks expected here. Refused calls are often checked both by the return value and by the
 * message in a LogCapture created beforehand. State carries over within a test, so later steps
 * depend on the submeshes, skin or shapes set by earlier ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"

using namespace MeshTestSupport;

namespace
{
using Indices = std::vector<uint32_t>;

TEST(MeshDataModelTest, NewMeshDefaultsAndClear)
{
    MeshPtr mesh = NewMesh();
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(mesh->GetBounds(), AABB());
    EXPECT_EQ(mesh->GetChannelMask(), 0u);
    EXPECT_TRUE(mesh->IsReadable());
    EXPECT_EQ(mesh->GetMeshFlags(), uint32_t(kMeshVertexDataDirty | kMeshIndexDataDirty));

    MeshPtr quad = NewQuad();
    quad->SetSubMeshCount(3, false);
    const Matrix4x4f pose;
    // The bind pose and the bone name hash are there to show that Clear(true) removes vertices,
    // indices and extra submeshes but leaves the skeleton data alone.
    quad->SetBindPoses(&pose, 1);
    quad->GetBoneNameHashes().PushBack(7);
    quad->Clear(true);
    EXPECT_EQ(quad->GetSubMeshCount(), 1u);
    EXPECT_EQ(quad->GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(quad->GetVertexCount(), 0u);
    // 0xB has bits 0, 1 and 3 set: position, normal and first texture coordinates.
    EXPECT_EQ(quad->GetChannelMask(), 0xBu) << "the layout is kept";
    EXPECT_EQ(quad->GetBindPoses().Size(), 1u);
    EXPECT_EQ(quad->GetBoneNameHashes().Size(), 1u);
}

TEST(MeshDataModelTest, WritesCopyDataThatAJobHolds)
{
    MeshPtr mesh = NewQuad();
    // Acquiring adds a reference, so the state now has two users. SetVertices must give the mesh a
    // state of its own and write there, which leaves held with the old positions and a single
    // reference.
    MeshSharedState* held = mesh->AcquireSharedState();
    const Vector3f moved[4] = {{5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {5, 6, 5}};
    mesh->SetVertices(moved, 4);
    EXPECT_NE(&mesh->GetSharedState(), held);
    Vector3f first;
    memcpy(&first, held->vertexData.GetChannelPointer(0), sizeof(first));
    EXPECT_EQ(first, Vector3f(0, 0, 0)) << "the job's copy is unchanged";
    EXPECT_EQ(Position(*mesh, 0), Vector3f(5, 5, 5));
    EXPECT_EQ(held->GetRefCount(), 1);
    // This gives up the last reference to the old state, which the mesh no longer uses.
    held->Release();
}

// Freeing the processor's copy drops the vertex bytes and the indices but keeps the vertex count.
// A mesh with bone weights keeps both, laid out in two streams with the first texture coordinates
// in stream 1.
TEST(MeshDataModelTest, NonReadableMeshFreesItsCpuDataUnlessSkinned)
{
    MeshPtr plain = NewQuad();
    plain->UploadAndFreeCpuData(true);
    EXPECT_FALSE(plain->IsReadable());
    EXPECT_FALSE(plain->HasVertexData());
    EXPECT_EQ(plain->GetVertexCount(), 4u);
    EXPECT_TRUE(plain->GetSharedState().indexBuffer.Empty());

    MeshPtr skinned = NewQuad();
    BoneInfluence skin[4];
    for (BoneInfluence& b : skin)
        b.weight[0] = 1.0f;
    skinned->SetBoneWeights(skin, 4);
    skinned->UploadAndFreeCpuData(true);
    EXPECT_TRUE(skinned->HasVertexData());
    EXPECT_FALSE(skinned->GetSharedState().indexBuffer.Empty());
    EXPECT_EQ(skinned->GetVertexData().GetStream(1).channelMask, 1u << kShaderChannelTexCoord0)
        << "skinned meshes use the two-stream layout";
}

// 65535 vertices are accepted, while 65536 are refused and leave the mesh empty. Shrinking is
// allowed as long as the indices still refer to existing vertices.
TEST(MeshEditingTest, VertexCountLimitsAndShrinking)
{
    MeshPtr mesh = NewMesh();
    std::vector<Vector3f> many(65536);
    LogCapture log;
    EXPECT_FALSE(mesh->SetVertices(many.data(), many.size()));
    EXPECT_EQ(log.Count("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_TRUE(mesh->SetVertices(many.data(), 65535));
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);

    MeshPtr quad = NewQuad();
    const Vector3f three[3] = {};
    // The quad's second triangle is 0 2 3, so vertex 3 is in use and three vertices are too few.
    EXPECT_FALSE(quad->SetVertices(three, 3));
    EXPECT_EQ(log.Count("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced "
                        "by the triangles array."),
              1u);
    // With the triangle 0 1 2 alone the highest index is 2, and the same three vertices pass.
    const uint32_t small[3] = {0, 1, 2};
    quad->SetTrianglesImpl(small, 3, -1, true);
    EXPECT_TRUE(quad->SetVertices(three, 3));
}

TEST(MeshEditingTest, ChannelSettersCheckLengthsAndRemoveWithEmptyArrays)
{
    MeshPtr mesh = NewQuad();
    const Vector3f normals[3] = {};
    LogCapture log;
    // A wrong length is refused before anything is written, so the old normals remain.
    EXPECT_FALSE(mesh->SetNormals(normals, 3));
    EXPECT_EQ(log.Count("Mesh.normals is out of bounds. The supplied array needs to be the same size as the "
                        "Mesh.vertices array."),
              1u);
    EXPECT_EQ(ChannelVector3(*mesh, kShaderChannelNormal, 0), Vector3f(0, 0, -1));

    // An empty array removes the channel: the mask 0xB loses bit 3 and becomes 0x3.
    EXPECT_TRUE(mesh->SetUV(0, nullptr, 2, 0));
    EXPECT_EQ(mesh->GetChannelMask(), 0x3u);

    // Growing with byte colours: new vertices are white with zero normals.
    const ColorRGBA32 red[4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    mesh->SetColors32(red, 4);
    std::vector<Vector3f> six(6);
    mesh->SetVertices(six.data(), 6);
    DynamicArray<ColorRGBA32> colors(kMemTempAlloc);
    mesh->GetColors32(colors);
    ASSERT_EQ(colors.Size(), 6u);
    EXPECT_EQ(colors[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(colors[5], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(ChannelVector3(*mesh, kShaderChannelNormal, 5), Vector3f());
}

TEST(MeshIndicesTest, SetIndicesChecksAndMovesLaterSubmeshes)
{
    MeshPtr mesh = NewQuad();
    mesh->SetSubMeshCount(3, false);
    const uint32_t second[3] = {1, 2, 3};
    // Submesh 0 keeps the quad's six indices in bytes 0 to 11 and submesh 1 is still empty, so
    // submesh 2 starts at byte 12 for now.
    ASSERT_TRUE(mesh->SetIndices32(second, 3, 2, kPrimitiveTriangles, true));
    const uint32_t six[6] = {3, 2, 1, 0, 1, 2};
    // Six 2-byte indices go in at byte 12 and push submesh 2 up to byte 24. Its indices move with
    // it, as reading them back shows.
    ASSERT_TRUE(mesh->SetIndices32(six, 6, 1, kPrimitiveTriangles, true));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 24u);
    EXPECT_EQ(Triangles(*mesh, 2), (Indices{1, 2, 3}));
    // The vertex range comes from the indices: 3 2 1 0 1 2 spans vertices 0 to 3.
    EXPECT_EQ(mesh->GetSubMesh(1).firstVertex, 0u);
    EXPECT_EQ(mesh->GetSubMesh(1).vertexCount, 4u);

    LogCapture log;
    const uint32_t four[4] = {0, 1, 2, 3};
    EXPECT_FALSE(mesh->SetIndices32(four, 4, 0, kPrimitiveTriangles, true));
    EXPECT_EQ(log.Count("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."),
              1u);
    // Four indices are no multiple of 3 but make one quad, so the length check depends on the
    // topology.
    EXPECT_TRUE(mesh->SetIndices32(four, 4, 0, kPrimitiveQuads, true));
    EXPECT_FALSE(mesh->SetIndices32(four, 3, 5, kPrimitiveTriangles, true));
    EXPECT_EQ(log.Count("Failed setting triangles. Submesh index is out of bounds."), 1u);
    // Null is an error with a nonzero count. With count 0, as below, it empties the submesh.
    EXPECT_FALSE(mesh->SetIndices32(nullptr, 3, 0, kPrimitiveTriangles, true));
    EXPECT_EQ(log.Count("failed setting triangles. triangles is NULL"), 1u);

    EXPECT_TRUE(mesh->SetIndices32(nullptr, 0, 1, kPrimitiveTriangles, true));
    EXPECT_EQ(mesh->GetSubMesh(1).vertexCount, 0u);
    // Submesh 1 takes up no bytes now, so submesh 2 starts at the same offset.
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, mesh->GetSubMesh(1).firstByte);
}

TEST(MeshIndicesTest, OutOfRangeIndexReportsBothCounts)
{
    MeshPtr mesh = NewMesh();
    const Vector3f three[3] = {};
    mesh->SetVertices(three, 3);
    // Index 3 equals the vertex count and is thus the first invalid one. The submesh stays empty
    // after the refusal.
    const uint32_t indices[3] = {0, 1, 3};
    LogCapture log;
    EXPECT_FALSE(mesh->SetIndices32(indices, 3, 0, kPrimitiveTriangles, true));
    EXPECT_EQ(log.Count("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, "
                        "VertexCount: 3"),
              1u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
}

TEST(MeshIndicesTest, TrianglesOfEveryTopologyAndPrimitiveCounts)
{
    MeshPtr mesh = NewMesh();
    std::vector<Vector3f> positions(8);
    mesh->SetVertices(positions.data(), 8);
    const uint32_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    mesh->SetIndices32(quads, 8, 0, kPrimitiveQuads, true);
    // A quad a b c d is split into a b c and a c d.
    EXPECT_EQ(Triangles(*mesh, 0), (Indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    const uint32_t strip[5] = {0, 1, 1, 2, 3};
    mesh->SetIndices32(strip, 5, 0, kPrimitiveTriangleStrip, true);
    // 0 1 1 and 1 1 2 repeat an index and are dropped. 1 2 3 is the third window, an even position
    // counted from 0, so its order stays. The primitive count below is 5 - 2 = 3 because it
    // includes the dropped windows.
    EXPECT_EQ(Triangles(*mesh, 0), (Indices{1, 2, 3}));
    EXPECT_EQ(mesh->GetTotalPrimitiveCount(), 3u);
    // Four indices form two lines. Asking for triangles then logs an error and gives an empty
    // list, while GetIndices still returns the raw indices.
    mesh->SetIndices32(strip, 4, 0, kPrimitiveLines, true);
    LogCapture log;
    EXPECT_TRUE(Triangles(*mesh, 0).empty());
    EXPECT_EQ(log.Count("Failed getting triangles. Submesh topology is lines or points."), 1u);
    DynamicArray<uint32_t> raw(kMemTempAlloc);
    mesh->GetIndices(raw, 0);
    EXPECT_EQ(raw.Size(), 4u);

    MeshPtr quad = NewQuad();
    uint32_t triangle[3] = {};
    EXPECT_TRUE(quad->GetTriangle(1, triangle));
    EXPECT_EQ(Indices(triangle, triangle + 3), (Indices{0, 2, 3}));
    // The quad has triangles 0 and 1, so number 2 is the first past the end.
    EXPECT_FALSE(quad->GetTriangle(2, triangle));
}

TEST(MeshIndicesTest, SubMeshCountCutsTheIndexBuffer)
{
    MeshPtr mesh = NewQuad();
    mesh->SetSubMeshCount(3, false);
    const uint32_t tri[3] = {0, 1, 2};
    mesh->SetIndices32(tri, 3, 1, kPrimitiveTriangles, true);
    mesh->SetIndices32(tri, 3, 2, kPrimitiveTriangles, true);
    // 6 + 3 + 3 = 12 indices at two bytes each. Dropping the last submesh takes its 6 bytes with
    // it, and without submeshes the buffer is empty.
    EXPECT_EQ(mesh->GetSharedState().indexBuffer.Size(), 24u);
    mesh->SetSubMeshCount(2, false);
    EXPECT_EQ(mesh->GetSharedState().indexBuffer.Size(), 18u);
    mesh->SetSubMeshCount(0, false);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0u);
    EXPECT_TRUE(mesh->GetSharedState().indexBuffer.Empty());
}

TEST(MeshNormalsTest, RecalculatedNormalsAreAreaWeighted)
{
    MeshPtr mesh = NewMesh();
    // Two triangles sharing the edge 0-1: one in the xy plane (area 1), one in the xz plane (area 0.5).
    const Vector3f positions[4] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    mesh->SetVertices(positions, 4);
    // The cross product of two edges is twice as long as the triangle's area, which gives the
    // weighting. For 0 1 2 it is (2, 0, 0) x (0, 1, 0) = (0, 0, 2), and for 1 0 3 it is (0, -2,
    // 0). Vertices 0 and 1 get the sum of both, vertex 2 the first alone.
    const uint32_t indices[6] = {0, 1, 2, 1, 0, 3};
    mesh->SetTrianglesImpl(indices, 6, -1, true);
    // No normals exist yet, so RecalculateNormals has to add the channel as well as fill it.
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kShaderChannelNormal));
    mesh->RecalculateNormals();
    ASSERT_TRUE(mesh->GetVertexData().HasChannel(kShaderChannelNormal));
    // (0, 0, 2) + (0, -2, 0) normalised.
    const Vector3f shared = ChannelVector3(*mesh, kShaderChannelNormal, 0);
    EXPECT_NEAR(shared.y, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(shared.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(ChannelVector3(*mesh, kShaderChannelNormal, 2), Vector3f(0, 0, 1));
}

TEST(MeshBoundsTest, BoundsFollowPositionsAndBlendShapes)
{
    MeshPtr mesh = NewMesh();
    const Vector3f one(1, 2, 3);
    mesh->SetVertices(&one, 1);
    // AABB takes a centre and a half size, so a single point has a half size of zero.
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(1, 2, 3), Vector3f()));
    const Vector3f delta(2, 0, 0);
    String error;
    ASSERT_TRUE(AddBlendShape(*mesh, "grow", 100, &delta, 1, nullptr, 0, nullptr, 0, error));
    // The shape at full weight moves the point from x = 1 to x = 3, and the bounds must cover both
    // ends: centre 2, half size 1.
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(2, 2, 3), Vector3f(1, 0, 0)));
}

// A bone's box holds the vertices it influences, moved by its bind pose. The test then covers the
// reduced two-influence weights and the checks on bone indices, changing the skin between the
// steps.
TEST(MeshSkinTest, BoneBoundsValidationAndCaches)
{
    MeshPtr mesh = NewQuad();
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetTranslate(Vector3f(10, 0, 0));
    mesh->SetBindPoses(poses, 2);
    // Without a skin every box is empty.
    const DynamicArray<MinMaxAABB>& empty = mesh->GetBonesBounds();
    ASSERT_EQ(empty.Size(), 2u);
    // An empty box is inverted, from +infinity to -infinity, so the first point added sets both
    // ends.
    EXPECT_EQ(empty[0].m_Min.x, kInfinity);
    EXPECT_EQ(empty[1].m_Max.x, -kInfinity);

    BoneInfluence skin[4];
    // Vertex 0 is at the origin and reaches bone 1, whose pose shifts it to (10, 0, 0). Its other
    // weights and vertices 1 and 3 belong to bone 0. Vertex 2 counts nowhere, yet the box of bone
    // 0 reaches (1, 1, 0) through x = 1 of vertex 1 and y = 1 of vertex 3.
    skin[0].weight[0] = 0.6f, skin[0].weight[1] = 0.2f, skin[0].weight[2] = 0.2f;
    skin[0].boneIndex[1] = 1;
    skin[1].weight[0] = 1.0f;
    skin[2].weight[0] = 0.0f; // contributes to no box
    skin[2].boneIndex[0] = 1;
    skin[3].weight[0] = 1.0f;
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 4));
    // Asked for again after the weights have changed: the empty boxes from before must not be
    // returned.
    const DynamicArray<MinMaxAABB>& bounds = mesh->GetBonesBounds();
    ASSERT_EQ(bounds.Size(), 2u);
    EXPECT_EQ(bounds[1].m_Min, Vector3f(10, 0, 0));
    EXPECT_EQ(bounds[1].m_Max, Vector3f(10, 0, 0));
    EXPECT_EQ(bounds[0].m_Max, Vector3f(1, 1, 0));

    // Going down to two influences keeps the first two and rescales them: 0.6 / 0.8 = 0.75 and 0.2
    // / 0.8 = 0.25.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSharedState().GetSkinWeights(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    EXPECT_EQ(two[2].weight[0], 1.0f) << "a zero weight sum goes wholly to the first bone";
    EXPECT_EQ(two[2].weight[1], 0.0f);
    EXPECT_EQ(mesh->GetSharedState().GetSkinWeights(3), nullptr);

    // The argument is a bone count, so indices 0 and 1 pass with 2, while index 2 needs 3. The
    // negative index set further down fails even with 100.
    EXPECT_TRUE(mesh->ValidateBoneIndices(2));
    skin[3].boneIndex[0] = 2;
    mesh->SetBoneWeights(skin, 4);
    EXPECT_FALSE(mesh->ValidateBoneIndices(2));
    EXPECT_TRUE(mesh->ValidateBoneIndices(3));
    skin[3].boneIndex[0] = -1;
    mesh->SetBoneWeights(skin, 4);
    LogCapture log;
    EXPECT_FALSE(mesh->ValidateBoneIndices(100));
    // One bad index empties the whole list, not just the box of one bone.
    EXPECT_TRUE(mesh->GetBonesBounds().Empty());
    EXPECT_EQ(log.Count("Bone influences index is not within the number of bones."), 1u);

    EXPECT_FALSE(mesh->SetBoneWeights(skin, 3));
    EXPECT_EQ(log.Count("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                        "Mesh.vertices array."),
              1u);
}

// The frames of the channels lie in one shared list, where a channel is a start index and a count.
// New frames go at the end, so only the last channel can take more of them.
TEST(BlendShapeTest, AddingFramesKeepsChannelsInOrder)
{
    MeshPtr mesh = NewQuad();
    std::vector<Vector3f> deltas(4, Vector3f(0, 0, 1));
    std::vector<Vector3f> tiny(4, Vector3f(0, 0, 0.000001f));
    String error;
    ASSERT_TRUE(AddBlendShape(*mesh, "a", 50, deltas.data(), 4, nullptr, 0, nullptr, 0, error));
    ASSERT_TRUE(AddBlendShape(*mesh, "a", 100, deltas.data(), 4, nullptr, 0, nullptr, 0, error));
    ASSERT_TRUE(AddBlendShape(*mesh, "b", 100, tiny.data(), 4, nullptr, 0, nullptr, 0, error));
    const BlendShapeData& data = mesh->GetBlendShapeData();
    ASSERT_EQ(data.channels.size(), 2u);
    // Channel a takes frames 0 and 1, so b starts at 2.
    EXPECT_EQ(data.channels[1].frameIndex, 2);
    EXPECT_EQ(data.shapes[2].vertexCount, 0u) << "offsets under 0.00001 are not stored";
    EXPECT_EQ(data.fullWeights[2], 100.0f);

    // b is the last channel, but 100 is not above its present weight of 100. a is no longer last,
    // so its name counts as taken. c brings three offsets for four vertices.
    const struct
    {
        const char* name;
        float weight;
        size_t count;
        const char* message;
    } refused[] = {
        {"b", 100, 4, "Blend shape frame weight must be greather than previous frame weight"},
        {"a", 200, 4, "Blend shape name already exists"},
        {"c", 1, 3, "AddBlendShape() input arrays size must match mesh vertex count"},
    };
    for (const auto& r : refused)
    {
        String message;
        EXPECT_FALSE(AddBlendShape(*mesh, r.name, r.weight, deltas.data(), r.count, nullptr, 0, nullptr, 0, message));
        EXPECT_STREQ(message.CStr(), r.message);
    }
    // A refused call leaves no half-added frame behind.
    EXPECT_EQ(data.shapes.Size(), 3u);

    std::vector<Vector3f> vertices(4), tangents(4, Vector3f(9, 9, 9));
    // The frame was added without tangent offsets, so the 9s in the output must be overwritten
    // with zeros. The normals are left out by passing null with size 0.
    ASSERT_TRUE(GetBlendShapeFrameVertices(*mesh, 0, 1, vertices.data(), 4, nullptr, 0, tangents.data(), 4, error));
    EXPECT_EQ(vertices[3], Vector3f(0, 0, 1));
    EXPECT_EQ(tangents[0], Vector3f());
    // Channel a has two frames, so frame 2 is out of range although the shared list does hold a
    // third frame, which belongs to b.
    EXPECT_FALSE(GetBlendShapeFrameVertices(*mesh, 0, 2, vertices.data(), 4, nullptr, 0, nullptr, 0, error));
    EXPECT_STREQ(error.CStr(), "Blend shape frame index out of range.");
    EXPECT_EQ(GetBlendShapeIndex(data, "b"), 1);
    EXPECT_EQ(GetBlendShapeIndex(data, "z"), -1);
}

TEST(BlendShapeTest, FrameSelectionInterpolatesAndClamps)
{
    MeshPtr mesh = NewMesh();
    const Vector3f origin;
    mesh->SetVertices(&origin, 1);
    const Vector3f first(1, 0, 0), second(0, 1, 0);
    String error;
    AddBlendShape(*mesh, "s", 50, &first, 1, nullptr, 0, nullptr, 0, error);
    AddBlendShape(*mesh, "s", 100, &second, 1, nullptr, 0, nullptr, 0, error);
    // Below the first frame its offset is scaled up from zero: 25 / 50 gives half. Between frames
    // the two are mixed: 75 is halfway from 50 to 100, so half of each. Past the last frame, at
    // 150, the last one applies in full and is not extrapolated.
    const struct
    {
        float weight;
        Vector3f expected;
    } cases[] = {{25, {0.5f, 0, 0}}, {75, {0.5f, 0.5f, 0}}, {150, {0, 1, 0}}, {0.00005f, {0, 0, 0}}};
    for (const auto& c : cases)
    {
        // The 9s must disappear: the result is the source position plus the offsets, not an
        // addition to what out held.
        float out[3] = {9, 9, 9};
        BlendShapeVertexLayout layout{reinterpret_cast<uint8_t*>(out), 1, 12, -1, -1};
        const float source[3] = {0, 0, 0};
        ApplyBlendShapes(mesh->GetBlendShapeData(), reinterpret_cast<const uint8_t*>(source), layout, &c.weight, 1);
        EXPECT_NEAR(out[0], c.expected.x, 1e-6f) << c.weight;
        EXPECT_NEAR(out[1], c.expected.y, 1e-6f) << c.weight;
    }
}

// Blocks of four lanes take the weighted frame offsets of the vertex each
// lane names; lanes of vertices the frame leaves alone stay as they are.
TEST(BlendShapeTest, BlocksOfFourAddTheOffsetsOfTheirLanesVertices)
{
    MeshPtr mesh = NewMesh();
    const Vector3f positions[5] = {};
    mesh->SetVertices(positions, 5);
    Vector3f deltas[5] = {}, normals[5] = {};
    deltas[1] = Vector3f(1, 2, 3);
    deltas[3] = Vector3f(0, 0, 4);
    normals[1] = Vector3f(0, 1, 0);
    String error;
    ASSERT_TRUE(AddBlendShape(*mesh, "s", 100, deltas, 5, normals, 5, nullptr, 0, error)) << error.CStr();
    // Eight lanes fill two blocks. Vertices 1, 3 and 4 appear twice and the order is not
    // ascending, so one offset must reach more than one lane.
    const uint32_t lanes[8] = {3, 1, 0, 2, 1, 4, 4, 3};
    // Half of the frame's weight of 100, so lane 1, which names vertex 1, expects (0.5, 1, 1.5).
    const float weight = 50;
    for (bool wantNormals : {false, true})
    {
        // Zeroed afresh for each pass because offsets are added to what the blocks hold.
        BlendShapeBlock blocks[2] = {};
        ApplyBlendShapesToBlocks(mesh->GetBlendShapeData(), blocks, 2, wantNormals, &weight, 1, lanes);
        for (int lane = 0; lane < 8; ++lane)
        {
            const BlendShapeBlock& block = blocks[lane / 4];
            const Vector3f expected = deltas[lanes[lane]] * 0.5f;
            // The frame has normal offsets in both passes. With wantNormals false they must stay
            // out of the blocks.
            const Vector3f expectedNormal = wantNormals ? normals[lanes[lane]] * 0.5f : Vector3f();
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_FLOAT_EQ(block.position[k][lane % 4], expected[k]) << lane << " " << k;
                EXPECT_FLOAT_EQ(block.normal[k][lane % 4], expectedNormal[k]) << lane << " " << k;
            }
        }
    }
}

TEST(BlendShapeTest, ValidationDropsCorruptChannels)
{
    MeshPtr mesh = NewQuad();
    std::vector<Vector3f> deltas(4, Vector3f(0, 0, 1));
    String error;
    AddBlendShape(*mesh, "good", 10, deltas.data(), 4, nullptr, 0, nullptr, 0, error);
    AddBlendShape(*mesh, "range", 10, deltas.data(), 4, nullptr, 0, nullptr, 0, error);
    AddBlendShape(*mesh, "zero", 10, deltas.data(), 4, nullptr, 0, nullptr, 0, error);
    BlendShapeData& data = mesh->GetBlendShapeDataForWriting();
    // The channel called range now claims five frames from index 1, while the list holds three.
    // The next line gives the single frame of zero a weight of 0. Validate returns how many
    // channels it dropped, here two.
    data.channels[1].frameCount = 5;
    data.fullWeights[2] = 0.0f;
    LogCapture log;
    EXPECT_EQ(data.Validate(4), 2);
    ASSERT_EQ(data.channels.size(), 1u);
    EXPECT_STREQ(data.channels[0].name.CStr(), "good");
    // An entry addressing a vertex the mesh lacks makes every channel corrupt.
    EXPECT_EQ(data.Validate(3), 1);
    // One message for each dropped channel: two from the first pass and one from the second.
    EXPECT_EQ(log.Messages().size(), 3u);
}
} // namespace

namespace
{
// A cursor is a pointer into the vertex data with a stride, so writing through it changes the mesh
// directly. A missing channel gives a null pointer and stride 0, and freed vertex bytes give
// stride 1.
TEST(MeshEditingTest, ChannelCursorsAndSubmeshRanges)
{
    MeshPtr mesh = NewQuad();
    ChannelCursor<Vector3f> positions = mesh->GetPositionCursor();
    ASSERT_NE(positions.pointer, nullptr);
    // 12 bytes of position, 12 of normal and 8 of texture coordinates, interleaved in one stream.
    EXPECT_EQ(positions.stride, 32u);
    EXPECT_EQ(positions[2], Vector3f(1, 1, 0));
    positions[2] = Vector3f(7, 7, 7);
    EXPECT_EQ(Position(*mesh, 2), Vector3f(7, 7, 7));
    const ChannelCursor<Vector4f> tangents = mesh->GetTangentCursor();
    EXPECT_EQ(tangents.pointer, nullptr);
    EXPECT_EQ(tangents.stride, 0u);
    mesh->UploadAndFreeCpuData(true);
    EXPECT_EQ(mesh->GetNormalCursor().stride, 1u) << "no vertex bytes";

    MeshPtr quads = NewQuad();
    const uint32_t indices[4] = {0, 1, 2, 3};
    quads->SetIndices32(indices, 4, 0, kPrimitiveQuads, true);
    // These two fields describe a triangle list made from the quads. They are set by hand: four
    // 2-byte indices end at byte 8 and nothing follows, which does no harm as the range is looked
    // up and its indices are not read.
    quads->GetSubMeshForWriting(0).triangleListFirstByte = 8;
    quads->GetSubMeshForWriting(0).triangleListIndexCount = 6;
    // false selects the triangle list, true the quads as they were set.
    EXPECT_EQ(quads->GetSubMeshRange(0, false).topology, kPrimitiveTriangles);
    EXPECT_EQ(quads->GetSubMeshRange(0, false).firstByte, 8u);
    EXPECT_EQ(quads->GetSubMeshRange(0, true).topology, kPrimitiveQuads);
    EXPECT_EQ(quads->GetSubMeshRange(0, true).indexCount, 4u);
}
} // namespace

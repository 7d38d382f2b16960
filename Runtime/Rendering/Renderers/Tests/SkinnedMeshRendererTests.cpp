/*
 * Tests the skinned mesh renderer through its whole path: list membership, bounds, the skinning
 * request, the deformed vertices and the buffer the node draws. PrepareSkin checks the mesh and
 * gathers bone matrices into a request, SkinCPU deforms the vertices into the renderer's output,
 * and ReleaseSkinningJob ends the request. The fakes for the device, the animation module and the
 * cloth module record what the renderer hands them. A test that installs a local device must put
 * the null device back before it returns, and objects are destroyed before the meshes they use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Rendering/Renderers/SkinAnimationInterface.h"
#include "Runtime/Rendering/Renderers/SkinnedClothInterface.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

using namespace MeshTestSupport;

namespace
{
void RegisterSkinned(TypeRegistry& registry)
{
    // The lookup keeps the class from being registered twice when another test source in the same
    // program has already added it to the registry.
    if (registry.FindByPersistentTypeID(137) == nullptr)
        SkinnedMeshRenderer::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterSkinned);

// Radians per degree; for example 90 becomes about 1.5708.
constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

// Writes the fourth column by row and column: row 0 is x and row 1 is y. The z translation stays
// 0.
Matrix4x4f Translation(float x, float y = 0.0f)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    return m;
}

// Takes degrees. The order of the axes matters as soon as two angles are set, as in Turn(10, 0,
// 20), so the expected matrices must be built with this same function.
Quaternionf Turn(float x, float y, float z)
{
    return EulerToQuaternion(Vector3f(x * kDegrees, y * kDegrees, z * kDegrees), kOrderZXY);
}

// A quad whose lower edge follows bone 0 and upper edge bone 1, over the
// given number of bind poses (bones past 1 move no vertex).
MeshPtr SkinnedQuad(int bindPoseCount = 3)
{
    MeshPtr mesh = NewQuad();
    BoneInfluence skin[4];
    for (int v = 0; v < 4; ++v)
    {
        // One influence of full weight makes each vertex follow a single bone rigidly, so expected
        // positions are a plain sum of vertex and bone position.
        skin[v].weight[0] = 1.0f;
        skin[v].boneIndex[0] = v < 2 ? 0 : 1;
    }
    EXPECT_TRUE(mesh->SetBoneWeights(skin, 4));
    // The bind poses are identity matrices, so a bone's world matrix is also its skin matrix as
    // long as the root is at the origin.
    std::vector<Matrix4x4f> bindPoses(static_cast<size_t>(bindPoseCount), Translation(0));
    mesh->SetBindPoses(bindPoses.data(), bindPoses.size());
    return mesh;
}

// A device that can skin on the GPU: it hands out skinning objects and
// records what reaches it.
struct TestSkinningInfo : GpuSkinningInfo
{
    int32_t GetBoneCount() const override { return 0; }
};

class SkinningDevice : public LoggingGfxDevice
{
public:
    using LoggingGfxDevice::LoggingGfxDevice;
    GpuSkinningInfo* CreateGpuSkinningInfo() override { return new TestSkinningInfo(); }
    void DeleteGpuSkinningInfo(GpuSkinningInfo* info) override { delete info; }
    // Acts as the receiver of the source data: it reads what it needs and then runs the release
    // callback, if there is one, with the owner. The bone count is read first, so the source is
    // not touched after it has been released.
    void UpdateSkinSourceData(GpuSkinningInfo*, const SkinSourceData* source) override
    {
        sourceBones = source->boneCount;
        if (source->release != nullptr)
            source->release(source->owner);
    }
    // Counts the call and keeps its sizes. No vertices are written, so tests can check that the
    // GPU path was taken but not the result of the deformation.
    void SkinOnGpu(const SkinOnGpuSource*, GfxBuffer*, GpuSkinningInfo*, GfxBuffer*, int32_t vertexCount, int32_t,
                   int32_t bonesPerVertex, bool) override
    {
        ++gpuSkins;
        skinnedVertices = vertexCount;
        skinnedBonesPerVertex = bonesPerVertex;
    }
    // Starts at -1, so that a source with zero bones can be told from no source at all.
    int sourceBones = -1;
    int gpuSkins = 0;
    int skinnedVertices = 0;
    int skinnedBonesPerVertex = 0;
};

class SkinnedMeshRendererTest : public RendererSpineTest
{
protected:
    // The deferred creates run before a test makes its first renderer. The device found here is
    // kept for TearDown, and m_Null takes its place so that no test depends on the device that was
    // installed before.
    void SetUp() override
    {
        RendererSpineTest::SetUp();
        RunDeferredCreates();
        m_Saved = GetGfxDevice();
        SetGfxDeviceForThread(&m_Null);
    }
    void TearDown() override
    {
        // An ASSERT that fails leaves the test body early, and its local device is then gone while
        // the thread still points at it. Installing m_Null first gives the clean-up below a live
        // device. Renderers go before the meshes they refer to, and the mesh buffers are deleted
        // while m_Null is still current.
        SetGfxDeviceForThread(&m_Null);
        DestroyTestObjects(m_Objects);
        for (MeshPtr& mesh : m_Meshes)
        {
            mesh->DeleteDeviceBuffers();
            mesh.reset();
        }
        SetGfxDeviceForThread(m_Saved);
        RendererSpineTest::TearDown();
    }
    SkinnedMeshRenderer* MakeSkinned() { return Add<SkinnedMeshRenderer>(*MakeObject()); }
    Transform* MakeBone(const Vector3f& position, const Quaternionf& rotation,
                        const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Transform* transform = MakeObject()->GetTransform();
        transform->SetLocalPositionRotationScale(position, rotation, scale);
        return transform;
    }
    // Takes ownership until TearDown and returns a plain pointer. The pointer stays valid when the
    // vector grows, because only the owning handles move and not the meshes.
    Mesh* Keep(MeshPtr mesh)
    {
        m_Meshes.push_back(std::move(mesh));
        return m_Meshes.back().get();
    }

    NullGfxDevice m_Null{kMemGfxDevice};
    GfxDevice* m_Saved = nullptr;
    std::vector<MeshPtr> m_Meshes;
};
} // namespace

// Walks one renderer through the two update lists. Being visible puts it in the visible list; an
// invisible renderer is in the offscreen list only with a reason to be, which is the offscreen
// flag or a root bone.
TEST_F(SkinnedMeshRendererTest, ListsFollowVisibilityOffscreenUpdatesAndTheRootBone)
{
    SkinnedMeshRenderer* renderer = MakeSkinned();
    ASSERT_TRUE(renderer->IsInScene());
    EXPECT_FALSE(renderer->IsInVisibleList());
    EXPECT_FALSE(renderer->IsInOffscreenList());

    renderer->RendererBecameVisible();
    EXPECT_TRUE(renderer->IsInVisibleList());
    renderer->RendererBecameInvisible();
    EXPECT_FALSE(renderer->IsInVisibleList());
    EXPECT_FALSE(renderer->IsInOffscreenList()) << "no offscreen update and no root bone";

    renderer->SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer->IsInOffscreenList());
    renderer->SetUpdateWhenOffscreen(false);
    EXPECT_FALSE(renderer->IsInOffscreenList());

    renderer->SetRootBone(renderer->GetGameObject()->GetTransform());
    // The lists are refreshed by hand after the root bone is set. The offscreen flag was cleared
    // just before, so the root bone alone accounts for the membership.
    renderer->UpdateListMembership();
    EXPECT_TRUE(renderer->IsInOffscreenList());
    EXPECT_EQ(renderer->GetActualRootBone(), renderer->GetGameObject()->GetTransform());
}

TEST_F(SkinnedMeshRendererTest, ResetDefaultsAndBlendShapeWeights)
{
    SkinnedMeshRenderer* renderer = MakeSkinned();
    EXPECT_EQ(renderer->GetQuality(), 0);
    EXPECT_FALSE(renderer->GetUpdateWhenOffscreen());
    EXPECT_TRUE(renderer->GetSkinnedMotionVectors());
    EXPECT_FALSE(renderer->IsAABBDirty());
    EXPECT_EQ(renderer->GetLocalBounds(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));

    Mesh* mesh = Keep(SkinnedQuad());
    mesh->GetBlendShapeDataForWriting().channels.resize(3);
    renderer->SetMesh(mesh);
    // The active count is the position of the last weight that matters, plus one. In the first
    // case 0.00005 is taken as zero, which leaves index 0 and a count of 1. In the fourth case the
    // leading zero still counts, because index 2 is in use, so the result is 3. In the last case
    // the only weight sits at index 3, past the 3 channels, and the result is 0.
    struct Case
    {
        std::vector<float> weights;
        int active;
    };
    for (const Case& c : {Case{{0.5f, 0.0f, 0.00005f}, 1}, Case{{0.0f, 0.0f}, 0}, Case{{}, 0},
                          Case{{0.0f, 0.2f, 0.3f}, 3}, Case{{0, 0, 0, 0.5f}, 0}})
    {
        // The array is changed directly, without the range check of SetBlendShapeWeight. That is
        // how a list longer than the channels can be built here.
        DynamicArray<float>& weights = renderer->GetBlendShapeWeights();
        weights.Clear();
        for (float w : c.weights)
            weights.PushBack(w);
        EXPECT_EQ(renderer->GetActiveBlendShapeCount(), c.active) << "weights past the 3 channels do not count";
    }
    // Weights are read through the mesh's channels, so without a mesh an index that was valid
    // before reads 0, and so does a negative one.
    renderer->SetMesh(nullptr);
    EXPECT_EQ(renderer->GetBlendShapeWeight(2), 0.0f) << "no mesh, no channels";
    EXPECT_EQ(renderer->GetActiveBlendShapeCount(), 0);
    EXPECT_EQ(renderer->GetBlendShapeWeight(-1), 0.0f);

    renderer->SetLocalBounds(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    // Bounds set by hand are not dirty. Were they marked dirty, the next read would recompute them
    // and lose the given box.
    EXPECT_FALSE(renderer->IsAABBDirty());
    EXPECT_EQ(renderer->GetLocalBounds(), AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_EQ(renderer->GetLocalAABB(), AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)))
        << "set bounds are kept by the next update";
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsAreSetWithinTheMeshChannels)
{
    Mesh* mesh = Keep(SkinnedQuad());
    mesh->GetBlendShapeDataForWriting().channels.resize(3);
    SkinnedMeshRenderer* renderer = MakeSkinned();
    renderer->SetMesh(mesh);
    LogCapture log;
    // An index past the channels is logged and changes nothing, so the weight array is still empty
    // afterwards.
    renderer->SetBlendShapeWeight(5, 1.0f);
    EXPECT_EQ(log.Count("Array index (5) is out of bounds (size=3)"), 1u);
    EXPECT_EQ(renderer->GetBlendShapeWeights().Size(), 0u);
    // A valid index grows the array to the channel count of 3 and fills the rest with zeros. The
    // active count is 3 as well, because the last channel is the one in use.
    renderer->SetBlendShapeWeight(2, 0.5f);
    ASSERT_EQ(renderer->GetBlendShapeWeights().Size(), 3u);
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 0.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 0.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(2), 0.5f);
    EXPECT_EQ(renderer->GetActiveBlendShapeCount(), 3);
}

TEST_F(SkinnedMeshRendererTest, BoneBoundsMoveEachBoneBoxAndSkipEmptyOnes)
{
    Mesh* mesh = Keep(SkinnedQuad());
    SkinnedMeshRenderer* renderer = MakeSkinned();
    AABB bounds;
    EXPECT_FALSE(renderer->CalculateBoneBounds(nullptr, 0, bounds)) << "no mesh";
    renderer->SetMesh(mesh);

    // Bone 0 owns the lower edge, x 0..1 at y 0. Bone 1 owns the upper edge at y 1 and moves it to
    // x 10..11. The union is x 0..11 and y 0..1. If bone 2 were counted, its -100 would pull the
    // minimum far to the left.
    const Matrix4x4f matrices[3] = {Translation(0), Translation(10), Translation(-100)};
    ASSERT_TRUE(renderer->CalculateBoneBounds(matrices, 3, bounds));
    EXPECT_EQ(bounds.GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(bounds.GetMax(), Vector3f(11, 1, 0)) << "bone 2 has no vertices and no box";
    // Fewer matrices than the skin refers to is a failure, and the caller must not use the bounds
    // then.
    EXPECT_FALSE(renderer->CalculateBoneBounds(matrices, 1, bounds)) << "the skin uses bone 1";

    // The mesh going away leaves the renderer without mesh.
    m_Meshes.clear();
    // The renderer holds no mesh alive. Once the owner lets go, the shared mesh reads as null and
    // PrepareSkin returns null instead of a request.
    EXPECT_EQ(renderer->GetSharedMesh(), nullptr);
    EXPECT_EQ(renderer->PrepareSkin(kSkinAllowGpu), nullptr);
}

// Bounds: a mesh without skin weights takes the mesh's bounds; a skinned one
// the bone boxes in the root's space; the render matrix is the root's
// position and rotation, with the root's scale in the local bounds.
TEST_F(SkinnedMeshRendererTest, BoundsComeFromTheMeshOrTheBonesInTheRootSpace)
{
    SkinnedMeshRenderer* plain = MakeSkinned();
    plain->SetMesh(Keep(NewQuad(2.0f)));
    // The dirty mark makes the next GetLocalBounds compute the box, and that read clears the mark
    // again. For this reason IsAABBDirty is checked after the read.
    plain->MarkBoundsDirty();
    EXPECT_EQ(plain->GetLocalBounds(), Keep(NewQuad(2.0f))->GetBounds());
    EXPECT_FALSE(plain->IsAABBDirty());

    SkinnedMeshRenderer* skinned = MakeSkinned();
    // Root and lower bone are both at x 5, so in the root's space the quad starts at x 0. Only the
    // root is scaled, which separates the effect of its scale from that of the bones.
    Transform* root = MakeBone(Vector3f(5, 0, 0), Turn(0, 0, 0), Vector3f(2, 2, 2));
    Transform* lower = MakeBone(Vector3f(5, 0, 0), Turn(0, 0, 0));
    Transform* upper = MakeBone(Vector3f(5, 3, 0), Turn(0, 0, 0));
    skinned->SetMesh(Keep(SkinnedQuad(2)));
    const Transform* bones[2] = {lower, upper};
    skinned->SetBones(bones, 2);
    skinned->SetRootBone(root);
    skinned->MarkBoundsDirty();
    // Quad x 0..1, y 0..1: the lower edge at y 0, the upper edge moved up 3;
    // in the root's space (scale 2) half of that.
    const AABB stored = skinned->GetLocalBounds();
    EXPECT_FALSE(skinned->IsAABBDirty());
    EXPECT_NEAR(stored.GetMin().x, 0.0f, 1e-6f);
    EXPECT_NEAR(stored.GetMax().x, 0.5f, 1e-6f);
    EXPECT_NEAR(stored.GetMax().y, 2.0f, 1e-6f);
    const TransformInfo& info = skinned->GetTransformInfo();
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(5, 0, 0));
    EXPECT_NEAR(info.worldMatrix.Get(0, 0), 1.0f, 1e-6f) << "the render matrix drops the root's scale";
    // The stored box is x 0..0.5 and y 0..2 in the scaled root space. Times the scale 2 and moved
    // by the root's x 5, it ends at 5 + 1 = 6 and at y 4. Leaving out the scale would give 5.5 and
    // 2.
    EXPECT_NEAR(info.worldAABB.GetMax().x, 6.0f, 1e-5f);
    EXPECT_NEAR(info.worldAABB.GetMax().y, 4.0f, 1e-5f);
}

TEST_F(SkinnedMeshRendererTest, StoredInfluencesAndBoneNamesAreCheckedBeforeSkinning)
{
    // Bone index 40 with 30 bind poses: not skinned and not drawn.
    Mesh* bad = Keep(SkinnedQuad(30));
    BoneInfluence skin[4];
    for (BoneInfluence& influence : skin)
        influence.weight[0] = 1.0f;
    skin[3].boneIndex[0] = 40;
    // The mesh accepts the weights although index 40 has no bind pose. The range is checked when
    // skinning is prepared, which is what the rest of the test looks at.
    ASSERT_TRUE(bad->SetBoneWeights(skin, 4));
    SkinnedMeshRenderer* renderer = MakeSkinned();
    renderer->SetMesh(bad);
    const Transform* bones[1] = {renderer->GetGameObject()->GetTransform()};
    renderer->SetBones(bones, 1);
    RenderNodeQueue queue(kMemTempAlloc);
    queue.ResizeNodes(1);
    {
        LogCapture log;
        EXPECT_EQ(renderer->PrepareSkin(kSkinAllowGpu), nullptr);
        // Adding a node prepares skinning by itself and fails for the same reason. The message is
        // therefore logged twice, once for each call, and -1 means that no node was made.
        EXPECT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, 0}), -1);
        EXPECT_EQ(log.Count("Bone influences do not match bones."), 2u);
    }
    // A weight that is not a number makes the stored skin unusable as well.
    Mesh* notANumber = Keep(SkinnedQuad(2));
    // Index 3 is put back in range for the 2 bind poses, so the weight set below is the only
    // reason left to refuse the skin.
    skin[3].boneIndex[0] = 1;
    skin[2].weight[0] = std::nanf("");
    ASSERT_TRUE(notANumber->SetBoneWeights(skin, 4));
    renderer->SetMesh(notANumber);
    {
        LogCapture log;
        EXPECT_EQ(renderer->PrepareSkin(kSkinAllowGpu), nullptr);
        EXPECT_EQ(log.Count("Bone influences do not match bones."), 1u);
    }

    // 20 bind poses, 19 bone names and no bones: no animator binding, logged per attempt.
    Mesh* named = Keep(SkinnedQuad(20));
    // Fills in 19 hashes for 20 bind poses, one short, so names and poses cannot be paired up.
    for (uint32_t i = 0; i < 19; ++i)
        named->GetBoneNameHashes().PushBack(100 + i);
    SkinnedMeshRenderer* unbound = MakeSkinned();
    unbound->SetMesh(named);
    LogCapture log;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SkinningRequest* job = unbound->PrepareSkin(kSkinKeepVertexBuffer);
        ASSERT_NE(job, nullptr) << "the mesh is still drawn, unskinned";
        // Zero bones is a valid request: the vertices pass through undeformed. Unlike the bad
        // influences above, this does not stop the renderer from being drawn. The request must be
        // released like any other.
        EXPECT_EQ(job->boneCount, 0);
        ReleaseSkinningJob(job);
    }
    EXPECT_EQ(log.Count("Bones do not match bindpose."), 2u);
}

// CPU skinning of a two-bone mesh against the skin matrices the test builds:
// S = (root position and rotation)^-1 x bone world x bind pose, blended by
// the influences of the quality (1: the first bone, 2: the first two
// renormalised, 4: all four as stored); normals and tangents by the
// blended matrix's 3x3 part, tangent w kept.
TEST_F(SkinnedMeshRendererTest, CPUSkinningMatchesTheBlendedSkinMatrices)
{
    MeshPtr built = NewQuad();
    // The directions differ between the vertices and w alternates between 1 and -1, so a tangent
    // taken from the wrong vertex or a w that is blended or dropped would be noticed.
    const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0, 1, -1}};
    ASSERT_TRUE(built->SetTangents(tangents, 4));
    BoneInfluence skin[4];
    // Each row sums to 1 and covers a different case: one bone, two bones, four unequal weights
    // and four equal ones. Lower qualities cut rows 2 and 3 short, which brings the renormalising
    // into play.
    const float weights[4][4] = {
        {1, 0, 0, 0}, {0.6f, 0.4f, 0, 0}, {0.4f, 0.3f, 0.2f, 0.1f}, {0.25f, 0.25f, 0.25f, 0.25f}};
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 4; ++k)
        {
            skin[v].weight[k] = weights[v][k];
            // The bone alternates with vertex and influence, so each vertex starts from the other
            // bone than its neighbour. Vertex 1, for example, takes 0.6 from bone 1 and 0.4 from
            // bone 0.
            skin[v].boneIndex[k] = (v + k) % 2;
        }
    ASSERT_TRUE(built->SetBoneWeights(skin, 4));
    const Matrix4x4f bindPoses[2] = {Translation(-0.5f, 0.0f), Translation(0.0f, -1.0f)};
    built->SetBindPoses(bindPoses, 2);
    Mesh* mesh = Keep(std::move(built));

    const Vector3f rootPosition(1, 2, 3);
    const Quaternionf rootRotation = Turn(0, 30, 0);
    // The root is scaled by 3 while the expected root matrix below is built from position and
    // rotation only. The results match only if the renderer leaves the root's scale out of the
    // skin matrices.
    Transform* root = MakeBone(rootPosition, rootRotation, Vector3f(3, 3, 3));
    Transform* bone0 = MakeBone(Vector3f(0.5f, 0, 0), Turn(10, 0, 20));
    Transform* bone1 = MakeBone(Vector3f(0, 1, 0.5f), Turn(0, 0, 90), Vector3f(1, 2, 1));
    SkinnedMeshRenderer* renderer = MakeSkinned();
    renderer->SetMesh(mesh);
    const Transform* bones[2] = {bone0, bone1};
    renderer->SetBones(bones, 2);
    renderer->SetRootBone(root);

    Matrix4x4f rootMatrix, toRoot;
    rootMatrix.SetTR(rootPosition, rootRotation);
    ASSERT_TRUE(InvertMatrix4x4Full(rootMatrix, toRoot));
    Matrix4x4f skinMatrix[2];
    for (int b = 0; b < 2; ++b)
    {
        Matrix4x4f world, boneTimesPose;
        world.SetTRS(b == 0 ? Vector3f(0.5f, 0, 0) : Vector3f(0, 1, 0.5f), b == 0 ? Turn(10, 0, 20) : Turn(0, 0, 90),
                     b == 0 ? Vector3f(1, 1, 1) : Vector3f(1, 2, 1));
        // The bind pose is applied to a vertex first, then the bone's world matrix, then the
        // inverse of the root. Matrix products do not commute, so the order of the two calls
        // matters.
        MultiplyMatrices4x4(world, bindPoses[b], boneTimesPose);
        MultiplyMatrices4x4(toRoot, boneTimesPose, skinMatrix[b]);
    }

    for (int quality : {1, 2, 4})
    {
        SCOPED_TRACE(quality);
        renderer->SetQuality(quality);
        // Without kSkinAllowGpu the request is made for the CPU, and SkinCPU can run on it
        // directly.
        SkinningRequest* job = renderer->PrepareSkin(kSkinKeepVertexBuffer);
        ASSERT_NE(job, nullptr);
        EXPECT_TRUE(job->hasNormal);
        EXPECT_TRUE(job->hasTangent);
        EXPECT_EQ(job->bonesPerVertex, quality);
        SkinCPU(job);
        // The output belongs to the renderer and not to the request, so it can be read after the
        // release. It is written again in each round of the loop.
        ReleaseSkinningJob(job);
        const DynamicArray<uint8_t>& out = renderer->GetOutputVertices();
        const VertexData& data = mesh->GetVertexData();
        const uint32_t stride = data.GetStream(0).stride;
        ASSERT_EQ(out.Size(), size_t(4) * stride);
        for (uint32_t v = 0; v < 4; ++v)
        {
            // The influences of the quality.
            float w[4] = {weights[v][0], 0, 0, 0};
            if (quality == 2)
            {
                // Vertex 2 keeps 0.4 and 0.3 with the sum 0.7, which gives about 0.571 and 0.429.
                // Vertex 3 goes from 0.25 and 0.25 to 0.5 each. Without the division the blended
                // matrix would pull vertices towards the root's origin.
                const float sum = weights[v][0] + weights[v][1];
                w[0] = weights[v][0] / sum;
                w[1] = weights[v][1] / sum;
            }
            if (quality == 4)
                std::copy(weights[v], weights[v] + 4, w);
            // With one bone the stored weight is ignored: vertex 3 follows its first bone fully,
            // although the mesh stores 0.25 for it.
            if (quality == 1)
                w[0] = 1.0f;
            Matrix4x4f blended;
            for (int e = 0; e < 16; ++e)
            {
                // The matrices are blended element by element, and the vertex is transformed once
                // by the sum. The bone index follows the same (v + k) % 2 rule as the mesh.
                blended.m_Data[e] = 0;
                for (int k = 0; k < 4; ++k)
                    blended.m_Data[e] += w[k] * skinMatrix[(v + k) % 2].m_Data[e];
            }
            const Vector3f position = blended.MultiplyPoint3(Position(*mesh, v));
            // The expected normal is not brought back to unit length. Skinning must leave its
            // length as the blend gives it, or the comparison fails where rotation or scale
            // changes that length.
            const Vector3f normal = blended.MultiplyVector3(ChannelVector3(*mesh, kShaderChannelNormal, v));
            const Vector3f tangent = blended.MultiplyVector3(ChannelVector3(*mesh, kShaderChannelTangent, v));
            // Vertices are interleaved in one stream: vertex v starts at v * stride with its
            // position, and the other channels follow at the offsets given by the mesh's layout.
            const float* p = reinterpret_cast<const float*>(out.Data() + v * stride);
            const float* n =
                reinterpret_cast<const float*>(out.Data() + v * stride + data.GetChannel(kShaderChannelNormal).offset);
            const float* t =
                reinterpret_cast<const float*>(out.Data() + v * stride + data.GetChannel(kShaderChannelTangent).offset);
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(p[k], position[k], 1e-5f) << "vertex " << v;
                EXPECT_NEAR(n[k], normal[k], 1e-5f) << "vertex " << v;
                EXPECT_NEAR(t[k], tangent[k], 1e-5f) << "vertex " << v;
            }
            // Compared exactly, because w is copied and takes no part in the arithmetic.
            EXPECT_EQ(t[3], tangents[v].w);
        }
    }
}

// The renderer's own quality is left at its default of 0, so the number of bones per vertex comes
// from the quality settings. Both the getter and the prepared request must follow a change of the
// setting at once.
TEST_F(SkinnedMeshRendererTest, QualityZeroFollowsTheQualityLevelsBlendWeights)
{
    ManagerInSlot<QualitySettings> quality(kQualitySettingsSlot);
    SkinnedMeshRenderer* renderer = MakeSkinned();
    renderer->SetMesh(Keep(SkinnedQuad(2)));
    const Transform* bones[2] = {MakeBone(Vector3f(0, 0, 0), Turn(0, 0, 0)),
                                 MakeBone(Vector3f(0, 1, 0), Turn(0, 0, 0))};
    renderer->SetBones(bones, 2);
    for (int weights : {1, 2, 4})
    {
        quality->SetBlendWeights(weights);
        EXPECT_EQ(renderer->GetBonesPerVertex(), weights);
        SkinningRequest* job = renderer->PrepareSkin(kSkinKeepVertexBuffer);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->bonesPerVertex, weights);
        ReleaseSkinningJob(job);
    }
    // The two values are set apart, 2 on the renderer and 4 in the settings, so that the result
    // shows which one was used.
    renderer->SetQuality(2);
    quality->SetBlendWeights(4);
    EXPECT_EQ(renderer->GetBonesPerVertex(), 2) << "a set quality wins";
}

// GPU skinning needs the player setting, the device's skinning object and no
// active blend shapes; otherwise the renderer skins on the CPU.
TEST_F(SkinnedMeshRendererTest, BlendShapesKeepTwentyBonesOnTheCPUWithGPUSkinningAvailable)
{
    SkinningDevice device(&m_Null);
    SetGfxDeviceForThread(&device);
    ManagerInSlot<PlayerSettings> settings(kPlayerSettingsSlot);
    settings->gpuSkinning = true;
    // The capabilities are shared by the whole process. The old value is kept and put back at the
    // end, so that later tests do not inherit a device that can skin on the GPU.
    const bool hadStreamOutput = GetGraphicsCaps().hasStreamOutput;
    GetGraphicsCaps().hasStreamOutput = true;
    Mesh* mesh = Keep(SkinnedQuad(20));
    String error;
    const Vector3f deltas[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // The shape reaches its full effect at weight 100, so setting that weight later pushes each
    // vertex by exactly the delta of z 1.
    ASSERT_TRUE(AddBlendShape(*mesh, "Push", 100.0f, deltas, 4, nullptr, 0, nullptr, 0, error)) << error.CStr();
    std::vector<const Transform*> bones;
    for (int i = 0; i < 20; ++i)
        bones.push_back(MakeBone(Vector3f(0, float(i), 0), Turn(0, 0, 0)));
    // The renderer is made after the skinning device is installed, because its skinning object has
    // to come from that device.
    SkinnedMeshRenderer* renderer = MakeSkinned();
    ASSERT_TRUE(renderer->HasGpuSkinningObject());
    renderer->SetMesh(mesh);
    renderer->SetBones(bones.data(), bones.size());
    renderer->SetQuality(4);

    renderer->SetBlendShapeWeight(0, 100.0f);
    SkinningRequest* job = renderer->PrepareSkin(kSkinAllowGpu);
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(job->gpuSkinning) << "one blend shape active";
    EXPECT_EQ(job->boneCount, 20);
    ReleaseSkinningJob(job);
    // SkinNow follows the same choice as the request before it. The device counter stays at 0,
    // which shows that the work was done on the CPU.
    ASSERT_TRUE(renderer->SkinNow());
    EXPECT_EQ(device.gpuSkins, 0);
    // Blend shape and bones on the CPU: vertex 2 (bone 1, one unit up) pushed by z 1.
    const uint32_t stride = mesh->GetVertexData().GetStream(0).stride;
    const float* p = reinterpret_cast<const float*>(renderer->GetOutputVertices().Data() + 2 * stride);
    // Vertex 2 starts at y 1 and bone 1 lifts it by 1, which gives 2. The z of 1 is from the blend
    // shape alone.
    EXPECT_NEAR(p[1], 2.0f, 1e-6f);
    EXPECT_NEAR(p[2], 1.0f, 1e-6f);

    // A weight of 0 makes the shape inactive, although the mesh still has it. What decides is the
    // active count, not whether the mesh has blend shapes.
    renderer->SetBlendShapeWeight(0, 0.0f);
    job = renderer->PrepareSkin(kSkinAllowGpu);
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(job->gpuSkinning);
    ReleaseSkinningJob(job);
    // The skinning runs between StartTimer and StopTimer, and the counters are read before Reset
    // clears them for the next user of these statistics.
    device.GetFrameStats().StartTimer(0.0);
    ASSERT_TRUE(renderer->SkinNow());
    device.GetFrameStats().StopTimer(0.0);
    EXPECT_EQ(device.GetFrameStats().GetCounters().skinnedVertices, 4) << "frame statistics count GPU skinning";
    EXPECT_EQ(device.GetFrameStats().GetCounters().skinnedMeshes, 1);
    device.GetFrameStats().Reset();
    EXPECT_EQ(device.gpuSkins, 1);
    EXPECT_EQ(device.sourceBones, 20);
    EXPECT_EQ(device.skinnedVertices, 4);
    EXPECT_EQ(device.skinnedBonesPerVertex, 4);
    ASSERT_NE(renderer->GetCurrentSkinnedBuffer(), nullptr);
    // The mode differs from that of a buffer filled by the CPU, for which the node test below
    // expects 1.
    EXPECT_EQ(renderer->GetCurrentSkinnedBuffer()->buffer->GetDesc().mode, 3u);

    ClothRecord cloth;
    renderer->SetCloth(&cloth);
    job = renderer->PrepareSkin(kSkinAllowGpu | kSkinKeepVertexBuffer);
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(job->gpuSkinning) << "a cloth reads its vertices on the CPU";
    ReleaseSkinningJob(job);
    // The cloth is taken off again, so that it cannot be the reason for the CPU path in the cases
    // that follow.
    renderer->SetCloth(nullptr);

    GetGraphicsCaps().hasStreamOutput = false;
    job = renderer->PrepareSkin(kSkinAllowGpu);
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(job->gpuSkinning) << "a device without the capability";
    ReleaseSkinningJob(job);
    // The capability is restored before the setting is turned off, so each refusal has a single
    // cause.
    GetGraphicsCaps().hasStreamOutput = true;
    settings->gpuSkinning = false;
    job = renderer->PrepareSkin(kSkinAllowGpu);
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(job->gpuSkinning) << "the player settings turn GPU skinning off";
    ReleaseSkinningJob(job);
    GetGraphicsCaps().hasStreamOutput = hadStreamOutput;
    // The renderers hand their skinning objects back to the device that made them.
    DestroyTestObjects(m_Objects);
    // The device is a local variable, so the thread must stop pointing at it before the test
    // returns.
    SetGfxDeviceForThread(&m_Null);
}

// The node draws the skinned buffer in place of the mesh's first stream; the
// per-frame batch skins the renderers of the visible list.
TEST_F(SkinnedMeshRendererTest, TheNodeDrawsTheSkinnedBufferThatTheBatchFills)
{
    LoggingGfxDevice logging{&m_Null};
    SetGfxDeviceForThread(&logging);
    Mesh* mesh = Keep(SkinnedQuad(2));
    SkinnedMeshRenderer* renderer = MakeSkinned();
    EXPECT_EQ(renderer->GetSkinnedVertexBuffer(false), nullptr) << "no mesh";
    renderer->SetMesh(mesh);
    const Transform* bones[2] = {MakeBone(Vector3f(0, 0, 0), Turn(0, 0, 0)),
                                 MakeBone(Vector3f(4, 0, 0), Turn(0, 0, 0))};
    renderer->SetBones(bones, 2);

    RenderNodeQueue queue(kMemTempAlloc);
    queue.ResizeNodes(1);
    // Adding the node skins right away when the renderer has no buffer, so the first frame does
    // not draw an empty one. The single buffer update counted below is that upload.
    ASSERT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, 0}), 0) << "skinned at once: no buffer yet";
    MeshBuffer* buffer = renderer->GetCurrentSkinnedBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->buffer->GetDesc().size, 4u * mesh->GetVertexData().GetStream(0).stride);
    EXPECT_EQ(buffer->buffer->GetDesc().mode, 1u);
    EXPECT_EQ(logging.CountCalls(kGfxOp_UpdateBuffer), 1);
    const uint32_t stride = mesh->GetVertexData().GetStream(0).stride;
    // Vertex 2 is at x 1 and bone 1 is at x 4, together 5.
    EXPECT_EQ(reinterpret_cast<const float*>(renderer->GetOutputVertices().Data() + 2 * stride)[0], 5.0f)
        << "vertex 2 follows bone 1";
    logging.ClearLog();
    queue.GetNode(0).draw(queue, 0, 5, nullptr);
    ASSERT_EQ(logging.CountCalls(kGfxOp_DrawBuffers), 1);
    queue.Clear();

    // Visible: the batch skins it again into the same buffer.
    renderer->RendererBecameVisible();
    // The log is cleared after the renderer has become visible, so the count below holds the
    // batch's upload and nothing from the node.
    logging.ClearLog();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(logging.CountCalls(kGfxOp_UpdateBuffer), 1);
    // The address is compared with the one from before. A new holder per frame would leave earlier
    // users with an old pointer.
    EXPECT_EQ(renderer->GetCurrentSkinnedBuffer(), buffer) << "the holder is reused";
    SetGfxDeviceForThread(&m_Null);
    DestroyTestObjects(m_Objects);
}

TEST_F(SkinnedMeshRendererTest, BakeMeshWritesTheCurrentPoseIntoAnotherMesh)
{
    Mesh* mesh = Keep(SkinnedQuad(2));
    SkinnedMeshRenderer* renderer = MakeSkinned();
    renderer->SetMesh(mesh);
    const Transform* bones[2] = {MakeBone(Vector3f(0, 0, 0), Turn(0, 0, 0)),
                                 MakeBone(Vector3f(0, 0, 2), Turn(0, 0, 0))};
    renderer->SetBones(bones, 2);

    // Bone 1 sits at z 2, so a bake into the same mesh would have moved vertex 2 there. That z is
    // still 0 shows that the source was not changed, which would deform it again with each bake.
    renderer->BakeMesh(*mesh);
    EXPECT_EQ(Position(*mesh, 2), Vector3f(1, 1, 0)) << "baking into its own mesh does nothing";

    Mesh* target = Keep(NewMesh());
    renderer->BakeMesh(*target);
    ASSERT_EQ(target->GetVertexCount(), 4u);
    EXPECT_EQ(Position(*target, 0), Vector3f(0, 0, 0));
    EXPECT_EQ(Position(*target, 2), Vector3f(1, 1, 2));
    // The bake carries over the triangles as well as the vertices, and the bounds are computed
    // from the baked positions: the upper edge reaches z 2.
    EXPECT_EQ(Triangles(*target, 0), Triangles(*mesh, 0));
    EXPECT_NEAR(target->GetBounds().GetMax().z, 2.0f, 1e-6f);

    // Relative to another space: the particle system's mesh shape asks so.
    Matrix4x4f space;
    // The given matrix takes the place of the root, so results are relative to it. Vertex 0 is at
    // z 0 and gives 0 - 2 = -2. Vertex 2 is at z 2 and gives 0.
    space.SetTranslate(Vector3f(0, 0, 2));
    SkinningRequest* job = renderer->PrepareSkinWithMatrix(space);
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(job->gpuSkinning);
    SkinCPU(job);
    ReleaseSkinningJob(job);
    const uint32_t stride = mesh->GetVertexData().GetStream(0).stride;
    const float* p = reinterpret_cast<const float*>(renderer->GetOutputVertices().Data());
    EXPECT_EQ(p[2], -2.0f) << "vertex 0 (bone 0 at the origin) seen from z 2";
    EXPECT_EQ(reinterpret_cast<const float*>(renderer->GetOutputVertices().Data() + 2 * stride)[2], 0.0f);
}

namespace
{
// An animation module whose animator is the given object: bone name hashes
// 100 + i are its skeleton indices i, the renderer's path from the animator
// ("Limb") names index 7, and skeleton index i sits at x = 10 i.
class FakeSkinAnimation final : public SkinAnimationInterface
{
public:
    // Walks from the object itself upwards, so a renderer on the animator's own object is found as
    // well. Without an animator above it the result is null. The Transform serves as the component
    // handle, and the other methods ignore that argument.
    Component* FindAnimator(GameObject& gameObject) override
    {
        for (Transform* t = gameObject.GetTransform(); t != nullptr; t = t->GetParent())
            if (t->GetGameObject() == animatorObject)
                return animatorObject->GetTransform();
        return nullptr;
    }
    // Stops at the first hash it does not know and returns false, with the entries before it
    // already written. Only complete bindings are counted. Hash 103 gives index 3, and a call for
    // "Limb" gives 7.
    bool BindBoneHashes(Component&, const uint32_t* hashes, int count, int32_t* indices) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (hashes[i] == ComputeCRC32OfString("Limb"))
                indices[i] = 7;
            else if (hashes[i] >= 100 && hashes[i] < 110)
                indices[i] = int32_t(hashes[i] - 100);
            else
                return false;
        }
        ++bindings;
        return true;
    }
    JobGroupHandle GetAnimatorJobFence(Component&) override { return animatorJob; }
    // Places each bone at x = 10 times its index and applies the bind pose first. The root index
    // is recorded but takes no part in the result, so the expected positions are not relative to
    // the root.
    bool ComputeSkinMatrices(Component&, const int32_t* indices, int count, int32_t rootIndex,
                             const Matrix4x4f* bindPoses, Matrix4x4f* out) override
    {
        lastRoot = rootIndex;
        // Notes whether the animator's job had written its pose by the time the matrices were
        // computed. This is the evidence for the order of the two jobs.
        sawPose = poseWritten.load();
        for (int i = 0; i < count; ++i)
            MultiplyMatrices4x4(Translation(10.0f * float(indices[i])), bindPoses[i], out[i]);
        matrixJobs.fetch_add(1);
        return true;
    }
    void RegisterAnimatorCallback(Component&, SkinAnimatorCallback function, void* receiver) override
    {
        callback = function;
        registered.push_back(receiver);
    }
    void UnregisterAnimatorCallback(Component&, SkinAnimatorCallback, void* receiver) override
    {
        // Removes each entry of this receiver, so a list that is empty afterwards cannot hide a
        // double registration of it. The checks on the size right after binding cover that case.
        registered.erase(std::remove(registered.begin(), registered.end(), receiver), registered.end());
    }
    GameObject* animatorObject = nullptr;
    int bindings = 0;
    int32_t lastRoot = -1;
    JobGroupHandle animatorJob;
    // These two are atomic because jobs write them on other threads while the test reads them.
    // lastRoot and sawPose are plain and are read once the matrix job is known to be finished, or
    // before it has been allowed to start.
    std::atomic<bool> poseWritten{false};
    std::atomic<int> matrixJobs{0};
    bool sawPose = false;
    SkinAnimatorCallback callback = nullptr;
    std::vector<void*> registered;
};

// The animator's own job of the frame: it writes the pose once the test lets it.
struct HeldAnimatorJob
{
    std::atomic<bool> release{false};
    FakeSkinAnimation* animation = nullptr;
    // Spins until the test sets release. The limit of 20 seconds keeps a failed test from hanging,
    // since the job then ends by itself. The pose is written last, so a job that reads it earlier
    // sees false.
    static void Run(void* userData)
    {
        HeldAnimatorJob& job = *static_cast<HeldAnimatorJob*>(userData);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!job.release.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        job.animation->poseWritten.store(true);
    }
};
} // namespace

// Without bones of its own, a renderer below an animator takes its bones from
// the animation module by name hash; bones given later drop that binding.
TEST_F(SkinnedMeshRendererTest, BonesFromAnAnimatorAreBoundByNameHash)
{
    Mesh* mesh = Keep(SkinnedQuad(2));
    // The order of the hashes is the order of the bind poses: bone 0 becomes skeleton index 3 and
    // bone 1 becomes index 1. Using them out of order makes a difference to the result.
    mesh->GetBoneNameHashes().PushBack(103);
    mesh->GetBoneNameHashes().PushBack(101);
    GameObject* animator = MakeObject();
    GameObject* limb = MakeObject();
    limb->SetName("Limb");
    limb->GetTransform()->SetParent(animator->GetTransform());
    SkinnedMeshRenderer* renderer = Add<SkinnedMeshRenderer>(*limb);
    renderer->SetMesh(mesh);

    SkinningRequest* unbound = renderer->PrepareSkin(kSkinKeepVertexBuffer);
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->boneCount, 0) << "no animation module: not skinned";
    ReleaseSkinningJob(unbound);

    FakeSkinAnimation animation;
    animation.animatorObject = animator;
    // Installed after the fake is made, so at the end of the scope it is taken out before the fake
    // is destroyed.
    ScopedSeamInstall<SkinAnimationInterface> install(SkinAnimationSeam(), &animation);
    SkinningRequest* job = renderer->PrepareSkin(kSkinKeepVertexBuffer);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->boneCount, 2);
    SkinCPU(job);
    ReleaseSkinningJob(job);
    EXPECT_EQ(animation.lastRoot, 7) << "the root is found by the path from the animator";
    const uint32_t stride = mesh->GetVertexData().GetStream(0).stride;
    const uint8_t* out = renderer->GetOutputVertices().Data();
    // Vertex 0 is at x 0 and moves by 10 * 3 = 30. Vertex 2 is at x 1 and moves by 10 * 1, which
    // gives 11.
    EXPECT_EQ(reinterpret_cast<const float*>(out)[0], 30.0f) << "vertex 0 follows skeleton bone 3";
    EXPECT_EQ(reinterpret_cast<const float*>(out + 2 * stride)[0], 11.0f) << "vertex 2 follows skeleton bone 1";
    SkinningRequest* again = renderer->PrepareSkin(kSkinKeepVertexBuffer);
    ReleaseSkinningJob(again);
    // The first request makes two calls, one for the root and one for both bones. The second
    // request adds none, because the indices are kept with the renderer.
    EXPECT_EQ(animation.bindings, 2) << "bound once (the root and the bones), then kept";

    const Transform* bones[2] = {limb->GetTransform(), limb->GetTransform()};
    renderer->SetBones(bones, 2);
    SkinningRequest* own = renderer->PrepareSkin(kSkinKeepVertexBuffer);
    ASSERT_NE(own, nullptr);
    SkinCPU(own);
    ReleaseSkinningJob(own);
    // Both bones are now the renderer's own transform, which is also its root, so the skin
    // matrices are identity and vertex 0 is back at x 0.
    EXPECT_EQ(reinterpret_cast<const float*>(renderer->GetOutputVertices().Data())[0], 0.0f)
        << "its own bones replace the animator's";
}

// The bone matrices of an animator-driven renderer come from a job that the
// request waits for, scheduled after the animator's job of the frame (whose
// pose it reads); the renderer sits in the animator's callback list while
// bound, and the animator's "binding dropped" event makes it bind again.
TEST_F(SkinnedMeshRendererTest, AnimatorBoneMatricesComeFromAJobAfterTheAnimatorsJob)
{
    // The job system is shared by the test program. It is started here only if nobody has done so,
    // and only then shut down at the end.
    const bool hadJobs = IsJobSystemCreated();
    if (!hadJobs)
        InitializeJobSystem(4);
    Mesh* mesh = Keep(SkinnedQuad(2));
    mesh->GetBoneNameHashes().PushBack(103);
    mesh->GetBoneNameHashes().PushBack(101);
    GameObject* animator = MakeObject();
    SkinnedMeshRenderer* renderer = Add<SkinnedMeshRenderer>(*animator);
    renderer->SetMesh(mesh);
    FakeSkinAnimation animation;
    animation.animatorObject = animator;
    ScopedSeamInstall<SkinAnimationInterface> install(SkinAnimationSeam(), &animation);

    HeldAnimatorJob held;
    held.animation = &animation;
    // Submitted before PrepareSkin, so that the fence the fake returns already stands for a job
    // that is still running when the request is made.
    SubmitJob(animation.animatorJob, &HeldAnimatorJob::Run, &held);
    SkinningRequest* job = renderer->PrepareSkin(kSkinKeepVertexBuffer);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(animation.lastRoot, -1) << "an animator on the renderer's own object: root 0, nothing to resolve";
    // PrepareSkin must return without waiting. The held job has not finished, so neither the
    // matrix job nor its fence can be done at this point.
    EXPECT_EQ(animation.matrixJobs.load(), 0) << "the matrices wait for the animator's job";
    EXPECT_FALSE(IsJobGroupDone(job->matricesFence));
    ASSERT_EQ(animation.registered.size(), 1u);
    EXPECT_EQ(animation.registered[0], renderer);
    // Released before SkinCPU, which waits for the matrices. In the other order the test would
    // stand still until the held job gives up.
    held.release.store(true);
    SkinCPU(job);
    ReleaseSkinningJob(job);
    EXPECT_EQ(animation.matrixJobs.load(), 1);
    EXPECT_TRUE(animation.sawPose) << "the matrix job ran after the pose was written";
    // The job passes root 0. This differs from the -1 checked above, so it also shows that the job
    // has filled the value in since then.
    EXPECT_EQ(animation.lastRoot, 0);
    const uint32_t stride = mesh->GetVertexData().GetStream(0).stride;
    EXPECT_EQ(reinterpret_cast<const float*>(renderer->GetOutputVertices().Data())[0], 30.0f);
    EXPECT_EQ(reinterpret_cast<const float*>(renderer->GetOutputVertices().Data() + 2 * stride)[0], 11.0f);
    // The held job lives on this test's stack, so its group must be finished before the test can
    // leave.
    WaitForJobGroup(animation.animatorJob);

    ASSERT_NE(animation.callback, nullptr);
    // Calls the callback the way the animator would, with the receiver it was registered with. The
    // renderer is then unbound, and the next request has to bind and register again.
    animation.callback(renderer, kSkinAnimatorBindingDropped);
    EXPECT_TRUE(animation.registered.empty()) << "the dropped binding left the callback list";
    ReleaseSkinningJob(renderer->PrepareSkin(kSkinKeepVertexBuffer));
    // One call for each binding: the animator is on the renderer's own object, so there is no call
    // for a root path as in the test before.
    EXPECT_EQ(animation.bindings, 2) << "bound again after the event";
    EXPECT_EQ(animation.registered.size(), 1u);
    // Destroyed here and not in TearDown, because the fake and its installation must still exist
    // to see the renderer unregister.
    DestroyTestObjects(m_Objects);
    EXPECT_TRUE(animation.registered.empty()) << "a destroyed renderer leaves the list";
    if (!hadJobs)
        ShutdownJobSystem();
}

namespace
{
// A cloth module that keeps what the renderers hand it.
class FakeCloth final : public SkinnedClothInterface
{
public:
    // The positions pointer refers to the renderer's own vertices and is not a copy. X reads the
    // current content, so a value must be checked before the renderer skins again. For the other
    // two channels it is enough to know whether they were given.
    struct Handed
    {
        ClothRecord* cloth;
        uint8_t* positions;
        bool normals, tangents;
        uint32_t vertexCount, stride;
        bool meshChanged;
        float X(uint32_t vertex) const { return reinterpret_cast<const float*>(positions + vertex * stride)[0]; }
    };
    void UnregisterRenderer(ClothRecord& cloth) override { unregistered.push_back(&cloth); }
    void BeginSkinning(ClothRecord&) override { ++begun; }
    void SetSkinnedVertices(ClothRecord& cloth, uint8_t* positions, uint8_t* normals, uint8_t* tangents,
                            uint32_t vertexCount, uint32_t stride, bool meshChanged) override
    {
        handed.push_back(
            {&cloth, positions, normals != nullptr, tangents != nullptr, vertexCount, stride, meshChanged});
    }
    std::vector<ClothRecord*> unregistered;
    std::vector<Handed> handed;
    int begun = 0;
};

// A device whose buffer writes land in memory the test reads.
class WritableBufferDevice : public LoggingGfxDevice
{
public:
    using LoggingGfxDevice::LoggingGfxDevice;
    // Gives the caller zeroed memory of the buffer's full size in place of the pointer from the
    // base call, which still runs so that the call is logged. The memory is assigned anew for each
    // write, so it shows the last upload only.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        LoggingGfxDevice::BeginBufferWrite(buffer, offset, size);
        written.assign(buffer->GetDesc().size, 0);
        return written.data();
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytes) override
    {
        // Keeps the number of bytes the caller reports as written, which can be smaller than the
        // buffer.
        LoggingGfxDevice::EndBufferWrite(buffer, bytes);
        endedBytes = bytes;
    }
    std::vector<uint8_t> written;
    size_t endedBytes = 0;
};
} // namespace

// Cloth-driven renderers leave the per-frame batch: their requests are made
// early on the main thread (bones as they were then), skinned for the cloth,
// whose simulated vertices and bounds come back in the upload. A mesh change
// hands the new vertices at once; unskinned cloth vertices take the root's
// rotation and scale; letting go of the renderer unregisters it.
TEST_F(SkinnedMeshRendererTest, ClothDrivenRenderersSkinForTheClothAndTakeItsVertices)
{
    WritableBufferDevice device{&m_Null};
    SetGfxDeviceForThread(&device);
    FakeCloth cloth;
    ScopedSeamInstall<SkinnedClothInterface> install(SkinnedClothSeam(), &cloth);
    Mesh* mesh = Keep(SkinnedQuad(2));
    SkinnedMeshRenderer* renderer = MakeSkinned();
    renderer->GetGameObject()->GetTransform()->SetPosition(Vector3f(1, 0, 0));
    Transform* upper = MakeBone(Vector3f(4, 0, 0), Turn(0, 0, 0));
    const Transform* bones[2] = {MakeBone(Vector3f(0, 0, 0), Turn(0, 0, 0)), upper};
    renderer->SetBones(bones, 2);
    ClothRecord record;
    // The cloth is set before the mesh, so that SetMesh finds it and hands over vertices straight
    // away. Setting the bones earlier lets this first hand-over use the real pose.
    renderer->SetCloth(&record);
    renderer->SetMesh(mesh);
    ASSERT_EQ(cloth.handed.size(), 1u) << "a new mesh is handed over at once";
    EXPECT_TRUE(cloth.handed[0].meshChanged);
    // Vertex 2 is at x 1, bone 1 adds 4 and the root at x 1 is taken off: 1 + 4 - 1 = 4.
    EXPECT_FLOAT_EQ(cloth.handed[0].X(2), 4.0f) << "vertex 2 follows bone 1, relative to the root at x 1";

    renderer->RendererBecameVisible();
    DynamicArray<SkinnedMeshRenderer*> batch(kMemTempAlloc), list(kMemTempAlloc);
    // The second argument collects the renderers of the batch. The renderer is visible, so its
    // cloth is the only reason for the list to stay empty.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, &batch);
    EXPECT_EQ(batch.Size(), 0u) << "not in the per-frame batch";

    SkinnedMeshRenderer::PrepareClothSkinning(list);
    ASSERT_EQ(list.Size(), 1u);
    // The bone moves between preparing and skinning. Had the matrices been read late, vertex 2
    // would be at 1 + 8 - 1 = 8 and not at 4.
    upper->SetPosition(Vector3f(8, 0, 0));
    // With a list given and false as the first argument, the call works on the requests prepared
    // above, so it must come after PrepareClothSkinning and before the upload.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false, &list);
    EXPECT_EQ(cloth.begun, 1);
    ASSERT_EQ(cloth.handed.size(), 2u);
    const FakeCloth::Handed& skinned = cloth.handed[1];
    EXPECT_FALSE(skinned.meshChanged);
    EXPECT_FLOAT_EQ(skinned.X(2), 4.0f) << "the request made early keeps the bones of then";
    EXPECT_TRUE(skinned.normals);
    // The quad has no tangents, and the renderer passes null for them, so a cloth module must be
    // ready for that.
    EXPECT_FALSE(skinned.tangents);
    EXPECT_EQ(skinned.vertexCount, 4u);
    EXPECT_EQ(skinned.stride, mesh->GetVertexData().GetStream(0).stride);

    // The simulation writes its positions and bounds; the upload takes both.
    reinterpret_cast<float*>(skinned.positions)[0] = 9.0f;
    record.bounds = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    // Copies the vertices the cloth was given, so they must stay in place from the hand-over until
    // this call. The 9 written above has to arrive in the device's memory.
    SkinnedMeshRenderer::UploadClothVertices(list);
    EXPECT_EQ(device.endedBytes, 4u * skinned.stride);
    EXPECT_EQ(reinterpret_cast<const float*>(device.written.data())[0], 9.0f);
    // The cloth reports its bounds in world space. The root is at x 1, so the centre (1, 2, 3) is
    // stored as (0, 2, 3). The box counts as up to date and is not recomputed from the bones.
    EXPECT_EQ(renderer->GetStoredBounds(), AABB(Vector3f(0, 2, 3), Vector3f(1, 1, 1))) << "in the root's space";
    EXPECT_FALSE(renderer->IsAABBDirty());

    Mesh* plain = Keep(NewQuad());
    SkinnedMeshRenderer* unskinned = MakeSkinned();
    unskinned->GetGameObject()->GetTransform()->SetLocalPositionRotationScale(Vector3f(10, 0, 0), Turn(0, 0, 0),
                                                                              Vector3f(2, 2, 2));
    ClothRecord unskinnedRecord;
    unskinned->SetCloth(&unskinnedRecord);
    unskinned->SetMesh(plain);
    ASSERT_EQ(cloth.handed.size(), 3u);
    // Vertex 1 is at x 1, times the scale 2 gives 2. With the position of the root included it
    // would be 12.
    EXPECT_FLOAT_EQ(cloth.handed[2].X(1), 2.0f) << "scaled by the root, not moved";

    DestroyTestObjects(m_Objects);
    // Both lists are sorted because the order in which the objects are destroyed is not part of
    // what is tested. Comparing whole lists also shows that each cloth is unregistered exactly
    // once.
    std::sort(cloth.unregistered.begin(), cloth.unregistered.end());
    std::vector<ClothRecord*> both{&record, &unskinnedRecord};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(cloth.unregistered, both);
    SetGfxDeviceForThread(&m_Null);
}

// A mesh without skin whose vertices were freed after upload has nothing to
// deform: its node draws the mesh's own buffers.
TEST_F(SkinnedMeshRendererTest, AnUnreadableMeshWithoutSkinDrawsItsOwnBuffers)
{
    LoggingGfxDevice logging{&m_Null};
    SetGfxDeviceForThread(&logging);
    Mesh* mesh = Keep(NewQuad());
    mesh->UploadAndFreeCpuData(true);
    // States the condition the test relies on: without it the renderer could deform the vertices,
    // and the null buffer below would mean something else.
    ASSERT_FALSE(CanSkinVertices(*mesh));
    SkinnedMeshRenderer* renderer = MakeSkinned();
    renderer->SetMesh(mesh);
    RenderNodeQueue queue(kMemTempAlloc);
    queue.ResizeNodes(1);
    ASSERT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, 0}), 0);
    EXPECT_EQ(renderer->GetCurrentSkinnedBuffer(), nullptr) << "nothing skinned";
    logging.ClearLog();
    queue.GetNode(0).draw(queue, 0, 0, nullptr);
    // The draw still happens once. A null skinned buffer means that the mesh's first stream is
    // used, not that the node is skipped.
    EXPECT_EQ(logging.CountCalls(kGfxOp_DrawBuffers), 1);
    queue.Clear();
    SetGfxDeviceForThread(&m_Null);
    DestroyTestObjects(m_Objects);
}

// The stored layout: quality, the two flags, the blend weights, the bounds
// in the root's space and whether they must be recomputed.
TEST_F(SkinnedMeshRendererTest, TheStoredLayoutReadsEveryField)
{
    TypeTreeBuilder tree("SkinnedMeshRenderer");
    // Describes three floats, 12 bytes, in the order x, y, z. Centre and extent are both declared
    // with it, so the values below are read as two groups of three.
    auto vector3 = [&](const char* name)
    { tree.Begin(name, "Vector3f").Field("x", "float", 4).Field("y", "float", 4).Field("z", "float", 4).End(); };
    tree.Version(2)
        .Field("m_Quality", "int", 4)
        .Field("m_UpdateWhenOffscreen", "bool", 1)
        .Field("m_SkinnedMotionVectors", "bool", 1)
        .Align();
    tree.BeginArray("m_BlendShapeWeights").Field("data", "float", 4).End();
    tree.Begin("m_AABB", "AABB");
    vector3("m_Center");
    vector3("m_Extent");
    tree.End();
    tree.Field("m_DirtyAABB", "bool", 1).Align();
    ByteWriter data;
    // The values differ from the defaults checked in the reset test, where the quality is 0, the
    // offscreen flag is off and the motion vector flag is on. A field that was not read would keep
    // its default and fail.
    data.WriteI32(2);
    data.WriteU8(1);
    data.WriteU8(0);
    // The two flags take one byte each after a 4-byte number, so 2 bytes of padding bring the
    // stream back to a multiple of 4. Align in the tree stands for the same bytes, and both must
    // agree or all later fields shift.
    data.WriteZeros(2);
    // An array starts with its element count, here 2, followed by the elements.
    data.WriteI32(2);
    data.WriteFloat(0.5f);
    data.WriteFloat(0.25f);
    for (float v : {1.0f, 2.0f, 3.0f, 0.5f, 0.5f, 0.5f})
        data.WriteFloat(v);
    data.WriteU8(1);
    // A single flag needs 3 bytes of padding to fill up its 4.
    data.WriteZeros(3);
    SkinnedMeshRenderer& renderer = *Object::Produce<SkinnedMeshRenderer>();
    ReadWithTypeTree(renderer, tree, data);
    EXPECT_EQ(renderer.GetQuality(), 2);
    EXPECT_TRUE(renderer.GetUpdateWhenOffscreen());
    EXPECT_FALSE(renderer.GetSkinnedMotionVectors());
    ASSERT_EQ(renderer.GetBlendShapeWeights().Size(), 2u);
    EXPECT_EQ(renderer.GetBlendShapeWeights()[1], 0.25f);
    // The stored box is read directly. GetLocalBounds would recompute a dirty box and clear the
    // mark that is checked next.
    EXPECT_EQ(renderer.GetStoredBounds(), AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(renderer.IsAABBDirty());
    // This renderer was produced without a game object and is not in the fixture's list, so the
    // test destroys it itself.
    DestroyObjectInstance(&renderer);
}

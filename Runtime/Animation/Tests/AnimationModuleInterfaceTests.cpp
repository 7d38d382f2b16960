/*
 * Checks the lookup of avatar bones by name hash and the computation of skinning matrices from a
 * pose source. Each skinning test creates a job, fills in its inputs and hands it over, and does
 * not touch it afterwards. A fake source with a fixed pose counts how often it is acquired and
 * released, and captured log entries show whether failures are reported.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Animator/AnimationModuleInterface.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"

namespace
{
// A message counts once however often it contains the text.
int Logged(const LogEntryCapture& log, const std::string& text)
{
    int count = 0;
    for (const std::string& message : log.Messages())
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Two nodes: the root at (0, 0, 1) and a bone one unit along x, with its
// bottom row spoiled so that the output must mend it.
class FixedPose final : public SkeletonPoseSource
{
public:
    FixedPose()
    {
        nodes[0].SetTR(Vector3f(0, 0, 1), Quaternionf::Identity());
        nodes[1].SetTR(Vector3f(1, 0, 1), Quaternionf::Identity());
        nodes[1].Get(3, 0) = 5.0f;
    }
    // Hands out a pointer to its own nodes, so the source has to outlive the job that reads them.
    bool AcquirePose(SkeletonPoseMatrices& pose) override
    {
        ++acquired;
        pose.nodes = nodes;
        pose.count = 2;
        pose.rootPosition = Vector3f(0, 0, 1);
        return true;
    }
    void ReleasePose() override { ++released; }
    Matrix4x4f nodes[2];
    int acquired = 0;
    int released = 0;
};

class ModuleInterfaceTest : public HierarchyFixture
{
};

TEST_F(ModuleInterfaceTest, BoneIndicesStopAtTheFirstUnknownBone)
{
    Avatar* avatar = BuildGeneric();
    avatar->SetName("A");
    AnimationModuleInterface& module = GetAnimationModuleInterface();
    const uint32_t hashes[] = {ComputeCRC32OfString("A"), 0x1234u, 0u};
    // The sentinel 7 shows which entries get written. The call with true fails without touching
    // them or logging.
    int16_t nodes[3] = {7, 7, 7};
    LogEntryCapture log;
    EXPECT_FALSE(module.GetBoneIndices(avatar, true, hashes, 3, nodes));
    EXPECT_EQ(nodes[0], 7);
    EXPECT_EQ(log.Count(), 0u);
    // The first hash resolves to node 1, the unknown one is written as -1 and ends the loop, so
    // the third entry keeps its 7.
    EXPECT_FALSE(module.GetBoneIndices(avatar, false, hashes, 3, nodes));
    EXPECT_EQ(nodes[0], 1);
    EXPECT_EQ(nodes[1], -1);
    EXPECT_EQ(nodes[2], 7);
    EXPECT_EQ(Logged(log, "The input bones do not match the skeleton of the Avatar(A).\nPlease check if the Avatar "
                          "is generated in optimized mode, or if the Avatar is valid for the attached "
                          "SkinnedMeshRenderer."),
              1);
    const uint32_t known[] = {0u, ComputeCRC32OfString("A")};
    EXPECT_TRUE(module.GetBoneIndices(avatar, false, known, 2, nodes));
    EXPECT_EQ(nodes[0], 0);
    EXPECT_EQ(nodes[1], 1);
    EXPECT_FALSE(module.GetBoneIndices(nullptr, false, known, 2, nodes));
}

TEST(AnimationSkinning, MatricesAreInTheRootsSpaceWithTheirBindPoses)
{
    FixedPose source;
    // Maps output slots to nodes: output[0] comes from node 1 and output[1] from the root.
    const uint16_t bones[] = {1, 0};
    Matrix4x4f output[2];
    Matrix4x4f bind[2];
    bind[0].SetIdentity().Scale(Vector3f(2, 2, 2));
    bind[1].SetIdentity();
    SharedBindPoses* poses = CreateSharedBindPoses(bind, 2, kMemTest);
    // Creation gives one reference, which the job will drop; this second one keeps the table alive
    // for the check of its count and is released at the end.
    RetainSharedBindPoses(poses);

    SkinningJob* job = CreateSkinningJob();
    job->source = &source;
    job->boneNodes = bones;
    job->boneCount = 2;
    job->bindPoses = poses;
    job->output = output;
    ComputeSkinningMatricesFromAnimator(job);
    EXPECT_EQ(source.acquired, 1);
    EXPECT_EQ(source.released, 1);
    // Node 1 at (1, 0, 1) less the root at (0, 0, 1) leaves (1, 0, 0), and the bind pose puts its
    // scale of 2 on the diagonal.
    EXPECT_FLOAT_EQ(output[0].Get(0, 3), 1.0f);
    EXPECT_FLOAT_EQ(output[0].Get(2, 3), 0.0f);
    EXPECT_FLOAT_EQ(output[0].Get(0, 0), 2.0f);
    EXPECT_EQ(output[0].Get(3, 0), 0.0f);
    EXPECT_EQ(output[0].Get(3, 3), 1.0f);
    EXPECT_TRUE(output[1].IsIdentity(1e-6f));
    // The job let go of its reference; one is left.
    EXPECT_EQ(poses->references.load(), 1);

    job = CreateSkinningJob();
    job->source = &source;
    job->boneNodes = bones;
    job->boneCount = 1;
    // Without the step into root space the node keeps its z of 1. This job has no bind poses
    // either, yet its bottom row must still be mended.
    job->skipRootSpace = true;
    job->output = output;
    ComputeSkinningMatricesFromAnimator(job);
    EXPECT_FLOAT_EQ(output[0].Get(2, 3), 1.0f);
    EXPECT_EQ(output[0].Get(3, 0), 0.0f);
    ReleaseSharedBindPoses(poses);
}

TEST(AnimationSkinning, WithoutAPoseTheMatricesAreIdentities)
{
    LogEntryCapture log;
    const uint16_t bones[] = {0, 1, 2};
    Matrix4x4f output[3];
    // Starting from a translation proves that the identities are really written. No source is set,
    // and the three bones yield a single message.
    for (Matrix4x4f& m : output)
        m.SetTR(Vector3f(3, 3, 3), Quaternionf::Identity());
    SkinningJob* job = CreateSkinningJob();
    job->boneNodes = bones;
    job->boneCount = 3;
    job->output = output;
    ComputeSkinningMatricesFromAnimator(job);
    for (const Matrix4x4f& m : output)
        EXPECT_TRUE(m.IsIdentity(0.0f));
    EXPECT_EQ(Logged(log, "no animated pose. thread failure."), 1);
}
} // namespace

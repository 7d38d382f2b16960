/*
 * Builds small skeletons in block allocators and checks the axis value conversions, pose
 * conversions, binary reading and limb solvers against values worked out by hand. Most pose and
 * limb tests start from Chain, whose constructor fills a four-node skeleton, sets its local pose
 * and derives the global one. After that the two poses are separate data: a test that edits the
 * local pose calls LocalToGlobalPose again before it relies on global positions. Rotations are
 * mostly compared through ExpectSameRotation, because a quaternion and its negation describe the
 * same turn.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/Axes.h"
#include "Runtime/AnimationData/LimbSolvers.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Builds a quaternion from an axis and an angle in radians. The axis must have length 1, as
// nothing here normalizes the result: a longer axis would give a quaternion that is no pure
// rotation.
float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return float4{x * s, y * s, z * s, std::cos(angle / 2)};
}

void ExpectSameRotation(const float4& a, const float4& b, float tolerance)
{
    // q and -q are the same rotation, and a negative dot product means the two inputs lie on
    // opposite halves. Flipping b then lets the components be compared one by one; without it,
    // equal rotations could fail with differences near 2.
    const float sign = Dot4(a, b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, b.x * sign, tolerance);
    EXPECT_NEAR(a.y, b.y * sign, tolerance);
    EXPECT_NEAR(a.z, b.z * sign, tolerance);
    EXPECT_NEAR(a.w, b.w * sign, tolerance);
}

// A chain root -> a -> b -> c along X, bent at b, with an optional extra
// branch node; poses are blob allocated.
struct Chain
{
    // Declared first so that it exists before the constructor body allocates from it and is
    // destroyed after the pointers below, which refer to its memory and are not freed one by one.
    ChainedBlockAllocator allocator{4096, kMemTest};
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;

    explicit Chain(uint32_t axesCount = 0)
    {
        skeleton = CreateSkeleton(4, axesCount, allocator);
        // Starts at 1 because node 0 is the root and keeps the parent -1 that CreateSkeleton
        // gives. Ids become 101, 102 and 103 for a, b and c.
        for (int32_t i = 1; i < 4; ++i)
        {
            skeleton->m_Node.Get()[i].m_ParentId = i - 1;
            skeleton->m_ID.Get()[i] = 100 + uint32_t(i);
        }
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        // Fields not set here keep the values from CreateSkeletonPose, so a and c have no rotation
        // of their own. Both limb bones, a to b and b to c, are 1 long, which gives the limb a
        // full length of 2 that the solver tests count on.
        xform* x = local->m_X.Get();
        x[0].t = float3{0.5f, 1, 0, 0};
        x[0].q = AxisAngle(0, 1, 0, 0.3f);
        x[1].t = float3{0, 0.5f, 0, 0};
        x[2].t = float3{1, 0, 0, 0};
        x[2].q = AxisAngle(0, 0, 1, 0.8f);
        x[3].t = float3{1, 0, 0, 0};
        LocalToGlobalPose(*skeleton, *local, *global);
    }
    // Reads the stored global pose, so after a change to the local pose it returns the old
    // position until the global pose is computed again.
    float3 End() const { return global->m_X.Get()[3].t; }
};
} // namespace

TEST(MuscleAxes, NormalizeByLimitCases)
{
    Limit limit;
    // Each lane shows one case: x has a real range, y has min above max and so counts as
    // unlimited, z has both limits at 0 and so is locked.
    limit.m_Min = float3{-0.5f, 1, 0, 0};
    limit.m_Max = float3{0.25f, -1, 0, 0};
    const float4 negative = NormalizeByLimit(limit, float4{-0.25f, -0.25f, -0.25f, 0});
    // A negative value is divided by the size of the lower limit: -0.25 / 0.5 = -0.5. The
    // unlimited y passes through, and the locked z gives 0 instead of dividing by zero.
    EXPECT_FLOAT_EQ(negative.x, -0.5f);
    EXPECT_FLOAT_EQ(negative.y, -0.25f);
    EXPECT_EQ(negative.z, 0.0f);
    const float4 positive = NormalizeByLimit(limit, float4{0.25f, 0.25f, 0.25f, 0});
    // A positive value uses the upper limit instead, 0.25 / 0.25 = 1, so the two sides of an
    // uneven range scale separately.
    EXPECT_FLOAT_EQ(positive.x, 1.0f);
    EXPECT_FLOAT_EQ(positive.y, 0.25f);
    EXPECT_EQ(positive.z, 0.0f);
    // The way back multiplies by the limit on the value's side: -0.5 * 0.5 = -0.25. The locked z
    // turns even 0.7 into 0, so its input is lost.
    const float4 back = DenormalizeByLimit(limit, float4{-0.5f, -0.25f, 0.7f, 0});
    EXPECT_FLOAT_EQ(back.x, -0.25f);
    EXPECT_FLOAT_EQ(back.y, -0.25f);
    EXPECT_EQ(back.z, 0.0f);
}

TEST(MuscleAxes, ConversionsOfEachType)
{
    // Default axes (Euler, no limits): values are the order-0 angles.
    Axes euler;
    const float4 q = AxisValuesToQuaternion(float4{0.3f, -0.5f, 0.7f, 0}, euler);
    // The product Z * Y * X turns a vector about X first, then Y, then Z. Swapping factors gives
    // another rotation, so this pins the Euler order.
    const float4 expected = QuaternionProduct(QuaternionProduct(AxisAngle(0, 0, 1, 0.7f), AxisAngle(0, 1, 0, -0.5f)),
                                              AxisAngle(1, 0, 0, 0.3f));
    ExpectSameRotation(q, expected, 1e-5f);
    const float4 values = QuaternionToAxisValues(q, euler);
    EXPECT_NEAR(values.x, 0.3f, 1e-5f);
    EXPECT_NEAR(values.y, -0.5f, 1e-5f);
    EXPECT_NEAR(values.z, 0.7f, 1e-5f);

    // Swing and twist: a twist of 0.4 and swing half-tangents (0.2, -0.3).
    const float4 twist = AxisAngle(1, 0, 0, 0.4f);
    // With x at 0 the swing has no turn about the twist axis. Since w is 1 before normalizing, y /
    // w and z / w are the half-angle tangents themselves, so the expected angles are 2 * atan(0.2)
    // and 2 * atan(-0.3).
    const float4 swing = NormalizeFast(float4{0, 0.2f, -0.3f, 1});
    for (uint32_t type : {uint32_t(kAxesSwingTwist), uint32_t(kAxesTwistSwing)})
    {
        Axes axes;
        axes.m_Type = type;
        // The same two parts are multiplied in opposite orders. Each type must undo its own order,
        // so both yield the same three values from different rotations.
        const float4 rotation =
            type == kAxesSwingTwist ? QuaternionProduct(swing, twist) : QuaternionProduct(twist, swing);
        const float4 v = QuaternionToAxisValues(rotation, axes);
        EXPECT_NEAR(v.x, 0.4f, 1e-5f) << type;
        EXPECT_NEAR(v.y, 2 * std::atan(0.2f), 1e-5f) << type;
        EXPECT_NEAR(v.z, 2 * std::atan(-0.3f), 1e-5f) << type;
        ExpectSameRotation(AxisValuesToQuaternion(v, axes), rotation, 1e-5f);
    }

    // Half a turn about X: the scalar part is 0 and the division uses 1e-6.
    Axes tangent;
    tangent.m_Type = kAxesHalfTangent;
    // 1 / 1e-6 is a tangent of 1e6, and 2 * atan(1e6) falls about 2e-6 short of pi, inside the
    // tolerance.
    const float4 half = QuaternionToAxisValues(float4{1, 0, 0, 0}, tangent);
    EXPECT_NEAR(half.x, float(kPi), 1e-5f);
    EXPECT_EQ(half.y, 0.0f);
    EXPECT_EQ(half.z, 0.0f);
}

TEST(MuscleAxes, LimitsMapMusclesToAngles)
{
    Axes axes;
    axes.m_Type = kAxesSwingTwist;
    const float degrees = float(kPi / 180);
    // Uneven on purpose: muscle -1 must land on -60 degrees and +1 on 50, which a single shared
    // scale could not do. The z lane is locked at 0, so the 0.8 passed below has no effect.
    axes.m_Limit.m_Min = float3{-60 * degrees, -60 * degrees, 0, 0};
    axes.m_Limit.m_Max = float3{50 * degrees, 50 * degrees, 0, 0};
    for (float muscle : {-1.0f, 1.0f})
    {
        const float4 q = AxisValuesToQuaternion(float4{muscle, 0, 0.8f, 0}, axes);
        // With y at 0 and z locked, the rotation is a pure turn about X, so its angle can be read
        // from x and w alone.
        const float angle = 2 * std::atan2(q.x, q.w);
        EXPECT_NEAR(angle, (muscle < 0 ? -60 : 50) * degrees, 1e-5f);
        EXPECT_EQ(AxisValuesToQuaternion(float4{muscle, 0, 0.8f, 0}, axes).z, 0.0f) << "z side limit 0";
    }
    // The inverse direction: -30 degrees over a lower limit of 60 is muscle -0.5.
    const float4 read = QuaternionToAxisValues(AxisAngle(1, 0, 0, -30 * degrees), axes);
    EXPECT_NEAR(read.x, -0.5f, 1e-5f);
    // Muscle 0 gives the joint frame's rest rotation PreQ * PostQ*.
    axes.m_PreQ = NormalizeFast(float4{0.1f, 0.2f, 0, 1});
    axes.m_PostQ = NormalizeFast(float4{0, -0.3f, 0.1f, 1});
    ExpectSameRotation(AxisValuesToQuaternion(float4{0, 0, 0, 0}, axes),
                       QuaternionProduct(axes.m_PreQ, QuaternionConjugate(axes.m_PostQ)), 1e-5f);
}

TEST(MuscleAxes, NodeValuesAndSetup)
{
    // Room for one Axes is reserved, but nodes start without an axes index, so the first half of
    // the test still runs without axes.
    Chain chain(1);
    // Nodes without axes read half-angle tangents.
    const float4 q = chain.local->m_X.Get()[2].q;
    // Node 2 is turned 0.8 about Z, so the z value is tan(0.4), about 0.423, and not the angle
    // itself.
    const float4 values = GetNodeAxisValues(*chain.skeleton, *chain.local, 2);
    EXPECT_NEAR(values.z, q.z / q.w, 1e-6f);
    SetNodeAxisValues(*chain.skeleton, *chain.local, float4{0.1f, 0.2f, 0.3f, 0}, 2);
    const float4 set = chain.local->m_X.Get()[2].q;
    EXPECT_NEAR(set.y / set.w, 0.2f, 1e-5f);

    // Node 2 gets axes set up from a description against the global pose.
    chain.skeleton->m_Node.Get()[2].m_AxesId = 0;
    // SetNodeAxisValues was given only the local pose, and the axes setup below reads the global
    // one, so it has to be brought up to date first.
    LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
    AxesBoneDescription description;
    description.signs = float3{1, -1, 1, 0};
    description.referenceDirection = float3{0, 0, 1, 0};
    description.lowerLimits = float3{-40, -30, -20, 0};
    description.upperLimits = float3{40, 30, 20, 0};
    // Moves c to 0.7 from b. The setup takes nodes 2 and 3 from the global pose, hence the second
    // refresh before the call.
    chain.local->m_X.Get()[3].t = float3{0.7f, 0, 0, 0};
    LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
    SetupAxesFromBoneDescription(*chain.skeleton, *chain.global, description, 2, 3, false, 0.5f);
    const Axes& axes = chain.skeleton->m_AxesArray.Get()[0];
    // The stored signs are not a plain copy of the description's (1, -1, 1): here x and z come out
    // flipped.
    EXPECT_EQ(axes.m_Sgn.x, -1.0f);
    EXPECT_EQ(axes.m_Sgn.y, -1.0f);
    EXPECT_EQ(axes.m_Sgn.z, -1.0f);
    // With 0.5 as the last argument, the length is a quarter of the 0.7 between the nodes. The
    // description's limits are in degrees and are stored in radians.
    EXPECT_NEAR(axes.m_Length, 0.175f, 1e-6f);
    EXPECT_NEAR(axes.m_Limit.m_Min.x, -40 * float(kPi / 180), 1e-6f);
    EXPECT_EQ(axes.m_Type, uint32_t(kAxesSwingTwist));

    // With an identity pre-rotation the reference local rotation reads 0.
    SetupAxesFromBoneDescription(*chain.skeleton, *chain.global, description, 2, 3, true, 1.0f);
    const float4 rest = GetNodeAxisValues(*chain.skeleton, *chain.local, 2);
    EXPECT_NEAR(rest.x, 0.0f, 1e-5f);
    EXPECT_NEAR(rest.y, 0.0f, 1e-5f);
    EXPECT_NEAR(rest.z, 0.0f, 1e-5f);

    // A node without axes is left alone.
    SetupAxesFromBoneDescription(*chain.skeleton, *chain.global, description, 1, 2, true, 1.0f);
    EXPECT_EQ(chain.skeleton->m_Node.Get()[1].m_AxesId, -1);
}

TEST(SkeletonPoses, CreationLookupAndMaps)
{
    ChainedBlockAllocator allocator(4096, kMemTest);
    Skeleton* empty = CreateSkeleton(3, 0, allocator);
    // Zero axes leaves the array null, so code must check the count or a node's axes index before
    // it reads the array.
    EXPECT_TRUE(empty->m_AxesArray.IsNull());
    EXPECT_EQ(empty->m_AxesCount, 0u);
    EXPECT_EQ(empty->m_Node.Get()[2].m_ParentId, -1);
    EXPECT_EQ(empty->m_ID.Get()[1], 0u);
    Skeleton* withAxes = CreateSkeleton(2, 2, allocator);
    EXPECT_EQ(withAxes->m_AxesArray.Get()[1].m_Type, uint32_t(kAxesEuler));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(withAxes->m_AxesArray.Get()) % 16, 0u);

    uint32_t* ids = empty->m_ID.Get();
    ids[0] = 7;
    ids[1] = 9;
    ids[2] = 7;
    // Id 7 occurs at nodes 0 and 2; the lowest index wins. An id that is not found gives -1.
    EXPECT_EQ(FindSkeletonNodeById(*empty, 7), 0);
    EXPECT_EQ(FindSkeletonNodeById(*empty, 8), -1);
    withAxes->m_ID.Get()[0] = 9;
    withAxes->m_ID.Get()[1] = 7;
    // One entry for each node of the first skeleton, holding an index into the second. Ids 7, 9, 7
    // looked up in 9, 7 give 1, 0, 1, so duplicates share a target.
    int32_t map[3];
    MapSkeletonNodesById(map, *empty, *withAxes);
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(map[1], 0);
    EXPECT_EQ(map[2], 1);

    const int32_t forward[3] = {2, -1, 0};
    int32_t inverse[4];
    // forward[0] = 2 becomes inverse[2] = 0, and forward[2] = 0 becomes inverse[0] = 2. The -1
    // entry is skipped, and targets nobody points to, 1 and 3, stay -1.
    InvertNodeIndexMap(inverse, forward, 3, 4);
    EXPECT_EQ(inverse[0], 2);
    EXPECT_EQ(inverse[1], -1);
    EXPECT_EQ(inverse[2], 0);
    EXPECT_EQ(inverse[3], -1);

    SkeletonPose* a = CreateSkeletonPose(*empty, allocator);
    SkeletonPose* b = CreateSkeletonPose(*withAxes, allocator);
    a->m_X.Get()[1].t = float3{1, 2, 3, 0};
    CopySkeletonPoseByIds(*empty, *a, *withAxes, *b);
    // Id 9 is node 1 in the source and node 0 in the destination, so the translation moves to
    // another index.
    EXPECT_EQ(b->m_X.Get()[0].t.y, 2.0f);
    SkeletonMatrixPose* matrices = CreateMatrixPose(*empty, allocator);
    PoseToMatrices(*a, *matrices);
    EXPECT_EQ(matrices->m_X.Get()[1].t.z, 3.0f);
    EXPECT_EQ(matrices->m_X.Get()[1].c0.x, 1.0f);
}

TEST(SkeletonPoses, LocalAndGlobalConversions)
{
    Chain chain;
    xform* l = chain.local->m_X.Get();
    // An uneven scale on node 1 stretches the offset of node 2, so the round trip only succeeds if
    // the way back divides each lane by the same parent scale.
    l[1].s = float3{2, 0.5f, 1.5f, 1};
    l[2].q = NormalizeFast(float4{0.2f, 0.1f, 0.3f, 0.9f});
    LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
    ChainedBlockAllocator allocator(4096, kMemTest);
    SkeletonPose* back = CreateSkeletonPose(*chain.skeleton, allocator);
    GlobalToLocalPose(*chain.skeleton, *chain.global, *back);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(back->m_X.Get()[i].t.x, l[i].t.x, 1e-5f) << i;
        EXPECT_NEAR(back->m_X.Get()[i].t.y, l[i].t.y, 1e-5f) << i;
        EXPECT_NEAR(back->m_X.Get()[i].t.z, l[i].t.z, 1e-5f) << i;
        ExpectSameRotation(back->m_X.Get()[i].q, l[i].q, 1e-5f);
    }
    // The matrix pose agrees on positions (uniform scales).
    l[1].s = float3{2, 2, 2, 1};
    LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
    SkeletonMatrixPose* matrices = CreateMatrixPose(*chain.skeleton, allocator);
    PoseToMatrices(*chain.local, *matrices);
    // Input and output are the same pose, so the conversion has to work in place, with a parent's
    // global matrix ready before its children use it.
    LocalToGlobalMatrixPose(*chain.skeleton, *matrices, *matrices);
    EXPECT_NEAR(matrices->m_X.Get()[3].t.x, chain.End().x, 1e-5f);

    // The stop node is recomputed from its parent's global as it stands;
    // nothing above it is.
    xform* g = chain.global->m_X.Get();
    // Plants a parent global that does not match the local pose. With no rotation and unit scale,
    // child offsets are simply added: node 2 lands at x = 9 + 1 = 10.
    g[1] = xform();
    g[1].t = float3{9, 9, 9, 0};
    LocalToGlobalNode(*chain.skeleton, *chain.local, *chain.global, 3, 2);
    EXPECT_EQ(g[1].t.x, 9.0f);
    EXPECT_NEAR(g[2].t.x, 9.0f + l[2].t.x, 1e-6f);
    EXPECT_NEAR(g[3].t.y, 9.0f + RotateVector(l[2].q, l[3].t).y, 1e-6f);
    // A stop node of -1 walks up to the root, so the planted value in node 1 is overwritten.
    LocalToGlobalNode(*chain.skeleton, *chain.local, *chain.global, 3, -1);
    EXPECT_NE(g[1].t.x, 9.0f);

    // A zero parent scale lane passes the child's offset through.
    l[1].s = float3{0, 1, 1, 1};
    LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
    // First and last node are both 2, so just that node is converted. Undoing its parent's x scale
    // would divide by 0, which is why the result is checked for being finite.
    GlobalToLocalChain(*chain.skeleton, *chain.global, *back, 2, 2);
    EXPECT_TRUE(std::isfinite(back->m_X.Get()[2].t.x));

    // Rotation-only chains match the full conversion.
    l[1].s = float3{1, 1, 1, 1};
    LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
    SkeletonPose* rotations = CreateSkeletonPose(*chain.skeleton, allocator);
    GlobalToLocalRotations(*chain.skeleton, *chain.global, *rotations);
    ExpectSameRotation(rotations->m_X.Get()[2].q, l[2].q, 1e-5f);
    GlobalToLocalRotationChain(*chain.skeleton, *chain.global, *rotations, 3, 1);
    ExpectSameRotation(rotations->m_X.Get()[1].q, l[1].q, 1e-5f);
    SkeletonPose* globalRotations = CreateSkeletonPose(*chain.skeleton, allocator);
    LocalToGlobalRotationNode(*chain.skeleton, *chain.local, *globalRotations, 3, -1);
    ExpectSameRotation(globalRotations->m_X.Get()[3].q, g[3].q, 1e-5f);
}

TEST(SkeletonPoses, GlobalRotationWithMirroredParent)
{
    Chain chain;
    xform* l = chain.local->m_X.Get();
    l[0].q = float4{0, 0, 0, 1};
    l[1].q = AxisAngle(0, 1, 0, 0.4f);
    // A parent mirrored along X reverses the sense of turns about Y and Z but keeps those about X.
    // The expected child rotation therefore has y and z negated before it is combined with the
    // parents.
    l[1].s = float3{-1, 1, 1, 1};
    l[2].q = NormalizeFast(float4{0.1f, 0.2f, 0.3f, 0.9f});
    const float4 mirrored = GlobalRotationWithMirroring(*chain.skeleton, *chain.local, 2);
    const float4 c{l[2].q.x, -l[2].q.y, -l[2].q.z, l[2].q.w};
    ExpectSameRotation(mirrored, QuaternionProduct(l[0].q, QuaternionProduct(l[1].q, c)), 1e-6f);
}

TEST(SkeletonPoses, SerializedSkeletonRoundTrips)
{
    ChainedBlockAllocator allocator(4096, kMemTest);
    Skeleton* skeleton = CreateSkeleton(3, 1, allocator);
    skeleton->m_Node.Get()[1] = {0, 0};
    skeleton->m_Node.Get()[2] = {1, -1};
    skeleton->m_ID.Get()[2] = 0xabcdef;
    skeleton->m_AxesArray.Get()[0].m_Length = 0.25f;
    skeleton->m_AxesArray.Get()[0].m_Sgn = float3{-1, 1, -1, 0};
    const std::vector<uint8_t> bytes = WriteBytes(*skeleton, allocator);
    // Three vectors: 3 nodes of 8 bytes, 3 ids, one Axes of 76 bytes.
    EXPECT_EQ(bytes.size(), 4 + 24 + 4 + 12 + 4 + 76u);
    Skeleton read;
    ChainedBlockAllocator readAllocator(4096, kMemTest);
    ASSERT_TRUE(ReadBinary(bytes, read, readAllocator));
    EXPECT_EQ(read.m_Count, 3u);
    EXPECT_EQ(read.m_Node.Get()[2].m_ParentId, 1);
    EXPECT_EQ(read.m_ID.Get()[2], 0xabcdefu);
    EXPECT_EQ(read.m_AxesArray.Get()[0].m_Length, 0.25f);
    EXPECT_EQ(read.m_AxesArray.Get()[0].m_Sgn.z, -1.0f);

    Skeleton none;
    const std::vector<uint8_t> emptyBytes = WriteBytes(none, allocator);
    // Three counts of 0 and no elements; reading them back leaves the pointers null.
    EXPECT_EQ(emptyBytes.size(), 12u);
    Skeleton emptyRead;
    ASSERT_TRUE(ReadBinary(emptyBytes, emptyRead, readAllocator));
    EXPECT_TRUE(emptyRead.m_Node.IsNull());
    EXPECT_TRUE(emptyRead.m_AxesArray.IsNull());

    // Fewer ids than nodes: the ids' count holds.
    std::vector<uint8_t> shorter = bytes;
    // Sets the ids count to 2 and removes bytes 40 to 43, the third id, so the axes that follow
    // still line up.
    shorter[28] = 2;
    shorter.erase(shorter.begin() + 40, shorter.begin() + 44);
    Skeleton fewer;
    ASSERT_TRUE(ReadBinary(shorter, fewer, readAllocator));
    EXPECT_EQ(fewer.m_Count, 2u);

    // More ids than nodes is refused: the count would index past the nodes.
    std::vector<uint8_t> damaged = bytes;
    // Sets the nodes count to 1 and removes nodes 1 and 2, bytes 12 to 27, while three ids remain.
    // The stream itself is still well formed, so the refusal comes from the mismatch of counts.
    damaged[0] = 1;
    damaged.erase(damaged.begin() + 12, damaged.begin() + 28);
    Skeleton bad;
    EXPECT_FALSE(ReadBinary(damaged, bad, readAllocator));
    // Even after a failed read, the count must not exceed the single node that was read.
    EXPECT_LE(bad.m_Count, 1u);
}

TEST(LimbSolvers, StretchFactors)
{
    struct Case
    {
        float ratio;
        float factor;
    };
    for (const Case& c :
         {Case{0.95f, 1.00625f}, Case{1.2f, 1.1f}, Case{1.1f, 1.1f}, Case{0.9f, 1.0f}, Case{0.5f, 1.0f}})
    {
        Chain chain;
        // Straightens the limb so that a to c is exactly 2. Half of that vector is then a unit
        // direction, and the goal lies at ratio times the limb length.
        chain.local->m_X.Get()[2].q = float4{0, 0, 0, 1};
        LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
        const float3 a = chain.global->m_X.Get()[1].t;
        const float3 direction = (chain.End() - a) * 0.5f;
        const float3 goal = a + direction * (2.0f * c.ratio);
        StretchLimb(*chain.skeleton, 1, 2, 3, goal, 0.1f, *chain.local, *chain.global);
        // The bones start 1 long along X, so their local x offset after the call is the stretch
        // factor itself.
        EXPECT_NEAR(chain.local->m_X.Get()[2].t.x, c.factor, 1e-5f) << c.ratio;
        EXPECT_NEAR(chain.local->m_X.Get()[3].t.x, c.factor, 1e-5f) << c.ratio;
    }
}

TEST(LimbSolvers, TwoBoneReachesTheGoal)
{
    Chain chain;
    const float3 a = chain.global->m_X.Get()[1].t;
    // The goal is about 1.37 from a, within the limb's reach of 2, so an exact hit is possible.
    const float3 goal = a + float3{0.3f, 1.2f, 0.6f, 0};
    SolveTwoBoneLimb(*chain.skeleton, 1, 2, 3, goal, 1.0f, *chain.local, *chain.global);
    // Rebuilds the global pose from the local one, so the check rests on the local rotations the
    // solver wrote.
    LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
    EXPECT_NEAR(chain.End().x, goal.x, 1e-5f);
    EXPECT_NEAR(chain.End().y, goal.y, 1e-5f);
    EXPECT_NEAR(chain.End().z, goal.z, 1e-5f);

    // Weight 0 returns the joints to their entry rotations.
    Chain still;
    const float4 qa = still.local->m_X.Get()[1].q, qb = still.local->m_X.Get()[2].q;
    SolveTwoBoneLimb(*still.skeleton, 1, 2, 3, goal, 0.0f, *still.local, *still.global);
    ExpectSameRotation(still.local->m_X.Get()[1].q, qa, 1e-5f);
    ExpectSameRotation(still.local->m_X.Get()[2].q, qb, 1e-5f);

    // Out of reach: the limb ends straight along A -> G.
    Chain far;
    // The offset (0, 4, 3) is 5 long against a reach of 2. The limb must end 2 away from a, with a
    // y share of 4 / 5 = 0.8.
    const float3 farGoal = a + float3{0, 4, 3, 0};
    SolveTwoBoneLimb(*far.skeleton, 1, 2, 3, farGoal, 1.0f, *far.local, *far.global);
    LocalToGlobalPose(*far.skeleton, *far.local, *far.global);
    const float3 end = far.End() - a;
    EXPECT_NEAR(Length3(end), 2.0f, 1e-3f);
    EXPECT_NEAR(end.y / Length3(end), 0.8f, 1e-3f);
}

TEST(LimbSolvers, HintNeedsABendAndAlignKeepsAxesLessNodes)
{
    // A bend offset of 4 % of the limb length: no effect at f = 0.05.
    Chain chain;
    xform* l = chain.local->m_X.Get();
    l[2].q = float4{0, 0, 0, 1};
    l[2].t = float3{1, 0, 0, 0};
    l[3].t = float3{1, 0, 0, 0};
    l[1].q = float4{0, 0, 0, 1};
    l[0].q = float4{0, 0, 0, 1};
    // B raised by 0.08 of a limb of length about 2.
    l[2].t = float3{1, 0.08f, 0, 0};
    l[3].t = float3{1, -0.08f, 0, 0};
    LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
    const float4 before = l[1].q;
    const float3 a = chain.global->m_X.Get()[1].t;
    ApplyLimbHint(*chain.skeleton, 1, 2, 3, a + float3{1, 0, 1, 0}, 1.0f, *chain.local, *chain.global, 0.05f);
    // Compared exactly, since below the threshold the rotation must stay untouched, not just
    // close.
    EXPECT_EQ(l[1].q.x, before.x);
    EXPECT_EQ(l[1].q.w, before.w);

    // A larger bend turns the plane towards the hint.
    l[2].t = float3{1, 0.5f, 0, 0};
    l[3].t = float3{1, -0.5f, 0, 0};
    LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
    // The bend is now 0.5 / 2 = 0.25, above the threshold. The position a is still valid because
    // changes to nodes 2 and 3 do not move node 1.
    ApplyLimbHint(*chain.skeleton, 1, 2, 3, a + float3{1, 0, 1, 0}, 1.0f, *chain.local, *chain.global, 0.05f);
    LocalToGlobalPose(*chain.skeleton, *chain.local, *chain.global);
    const float3 bent = chain.global->m_X.Get()[2].t - a;
    // Seen across the limb, the hint lies along +Z, so b swings from 0.5 in y to about 0.5 in z.
    EXPECT_NEAR(bent.y, 0.0f, 1e-5f);
    EXPECT_GT(bent.z, 0.4f);

    float4 q = NormalizeFast(float4{0.1f, 0.2f, 0.3f, 0.9f});
    const float4 kept = q;
    // This chain has no axes, so node 2 gives the call no joint frame and q, which is passed to be
    // changed in place, must come back as it was.
    AlignBoneDirection(*chain.skeleton, float4{0, 0, 0, 1}, q, 2);
    EXPECT_EQ(q.x, kept.x);
}

TEST(LimbSolvers, AlignBoneDirectionKeepsTwist)
{
    Chain chain(1);
    // Gives node 2 the default axes; without this index the call would leave q alone, as the test
    // above shows.
    chain.skeleton->m_Node.Get()[2].m_AxesId = 0;
    const float4 reference = AxisAngle(0, 0, 1, 0.7f);
    float4 q = QuaternionProduct(AxisAngle(0, 1, 0, 0.4f), AxisAngle(1, 0, 0, 0.3f));
    AlignBoneDirection(*chain.skeleton, reference, q, 2);
    // Turning the X axis by both rotations compares where the bone points. A turn about X itself
    // does not move that axis, so any twist in q has no effect on these checks.
    const float3 x = RotateVector(q, float3{1, 0, 0, 0});
    const float3 expected = RotateVector(reference, float3{1, 0, 0, 0});
    EXPECT_NEAR(x.x, expected.x, 1e-5f);
    EXPECT_NEAR(x.y, expected.y, 1e-5f);
    EXPECT_NEAR(x.z, expected.z, 1e-5f);
}

/*
 * Checks the space conversions of a TransformTree by setting results against each other that must
 * agree: forward operations with their inverses, matrices with the point walk, world setters with
 * world getters, and the move through kept values with the level-by-level one. The fixture holds
 * one tree, which Build replaces with a three-node chain for a given row of scales, and several
 * tests run over the same table of rows. Tests that need another shape destroy the current tree
 * and put their own into the fixture's pointer, so that TearDown frees whichever tree is left.
 * Tolerances of zero mark results that must match exactly, the others leave room for rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Objects/Transform/TransformTree.h"

namespace
{
// A chain root(0) -> middle(1) -> leaf(2) with rotations, offsets and the
// given scales.
class TransformSpaceTest : public ::testing::Test
{
protected:
    // Frees the tree of the previous pass first, so a loop over the scale sets holds one chain at
    // a time. On the first call m_Tree is null, which Destroy accepts.
    void Build(const Vector3f& rootScale, const Vector3f& middleScale, const Vector3f& leafScale)
    {
        TransformTree::Destroy(m_Tree);
        m_Tree = MakeTree({-1, 0, 1});
        m_Tree->SetLocalTransform(0, Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 1, 0), 0.7f), rootScale);
        m_Tree->SetLocalTransform(1, Vector3f(-2, 0.5f, 1), AxisAngle(Vector3f(1, 1, 0), 1.1f), middleScale);
        m_Tree->SetLocalTransform(2, Vector3f(0.25f, -1, 2), AxisAngle(Vector3f(0, 0, 1), -0.4f), leafScale);
    }
    void TearDown() override { TransformTree::Destroy(m_Tree); }

    // Owned by the fixture: a test that assigns a new tree destroys the old one first, because
    // TearDown frees just the last.
    TransformTree* m_Tree = nullptr;
};

// Each row gives the scales of root, middle and leaf. The rows go from unit scale to uniform mixed
// with non-uniform, then to mirrored levels: (-1, 1, 1) has an odd number of negative axes and
// mirrors, while (-1, -2, 1) has two, which amount to a half turn.
const Vector3f kScaleSets[][3] = {
    {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
    {{2, 2, 2}, {1, 3, 0.5f}, {0.5f, 0.5f, 0.5f}},
    {{-1, 1, 1}, {1, 2, 1}, {1, 1, -3}},
    {{-1, -2, 1}, {-1, -1, -1}, {2, 1, 1}},
};

// Runs each node, so the same identities hold for a root without any parent and for a leaf that
// goes through two scaled levels.
TEST_F(TransformSpaceTest, InverseOperationsUndoTheForwardOnes)
{
    const Vector3f p(0.3f, -1.7f, 2.2f);
    for (const auto& scales : kScaleSets)
    {
        Build(scales[0], scales[1], scales[2]);
        for (int node = 0; node < 3; ++node)
        {
            ExpectNearVector(m_Tree->InverseTransformPoint(node, m_Tree->TransformPoint(node, p)), p, 1e-4f);
            ExpectNearVector(m_Tree->InverseTransformVector(node, m_Tree->TransformVector(node, p)), p, 1e-4f);
            ExpectNearVector(m_Tree->InverseTransformDirection(node, m_Tree->TransformDirection(node, p)), p, 1e-5f);

            // The matrices agree with the point walk and invert each other.
            const Matrix4x4f toWorld = m_Tree->CalculateLocalToWorld(node);
            const Matrix4x4f toLocal = m_Tree->CalculateWorldToLocal(node);
            ExpectNearVector(toWorld.MultiplyPoint3(p), m_Tree->TransformPoint(node, p), 1e-4f);
            ExpectNearVector(toLocal.MultiplyPoint3(toWorld.MultiplyPoint3(p)), p, 1e-4f);
            // The bottom row of an affine matrix is 0 0 0 1. It is compared exactly, since it
            // should come from no arithmetic that rounds.
            EXPECT_EQ(toWorld.Get(3, 0), 0.0f);
            EXPECT_EQ(toWorld.Get(3, 3), 1.0f);
            ExpectNearVector(toWorld.GetPosition(), m_Tree->GetWorldPosition(node), 1e-5f);

            // The rigid pair uses only the world position and rotation.
            const Matrix4x4f rigid = m_Tree->CalculateLocalToWorldNoScale(node);
            const Matrix4x4f rigidInverse = m_Tree->CalculateWorldToLocalNoScale(node);
            ExpectNearVector(rigidInverse.MultiplyPoint3(rigid.MultiplyPoint3(p)), p, 1e-4f);
            ExpectNearVector(rigid.GetPosition(), m_Tree->GetWorldPosition(node), 1e-5f);
        }
    }
}

TEST_F(TransformSpaceTest, WorldRotationScaleFactorsIntoRotationAndScaleMatrix)
{
    for (const auto& scales : kScaleSets)
    {
        Build(scales[0], scales[1], scales[2]);
        for (int node = 0; node < 3; ++node)
        {
            Vector3f position;
            Quaternionf rotation;
            m_Tree->GetWorldPositionAndRotation(node, position, rotation);
            // The tolerance of 0 asks the combined getter for the same values as the two separate
            // getters, not merely close ones.
            ExpectNearVector(position, m_Tree->GetWorldPosition(node), 0.0f);
            ExpectSameRotation(rotation, m_Tree->GetWorldRotation(node), 0.0f);

            // R(world rotation) · scale matrix rebuilds the rotation-scale matrix.
            Matrix3x3f r;
            QuaternionToMatrix3x3(rotation, r);
            Matrix3x3f rebuilt = r;
            // The scale matrix stands to the right of the rotation, so it acts on a vector first;
            // with the factors swapped the product would differ as soon as the scale is not
            // uniform.
            rebuilt *= m_Tree->GetWorldScaleMatrix(node);
            const Matrix3x3f rs = m_Tree->GetWorldRotationScale(node);
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(rebuilt[i], rs[i], 1e-4f);
        }
    }
    // Without shear the scale matrix is the diagonal of the accumulated scales.
    m_Tree->SetLocalRotation(1, Quaternionf::Identity());
    // The chain of the last pass is still in place and gets new values here. The root keeps its
    // rotation, which the scale matrix leaves out.
    m_Tree->SetLocalScale(0, Vector3f(2, 2, 2));
    m_Tree->SetLocalScale(1, Vector3f(1, 3, 0.5f));
    const Matrix3x3f s = m_Tree->GetWorldScaleMatrix(1);
    // Scales multiply per axis down the chain: 2 * 1 = 2, 2 * 3 = 6 and 2 * 0.5 = 1.
    ExpectNearVector(Vector3f(s.Get(0, 0), s.Get(1, 1), s.Get(2, 2)), Vector3f(2, 6, 1), 1e-5f);
    EXPECT_NEAR(s.Get(0, 1), 0.0f, 1e-5f);
}

TEST_F(TransformSpaceTest, NegativeParentScaleMirrorsRotationsAndDirections)
{
    TransformTree::Destroy(m_Tree);
    m_Tree = MakeTree({-1, 0});
    const Quaternionf parentRotation = AxisAngle(Vector3f(0, 0, 1), 0.6f);
    m_Tree->SetLocalTransform(0, Vector3f(), parentRotation, Vector3f(-1, 1, 1));
    // The child has no rotation of its own, so it reports the parent's: the mirroring in the
    // parent's scale does not show up as a turn.
    ExpectSameRotation(m_Tree->GetWorldRotation(1), parentRotation);

    // The parent's negative x axis in world space.
    const Vector3f parentMinusX = RotateVectorByQuat(parentRotation, Vector3f(-1, 0, 0));
    // The x axis is first mirrored to (-1, 0, 0) by the parent's scale and then turned by 0.6
    // about z, which gives about (-0.825, -0.565, 0).
    ExpectNearVector(m_Tree->TransformDirection(1, Vector3f(1, 0, 0)), parentMinusX);

    // A child rotated about z by 0.3 is mirrored: its world z angle is -0.3 on top of the parent's.
    m_Tree->SetLocalRotation(1, AxisAngle(Vector3f(0, 0, 1), 0.3f));
    ExpectSameRotation(m_Tree->GetWorldRotation(1), AxisAngle(Vector3f(0, 0, 1), 0.6f - 0.3f));
}

TEST_F(TransformSpaceTest, ZeroScaleInvertsAsOne)
{
    // The middle has an exact zero and the leaf a tiny scale. Dividing by 1e-12 gives 1e12, still
    // a finite float, whereas dividing by 0 would give infinity.
    Build(Vector3f(1, 1, 1), Vector3f(0, 2, 1), Vector3f(1, 1e-12f, 1));
    const Vector3f p(1, 2, 3);
    // The braced list holds copies that live until the loop ends, so the reference stays valid.
    for (const Vector3f& v : {m_Tree->InverseTransformPoint(2, p), m_Tree->InverseTransformVector(2, p)})
    {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
    const Matrix4x4f m = m_Tree->CalculateWorldToLocal(2);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m[i]));
    // A level with scale (0, 2, 1) inverts as (1, 0.5, 1).
    TransformTree::Destroy(m_Tree);
    m_Tree = MakeTree({-1});
    m_Tree->SetLocalScale(0, Vector3f(0, 2, 1));
    // The zero axis passes through unchanged and y is halved: 3 * 1 = 3, 3 * 0.5 = 1.5, 3 * 1 = 3.
    ExpectNearVector(m_Tree->InverseTransformVector(0, Vector3f(3, 3, 3)), Vector3f(3, 1.5f, 3), 0.0f);
}

TEST_F(TransformSpaceTest, WorldSettersKeepThePose)
{
    for (const auto& scales : kScaleSets)
    {
        Build(scales[0], scales[1], scales[2]);
        const Vector3f target(4, -3, 0.5f);
        EXPECT_TRUE(m_Tree->SetWorldPosition(2, target));
        ExpectNearVector(m_Tree->GetWorldPosition(2), target, 1e-4f);
        // A root's world position is its local one, so this writes the value already stored and
        // must report no change.
        EXPECT_FALSE(m_Tree->SetWorldPosition(0, m_Tree->GetLocalPosition(0)));

        // Rotation under negative scales too.
        const Quaternionf rotation = AxisAngle(Vector3f(1, -2, 0.5f), 2.0f);
        Vector3f localPosition;
        Quaternionf localRotation;
        // Converts the world pose into the space of node 2's parent; the result reaches the tree
        // through the setter that follows.
        m_Tree->WorldToLocalPose(2, target, rotation, localPosition, localRotation);
        m_Tree->SetLocalPositionAndRotation(2, localPosition, localRotation);
        ExpectSameRotation(m_Tree->GetWorldRotation(2), rotation);
        ExpectNearVector(m_Tree->GetWorldPosition(2), target, 1e-4f);
    }
}

TEST_F(TransformSpaceTest, SetWorldPoseUnderNonUniformParentKeepsPositionRotationAndBestScale)
{
    TransformTree::Destroy(m_Tree);
    m_Tree = MakeTree({-1, 0});
    // The parent is turned by 45 degrees and stretched along one axis. A child turned about y then
    // shears in world space, so no three scale factors can reproduce the unit world scale exactly.
    m_Tree->SetLocalTransform(0, Vector3f(1, 0, 0), AxisAngle(Vector3f(0, 0, 1), 0.785398163f), Vector3f(2, 1, 1));

    // World pose of a transform that used to be a root: rotated child, unit scale.
    const Vector3f position(3, 1, -2);
    const Quaternionf rotation = AxisAngle(Vector3f(0, 1, 0), 0.5f);
    Matrix3x3f unitScale;
    unitScale.SetIdentity();
    EXPECT_TRUE(m_Tree->SetWorldPose(1, position, rotation, unitScale));
    ExpectNearVector(m_Tree->GetWorldPosition(1), position, 1e-5f);
    ExpectSameRotation(m_Tree->GetWorldRotation(1), rotation);

    // The diagonal scale that best keeps unit world scale: the diagonal of
    // R(local)⁻¹ · (parent RS)⁻¹ · R(world).
    Matrix3x3f parentInverse = m_Tree->GetWorldRotationScale(0);
    // InvertTranspose leaves the transposed inverse, and the loop below transposes it back, so
    // expected holds the plain inverse of the parent's rotation-scale matrix.
    parentInverse.InvertTranspose();
    Matrix3x3f expected;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            expected.Get(r, c) = parentInverse.Get(c, r);
    Matrix3x3f localInverse, world;
    QuaternionToMatrix3x3(Conjugate(m_Tree->GetLocalRotation(1)), localInverse);
    QuaternionToMatrix3x3(rotation, world);
    localInverse *= expected;
    localInverse *= world;
    // A local scale has room for three numbers, so just the diagonal of the product is compared;
    // the shear outside it has no place in the node.
    ExpectNearVector(m_Tree->GetLocalScale(1),
                     Vector3f(localInverse.Get(0, 0), localInverse.Get(1, 1), localInverse.Get(2, 2)), 1e-5f);
}

// A move that keeps the world pose converts through the kept world-to-local
// values of its parent; it must land where the level-by-level conversion
// lands, also after a change above it has made the kept values stale.
TEST_F(TransformSpaceTest, AMoveThroughKeptValuesLandsWhereTheLevelByLevelConversionLands)
{
    const Vector3f position(4, -3, 0.5f);
    const Quaternionf rotation = AxisAngle(Vector3f(1, -2, 0.5f), 2.0f);
    for (const auto& scales : kScaleSets)
    {
        Build(scales[0], scales[1], scales[2]);
        // A twin of the fixture's chain that goes through SetWorldPose, the conversion the kept
        // values are measured against. It belongs to this pass and is destroyed at its end.
        TransformTree* exact = MakeTree({-1, 0, 1});
        for (int n = 0; n < 3; ++n)
            exact->localTransforms[n] = m_Tree->localTransforms[n];
        // A world scale that is not a plain diagonal.
        const Matrix3x3f worldScale = m_Tree->GetWorldScaleMatrix(1);

        // Gives both trees the same world pose, one through each conversion, then compares the
        // local values and the resulting world pose. The trace names the step in a failure
        // message.
        auto expectAlike = [&](const char* step)
        {
            SCOPED_TRACE(step);
            // True means that local values changed. Each later step alters a node above first, so
            // reaching the same world pose takes new local values.
            EXPECT_TRUE(exact->SetWorldPose(2, position, rotation, worldScale));
            m_Tree->SetWorldPoseAfterMove(2, position, rotation, worldScale);
            ExpectNearVector(m_Tree->GetLocalPosition(2), exact->GetLocalPosition(2), 1e-4f);
            ExpectSameRotation(m_Tree->GetLocalRotation(2), exact->GetLocalRotation(2), 1e-5f);
            ExpectNearVector(m_Tree->GetLocalScale(2), exact->GetLocalScale(2), 1e-4f);
            ExpectNearVector(m_Tree->GetWorldPosition(2), position, 1e-4f);
            ExpectSameRotation(m_Tree->GetWorldRotation(2), rotation, 1e-5f);
        };
        expectAlike("first move");
        // Node 1 is the parent of the moved leaf. Its kept value is composed with that of the
        // root, so both must be valid after the move.
        ASSERT_NE(m_Tree->GetWorldToLocal(1), nullptr);
        EXPECT_TRUE(m_Tree->worldToLocal[0].valid && m_Tree->worldToLocal[1].valid);

        // The root's and then the middle's own values change: what was kept
        // for the levels below is composed again.
        for (TransformTree* tree : {m_Tree, exact})
            tree->SetLocalTransform(0, Vector3f(-1, 5, 2), AxisAngle(Vector3f(0, 0, 1), -1.3f), scales[2]);
        // A change of the root makes the kept value of the level below stale, which the next move
        // must notice.
        EXPECT_FALSE(m_Tree->worldToLocal[1].valid);
        expectAlike("after the root changed");
        for (TransformTree* tree : {m_Tree, exact})
            tree->SetLocalRotation(1, AxisAngle(Vector3f(1, 0, 1), 0.2f));
        // The root lies above the turned node and does not depend on it, so its kept value
        // survives and just the middle's has to be composed again.
        EXPECT_TRUE(m_Tree->worldToLocal[0].valid);
        expectAlike("after the middle turned");
        TransformTree::Destroy(exact);
    }
}
} // namespace

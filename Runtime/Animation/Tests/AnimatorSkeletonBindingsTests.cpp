/*
 * Tests how an avatar and an animation set are tied to the live transforms of a scene hierarchy.
 * The first fixture walks the hierarchy into path hashes and skeleton nodes, binds nodes to
 * transforms, and checks which constant bindings can be dropped because they equal their
 * reference. The second keeps a set's layout in fixture members and hands it to
 * CreateAnimationBindings, which resolves the bindings that remain and reads their starting values
 * from the scene. Bindings are created from the fixture's heap and given back to the same heap, in
 * the second fixture before Layout refills the members they were built from.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonBindings.h"
#include "Runtime/Animation/Animator/AnimatorBindingValues.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Foundation/Hashing/CRC32.h"

namespace
{
class SkeletonBindingsTest : public HierarchyFixture
{
protected:
    // Searches by transform rather than by path hash, because two siblings of the same name share
    // one hash. Gives null for a transform the walk did not reach.
    const HierarchyWalkEntry* Find(const std::vector<HierarchyWalkEntry>& walk, const Transform* t)
    {
        for (const HierarchyWalkEntry& e : walk)
            if (e.transform == t)
                return &e;
        return nullptr;
    }
    // Bindings are created and destroyed through this heap, so a live count of 0 at the end of a
    // test shows that the destroy calls returned everything.
    HeapBlobAllocator m_Heap{kMemTest};
};

TEST_F(SkeletonBindingsTest, HumanBonesBindTheFirstTransformOnTheirPath)
{
    Avatar* avatar = BuildHumanoid();
    const AvatarConstant& constant = *avatar->GetAsset();
    // Taken before the twin is made, while the name can only mean the original bone.
    Transform* first = T("Hips");
    // A second "Hips" under the root, after the first in walk order.
    GameObject* twin = Make("Hips", m_ByName.at("G"));
    std::vector<HierarchyWalkEntry> walk;
    WalkTransformHierarchy(*T("G"), constant, true, walk);
    EXPECT_EQ(walk[0].transform, T("G"));
    EXPECT_EQ(walk[0].pathHash, 0u);
    EXPECT_EQ(walk[0].node, 0);
    // The same id finds the spine's skeleton node further down: walk and skeleton must hash paths
    // alike, or no node would meet its transform.
    EXPECT_EQ(Find(walk, T("Spine"))->pathHash, 0x8C21C2CEu);
    // The twin hashes exactly like the original, so only walk order can decide which of them the
    // node gets.
    EXPECT_EQ(Find(walk, twin->GetTransform())->pathHash, ComputeCRC32OfString("Hips"));

    SkeletonBindings* bindings = CreateSkeletonBindings(T("G"), constant, m_Heap);
    ASSERT_NE(bindings, nullptr);
    const Skeleton& skeleton = *constant.m_AvatarSkeleton.Get();
    const int32_t hips = FindSkeletonNodeById(skeleton, ComputeCRC32OfString("Hips"));
    EXPECT_EQ(bindings->transforms[hips], first);
    EXPECT_NE(first, twin->GetTransform());
    EXPECT_EQ(bindings->transforms[0], T("G"));
    EXPECT_EQ(bindings->boundFlags, 3u);
    EXPECT_EQ(bindings->rootInstanceID, T("G")->GetInstanceID());
    ASSERT_NE(bindings->pose, nullptr);
    EXPECT_EQ(bindings->pose->m_X.Get()[hips].t.y, 1.0f);
    // A destroyed bone leaves its node.
    T("Spine")->NotifyObservers(kObjectEventWillBeDestroyed);
    // Only the notification was sent. The binding answers it by clearing this entry, while the
    // slot stays, so the other nodes keep their indices.
    EXPECT_EQ(bindings->transforms[FindSkeletonNodeById(skeleton, 0x8C21C2CEu)], nullptr);
    DestroySkeletonBindings(bindings, m_Heap);
    EXPECT_EQ(m_Heap.GetLiveCount(), 0u);
}

TEST_F(SkeletonBindingsTest, GenericAvatarBindsNothingAndExposesItsBones)
{
    Avatar* avatar = BuildGeneric();
    // Added after the avatar was built, so it has no skeleton node: the node count stays 2 and the
    // exposed list below holds A alone.
    Make("Loose", m_ByName.at("G"));
    const AvatarConstant& constant = *avatar->GetAsset();
    SkeletonBindings* bound = CreateSkeletonBindings(T("G"), constant, m_Heap);
    ASSERT_EQ(bound->nodeCount, 2u);
    EXPECT_EQ(bound->transforms[0], nullptr);
    EXPECT_EQ(bound->transforms[1], nullptr);
    EXPECT_EQ(bound->boundFlags, 0u);
    DestroySkeletonBindings(bound, m_Heap);

    SkeletonBindings* optimized = CreateSkeletonBindingsOptimized(T("G"), constant, m_Heap);
    // The optimized form keeps neither node transforms nor a pose, just the list of exposed
    // transforms with their node indices.
    EXPECT_EQ(optimized->nodeCount, 0u);
    EXPECT_EQ(optimized->pose, nullptr);
    ASSERT_EQ(optimized->exposedCount, 1u);
    EXPECT_EQ(optimized->exposed[0].transform, T("A"));
    EXPECT_EQ(optimized->exposed[0].node, 1);
    EXPECT_EQ(optimized->exposed[0].meshRootNode, 1);
    DestroySkeletonBindings(optimized, m_Heap);
    // A null root is accepted: the result is still an object that has to be destroyed, with 0 as
    // its root id.
    SkeletonBindings* none = CreateSkeletonBindings(nullptr, constant, m_Heap);
    EXPECT_EQ(none->rootInstanceID, 0);
    DestroySkeletonBindings(none, m_Heap);
    EXPECT_EQ(m_Heap.GetLiveCount(), 0u);
}

TEST_F(SkeletonBindingsTest, ConstantsEqualToTheirReferenceAreTrimmed)
{
    Avatar* avatar = BuildGeneric();
    T("A")->SetLocalPosition(Vector3f(1, 2, 3));
    const AvatarConstant& constant = *avatar->GetAsset();
    std::vector<HierarchyWalkEntry> walk;
    WalkTransformHierarchy(*T("G"), constant, true, walk);
    const uint32_t a = ComputeCRC32OfString("A");
    // The second number selects the property: 1 is position, 2 rotation and 3 scale.
    std::vector<TransformBindingKey> keys = {{a, 2}, {a, 3}, {a, 1}};
    // Constants follow the order of the constant bindings. The first key varies and takes none, so
    // 2, 2, 2 belongs to the scale and 1, 2, 3.000005 to the position, which is close enough to
    // A's 3 to count as equal.
    std::vector<float> constants = {2, 2, 2, 1, 2, 3.000005f};
    AnimationSetBindings layout;
    layout.transformBindingsCount = 3;
    layout.transformBindings = keys.data();
    layout.transformBindingsNonConstantCount = 1;
    layout.constantCurveValueCount = uint32_t(constants.size());
    layout.constantCurveValues = constants.data();
    // One walk entry per binding; all three keys are on A's path. An index of -1, used further
    // down, means that no walked transform has the path.
    const int32_t walkIndices[] = {1, 1, 1};
    // The scale differs, the last position matches.
    EXPECT_EQ(FindTrimmableConstantBindings(constant, layout, walk, walkIndices, true), 2u);
    // Now the position differs by 0.1 and must stay. The result is the number of bindings to keep,
    // varying ones included: 1 varying + 2 constant = 3.
    constants[5] = 3.1f;
    EXPECT_EQ(FindTrimmableConstantBindings(constant, layout, walk, walkIndices, true), 3u);
    constants[0] = constants[1] = constants[2] = 1.0f;
    constants[5] = 3.0f;
    EXPECT_EQ(FindTrimmableConstantBindings(constant, layout, walk, walkIndices, true), 1u);
    // Constants without a walked transform have nothing to drive, so they are trimmed whatever
    // their values, and just the varying binding is left.
    const int32_t unwalked[] = {-1, -1, -1};
    EXPECT_EQ(FindTrimmableConstantBindings(constant, layout, walk, unwalked, true), 1u);

    xform x;
    x.t = float3{1, 2, 3, 0};
    // A quarter turn about y, as sin 45° = cos 45° = 0.7071. Property 4 reads it as Euler angles
    // in radians, hence 1.5708 in y.
    x.q = float4{0, 0.70710677f, 0, 0.70710677f};
    // The -1 fill shows what gets written: the unknown property 9 must leave the output as it was.
    float out[4] = {-1, -1, -1, -1};
    GetBindingDefaultValue(x, 9, out);
    EXPECT_EQ(out[0], -1.0f);
    GetBindingDefaultValue(x, 1, out);
    EXPECT_EQ(out[2], 3.0f);
    GetBindingDefaultValue(x, 4, out);
    EXPECT_NEAR(out[1], 1.5707963f, 1e-3f);
    GetBindingDefaultValue(x, 2, out);
    EXPECT_NEAR(out[3], 0.70710677f, 1e-6f);
}
} // namespace

namespace
{
class AnimationBindingsTest : public HierarchyFixture
{
protected:
    // A set over the given transform bindings (the first varyingCount vary)
    // and float bindings, with its value layout.
    AnimationSetBindings* Layout(std::vector<TransformBindingKey> transforms, uint32_t varyingCount,
                                 std::vector<float> constants, std::vector<GenericBinding> floats)
    {
        // The layout only points into these vectors, so the members must own the data. Each call
        // replaces it and returns the same m_Layout, which makes results of an earlier call stale.
        m_Transforms = std::move(transforms);
        m_Constants = std::move(constants);
        m_Floats = std::move(floats);
        m_Layout.transformBindingsCount = uint32_t(m_Transforms.size());
        m_Layout.transformBindings = m_Transforms.data();
        m_Layout.transformBindingsNonConstantCount = varyingCount;
        m_Layout.constantCurveValueCount = uint32_t(m_Constants.size());
        m_Layout.constantCurveValues = m_Constants.data();
        m_Layout.genericBindingsCount = uint32_t(m_Floats.size());
        m_Layout.genericBindings = m_Floats.data();
        m_Set.layout = BuildAnimationSetValueConstant(m_Heap, m_Floats.data(), uint32_t(m_Floats.size()), nullptr, 0,
                                                      m_Transforms.data(), uint32_t(m_Transforms.size()));
        m_Layout.animationSet = &m_Set;
        return &m_Layout;
    }
    void TearDown() override
    {
        DestroyValueBlob(m_Set.layout, m_Heap);
        HierarchyFixture::TearDown();
    }
    std::vector<TransformBindingKey> m_Transforms;
    std::vector<float> m_Constants;
    std::vector<GenericBinding> m_Floats;
    AnimationSet m_Set;
    AnimationSetBindings m_Layout;
    HeapBlobAllocator m_Heap{kMemTest};
};

TEST_F(AnimationBindingsTest, TransformsAndGenericsBindToTheWalkedHierarchy)
{
    Avatar* avatar = BuildGeneric();
    T("A")->SetLocalPosition(Vector3f(0, 3, 0));
    m_ByName.at("A")->SetActive(true);
    const uint32_t a = ComputeCRC32OfString("A");
    GenericBinding active;
    active.path = a;
    active.attribute = ComputeCRC32OfString("m_IsActive");
    active.typeID = TypeOf<GameObject>()->persistentId;
    AnimationSetBindings* layout =
        Layout({{a, 1}, {0, 2}, {a, 3}, {ComputeCRC32OfString("Gone"), 1}}, 2, {1, 1, 1, 5, 5, 5}, {active});
    // The first two bindings vary. Of the six constants, 1, 1, 1 is A's scale and 5, 5, 5 the
    // position on the path that does not exist.
    AnimationBindings* bindings = CreateAnimationBindings(*layout, *T("G"), *avatar->GetAsset(), true, m_Heap);
    ASSERT_NE(bindings, nullptr);
    const GenericBindingSet& set = *bindings->set;
    // The scale equals the scene's and the missing path has nothing to differ
    // from: both are trimmed.
    ASSERT_EQ(set.transformBindingCount, 2u);
    EXPECT_EQ(set.transformBindings[0].transform, T("A"));
    EXPECT_EQ(set.transformBindings[1].transform, T("G"));
    // Counts over all transform bindings: the root's rotation is binding 1, although it is the
    // first rotation value, as nodes[0].rotation shows below. Without a root position binding the
    // other index is -1.
    EXPECT_EQ(set.rootRotationIndex, 1);
    EXPECT_EQ(set.rootPositionIndex, -1);
    EXPECT_EQ(bindings->valueFlags, 3u);
    // True although two bindings vary: it tells that no constant binding survived the trimming,
    // and turns false below once a scale is kept.
    EXPECT_TRUE(bindings->allConstant);
    ASSERT_NE(bindings->values, nullptr);
    // Starting values come from the scene at creation, here the height given to A above; the
    // active flag likewise reads as 1.
    EXPECT_EQ(bindings->values->m_PositionValues.Get()[0].y, 3.0f);
    EXPECT_EQ(set.floatBindings[0].kind, kBoundValueGameObjectActive);
    EXPECT_EQ(bindings->values->m_FloatValues.Get()[0], 1.0f);
    ASSERT_EQ(bindings->nodeCount, 2u);
    EXPECT_EQ(bindings->nodes[1].position, 0);
    EXPECT_EQ(bindings->nodes[0].rotation, 0);
    DestroyAnimationBindings(bindings, m_Heap);

    // A scale that differs from the scene's stays, and is bound.
    layout = Layout({{a, 1}, {0, 2}, {a, 3}}, 2, {2, 1, 1}, {});
    bindings = CreateAnimationBindings(*layout, *T("G"), *avatar->GetAsset(), true, m_Heap);
    EXPECT_EQ(bindings->set->transformBindingCount, 3u);
    // Keeping the scale adds 8 to the 3 seen above for position and rotation.
    EXPECT_EQ(bindings->valueFlags, 0xBu);
    EXPECT_FALSE(bindings->allConstant);
    DestroyAnimationBindings(bindings, m_Heap);
    // All constants matching leave only the varying bindings.
    layout = Layout({{a, 1}, {0, 2}, {a, 3}}, 2, {1, 1, 1}, {});
    bindings = CreateAnimationBindings(*layout, *T("G"), *avatar->GetAsset(), true, m_Heap);
    EXPECT_EQ(bindings->set->transformBindingCount, 2u);
    EXPECT_TRUE(bindings->allConstant);
    DestroyAnimationBindings(bindings, m_Heap);
}

TEST_F(AnimationBindingsTest, HumanBonesAreLeftToTheHumanPose)
{
    Avatar* avatar = BuildHumanoid();
    const uint32_t hips = ComputeCRC32OfString("Hips");
    AnimationSetBindings* layout = Layout({{hips, 1}, {0, 1}}, 2, {}, {});
    AnimationBindings* bindings = CreateAnimationBindings(*layout, *T("G"), *avatar->GetAsset(), false, m_Heap);
    // The binding keeps its slot with a null transform instead of being removed, so the root's
    // position is still found at index 1.
    EXPECT_EQ(bindings->set->transformBindings[0].transform, nullptr);
    EXPECT_EQ(bindings->set->transformBindings[1].transform, T("G"));
    EXPECT_EQ(bindings->set->rootPositionIndex, 1);
    DestroyAnimationBindings(bindings, m_Heap);
}
} // namespace

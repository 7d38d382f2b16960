#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorSkeletonBindings.h"
#include "Runtime/Animation/Evaluation/AvatarConstant.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Foundation/Utilities/CRC32.h"

namespace
{
class SkeletonBindingsTest : public HierarchyFixture
{
protected:
    const HierarchyWalkEntry* Find(const std::vector<HierarchyWalkEntry>& walk, const Transform* t)
    {
        for (const HierarchyWalkEntry& e : walk)
            if (e.transform == t)
                return &e;
        return nullptr;
    }
    HeapBlobAllocator m_Heap{kMemTest};
};

TEST_F(SkeletonBindingsTest, HumanBonesBindTheFirstTransformOnTheirPath)
{
    Avatar* avatar = BuildHumanoid();
    const AvatarConstant& constant = *avatar->GetAsset();
    Transform* first = T("Hips");
    // A second "Hips" under the root, after the first in walk order.
    GameObject* twin = Make("Hips", m_ByName.at("G"));
    std::vector<HierarchyWalkEntry> walk;
    WalkTransformHierarchy(*T("G"), constant, true, walk);
    EXPECT_EQ(walk[0].transform, T("G"));
    EXPECT_EQ(walk[0].pathHash, 0u);
    EXPECT_EQ(walk[0].node, 0);
    EXPECT_EQ(Find(walk, T("Spine"))->pathHash, 0x8C21C2CEu);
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
    EXPECT_EQ(bindings->transforms[FindSkeletonNodeById(skeleton, 0x8C21C2CEu)], nullptr);
    DestroySkeletonBindings(bindings, m_Heap);
    EXPECT_EQ(m_Heap.GetLiveCount(), 0u);
}

TEST_F(SkeletonBindingsTest, GenericAvatarBindsNothingAndExposesItsBones)
{
    Avatar* avatar = BuildGeneric();
    Make("Loose", m_ByName.at("G"));
    const AvatarConstant& constant = *avatar->GetAsset();
    SkeletonBindings* bound = CreateSkeletonBindings(T("G"), constant, m_Heap);
    ASSERT_EQ(bound->nodeCount, 2u);
    EXPECT_EQ(bound->transforms[0], nullptr);
    EXPECT_EQ(bound->transforms[1], nullptr);
    EXPECT_EQ(bound->boundFlags, 0u);
    DestroySkeletonBindings(bound, m_Heap);

    SkeletonBindings* optimized = CreateSkeletonBindingsOptimized(T("G"), constant, m_Heap);
    EXPECT_EQ(optimized->nodeCount, 0u);
    EXPECT_EQ(optimized->pose, nullptr);
    ASSERT_EQ(optimized->exposedCount, 1u);
    EXPECT_EQ(optimized->exposed[0].transform, T("A"));
    EXPECT_EQ(optimized->exposed[0].node, 1);
    EXPECT_EQ(optimized->exposed[0].meshRootNode, 1);
    DestroySkeletonBindings(optimized, m_Heap);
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
    std::vector<TransformBindingKey> keys = {{a, 2}, {a, 3}, {a, 1}};
    std::vector<float> constants = {2, 2, 2, 1, 2, 3.000005f};
    AnimationSetBindings layout;
    layout.transformBindingsCount = 3;
    layout.transformBindings = keys.data();
    layout.transformBindingsNonConstantCount = 1;
    layout.constantCurveValueCount = uint32_t(constants.size());
    layout.constantCurveValues = constants.data();
    const int32_t walkIndices[] = {1, 1, 1};
    // The scale differs, the last position matches.
    EXPECT_EQ(FindTrimmableConstantBindings(constant, layout, walk, walkIndices, true), 2u);
    constants[5] = 3.1f;
    EXPECT_EQ(FindTrimmableConstantBindings(constant, layout, walk, walkIndices, true), 3u);
    constants[0] = constants[1] = constants[2] = 1.0f;
    constants[5] = 3.0f;
    EXPECT_EQ(FindTrimmableConstantBindings(constant, layout, walk, walkIndices, true), 1u);
    const int32_t unwalked[] = {-1, -1, -1};
    EXPECT_EQ(FindTrimmableConstantBindings(constant, layout, walk, unwalked, true), 1u);

    xform x;
    x.t = float3{1, 2, 3, 0};
    x.q = float4{0, 0.70710677f, 0, 0.70710677f};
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

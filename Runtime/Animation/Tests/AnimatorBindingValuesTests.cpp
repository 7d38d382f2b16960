/*
 * Tests the functions that move animated values between value arrays and scene objects. Each test
 * binds transforms, skeleton nodes or float fields to slots, writes values, and checks the objects
 * or reads them back. A transform's slot comes from counting the bindings of the same kind before
 * it, so a null or dead binding still has to be counted. The binding sets and value arrays point
 * into vectors held by the test, which must stay alive and keep their size meanwhile.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/Animation/Animator/AnimatorBindingValues.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Camera/Effects/LensFlare.h"

namespace
{
// Positions, quaternions and scales of a value array held in vectors.
struct Values
{
    // Sizes the vectors before array takes their addresses. The tests later assign as many
    // elements as a vector already has, so its storage stays put; growing a vector or copying a
    // Values would leave array pointing at the wrong storage.
    explicit Values(uint32_t count) : positions(count), rotations(count), scales(count), floats(count)
    {
        array.m_PositionCount = array.m_QuaternionCount = array.m_ScaleCount = array.m_FloatCount = count;
        array.m_PositionValues.Set(positions.data());
        array.m_QuaternionValues.Set(rotations.data());
        array.m_ScaleValues.Set(scales.data());
        array.m_FloatValues.Set(floats.data());
    }
    std::vector<float3> positions;
    std::vector<float4> rotations;
    std::vector<float3> scales;
    std::vector<float> floats;
    ValueArray array;
};

// A flare that counts the change notifications it hears.
class CountingFlare final : public LensFlare
{
public:
    CountingFlare() : LensFlare(kMemTest, kCreateObjectDefault) {}
    // Keeps the mode and does not call the base class, so the list's length is the number of
    // notifications.
    void OnCreatedOrLoaded(AwakeMode mode) override { modes.push_back(mode); }
    std::vector<AwakeMode> modes;
};

class BindingValuesTest : public HierarchyFixture
{
protected:
    // The set keeps the raw address of the entries, so the vector must outlive the set and must
    // not grow after this call.
    GenericBindingSet Set(std::vector<TransformBindingEntry>& entries)
    {
        GenericBindingSet set;
        set.transformBindingCount = uint32_t(entries.size());
        set.transformBindings = entries.data();
        return set;
    }
};

TEST_F(BindingValuesTest, NullAndDestroyedTransformsKeepTheirSlots)
{
    GameObject* root = Make("Root");
    Transform* a = Make("A", root)->GetTransform();
    Transform* b = Make("B", root)->GetTransform();
    Transform* c = Make("C", root)->GetTransform();
    // Slots are counted per kind. The three kind 1 entries take positions 0, 1 and 2, so c gets
    // slot 2 although slot 1 belongs to a null transform. The kind 2 and kind 3 entries each start
    // at slot 0 of their own arrays.
    std::vector<TransformBindingEntry> entries = {{1, 1, a}, {2, 1, nullptr}, {3, 2, b}, {4, 1, c}, {5, 3, c}};
    GenericBindingSet set = Set(entries);
    Values values(3);
    values.positions = {float3{1, 0, 0, 0}, float3{2, 0, 0, 0}, float3{3, 0, 0, 0}};
    values.rotations[0] = float4{0, 1, 0, 0};
    values.scales[0] = float3{2, 2, 2, 0};
    WriteTransformValues(set, values.array, nullptr);
    EXPECT_EQ(a->GetLocalPosition().x, 1.0f);
    EXPECT_EQ(c->GetLocalPosition().x, 3.0f);
    EXPECT_EQ(b->GetLocalRotation().y, 1.0f);
    EXPECT_EQ(c->GetLocalScale().z, 2.0f);

    Values read(3);
    // A marker in the null entry's slot: the read must leave the 9 alone and still put c's value
    // in slot 2.
    read.positions[1] = float3{9, 9, 9, 0};
    ReadTransformValues(set.transformBindingCount, set.transformBindings, read.array);
    EXPECT_EQ(read.positions[0].x, 1.0f);
    EXPECT_EQ(read.positions[1].x, 9.0f);
    EXPECT_EQ(read.positions[2].x, 3.0f);

    // A destroyed bone leaves the set; the others still get their own slots.
    RegisterBindingTargets(set);
    RegisterBindingTargets(set);
    // The event is sent by hand and a stays alive, so its position can still be read below. The
    // entry loses its pointer but keeps kind 1, which holds slot 0 for it.
    a->NotifyObservers(kObjectEventWillBeDestroyed);
    EXPECT_EQ(entries[0].transform, nullptr);
    EXPECT_EQ(entries[0].kind, 1);
    values.positions = {float3{5, 0, 0, 0}, float3{6, 0, 0, 0}, float3{7, 0, 0, 0}};
    // The third argument names a transform to leave out: c stays at 3 here and takes the 7 once
    // null is passed.
    WriteTransformValues(set, values.array, c);
    EXPECT_EQ(a->GetLocalPosition().x, 1.0f);
    EXPECT_EQ(c->GetLocalPosition().x, 3.0f);
    WriteTransformValues(set, values.array, nullptr);
    EXPECT_EQ(c->GetLocalPosition().x, 7.0f);
    UnregisterBindingTargets(set);
}

TEST_F(BindingValuesTest, RootWritesAndRootAnimation)
{
    Transform* root = Make("Root")->GetTransform();
    // Each entry is the first of its kind, so all three use slot 0 and one slot per kind is
    // enough. The root indices below are places in this list, not slots.
    std::vector<TransformBindingEntry> entries = {{0, 1, root}, {0, 2, root}, {0, 3, root}};
    GenericBindingSet set = Set(entries);
    set.rootPositionIndex = 0;
    set.rootRotationIndex = 1;
    set.rootScaleIndex = 2;
    Values values(1);
    values.positions[0] = float3{4, 0, 0, 0};
    values.rotations[0] = float4{0, 0, 1, 0};
    values.scales[0] = float3{3, 3, 3, 0};
    WriteRootTransformValues(set, values.array, *root, true, false);
    EXPECT_EQ(root->GetLocalPosition().x, 0.0f);
    EXPECT_EQ(root->GetLocalRotation().w, 1.0f);
    EXPECT_EQ(root->GetLocalScale().x, 3.0f);
    WriteRootTransformValues(set, values.array, *root, false, true);
    EXPECT_EQ(root->GetLocalPosition().x, 4.0f);
    EXPECT_EQ(root->GetLocalRotation().z, 1.0f);

    struct Case
    {
        int32_t position, rotation, scale;
        bool ignore, animated;
    };
    // -1 means no root binding of that kind. With ignore set, position and rotation stop counting,
    // so {0, 1, -1} gives false, but a scale still counts, so {-1, -1, 2} gives true.
    for (const Case c : {Case{-1, -1, -1, false, false}, Case{0, -1, -1, false, true}, Case{0, 1, -1, true, false},
                         Case{-1, -1, 2, true, true}})
    {
        set.rootPositionIndex = c.position;
        set.rootRotationIndex = c.rotation;
        set.rootScaleIndex = c.scale;
        EXPECT_EQ(IsRootAnimated(set, c.ignore), c.animated) << c.position << c.rotation << c.scale << c.ignore;
    }

    // The -1 fill shows what a read touches. Kind 7 leaves out[0] alone, kind 3 fills three floats
    // and not out[3], and kind 2 then replaces the scale's 3 in out[2] with the quaternion's z of
    // 1.
    float out[4] = {-1, -1, -1, -1};
    ReadTransformBindingValue(7, *root, out);
    EXPECT_EQ(out[0], -1.0f);
    ReadTransformBindingValue(3, *root, out);
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_EQ(out[3], -1.0f);
    ReadTransformBindingValue(2, *root, out);
    EXPECT_EQ(out[2], 1.0f);
    // Equal y and w make a quarter turn about y, which kind 4 reports as an Euler angle in
    // degrees.
    root->SetLocalRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    ReadTransformBindingValue(4, *root, out);
    EXPECT_NEAR(out[1], 90.0f, 1e-3f);
}

TEST_F(BindingValuesTest, SkeletonNodesScalesAndPoses)
{
    GameObject* g = Make("G");
    GameObject* a = Make("A", g);
    Make("B", a);
    Make("C", g);
    Avatar* avatar = NewAvatar();
    ASSERT_STREQ(AvatarBuilder::BuildAvatar(*avatar, *g, HumanDescription(), kRigGeneric, false).CStr(), "");
    const AvatarConstant& constant = *avatar->GetAsset();
    const Skeleton& skeleton = *constant.m_AvatarSkeleton.Get();
    ASSERT_EQ(skeleton.m_Count, 4u);
    // Node ids are the CRC32 of the path below the root, without the root's own name: A/B, not
    // G/A/B.
    const int32_t nodeA = FindSkeletonNodeById(skeleton, ComputeCRC32OfString("A"));
    const int32_t nodeB = FindSkeletonNodeById(skeleton, ComputeCRC32OfString("A/B"));
    const int32_t nodeC = FindSkeletonNodeById(skeleton, ComputeCRC32OfString("C"));

    // Euler keys share the rotation numbering: A's rotation is 0, so the Euler key of A/B becomes
    // rotation 1. The last key matches no node and is passed over.
    std::vector<TransformBindingKey> keys = {{ComputeCRC32OfString("A"), kBindTransformPosition},
                                             {ComputeCRC32OfString("A"), kBindTransformRotation},
                                             {ComputeCRC32OfString("A/B"), kBindTransformEuler},
                                             {ComputeCRC32OfString("A"), kBindTransformScale},
                                             {ComputeCRC32OfString("Nowhere"), kBindTransformPosition}};
    AnimationSetBindings bindings;
    bindings.transformBindingsCount = uint32_t(keys.size());
    bindings.transformBindings = keys.data();
    std::vector<SkeletonNodeValueIndices> nodes(skeleton.m_Count);
    MapBindingsToSkeletonNodes(bindings, skeleton, skeleton.m_Count, nullptr, nodes.data());
    EXPECT_EQ(nodes[nodeA].position, 0);
    EXPECT_EQ(nodes[nodeA].rotation, 0);
    EXPECT_EQ(nodes[nodeA].scale, 0);
    EXPECT_EQ(nodes[nodeB].rotation, 1);
    EXPECT_EQ(nodes[nodeB].position, -1);
    EXPECT_EQ(nodes[nodeC].rotation, -1);

    std::vector<int32_t> flags(skeleton.m_Count, 0);
    // A scale key flags its node and the child below it: A and B are set, while the sibling C
    // stays 0.
    ComputeScaleAnimatedNodes(constant, bindings, flags.data());
    EXPECT_EQ(flags[nodeA], 1);
    EXPECT_EQ(flags[nodeB], 1);
    EXPECT_EQ(flags[nodeC], 0);

    // The fill of 5 shows which nodes the walk up to the root leaves alone.
    std::vector<int32_t> marks(skeleton.m_Count, 5);
    MarkNodeAndAncestors(nodeB, skeleton, marks.data());
    EXPECT_EQ(marks[0], -1);
    EXPECT_EQ(marks[nodeA], -1);
    EXPECT_EQ(marks[nodeB], -1);
    EXPECT_EQ(marks[nodeC], 5);
    MarkNodeAndAncestors(-1, skeleton, marks.data());

    std::vector<Transform*> transforms = {g->GetTransform(), T("A"), nullptr};
    std::vector<xform> poses(3);
    poses[0].t = float3{8, 0, 0, 0};
    poses[1].t = float3{0, 2, 0, 0};
    poses[1].s = float3{5, 5, 5, 0};
    // Node 0 keeps its place, A takes the position but not the scale of 5, and the null entry is
    // skipped. The read below also leaves the null entry's pose as it was, at 4.
    WriteSkeletonPoseToTransforms(transforms.data(), 3, poses.data(), true);
    EXPECT_EQ(g->GetTransform()->GetLocalPosition().x, 0.0f);
    EXPECT_EQ(T("A")->GetLocalPosition().y, 2.0f);
    EXPECT_EQ(T("A")->GetLocalScale().x, 1.0f);
    std::vector<xform> read(3);
    read[2].t = float3{4, 4, 4, 0};
    ReadSkeletonPoseFromTransforms(transforms.data(), 3, read.data());
    EXPECT_EQ(read[1].t.y, 2.0f);
    EXPECT_EQ(read[1].s.x, 1.0f);
    EXPECT_EQ(read[2].t.x, 4.0f);
}

TEST_F(BindingValuesTest, HipsScaleDoesNotFlagTheHumanBones)
{
    Avatar* avatar = BuildHumanoid();
    const AvatarConstant& constant = *avatar->GetAsset();
    const Skeleton& skeleton = *constant.m_AvatarSkeleton.Get();
    // In the generic rig above a scale key flags nodes; on this humanoid a Hips scale must flag
    // none, the Hips included.
    std::vector<TransformBindingKey> keys = {{ComputeCRC32OfString("Hips"), kBindTransformScale}};
    AnimationSetBindings bindings;
    bindings.transformBindingsCount = 1;
    bindings.transformBindings = keys.data();
    std::vector<int32_t> flags(skeleton.m_Count, 0);
    ComputeScaleAnimatedNodes(constant, bindings, flags.data());
    const int32_t hips = FindSkeletonNodeById(skeleton, ComputeCRC32OfString("Hips"));
    EXPECT_EQ(flags[hips], 0);
    for (uint32_t n = 0; n < skeleton.m_Count; ++n)
        EXPECT_EQ(flags[n], 0) << n;
}
TEST_F(BindingValuesTest, ChangedFloatsNotifyTheirObjectOnce)
{
    CountingFlare first;
    CountingFlare second;
    TypeTree tree(kMemTest);
    GenerateTypeTree(first, tree, 0);
    // Finds a field's byte offset by its path in the tree made from first. The offset serves both
    // flares, as they share one class.
    const auto offset = [&tree](const char* path)
    { return tree.GetByteOffset(TypeTree::FindByPath(tree.Root(), path).GetIndex()); };
    const auto field = [](CountingFlare& flare, int32_t at)
    {
        BoundValue bound;
        bound.kind = kBoundValueFloatField;
        bound.target = &flare;
        bound.field.offset = at;
        return bound;
    };
    ASSERT_GT(offset("m_Color.r"), 0);
    // first has two entries but must hear one notification. The default entry has no target yet
    // uses up value 2, the 9, so second gets value 3.
    std::vector<BoundValue> bound = {field(first, offset("m_Color.r")), field(first, offset("m_Color.g")), BoundValue(),
                                     field(second, offset("m_Color.r"))};
    GenericBindingSet set;
    set.floatBindingCount = uint32_t(bound.size());
    set.floatBindings = bound.data();
    Values values(4);
    values.floats = {0.5f, 0.25f, 9.0f, 1.0f};
    WriteFloatValues(set, values.array);
    EXPECT_EQ(first.GetColor().r, 0.5f);
    EXPECT_EQ(first.GetColor().g, 0.25f);
    // The braces build a list holding the one mode 16, not sixteen elements.
    EXPECT_EQ(first.modes, std::vector<AwakeMode>{16});
    // The second flare's red was 1 already: no change, no notification.
    EXPECT_TRUE(second.modes.empty());
    WriteFloatValues(set, values.array);
    EXPECT_EQ(first.modes.size(), 1u);
}
} // namespace

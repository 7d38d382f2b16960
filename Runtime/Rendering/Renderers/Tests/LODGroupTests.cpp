/*
 * Tests the LOD group component from its level lists down to the scene nodes and manager entries
 * it controls, and then its stored form. Setting levels on an active group claims the listed
 * renderers, writes the group's index and a level mask into their nodes, and fills an entry in the
 * shared manager. Culling then needs just the node and a camera's table of masks and fades, which
 * one test fills by hand. The storage tests use groups on inactive objects, so they stay out of
 * the manager while fields are written, read back or converted from version 1.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/LODGroupManager.h"
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// Looks the type up first, so calling this on a registry that already has the class does not
// register it twice.
void RegisterLODGroup(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(205) == nullptr)
        LODGroup::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterLODGroup);

class LODGroupTest : public RendererSpineTest
{
protected:
    // The manager is checked after the deferred creates have run. A fatal failure in SetUp keeps
    // the test body from running, so the tests use the manager without checking it again.
    void SetUp() override
    {
        RendererSpineTest::SetUp();
        RunDeferredCreates();
        ASSERT_NE(GetLODGroupManager(), nullptr);
    }

    // Levels at 0.6, 0.3 and 0.1 of the screen, each listing its renderers.
    static std::vector<LOD> Levels(const std::vector<std::vector<Renderer*>>& renderers)
    {
        std::vector<LOD> lods;
        const float heights[3] = {0.6f, 0.3f, 0.1f};
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            LOD lod;
            lod.screenRelativeHeight = heights[i];
            for (Renderer* r : renderers[i])
                lod.renderers.push_back({PPtr<Renderer>(r)});
            lods.push_back(lod);
        }
        return lods;
    }

    // Looks the node up through the renderer's handle on each call, so a check sees the node as it
    // is after the latest change.
    const SceneNode& NodeOf(Renderer& renderer) { return Set().GetNode(renderer.GetSceneHandle()); }
    // Zero means that the renderer follows no manager entry, which is why real entries start at
    // index 1.
    static uint32_t GroupBits(const SceneNode& node) { return node.flags & SceneNodeFlags::kLODGroupIndexMask; }
};

TEST_F(LODGroupTest, GroupsClaimTheirRenderersAndCameraLevelsCullThem)
{
    std::vector<SpineRenderer*> r = MakeRenderers(4);
    GameObject* holder = MakeObject();
    LODGroup* group = Add<LODGroup>(*holder);
    // Renderer 2 is listed on levels 1 and 2.
    group->SetLODs(Levels({{r[0]}, {r[1], r[2]}, {r[2]}}));
    ASSERT_GT(group->GetLODGroupIndex(), 0);
    const uint32_t index = uint32_t(group->GetLODGroupIndex());
    // One bit for each level that lists the renderer: renderer 2 is on levels 1 and 2, so 2 | 4 =
    // 6.
    const uint32_t masks[3] = {1, 2, 6};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(r[size_t(i)]->GetLODGroup(), group);
        EXPECT_EQ(GroupBits(NodeOf(*r[size_t(i)])), index);
        EXPECT_EQ(NodeOf(*r[size_t(i)]).lodMask, masks[i]);
    }
    EXPECT_EQ(GroupBits(NodeOf(*r[3])), 0u);
    // Renderer 2 is listed twice but cached once.
    EXPECT_EQ(group->GetCachedRenderers().size(), 3u);

    // The camera's table shows level 1: renderers of level 1 pass, the others
    // not; a renderer without a group always passes.
    std::vector<uint8_t> tableMasks(GetLODGroupManager()->GetEntryCount(), 0);
    std::vector<float> tableFades(tableMasks.size(), 0.0f);
    // A node passes when its mask shares a bit with this one: 1 & 2 is zero for renderer 0, while
    // 2 & 2 and 6 & 2 are not. Renderer 3 has index 0 and passes although the table's entry 0 is
    // empty.
    tableMasks[index] = 2;
    LODStateTable tables[kLODStateTableCount];
    tables[0] = {tableMasks.data(), tableFades.data(), int32_t(tableMasks.size())};
    EXPECT_FALSE(IsLODLevelVisible(tables, NodeOf(*r[0])));
    EXPECT_TRUE(IsLODLevelVisible(tables, NodeOf(*r[1])));
    EXPECT_TRUE(IsLODLevelVisible(tables, NodeOf(*r[2])));
    EXPECT_TRUE(IsLODLevelVisible(tables, NodeOf(*r[3])));
    // Between levels 0 and 1 the two get complementary fades.
    tableMasks[index] = 3;
    // The stored fade belongs to the lower level of the pair; the other one gets 1 - 0.25 = 0.75.
    tableFades[index] = 0.25f;
    EXPECT_FLOAT_EQ(ComputeNodeLODFade(tables, NodeOf(*r[0])), 0.25f);
    EXPECT_FLOAT_EQ(ComputeNodeLODFade(tables, NodeOf(*r[1])), 0.75f);
    EXPECT_EQ(ComputeNodeLODFade(tables, NodeOf(*r[3])), 0.0f);

    // A second group cannot take a claimed renderer; it keeps the first.
    GameObject* otherHolder = MakeObject();
    LODGroup* other = Add<LODGroup>(*otherHolder);
    {
        LogCapture log;
        // The conflict concerns renderer 0 alone: renderer 3 in the same list is free and is still
        // claimed.
        other->SetLODs(Levels({{r[0], r[3]}}));
        EXPECT_EQ(log.Count(std::string("Renderer '") + r[0]->GetName() + "' is registered with more than one " +
                            "LODGroup ('" + other->GetName() + "' and '" + group->GetName() + "')."),
                  1u);
    }
    EXPECT_EQ(r[0]->GetLODGroup(), group);
    EXPECT_EQ(r[3]->GetLODGroup(), other);

    // Removing the first group moves the last entry into its place: the
    // other group and its renderer take the freed index.
    group->SetEnabled(false);
    EXPECT_EQ(group->GetLODGroupIndex(), 0) << "disabled but registered";
    EXPECT_EQ(other->GetLODGroupIndex(), int32_t(index));
    EXPECT_EQ(GroupBits(NodeOf(*r[3])), index);
    // Its renderers stay claimed, at index 0: no level culls them.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(r[size_t(i)]->GetLODGroup(), group);
        EXPECT_EQ(GroupBits(NodeOf(*r[size_t(i)])), 0u);
        // The table still holds mask 3 at the old index, but these nodes no longer point to it.
        EXPECT_TRUE(IsLODLevelVisible(tables, NodeOf(*r[size_t(i)])));
    }
    group->SetEnabled(true);
    // Enabling adds a new entry at the end rather than taking the old slot back, which now belongs
    // to the other group.
    EXPECT_EQ(group->GetLODGroupIndex(), int32_t(index) + 1);
    EXPECT_EQ(GroupBits(NodeOf(*r[0])), index + 1);
    // Deactivating the object unregisters the group and frees its renderers.
    holder->Deactivate(kNormalDeactivate);
    EXPECT_EQ(group->GetLODGroupIndex(), -1);
    EXPECT_EQ(r[0]->GetLODGroup(), nullptr);
    EXPECT_EQ(GroupBits(NodeOf(*r[0])), 0u);
    EXPECT_EQ(NodeOf(*r[2]).lodMask, 0u);
}

TEST_F(LODGroupTest, ForcingALevelOutsideTheGroupWarnsAndChangesNothing)
{
    std::vector<SpineRenderer*> r = MakeRenderers(3);
    LODGroup* group = Add<LODGroup>(*MakeObject());
    group->SetLODs(Levels({{r[0]}, {r[1]}, {r[2]}}));
    const int32_t index = group->GetLODGroupIndex();
    group->ForceLOD(1);
    // The entry stores the force as a mask, so level 1 is 1 << 1 = 2, and 0 means that no level is
    // forced.
    EXPECT_EQ(GetLODGroupManager()->GetEntry(index).forcedMask, 2u);
    {
        LogCapture log;
        group->ForceLOD(3);
        EXPECT_EQ(log.Count("SetLODs: Attempting to force a LOD outside the number available LODs"), 1u);
    }
    EXPECT_EQ(GetLODGroupManager()->GetEntry(index).forcedMask, 2u);
    group->ForceLOD(-1);
    EXPECT_EQ(GetLODGroupManager()->GetEntry(index).forcedMask, 0u);

    // An unregistered group warns too.
    GameObject* inactive = MakeObject(false);
    LODGroup* idle = Add<LODGroup>(*inactive);
    // One level without renderers. Level 0 therefore exists, and the warning below comes from the
    // group having no manager entry, not from the level number.
    idle->SetLODs(Levels({{}}));
    EXPECT_EQ(idle->GetLODGroupIndex(), -1);
    LogCapture log;
    idle->ForceLOD(0);
    EXPECT_EQ(log.Count("SetLODs: Attempting to force a LOD outside the number available LODs"), 1u);
}

TEST_F(LODGroupTest, BoundsAndScaleSetTheEntrysSizeAndPoint)
{
    std::vector<SpineRenderer*> r = MakeRenderers(2);
    r[0]->bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    r[1]->bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // Both renderers have the same local bounds, so the position is what sets them apart: the
    // first covers -0.5 to 0.5 along x, the second 2.5 to 3.5.
    r[1]->GetTransform()->SetPosition(Vector3f(3, 0, 0));
    GameObject* holder = MakeObject();
    LODGroup* group = Add<LODGroup>(*holder);
    group->SetLODs(Levels({{r[0]}, {r[1]}}));
    group->RecalculateBounds();
    EXPECT_FLOAT_EQ(group->GetSize(), 4.0f) << "from -0.5 to 3.5 along x";
    // The middle of the joined range: (-0.5 + 3.5) / 2.
    EXPECT_FLOAT_EQ(group->GetLocalReferencePoint().x, 1.5f);
    const LODGroupEntry& entry = GetLODGroupManager()->GetEntry(group->GetLODGroupIndex());
    EXPECT_FLOAT_EQ(entry.worldSize, 4.0f);
    // A threshold is size divided by height, about 6.67 here. Selection can then compare it with a
    // scaled distance instead of dividing for each level.
    EXPECT_FLOAT_EQ(entry.thresholds[0], 4.0f / 0.6f);
    // Scaling the group's object scales the world size; moving it moves the point.
    holder->GetTransform()->SetLocalScale(Vector3f(1, 2, 1));
    // The test reports the change itself, with the flag for what changed, and fetches the entry
    // again afterwards to read the updated values.
    group->OnTransformChanged(kTransformScaleChanged);
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetEntry(group->GetLODGroupIndex()).worldSize, 8.0f);
    holder->GetTransform()->SetPosition(Vector3f(0, 0, 10));
    group->OnTransformChanged(kTransformPositionChanged);
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetEntry(group->GetLODGroupIndex()).worldReferencePoint.z, 10.0f);
}

// The stored form: the Component part, the reference point, size, fade mode,
// the animation flag (aligned), the levels and the enabled flag.
TEST_F(LODGroupTest, TheStoredFormKeepsEveryFieldInItsPlace)
{
    std::vector<SpineRenderer*> r = MakeRenderers(2);
    LODGroup* group = Add<LODGroup>(*MakeObject(false));
    group->SetLocalReferencePoint(Vector3f(1, 2, 3));
    group->SetSize(4);
    group->SetFadeMode(2);
    group->SetAnimateCrossFading(true);
    std::vector<LOD> lods = Levels({{r[0], r[1]}, {r[1]}});
    lods[0].fadeTransitionWidth = 0.25f;
    group->SetLODs(lods);
    // Groups start out enabled, so reading back false shows that the flag came from the stored
    // bytes.
    group->SetEnabled(false);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        group->TransferBinaryWrite(writer);
    }
    LODGroup* copy = Add<LODGroup>(*MakeObject(false));
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        copy->TransferBinaryRead(reader);
        // Ending exactly at the last byte shows that reading and writing agree on sizes and
        // padding; a missed alignment could leave the earlier values intact and still be caught
        // here.
        EXPECT_EQ(reader.GetPosition(), bytes.Size());
    }
    EXPECT_EQ(copy->GetLocalReferencePoint(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetSize(), 4.0f);
    EXPECT_EQ(copy->GetFadeMode(), 2);
    EXPECT_TRUE(copy->GetAnimateCrossFading());
    EXPECT_FALSE(copy->GetEnabled());
    ASSERT_EQ(copy->GetLODCount(), 2);
    EXPECT_EQ(copy->GetLODs()[0].fadeTransitionWidth, 0.25f);
    ASSERT_EQ(copy->GetLODs()[0].renderers.size(), 2u);
    // A renderer is stored as a reference, so the copy is compared by instance ID. It must name
    // the same renderer, not a duplicate of it.
    EXPECT_EQ(copy->GetLODs()[0].renderers[1].renderer.GetInstanceID(), r[1]->GetInstanceID());

    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        group->TransferTypeTreeBuild(builder);
    }
    std::vector<std::string> names;
    TypeTreeCursor field = tree.Root().FirstChild();
    // Walks the direct children alone, so the parts of the vector and of the levels do not appear
    // among the names.
    for (int i = 0; i < tree.Root().ChildCount(); ++i, field = field.NextSibling())
        names.push_back(field.FieldName());
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_LocalReferencePoint", "m_Size", "m_FadeMode",
                                               "m_AnimateCrossFading", "m_LODs", "m_Enabled"}));
    EXPECT_EQ(tree.Root().GetNode().version, 2);
}

// Version 1 kept a fade mode per level, with the numbers of cross-fade and
// percentage fade swapped; the group's mode comes from the first level.
TEST_F(LODGroupTest, VersionOneLevelsGiveTheGroupItsFadeModeFromTheFirstLevel)
{
    struct Case
    {
        int32_t storedGroupMode, firstLevelMode, expected;
    };
    // A first-level mode of 1 or 2 is swapped and replaces the group's stored mode: 2 becomes 1,
    // and 1 becomes 2. With 0 or 3 the stored mode stays, so {2, 0} gives 2 and {1, 3} gives 1.
    const Case cases[] = {{0, 2, 1}, {0, 1, 2}, {2, 0, 2}, {1, 3, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.storedGroupMode) + " " + std::to_string(c.firstLevelMode));
        // Describes the old layout by hand. The bytes written further down must follow these
        // fields in the same order and with the same sizes, because the reader finds its values
        // through this tree.
        TypeTreeBuilder tree("LODGroup");
        tree.Version(1).PPtr("m_GameObject", "GameObject");
        tree.Begin("m_LocalReferencePoint", "Vector3f")
            .Field("x", "float", 4)
            .Field("y", "float", 4)
            .Field("z", "float", 4)
            .End();
        tree.Field("m_Size", "float", 4).Field("m_FadeMode", "int", 4).Field("m_AnimateCrossFading", "bool", 1).Align();
        tree.BeginArray("m_LODs")
            .Begin("data", "LODStruct50")
            .Field("screenRelativeHeight", "float", 4)
            .Field("fadeMode", "int", 4)
            .Field("fadeTransitionWidth", "float", 4)
            .BeginArray("renderers")
            .Begin("data", "LODRenderer")
            .PPtr("renderer", "Renderer")
            .End()
            .End()
            .Align()
            .End()
            .End()
            .Align();
        tree.Field("m_Enabled", "bool", 1).Align();
        ByteWriter data;
        // An object reference takes twelve bytes, a 32-bit part and a 64-bit part; all zeros make
        // it null.
        data.WriteI32(0);
        data.WriteI64(0);
        // The first three values are the reference point and the fourth is the size.
        for (float v : {1.0f, 2.0f, 3.0f, 4.0f})
            data.WriteFloat(v);
        data.WriteI32(c.storedGroupMode);
        data.WriteU8(0);
        // Pads after the one-byte flag, matching the alignment declared for it in the tree.
        data.Align();
        // An array is its element count followed by the elements; this is the number of levels.
        data.WriteI32(2);
        // Level 0: height 0.5, its fade mode, width 0.25, two (null) renderers;
        // level 1: height 0.125, mode 0, width 0, none.
        data.WriteFloat(0.5f);
        data.WriteI32(c.firstLevelMode);
        data.WriteFloat(0.25f);
        // The tree also aligns after the renderer arrays, but the parts written since the last
        // padding are four or eight bytes long, so no filler bytes are needed there.
        data.WriteI32(2);
        for (int i = 0; i < 2; ++i)
        {
            data.WriteI32(0);
            data.WriteI64(0);
        }
        data.WriteFloat(0.125f);
        data.WriteI32(0);
        data.WriteFloat(0.0f);
        data.WriteI32(0);
        data.WriteU8(1);
        data.Align();
        const TypeTree& stored = tree.Finish();

        LODGroup* group = Add<LODGroup>(*MakeObject(false));
        // Declared before the reader that reads through it, and so destroyed after it.
        BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, data.Size());
        group->TransferTypeTreeRead(reader);
        EXPECT_FALSE(reader.IsCorrupt());
        EXPECT_EQ(group->GetFadeMode(), c.expected);
        EXPECT_EQ(group->GetLocalReferencePoint(), Vector3f(1, 2, 3));
        EXPECT_EQ(group->GetSize(), 4.0f);
        EXPECT_TRUE(group->GetEnabled());
        ASSERT_EQ(group->GetLODCount(), 2);
        EXPECT_EQ(group->GetLODs()[0].screenRelativeHeight, 0.5f);
        EXPECT_EQ(group->GetLODs()[0].fadeTransitionWidth, 0.25f);
        // Null references are kept as entries instead of being dropped on reading.
        EXPECT_EQ(group->GetLODs()[0].renderers.size(), 2u);
        // Level 1 reads correctly only if the reader stepped over the whole of level 0, including
        // the per-level mode that the current layout no longer has.
        EXPECT_EQ(group->GetLODs()[1].screenRelativeHeight, 0.125f);
        EXPECT_TRUE(group->GetLODs()[1].renderers.empty());
    }
}
} // namespace

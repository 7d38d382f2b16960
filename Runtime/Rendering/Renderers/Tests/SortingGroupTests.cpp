/*
 * Tests a sorting group's serialized layout first, then how the manager numbers renderers in a
 * transform hierarchy. The hierarchy tests build parents and children through the fixture, call
 * OnChanged on a group once its members exist, and run the manager's Update before reading ids and
 * orders. They share the one global manager, so group indices depend on which groups are
 * registered at that moment.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Rendering/Renderers/SortingGroup.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
void RegisterSortingGroup(TypeRegistry& registry)
{
    if (registry.FindByName("Behaviour") == nullptr)
        Behaviour::RegisterType(registry);
    if (registry.FindByPersistentTypeID(210) == nullptr)
        SortingGroup::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterSortingGroup);

TEST(SortingGroupTest, LayerAndOrderAreTwoShortsAfterTheBehaviourPart)
{
    SortingGroup* group = Object::Produce<SortingGroup>();
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        group->TransferBinaryWrite(writer);
    }
    // The Behaviour part (game object pointer, enabled byte, padding) is 16 bytes.
    ASSERT_EQ(bytes.Size(), 16u + 4u);
    const int16_t stored[2] = {3, -2};
    // The layer goes to bytes 16 and 17 and the order to 18 and 19. Different values, one of them
    // negative, would expose swapped fields or a lost sign.
    memcpy(bytes.Data() + 16, stored, 4);
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        group->TransferBinaryRead(reader);
        // Ending exactly at the buffer's size shows that the read consumes as many bytes as the
        // write produced.
        EXPECT_EQ(reader.GetPosition(), bytes.Size());
    }
    EXPECT_EQ(group->GetSortingLayer(), 3);
    EXPECT_EQ(group->GetSortingOrder(), -2);

    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        group->TransferTypeTreeBuild(builder);
    }
    // The first two children belong to the Behaviour part, so the third is the layer and its next
    // sibling the order.
    TypeTreeCursor field = tree.Root().FirstChild().NextSibling().NextSibling();
    for (const char* name : {"m_SortingLayer", "m_SortingOrder"})
    {
        EXPECT_STREQ(field.FieldName(), name);
        EXPECT_STREQ(field.TypeName(), "SInt16");
        EXPECT_EQ(field.GetNode().byteSize, 2);
        EXPECT_EQ(field.GetNode().metaFlags & 1u, 1u);
        field = field.NextSibling();
    }
    // This test has no fixture to clean up after it, so it destroys the group itself.
    DestroyObjectInstance(group);
}
} // namespace

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Renderers/SortingGroupManager.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
class SortingGroupHierarchyTest : public RendererSpineTest
{
protected:
    void SetUp() override
    {
        RendererSpineTest::SetUp();
        RunDeferredCreates();
        // The static Update helper dereferences the manager without a check, so a missing one has
        // to stop the test here.
        ASSERT_NE(GetSortingGroupManager(), nullptr);
    }
    // The objects are destroyed one by one: the hierarchy is taken apart first.
    void TearDown() override
    {
        Unparent();
        RendererSpineTest::TearDown();
    }
    void Unparent()
    {
        for (GameObject* go : m_Objects)
            go->FindComponent<Transform>()->SetParent(nullptr, false);
    }

    GameObject* Child(GameObject& parent)
    {
        GameObject* go = MakeObject();
        go->FindComponent<Transform>()->SetParent(parent.FindComponent<Transform>(), false);
        return go;
    }
    // Each renderer gets a child object of its own, so several can sit under one group with
    // different orders.
    SpineRenderer* RendererUnder(GameObject& parent, int order)
    {
        SpineRenderer* renderer = Add<SpineRenderer>(*Child(parent));
        renderer->SetSortingOrder(order);
        return renderer;
    }
    SortingGroup* GroupOn(GameObject& go, int order)
    {
        SortingGroup* group = Add<SortingGroup>(go);
        group->SetSortingOrder(order);
        return group;
    }
    // Calls the manager directly, so numbering happens when a test asks for it and needs no
    // running player loop.
    static void Update() { GetSortingGroupManager()->Update(); }
};

TEST_F(SortingGroupHierarchyTest, MembersAreNumberedInKeyOrderAndNestedGroupsKeepTheirRun)
{
    GameObject* root = MakeObject();
    SortingGroup* group = GroupOn(*root, 0);
    ASSERT_TRUE(group->IsRegistered());
    SpineRenderer* five = RendererUnder(*root, 5);
    SpineRenderer* two = RendererUnder(*root, 2);
    group->OnChanged();
    Update();
    EXPECT_EQ(two->GetSortingGroupID(), group->GetIndex());
    // Numbers start at 1 and follow the sorting order, not creation: order 2 gets 1 and order 5
    // gets 2, though five was made first.
    EXPECT_EQ(two->GetSortingGroupOrder(), 1u);
    EXPECT_EQ(five->GetSortingGroupOrder(), 2u);

    // A nested group of order 3 takes the next number; its renderers follow it.
    GameObject* nestedObject = Child(*root);
    SortingGroup* nested = GroupOn(*nestedObject, 3);
    SpineRenderer* inner1 = RendererUnder(*nestedObject, 9);
    SpineRenderer* inner0 = RendererUnder(*nestedObject, -4);
    nested->OnChanged();
    Update();
    // Top-level keys 2, 3 and 5 give two 1, nested 2 and five the last place. The nested members,
    // -4 and 9, take 3 and 4 in between, which pushes five to 5. Their orders compare only inside
    // the nested group, so 9 still comes before five's 5.
    EXPECT_EQ(two->GetSortingGroupOrder(), 1u);
    EXPECT_EQ(nested->GetSortingGroupOrder(), 2u);
    EXPECT_EQ(nested->GetSortingGroupID(), group->GetIndex()) << "the enclosing group";
    EXPECT_EQ(inner0->GetSortingGroupOrder(), 3u);
    EXPECT_EQ(inner1->GetSortingGroupOrder(), 4u);
    EXPECT_EQ(five->GetSortingGroupOrder(), 5u);
    for (SpineRenderer* r : {two, five, inner0, inner1})
        EXPECT_EQ(r->GetSortingGroupID(), group->GetIndex()) << "every renderer carries the root's id";

    // Only the root group has a record, with its key.
    DynamicArray<SortingGroupRootRecord> records(kMemTempAlloc);
    GetSortingGroupManager()->CopyRootRecords(records);
    // The records are indexed by group index, so the nested group takes up a slot too and the size
    // is 2.
    ASSERT_EQ(records.Size(), 2u);
    EXPECT_EQ(records[group->GetIndex()].sortKey, 0x80008000u);

    // Disabling the outer group leaves the nested one as the root of its renderers.
    group->SetEnabled(false);
    EXPECT_FALSE(group->IsRegistered());
    // The id is cleared as soon as the group is disabled, before any Update.
    EXPECT_EQ(two->GetSortingGroupID(), kSortingGroupNone);
    EXPECT_EQ(nested->GetIndex(), 0u) << "the last group moved into the freed index";
    // The nested group has become a root at index 0, so this pass numbers its renderers from 1
    // again: -4 gets 1 and 9 gets 2. Renderer five has no enabled group above it and stays without
    // an id.
    Update();
    EXPECT_EQ(inner0->GetSortingGroupID(), 0u);
    EXPECT_EQ(inner0->GetSortingGroupOrder(), 1u);
    EXPECT_EQ(inner1->GetSortingGroupOrder(), 2u);
    EXPECT_EQ(five->GetSortingGroupID(), kSortingGroupNone);

    nested->SetEnabled(false);
    EXPECT_EQ(GetSortingGroupManager()->GetGroupCount(), 0);
    EXPECT_EQ(inner0->GetSortingGroupID(), kSortingGroupNone);
}

TEST_F(SortingGroupHierarchyTest, MoreThan4095ItemsAreGroupedButNotOrdered)
{
    // The count in the message is one higher than the renderers made: 4094 gives 4095, which is
    // still within the limit, and 4095 gives 4096, which is over it.
    for (int count : {4094, 4095})
    {
        GameObject* root = MakeObject();
        SortingGroup* group = GroupOn(*root, 0);
        std::vector<SpineRenderer*> renderers;
        for (int i = 0; i < count; ++i)
            renderers.push_back(Add<SpineRenderer>(*Child(*root)));
        group->OnChanged();
        // A new capture in each pass keeps the counts of the two sizes apart.
        LogCapture log;
        Update();
        const char* message =
            "Number of renderers and sorting groups handled (4096) is greater than the limit (4095), Sorting Group "
            "is disabled.";
        EXPECT_EQ(log.Count(message), count == 4095 ? 1 : 0) << count;
        // The id is set on both sides of the limit; only the order falls back to 0. Below it, all
        // renderers share one sorting order and the last one made gets the last number, 4094.
        EXPECT_EQ(renderers.back()->GetSortingGroupID(), group->GetIndex());
        EXPECT_EQ(renderers.back()->GetSortingGroupOrder(), count == 4095 ? 0u : uint32_t(count));
        // The hierarchy is taken apart before its objects are destroyed, as in TearDown, so the
        // second pass starts with its own root.
        Unparent();
        DestroyTestObjects(m_Objects);
    }
}

TEST_F(SortingGroupHierarchyTest, LayersByNameAndIdAndThePlayerLoopSlot)
{
    SortingGroup* group = GroupOn(*MakeObject(), 0);
    {
        LogCapture log;
        // An unknown name leaves the layer at 0, and an unknown id logs the error once. The name
        // and id read back below show that neither call moved the group off the default layer.
        group->SetSortingLayerName("No such layer");
        EXPECT_EQ(group->GetSortingLayer(), 0);
        group->SetSortingLayerID(77);
        EXPECT_EQ(log.Count("Invalid layer id. Please use the unique id of the layer (which is not the same as its "
                            "index in the list)."),
                  1);
    }
    EXPECT_STREQ(group->GetSortingLayerName().CStr(), "Default");
    EXPECT_EQ(group->GetSortingLayerID(), 0u);
    EXPECT_NE(GetPlayerLoopPhase(PlayerLoopPhase::kSortingGroupUpdate), nullptr)
        << "the sorting-group update is part of the player loop";
}
} // namespace

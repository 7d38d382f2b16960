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
    memcpy(bytes.Data() + 16, stored, 4);
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        group->TransferBinaryRead(reader);
        EXPECT_EQ(reader.GetPosition(), bytes.Size());
    }
    EXPECT_EQ(group->GetSortingLayer(), 3);
    EXPECT_EQ(group->GetSortingOrder(), -2);

    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        group->TransferTypeTreeBuild(builder);
    }
    TypeTreeCursor field = tree.Root().FirstChild().NextSibling().NextSibling();
    for (const char* name : {"m_SortingLayer", "m_SortingOrder"})
    {
        EXPECT_STREQ(field.FieldName(), name);
        EXPECT_STREQ(field.TypeName(), "SInt16");
        EXPECT_EQ(field.GetNode().byteSize, 2);
        EXPECT_EQ(field.GetNode().metaFlags & 1u, 1u);
        field = field.NextSibling();
    }
    DestroyObjectInstance(group);
}
} // namespace

/*
 * Tests that the deferred creates yield a single sorting group manager holding no groups, and that
 * SortingGroup's type descriptor points at Behaviour's.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Rendering/Renderers/SortingGroup.h"
#include "Runtime/Rendering/Renderers/SortingGroupManager.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
void RegisterSortingGroupClasses(TypeRegistry& registry)
{
    // Each lookup skips a type the registry already holds, since SortingGroupTests.cpp registers
    // the same two.
    if (registry.FindByName("Behaviour") == nullptr)
        Behaviour::RegisterType(registry);
    if (registry.FindByPersistentTypeID(210) == nullptr)
        SortingGroup::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterSortingGroupClasses);

TEST(SortingGroupManagerTest, StartUpMakesOneManagerWithNoRoots)
{
    RunDeferredCreates();
    SortingGroupManager* manager = GetSortingGroupManager();
    ASSERT_NE(manager, nullptr);
    RunDeferredCreates();
    EXPECT_EQ(GetSortingGroupManager(), manager);
    EXPECT_EQ(manager->GetGroupCount(), 0);
    DynamicArray<SortingGroupRootRecord> records(kMemTempAlloc);
    // The list starts with one stale record, so ending empty shows that CopyRootRecords replaces
    // the contents and does not append.
    records.PushBack(SortingGroupRootRecord());
    manager->CopyRootRecords(records);
    EXPECT_TRUE(records.Empty());
}

TEST(SortingGroupManagerTest, SortingGroupNamesBehaviourAsItsBase)
{
    const TypeDescriptor* behaviour = Behaviour::GetTypeDescriptor();
    EXPECT_STREQ(behaviour->className, "Behaviour");
    EXPECT_EQ(TypeOf<SortingGroup>()->base, behaviour);
}
} // namespace

#include "Runtime/Rendering/Renderers/SortingGroupManager.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
SortingGroupManager* s_Manager = nullptr;
[[maybe_unused]] const int s_Row = RegisterLabelledGlobalRow<SortingGroupManager, s_Manager, kMemManager>();
} // namespace

void SortingGroupManager::CopyRootRecords(DynamicArray<SortingGroupRootRecord>& destination) const
{
    destination.Clear();
    for (const SortingGroupRootRecord& record : m_RootRecords)
        destination.PushBack(record);
}

SortingGroupManager* GetSortingGroupManager()
{
    return s_Manager;
}

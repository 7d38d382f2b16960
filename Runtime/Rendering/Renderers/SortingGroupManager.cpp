/*
 * Keeps the registered sorting groups in a dense array, where a group's index doubles as the id
 * its members carry, and recomputes changed groups in a player-loop phase. LinkChanged queues a
 * group; Update drains that queue before it rebuilds the root records, since only then are the
 * parent bits that tell roots from nested groups up to date. Removal moves the last group, so an
 * index can change while its group stays registered.
 */
#include "Runtime/Rendering/Renderers/SortingGroupManager.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/SortingGroup.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
SortingGroupManager* s_Manager = nullptr;
[[maybe_unused]] const int s_Row = RegisterLabelledGlobalRow<SortingGroupManager, s_Manager, kMemManager>();

void UpdateSortingGroups()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}
} // namespace

SortingGroupManager::SortingGroupManager()
{
    m_Changed.InitSentinel();
}

SortingGroupManager::~SortingGroupManager()
{
    // The nodes live inside the groups, so they are unlinked here lest they point at a sentinel
    // that no longer exists.
    while (m_Changed.next != &m_Changed)
        m_Changed.next->RemoveFromList();
}

void SortingGroupManager::CopyRootRecords(DynamicArray<SortingGroupRootRecord>& destination) const
{
    destination.Clear();
    for (const SortingGroupRootRecord& record : m_RootRecords)
        destination.PushBack(record);
}

void SortingGroupManager::Add(SortingGroup& group)
{
    group.m_Index = static_cast<uint32_t>(m_Groups.Size());
    m_Groups.PushBack(&group);
}

void SortingGroupManager::Remove(SortingGroup& group)
{
    const uint32_t index = group.m_Index;
    if (index >= m_Groups.Size() || m_Groups[index] != &group)
        return;
    SortingGroup* last = m_Groups[m_Groups.Size() - 1];
    if (last != &group)
    {
        m_Groups[index] = last;
        last->m_Index = index;
        // Members of the moved group still carry its old index: with three groups, removing index
        // 0 turns group 2 into 0 while its members say 2 until the next update.
        if (last->IsAddedToManager())
            last->MarkDirtyAndLink();
    }
    m_Groups.PopBack();
    // No record outlives its group's index.
    if (m_RootRecords.Size() > m_Groups.Size())
        m_RootRecords.Resize(m_Groups.Size());
    group.m_Index = kSortingGroupNone;
    group.m_DirtyNode.RemoveFromList();
}

void SortingGroupManager::LinkChanged(SortingGroup& group)
{
    group.m_DirtyNode.InsertBefore(*m_Changed.next);
}

void SortingGroupManager::Update()
{
    if (m_Groups.Size() == 0)
        return;
    while (m_Changed.next != &m_Changed)
    {
        SortingGroup* group = static_cast<SortingGroupDirtyNode*>(m_Changed.next)->owner;
        group->UpdateIfDirty();
        // Unlinking happens whatever the flag said, so the loop ends even when a group had nothing
        // to recompute.
        group->m_DirtyNode.RemoveFromList();
    }
    m_RootRecords.Resize(m_Groups.Size());
    // Record i belongs to group i; a nested group keeps its slot, but nothing is written to it
    // here.
    for (size_t i = 0; i < m_Groups.Size(); ++i)
    {
        SortingGroup* group = m_Groups[i];
        if (group->GetSortingGroupID() != kSortingGroupNone)
            continue;
        SortingGroupRootRecord& record = m_RootRecords[i];
        Transform* transform =
            group->GetGameObject() != nullptr ? group->GetGameObject()->FindComponent<Transform>() : nullptr;
        record.position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        record.scale = Vector3f(1, 1, 1);
        record.sortKey = group->GetSortKey();
    }
}

SortingGroupManager* GetSortingGroupManager()
{
    return s_Manager;
}

void InstallSortingGroupPhase()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kSortingGroupUpdate, &UpdateSortingGroups);
}

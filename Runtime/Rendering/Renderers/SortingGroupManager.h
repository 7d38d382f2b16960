#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/ListNode.h"

class SortingGroup;

// What the render loops need of a root sorting group: where it is and how
// it sorts against the rest of the scene.
struct SortingGroupRootRecord
{
    Vector3f position;
    Vector3f scale{1.0f, 1.0f, 1.0f};
    uint32_t sortKey = 0;
};

// The process's registry of active sorting groups (label Manager), made by
// the module's start-up row and freed at shutdown. Groups that changed wait
// in a list, most recently marked first, for the per-frame phase.
class SortingGroupManager
{
public:
    SortingGroupManager();
    ~SortingGroupManager();

    int GetGroupCount() const { return int(m_Groups.Size()); }
    SortingGroup* GetGroup(int index) const { return m_Groups[index]; }
    // Copies every root record into the destination (replacing its contents).
    void CopyRootRecords(DynamicArray<SortingGroupRootRecord>& destination) const;

    // Appends the group; its index is the old count.
    void Add(SortingGroup& group);
    // Moves the last group into the freed index; the group's index becomes 0xFFFFF.
    void Remove(SortingGroup& group);
    // Links the group at the front of the changed list (moving it there when linked already).
    void LinkChanged(SortingGroup& group);

    // The per-frame phase: recomputes the changed groups and the root records.
    void Update();

private:
    DynamicArray<SortingGroup*> m_Groups{kMemDynamicArray};
    DynamicArray<SortingGroupRootRecord> m_RootRecords{kMemDynamicArray};
    ListNode m_Changed;
};

// The process-wide manager; null before the start-up rows ran and after shutdown.
SortingGroupManager* GetSortingGroupManager();
// Fills the sorting-group slot of the player loop.
void InstallSortingGroupPhase();

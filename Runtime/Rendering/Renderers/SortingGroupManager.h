#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"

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
// the module's start-up row and freed at shutdown.
// STAND-IN: SortingGroupManager: no group registration or per-frame recomputation; its lists stay empty
class SortingGroupManager
{
public:
    int GetGroupCount() const { return int(m_Groups.Size()); }
    // Copies every root record into the destination (replacing its contents).
    void CopyRootRecords(DynamicArray<SortingGroupRootRecord>& destination) const;

private:
    DynamicArray<SortingGroup*> m_Groups{kMemDynamicArray};
    DynamicArray<SortingGroupRootRecord> m_RootRecords{kMemDynamicArray};
};

// The process-wide manager; null before the start-up rows ran and after shutdown.
SortingGroupManager* GetSortingGroupManager();

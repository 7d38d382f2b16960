/*
 * Declares the link component with its saved settings, the runtime state of its connection and its
 * serialization. Setters differ in when they take effect: cost and activation reach a live
 * connection at once, the area forces a rebuild, and the inline setters only store a value that a
 * later rebuild or update reads. The navigation system drives the rest through the calls grouped
 * for it.
 */
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Mesh/NavMeshTileData.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Transform;

// "OffMeshLink", 191: joins two places of the mesh agents cannot walk
// between. While active and enabled it keeps one off-mesh link between its
// two transforms' positions, re-made when its settings or the navigation
// data change and, when asked, when its transforms move.
class OffMeshLink : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    OffMeshLink(MemoryLabel label, ObjectCreationMode mode);

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- called by the navigation system ----
    void RefreshIfMissing();
    void DropConnection();
    // Per frame while the world plays.
    void UpdateLink();
    void RebuildConnection();
    PolygonRef GetConnectionRef() const { return m_ConnectionRef; }
    int32_t GetRegistryIndex() const { return m_RegistryIndex; }
    void SetRegistryIndex(int32_t index) { m_RegistryIndex = index; }

    // ---- script operations ----
    bool GetActivated() const { return m_Activated; }
    void SetActivated(bool activated);
    bool IsOccupied() const;
    float GetCostOverride() const { return m_CostOverride; }
    void SetCostOverride(float cost);
    bool GetBiDirectional() const { return m_BiDirectional; }
    // Only stored: an existing connection keeps its direction until the next rebuild.
    void SetBiDirectional(bool value) { m_BiDirectional = value; }
    uint32_t GetArea() const { return m_AreaIndex; }
    void SetArea(uint32_t area);
    bool GetAutoUpdatePositions() const { return m_AutoUpdatePositions; }
    void SetAutoUpdatePositions(bool value) { m_AutoUpdatePositions = value; }
    Transform* GetStartTransform() const;
    Transform* GetEndTransform() const;
    void SetStartTransform(Transform* transform);
    void SetEndTransform(Transform* transform);
    // Only stored, like the direction; the next rebuild uses it.
    void SetAgentTypeID(int32_t id) { m_AgentTypeID = id; }
    const Vector3f& GetPlacedEnd() const { return m_PlacedEnd; }

private:
    void CreateConnection();
    bool EndsMoved() const;
    bool IsActiveAndEnabled() const;

    // 0 while no connection exists. It changes with each rebuild, so it should not be kept
    // elsewhere across one.
    PolygonRef m_ConnectionRef = 0;
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    // Infinity lies farther off than any threshold, so until a first placement is recorded
    // EndsMoved answers true once both transforms exist.
    Vector3f m_PlacedEnd{__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
    Vector3f m_PlacedStart{__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
    // Holds until the first connection is made, which replaces it with a value from the agent
    // type's query extents.
    float m_UpdateThreshold = 0.5f;
    float m_CostOverride = -1.0f;
    uint32_t m_AreaIndex = 0;
    int32_t m_AgentTypeID = 0;
    // -1 while the link is not registered; AddToManager relies on this.
    int32_t m_RegistryIndex = -1;
    bool m_AutoUpdatePositions = false;
    // Off by default, so moved transforms alone do not re-make the link.
    bool m_NeedsUpdate = false;
    bool m_BiDirectional = true;
    bool m_Activated = true;
};

template <class TransferFunction> void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        // Version 2 data holds the area under another name. Only type tree reads can meet it; the
        // other transfers use the current name alone.
        if (transfer.IsVersion(2))
            transfer.Transfer(m_AreaIndex, "m_NavMeshLayer");
        else
            transfer.Transfer(m_AreaIndex, "m_AreaIndex");
    }
    else
        transfer.Transfer(m_AreaIndex, "m_AreaIndex");
    transfer.Transfer(m_AgentTypeID, "m_AgentTypeID");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    // A remap pass is concerned only with object references, and m_Start and m_End are already
    // done. A new PPtr field must therefore be transferred above this line.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}

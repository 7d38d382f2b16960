#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Objects/Behaviour.h"

class Transform;
struct NavMeshPath;
struct QueryHit;

// An off-mesh link as an agent's script sees it; all zero when there is none.
struct OffMeshLinkData
{
    int32_t valid = 0;
    int32_t activated = 0;
    int32_t instanceID = 0; // the link's owner
    int32_t linkType = 0;
    Vector3f start{0.0f, 0.0f, 0.0f};
    Vector3f end{0.0f, 0.0f, 0.0f};
};

constexpr uint8_t kAgentSyncPosition = 1;
constexpr uint8_t kAgentSyncRotation = 2;
constexpr uint8_t kAgentSyncUpAxis = 4;

// "NavMeshAgent", 195: a game object that walks on the navigation mesh.
// While active and enabled it is registered with the navigation system and,
// once a polygon lies close enough under it, owns a slot of the crowd (it is
// placed). The crowd moves the slot; the agent writes the slot back into its
// transform and offers the scripts' agent operations, which log an error and
// answer a neutral value while the agent is not placed.
class NavMeshAgent : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    NavMeshAgent(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    // The reset that looks at the game object: the base offset from its
    // mesh's bounds, and the agent type whose size best fits that mesh.
    void FitToGameObject();
    // Added to a game object: fitted to it.
    void PostReset() override { FitToGameObject(); }
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- called by the navigation system ----
    void PlaceAgent();
    void RemoveFromCrowd();
    // The write-back of one frame (a job thread): the change flags, 0 when nothing moved.
    uint32_t WriteBackTransform(float deltaTime);
    void OnTransformChanged(uint32_t flags);
    int32_t GetRegistryIndex() const { return m_RegistryIndex; }
    void SetRegistryIndex(int32_t index) { m_RegistryIndex = index; }
    CrowdHandle GetCrowdHandle() const { return m_CrowdAgent; }
    bool IsPlaced() const { return m_CrowdAgent != 0; }

    // ---- script operations ----
    bool SetDestination(const Vector3f& target);
    Vector3f GetDestination() const;
    void ResetPath();
    float GetRemainingDistance() const;
    bool IsPathPending() const;
    bool HasPath() const;
    int32_t GetPathStatus() const;
    bool SetPath(const NavMeshPath& path);
    int32_t CalculatePathInternal(const Vector3f& target, NavMeshPath& path) const;
    bool SamplePathPosition(int32_t areaMask, float maxDistance, QueryHit& hit) const;
    bool Warp(const Vector3f& position);
    void SetStopped(bool stopped);
    bool IsStopped() const;
    Vector3f GetVelocity() const;
    Vector3f GetNextPosition() const;
    bool IsOnOffMeshLink() const;
    void SetAreaCost(int32_t area, float cost);
    float GetAreaCost(int32_t area) const;
    void CopyPathTo(NavMeshPath& path) const;
    bool FindClosestEdge(QueryHit& hit) const;
    bool Raycast(const Vector3f& target, QueryHit& hit) const;
    void Move(const Vector3f& offset);
    void SetNextPosition(const Vector3f& position);
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetDesiredVelocity() const;
    Vector3f GetSteeringTarget() const;
    Vector3f GetPathEndPosition() const;
    bool IsPathStale() const;
    bool IsOnNavMesh() const { return IsPlaced(); }
    void CompleteOffMeshLink();
    bool GetCurrentOffMeshLinkData(OffMeshLinkData& data) const;
    bool GetNextOffMeshLinkData(OffMeshLinkData& data) const;
    void ActivateCurrentOffMeshLink(bool active);
    // The object that owns the polygon the agent stands on (or the link it crosses).
    Object* GetOwnerInternal() const;

    // ---- settings (each setter applies the crowd parameters) ----
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float value) { m_Speed = value, ApplyParameters(); }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float value) { m_Radius = value, ApplyParameters(); }
    float GetHeight() const { return m_Height; }
    void SetHeight(float value) { m_Height = value, ApplyParameters(); }
    float GetAcceleration() const { return m_Acceleration; }
    void SetAcceleration(float value) { m_Acceleration = value, ApplyParameters(); }
    float GetAngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float value) { m_AngularSpeed = value, ApplyParameters(); }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    void SetStoppingDistance(float value) { m_StoppingDistance = value, ApplyParameters(); }
    int32_t GetAvoidancePriority() const { return m_AvoidancePriority; }
    void SetAvoidancePriority(int32_t value) { m_AvoidancePriority = value, ApplyParameters(); }
    uint32_t GetAreaMask() const { return m_WalkableMask; }
    void SetAreaMask(uint32_t value) { m_WalkableMask = value, ApplyParameters(); }
    int32_t GetAgentTypeID() const { return m_AgentTypeID; }
    void SetAgentTypeID(int32_t value) { m_AgentTypeID = value; }
    float GetBaseOffset() const { return m_BaseOffset; }
    void SetBaseOffset(float value);
    uint8_t GetSyncFlags() const { return m_SyncFlags; }
    void SetUpdatePosition(bool on) { SetSyncBit(kAgentSyncPosition, on); }
    void SetUpdateRotation(bool on);
    void SetUpdateUpAxis(bool on) { SetSyncBit(kAgentSyncUpAxis, on); }
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    void SetAutoTraverseOffMeshLink(bool value) { m_AutoTraverseOffMeshLink = value; }
    bool GetAutoBraking() const { return m_AutoBraking; }
    void SetAutoBraking(bool value) { m_AutoBraking = value, ApplyParameters(); }
    bool GetAutoRepath() const { return m_AutoRepath; }
    void SetAutoRepath(bool value) { m_AutoRepath = value; }
    int32_t GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    void SetObstacleAvoidanceType(int32_t value) { m_ObstacleAvoidanceType = value, ApplyParameters(); }

    // The crowd's parameters from the settings and the transform's scale.
    AgentParameters MakeCrowdParameters() const;

private:
    void ApplyParameters();
    bool RequirePlaced(const char* operation) const;
    void SetSyncBit(uint8_t bit, bool on) { m_SyncFlags = on ? (m_SyncFlags | bit) : (m_SyncFlags & ~bit); }
    Vector3f GetFeet() const;
    Vector3f GetScale() const;
    void MoveTransformToSlot();
    void TurnTowardsVelocity(Transform& transform, const AgentSlot& slot, const Vector3f& up, float deltaTime);
    const AgentSlot* Slot() const;
    // The traversed link while on one, else the first corridor polygon (or 0).
    PolygonRef CurrentPolygon() const;
    bool FillLinkData(PolygonRef link, OffMeshLinkData& data) const;

    int32_t m_AgentTypeID = 0;
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    float m_BaseOffset = 0.0f;
    float m_Speed = 3.5f;
    float m_AngularSpeed = 120.0f;
    float m_YawAngle = __builtin_huge_valf();
    float m_Acceleration = 8.0f;
    float m_StoppingDistance = 0.0f;
    CrowdHandle m_CrowdAgent = 0;
    int32_t m_PausedLinkOwner = 0;
    PolygonRef m_PausedLinkRef = 0;
    int32_t m_RegistryIndex = -1;
    int32_t m_ObstacleAvoidanceType = 4;
    uint32_t m_WalkableMask = 0xFFFFFFFFu;
    int32_t m_AvoidancePriority = 50;
    bool m_AutoTraverseOffMeshLink = true;
    bool m_AutoBraking = true;
    bool m_AutoRepath = true;
    uint8_t m_SyncFlags = kAgentSyncPosition | kAgentSyncRotation | kAgentSyncUpAxis;
};

template <class TransferFunction> void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_AgentTypeID, "m_AgentTypeID");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(m_AvoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

/*
 * Ties a game object to one entry of the crowd, held as a handle in which 0 means not placed.
 * Settings flow outward: they are clamped, scaled by the transform and pushed to the crowd on
 * placement and on change. Movement flows back: each write-back reads the slot and sets the
 * transform's position and rotation as the sync flags allow, while outside changes to the
 * transform are handed on to the slot. Script operations go through the crowd handle, so they need
 * a successful placement first, and a warp or removal ends the placement.
 */
#include "Runtime/Navigation/System/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Navigation/Data/NavMeshProjectSettings.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Navigation/System/OffMeshLink.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(NavMeshAgent)

namespace
{
// Positive infinity marks a yaw that is not known yet, and is also the answer for a destination or
// distance that does not exist. Unlike NaN it equals itself, so a plain == finds it.
constexpr float kNoValue = __builtin_huge_valf();
constexpr float kPi = 3.14159265358979f;
constexpr float kMinimumSize = 0.00001f;

Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

// Looked up anew on each call, so the agent holds no crowd pointer that could outlive the crowd.
// Null without a navigation system or while that has no crowd.
AgentCrowd* Crowd()
{
    NavigationSystem* system = GetNavigationSystem();
    return system != nullptr ? system->GetCrowd() : nullptr;
}
} // namespace

NavMeshAgent::NavMeshAgent(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// Restores the serialized settings to the same values as the member initialisers. The crowd
// handle, the registry index, the yaw and the sync flags are runtime state and stay as they are.
void NavMeshAgent::Reset()
{
    Behaviour::Reset();
    m_AgentTypeID = 0;
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    m_AvoidancePriority = 50;
    m_AutoTraverseOffMeshLink = m_AutoBraking = m_AutoRepath = true;
}

// Clamps the members themselves, so a getter shows the corrected value after a setter: a priority
// of 150 reads back as 99. The base offset has no range and may be negative.
void NavMeshAgent::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Radius = std::max(m_Radius, kMinimumSize);
    m_Height = std::max(m_Height, kMinimumSize);
    m_Speed = std::max(m_Speed, 0.0f);
    m_AngularSpeed = std::max(m_AngularSpeed, 0.0f);
    m_Acceleration = std::max(m_Acceleration, 0.0f);
    m_StoppingDistance = std::max(m_StoppingDistance, 0.0f);
    m_AvoidancePriority = std::clamp(m_AvoidancePriority, 0, 99);
    m_ObstacleAvoidanceType = std::clamp(m_ObstacleAvoidanceType, 0, 4);
}

Vector3f NavMeshAgent::GetScale() const
{
    const Transform* transform = GetTransform();
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

// The feet lie base offset below the origin in local space, so rotation and scale count too. With
// base offset 1, a y scale of 2 and an upright transform at height 5, the feet are at height 3.
Vector3f NavMeshAgent::GetFeet() const
{
    const Transform* transform = GetTransform();
    return transform != nullptr ? transform->TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f)) : Vector3f();
}

AgentParameters NavMeshAgent::MakeCrowdParameters() const
{
    // A mirrored object has negative scale, which must not turn into a negative size. The body is
    // round, so the wider of x and z counts: radius 0.5 under scale (2, 1, -3) gives 1.5, and
    // height 2 stays 2.
    const Vector3f s = Abs(GetScale());
    AgentParameters params;
    // A zero scale or a tiny setting still gives the crowd a body.
    params.radius = std::max(m_Radius * std::max(s.x, s.z), kMinimumSize);
    params.height = std::max(m_Height * s.y, kMinimumSize);
    params.maxAcceleration = m_Acceleration;
    params.maxSpeed = m_Speed;
    params.stoppingDistance = m_StoppingDistance;
    // The crowd serves higher numbers first.
    params.avoidancePriority = uint8_t(99 - std::clamp(m_AvoidancePriority, 0, 99));
    params.obstacleAvoidanceType = uint8_t(m_ObstacleAvoidanceType);
    // Avoidance type 0 leaves the avoidance bit out altogether; the other types set it and differ
    // only in the type passed above.
    params.updateFlags = (m_ObstacleAvoidanceType != 0 ? kCrowdUpdateAvoidance : 0) |
                         (m_AutoTraverseOffMeshLink ? kCrowdUpdateAutoTraverseLinks : 0) |
                         (m_AutoBraking ? kCrowdUpdateAutoBraking : 0) | (m_AutoRepath ? kCrowdUpdateAutoRepath : 0);
    return params;
}

// Clamps first, so the crowd sees only values in range. An agent that is not placed needs no push,
// since PlaceAgent builds the parameters from the members. The cast of the mask keeps its bits:
// 0xFFFFFFFF is handed over as -1.
void NavMeshAgent::ApplyParameters()
{
    CheckConsistency();
    if (AgentCrowd* crowd = Crowd(); crowd != nullptr && IsPlaced())
    {
        crowd->UpdateAgentParams(m_CrowdAgent, MakeCrowdParameters());
        crowd->SetAgentFilter(m_CrowdAgent, int32_t(m_WalkableMask), m_AgentTypeID);
    }
}

// ---------------------------------------------------------------------------
// Membership and placement

void NavMeshAgent::AddToManager()
{
    NavigationSystem* system = GetNavigationSystem();
    if (system == nullptr)
        return;
    // An index of -1 means not registered; the test prevents a second entry for the same agent.
    if (m_RegistryIndex == -1)
        m_RegistryIndex = system->RegisterAgent(*this);
    // Placement comes after registration and may fail, in which case the agent stays registered
    // without a crowd slot.
    PlaceAgent();
}

// Leaves the crowd before giving up the registry entry, so an unregistered agent does not keep a
// slot.
void NavMeshAgent::RemoveFromManager()
{
    RemoveFromCrowd();
    if (NavigationSystem* system = GetNavigationSystem(); system != nullptr && m_RegistryIndex != -1)
        system->UnregisterAgent(m_RegistryIndex);
}

void NavMeshAgent::PlaceAgent()
{
    // Outside play mode, or before the object is added, this is no failure, so it ends without a
    // warning.
    if (!IsWorldPlaying() || !IsAddedToManager())
        return;
    NavigationSystem* system = GetNavigationSystem();
    if (system == nullptr || system->GetMesh() == nullptr || system->GetCrowd() == nullptr)
    {
        WarningStringObject("Failed to create agent because there is no valid NavMesh", this);
        return;
    }
    AgentCrowd& crowd = *system->GetCrowd();
    // The feet, not the origin, are matched against the mesh. A failed add returns 0, which is
    // also the value for not placed, so the member needs no repair on that path.
    m_CrowdAgent = crowd.AddAgent(GetFeet(), int32_t(m_WalkableMask), m_AgentTypeID, MakeCrowdParameters());
    if (m_CrowdAgent == 0)
    {
        WarningStringObject("Failed to create agent because it is not close enough to the NavMesh", this);
        return;
    }
    // Makes the next turn read the heading from the transform instead of going on from an earlier
    // placement.
    m_YawAngle = kNoValue;
    // Each placement starts from the project's area costs, or 1 without project settings. Costs
    // given through SetAreaCost therefore last only until the agent is placed again, for example
    // by Warp.
    float costs[kNavMeshAreaCount];
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    for (int area = 0; area < kNavMeshAreaCount; ++area)
        costs[area] = project != nullptr ? project->GetAreaCost(uint32_t(area)) : 1.0f;
    crowd.SetAgentAreaCosts(m_CrowdAgent, costs, kNavMeshAreaCount);
}

// The handle is cleared even when the crowd is already gone, so IsPlaced never reports a slot of a
// vanished crowd, and a second call does nothing.
void NavMeshAgent::RemoveFromCrowd()
{
    if (AgentCrowd* crowd = Crowd(); crowd != nullptr && IsPlaced())
        crowd->RemoveAgent(m_CrowdAgent);
    m_CrowdAgent = 0;
}

// The gate of the script operations: once it returns true, callers use Crowd() without a null
// test. The operation text is what the script user reads in the log and may differ from the
// method's name, as with "Stop" and "Resume".
bool NavMeshAgent::RequirePlaced(const char* operation) const
{
    if (IsPlaced() && Crowd() != nullptr)
        return true;
    ErrorStringObject(
        FormatString("\"%s\" can only be called on an active agent that has been placed on a NavMesh.", operation),
        this);
    return false;
}

// ---------------------------------------------------------------------------
// Transform write-back

void NavMeshAgent::TurnTowardsVelocity(Transform& transform, const AgentSlot& slot, const Vector3f& up, float deltaTime)
{
    // q0 carries the world's y axis onto the agent's up. The heading is kept as one angle around
    // that axis, so the same code works on floors, walls and slopes.
    Quaternionf q0;
    FromToRotation(q0, Vector3f(0.0f, 1.0f, 0.0f), up);
    if (m_YawAngle == kNoValue)
    {
        // Takes the starting yaw from the present rotation by projecting its Euler angles on up;
        // for an up of (0, 1, 0) that is just the y angle.
        const Vector3f euler = QuaternionToEuler(transform.GetRotation(), kOrderZXY);
        m_YawAngle = euler.x * up.x + euler.y * up.y + euler.z * up.z;
    }
    // Undoing the tilt brings the velocity into the upright frame, where x and z alone describe
    // the heading.
    const Vector3f local = RotateVectorByQuat(Conjugate(q0), slot.velocity);
    const float x = local.x, z = local.z;
    // Below a speed of about 0.03 the direction is mostly noise, so a nearly standing agent keeps
    // its yaw.
    if (x * x + z * z > 0.001f)
    {
        // Yaw 0 faces +z and a quarter turn faces +x, hence atan2(x, z). The difference is then
        // wrapped into (-pi, pi] to turn the short way: from 170 to -170 degrees is -340, which
        // becomes +20.
        float d = std::atan2(x, z) - m_YawAngle;
        d = std::remainder(d, 2.0f * kPi);
        if (d <= -kPi)
            d += 2.0f * kPi;
        // The turn rate is the angular speed, or less when little angle is left, so the turn eases
        // out. At 120 degrees (2.09 radians) per second and speed 3, a gap of 1 radian would allow
        // 4 and is capped at 2.09; a gap of 0.1 gives 0.4. A 0.02 second frame then turns 0.042 or
        // 0.008 radians.
        const float allowed =
            std::min(m_AngularSpeed * kPi / 180.0f, (std::sqrt(x * x + z * z) + 1.0f) * std::fabs(d)) * deltaTime;
        // Limiting the step to the gap keeps a long frame from swinging past the target heading.
        m_YawAngle += std::copysign(std::min(std::fabs(d), allowed), d);
    }
    // The rotation is rebuilt entirely from yaw and up: yaw applies first, then the tilt. Any
    // other pitch or roll in the transform is replaced, even while the agent stands still.
    const float half = m_YawAngle * 0.5f;
    transform.SetRotationNoNotify(q0 * Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
}

// The returned bits are the ones OnTransformChanged tests, 1 for position and 2 for rotation. They
// tell which parts were written, not whether the values differ from the old ones.
uint32_t NavMeshAgent::WriteBackTransform(float deltaTime)
{
    Transform* transform = GetTransform();
    AgentCrowd* crowd = Crowd();
    const AgentSlot* slot = crowd != nullptr && IsPlaced() ? crowd->GetAgent(m_CrowdAgent) : nullptr;
    if (transform == nullptr || slot == nullptr)
        return 0;
    const Vector3f up = crowd->GetAgentUpVector(m_CrowdAgent);
    uint32_t flags = 0;
    if ((m_SyncFlags & kAgentSyncPosition) != 0)
    {
        // The slot is the feet; the transform's origin stands base offset above them.
        transform->SetPositionNoNotify(slot->position + up * (GetScale().y * m_BaseOffset));
        flags |= 1;
    }
    if ((m_SyncFlags & kAgentSyncRotation) != 0)
    {
        TurnTowardsVelocity(*transform, *slot, up, deltaTime);
        flags |= 2;
    }
    // Must follow the rotation step, since it corrects the rotation just written. After a turn the
    // axis already matches and the tilt is the identity; the step matters when rotation sync is
    // off, where it aligns the object's y axis with up by the smallest rotation.
    if ((m_SyncFlags & kAgentSyncUpAxis) != 0)
    {
        const Quaternionf rotation = transform->GetRotation();
        Quaternionf tilt;
        FromToRotation(tilt, RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f)), up);
        transform->SetRotationNoNotify(tilt * rotation);
        flags |= 2;
    }
    return flags;
}

void NavMeshAgent::OnTransformChanged(uint32_t flags)
{
    AgentCrowd* crowd = Crowd();
    if (crowd == nullptr || !IsPlaced())
        return;
    // With position sync off, the transform and the slot may lie apart, so moving the transform
    // leaves the slot alone.
    if ((m_SyncFlags & kAgentSyncPosition) != 0 && (flags & 1) != 0)
        crowd->SetAgentPosition(m_CrowdAgent, GetFeet());
    // Something else turned the object; without this, the next write-back would restore the old
    // yaw.
    if ((m_SyncFlags & kAgentSyncRotation) != 0 && (flags & 2) != 0)
        m_YawAngle = kNoValue;
    // The crowd's radius and height contain the transform's scale, so they are worked out again
    // here.
    if ((flags & 8) != 0)
        ApplyParameters();
}

// The counterpart of GetFeet: it moves the transform so that its feet point meets the slot, at
// once instead of at the next write-back. Without position sync it does nothing.
void NavMeshAgent::MoveTransformToSlot()
{
    AgentCrowd* crowd = Crowd();
    Transform* transform = GetTransform();
    const AgentSlot* slot = crowd != nullptr && IsPlaced() ? crowd->GetAgent(m_CrowdAgent) : nullptr;
    if (slot != nullptr && transform != nullptr && (m_SyncFlags & kAgentSyncPosition) != 0)
        transform->MoveLocalPointTo(slot->position, Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

// The slot stays where it is and the object shifts against it. The offset is not among the crowd's
// parameters, so there is nothing to push.
void NavMeshAgent::SetBaseOffset(float value)
{
    m_BaseOffset = value;
    MoveTransformToSlot();
}

void NavMeshAgent::SetUpdateRotation(bool on)
{
    SetSyncBit(kAgentSyncRotation, on);
    // While the sync was off the object may have been turned freely, so the old yaw must not be
    // taken up again.
    if (on)
        m_YawAngle = kNoValue;
}

// ---------------------------------------------------------------------------
// Script operations

bool NavMeshAgent::SetDestination(const Vector3f& target)
{
    // The && matters: Crowd() may be null, and is only followed once the check has passed.
    return RequirePlaced("SetDestination") && Crowd()->RequestMoveTarget(m_CrowdAgent, target);
}

// Does not log when the agent is not placed, but answers infinity in all three components.
Vector3f NavMeshAgent::GetDestination() const
{
    return IsPlaced() && Crowd() != nullptr ? Crowd()->GetAgentDestination(m_CrowdAgent)
                                            : Vector3f(kNoValue, kNoValue, kNoValue);
}

void NavMeshAgent::ResetPath()
{
    if (RequirePlaced("ResetPath"))
        Crowd()->ResetMoveTarget(m_CrowdAgent);
}

float NavMeshAgent::GetRemainingDistance() const
{
    // Infinity rather than 0, so that a test for being near the goal does not succeed on an agent
    // that is not placed.
    return RequirePlaced("GetRemainingDistance") ? Crowd()->GetAgentRemainingDistance(m_CrowdAgent) : kNoValue;
}

bool NavMeshAgent::IsPathPending() const
{
    const AgentSlot* slot = IsPlaced() && Crowd() != nullptr ? Crowd()->GetAgent(m_CrowdAgent) : nullptr;
    return slot != nullptr && (slot->flags & kAgentRequestQueued) != 0;
}

bool NavMeshAgent::HasPath() const
{
    return IsPlaced() && Crowd() != nullptr && Crowd()->AgentHasPath(m_CrowdAgent);
}

// The valid bit is tested first: a corridor without it is invalid even if its partial bit is set.
int32_t NavMeshAgent::GetPathStatus() const
{
    const AgentSlot* slot = IsPlaced() && Crowd() != nullptr ? Crowd()->GetAgent(m_CrowdAgent) : nullptr;
    if (slot == nullptr || (slot->corridor.flags & kCorridorValid) == 0)
        return kPathInvalid;
    return (slot->corridor.flags & kCorridorPartial) != 0 ? kPathPartial : kPathComplete;
}

bool NavMeshAgent::SetPath(const NavMeshPath& path)
{
    if (!RequirePlaced("SetPath"))
        return false;
    AgentCrowd& crowd = *Crowd();
    // An unusable path also clears the agent's present target, so a false answer here means that
    // the old path is gone too.
    if (path.status == kPathInvalid || path.polygons.Size() == 0)
    {
        crowd.ResetMoveTarget(m_CrowdAgent);
        return false;
    }
    crowd.SetAgentPath(m_CrowdAgent, path.sourcePosition, path.targetPosition, path.polygons.Data(),
                       int32_t(path.polygons.Size()), path.status == kPathPartial);
    // Success is judged by what the agent's corridor holds afterwards: it must end in the same
    // polygon as the path given.
    const AgentSlot* slot = crowd.GetAgent(m_CrowdAgent);
    return slot != nullptr && slot->corridor.pathLength > 0 &&
           slot->corridor.Last() == path.polygons[path.polygons.Size() - 1];
}

// Searches from the agent's corridor position with its own filter, area costs included, and fills
// only the caller's path. When the agent is not placed or the target is infinite or NaN, the path
// is left untouched and the answer is 0.
int32_t NavMeshAgent::CalculatePathInternal(const Vector3f& target, NavMeshPath& path) const
{
    if (!RequirePlaced("CalculatePolygonPath"))
        return 0;
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z))
        return 0;
    AgentCrowd& crowd = *Crowd();
    const AgentSlot* slot = crowd.GetAgent(m_CrowdAgent);
    const AreaFilter* filter = crowd.GetAgentFilter(m_CrowdAgent);
    return slot != nullptr && filter != nullptr
               ? GetNavigationSystem()->CalculatePath(path, slot->corridor.position, target, *filter)
               : 0;
}

bool NavMeshAgent::SamplePathPosition(int32_t areaMask, float maxDistance, QueryHit& hit) const
{
    if (!RequirePlaced("SamplePathPosition"))
        return false;
    AgentCrowd& crowd = *Crowd();
    const AgentSlot& slot = *crowd.GetAgent(m_CrowdAgent);
    const TiledNavMesh* mesh = GetNavigationSystem()->GetMesh();
    const PolygonRef first = slot.corridor.First();
    const OffMeshLinkTraversal* traversal = crowd.GetAgentLinkTraversal(m_CrowdAgent);
    // On a link the mask reported is that of the link, not that of the corridor's first polygon.
    const PolygonRef current = slot.state == kAgentStateOnLink && traversal != nullptr ? traversal->link : first;
    const int32_t currentFlags = current != 0 && mesh != nullptr ? int32_t(mesh->GetPolygonFlags(current)) : 0;
    // Fills the hit for the exits that cast no ray; blocked becomes the hit field.
    const auto report = [&](const Vector3f& position, float distance, int32_t blocked)
    {
        hit.position = position;
        hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
        hit.distance = distance;
        hit.mask = currentFlags;
        hit.hit = blocked;
    };
    if (slot.cornerCount == 0 || maxDistance <= 0.0f)
    {
        report(slot.position, 0.0f, 0);
        return false;
    }
    // Works on a copy, so narrowing the areas for this query does not change how the agent walks.
    // The mask can only take areas away from the agent's own.
    AreaFilter filter = *crowd.GetAgentFilter(m_CrowdAgent);
    filter.areaMask &= uint32_t(areaMask);
    const uint32_t firstFlags = first != 0 && mesh != nullptr ? mesh->GetPolygonFlags(first) : 0;
    // If the polygon underfoot is already excluded, the path is blocked at distance 0 and no ray
    // is needed.
    if (!filter.Passes(firstFlags))
    {
        report(slot.corridor.position, 0.0f, 1);
        return true;
    }
    // Walks the corners leg by leg, casting a ray along each. With a maximum of 5 and legs of 3
    // and 4, the second leg has 2 left and is cut in half; if it is clear the answer is false at
    // distance 5, if it is blocked after 1 the answer is true at 3 + 1 = 4.
    Vector3f from = slot.corridor.position;
    float travelled = 0.0f;
    for (int32_t i = 0; i < slot.cornerCount; ++i)
    {
        Vector3f to = slot.cornerPoints[i];
        const Vector3f segment = to - from;
        const float length = std::sqrt(segment.x * segment.x + segment.y * segment.y + segment.z * segment.z);
        const float remaining = maxDistance - travelled;
        const bool shortened = length > remaining;
        // No division by zero: what remains is never negative here, so a longer leg has a length
        // above 0.
        if (shortened)
            to = from + segment * (remaining / length);
        if (GetNavigationSystem()->Raycast(hit, from, to, filter))
        {
            // The ray measures from the start of its leg, so the earlier legs are added.
            hit.distance += travelled;
            return true;
        }
        if (shortened)
        {
            hit.distance = maxDistance;
            return false;
        }
        travelled += length;
        from = to;
    }
    return false;
}

// The order matters. Leaving the crowd first makes OnTransformChanged ignore the move, and placing
// last lets GetFeet read the new position. The position is that of the origin, not the feet, and
// the transform stays there even when placement fails and the answer is false.
bool NavMeshAgent::Warp(const Vector3f& position)
{
    RemoveFromCrowd();
    if (Transform* transform = GetTransform())
        transform->SetPosition(position);
    PlaceAgent();
    return IsPlaced();
}

void NavMeshAgent::SetStopped(bool stopped)
{
    if (RequirePlaced(stopped ? "Stop" : "Resume"))
        Crowd()->SetAgentStopped(m_CrowdAgent, stopped);
}

bool NavMeshAgent::IsStopped() const
{
    return RequirePlaced("IsStopped") && Crowd()->IsAgentStopped(m_CrowdAgent);
}

Vector3f NavMeshAgent::GetVelocity() const
{
    const AgentSlot* slot = IsPlaced() && Crowd() != nullptr ? Crowd()->GetAgent(m_CrowdAgent) : nullptr;
    return slot != nullptr ? slot->actualVelocity : Vector3f(0.0f, 0.0f, 0.0f);
}

// The slot's position is the feet on the mesh; without a slot the transform's origin stands in.
Vector3f NavMeshAgent::GetNextPosition() const
{
    const AgentSlot* slot = IsPlaced() && Crowd() != nullptr ? Crowd()->GetAgent(m_CrowdAgent) : nullptr;
    if (slot != nullptr)
        return slot->position;
    const Transform* transform = GetTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f();
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    const AgentSlot* slot = IsPlaced() && Crowd() != nullptr ? Crowd()->GetAgent(m_CrowdAgent) : nullptr;
    return slot != nullptr && slot->state == kAgentStateOnLink;
}

void NavMeshAgent::SetAreaCost(int32_t area, float cost)
{
    if (!RequirePlaced("SetAreaCost"))
        return;
    // The area indexes the filter's cost array, so it must lie in 0 to kNavMeshAreaCount - 1. An
    // agent that is not placed gets the placement error instead, as that is tested first.
    if (area < 0 || area >= kNavMeshAreaCount)
        ErrorString("Area index out of bounds");
    else
        Crowd()->SetAgentAreaCost(m_CrowdAgent, area, cost);
}

float NavMeshAgent::GetAreaCost(int32_t area) const
{
    if (!RequirePlaced("GetAreaCost"))
        return 0.0f;
    if (area < 0 || area >= kNavMeshAreaCount)
    {
        ErrorString("Area index out of bounds");
        return 0.0f;
    }
    const AreaFilter* filter = Crowd()->GetAgentFilter(m_CrowdAgent);
    return filter != nullptr ? filter->costs[area] : 0.0f;
}

// ---------------------------------------------------------------------------
// Corridor, velocities and links

const AgentSlot* NavMeshAgent::Slot() const
{
    // The quiet lookup: null instead of a logged error. A result that is not null also means that
    // Crowd() is not null, which callers rely on.
    AgentCrowd* crowd = Crowd();
    return crowd != nullptr && IsPlaced() ? crowd->GetAgent(m_CrowdAgent) : nullptr;
}

PolygonRef NavMeshAgent::CurrentPolygon() const
{
    const AgentSlot* slot = Slot();
    if (slot == nullptr)
        return 0;
    const OffMeshLinkTraversal* traversal = Crowd()->GetAgentLinkTraversal(m_CrowdAgent);
    return slot->state == kAgentStateOnLink && traversal != nullptr ? traversal->link : slot->corridor.First();
}

// Copies the corridor as it is now, so the source is the agent's present corridor position.
// Without a slot the target path is emptied and marked invalid, so no old polygons remain in it.
void NavMeshAgent::CopyPathTo(NavMeshPath& path) const
{
    const AgentSlot* slot = Slot();
    if (slot == nullptr)
    {
        path.ResizeCorridor(0);
        path.status = kPathInvalid;
        return;
    }
    path.ResizeCorridor(size_t(slot->corridor.pathLength));
    for (int32_t i = 0; i < slot->corridor.pathLength; ++i)
        path.polygons[size_t(i)] = slot->corridor.path[size_t(i)];
    path.sourcePosition = slot->corridor.position;
    path.targetPosition = slot->corridor.target;
    path.status = GetPathStatus();
}

bool NavMeshAgent::FindClosestEdge(QueryHit& hit) const
{
    if (!RequirePlaced("DistanceToEdge"))
        return false;
    const AreaFilter* filter = Crowd()->GetAgentFilter(m_CrowdAgent);
    return filter != nullptr && GetNavigationSystem()->FindClosestEdge(hit, Slot()->corridor.position, *filter);
}

bool NavMeshAgent::Raycast(const Vector3f& target, QueryHit& hit) const
{
    if (!RequirePlaced("Raycast"))
        return false;
    const AreaFilter* filter = Crowd()->GetAgentFilter(m_CrowdAgent);
    return filter != nullptr && GetNavigationSystem()->Raycast(hit, Slot()->corridor.position, target, *filter);
}

// The offset counts from the slot, not from the transform, and the transform follows within the
// same call.
void NavMeshAgent::Move(const Vector3f& offset)
{
    if (!RequirePlaced("Move"))
        return;
    Crowd()->MoveAgent(m_CrowdAgent, Slot()->position + offset);
    MoveTransformToSlot();
}

void NavMeshAgent::SetNextPosition(const Vector3f& position)
{
    if (!IsPlaced() || Crowd() == nullptr)
        return;
    // The caller gives the place of the origin, so the scaled base offset is taken off along up to
    // reach the feet, the reverse of the write-back. With offset 1 and scale 1, height 4 puts the
    // slot at 3.
    const Vector3f up = Crowd()->GetAgentUpVector(m_CrowdAgent);
    Crowd()->MoveAgent(m_CrowdAgent, position - up * (GetScale().y * m_BaseOffset));
    MoveTransformToSlot();
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    if (IsPlaced() && Crowd() != nullptr)
        Crowd()->SetAgentVelocity(m_CrowdAgent, velocity);
}

// The velocity the crowd holds as newVelocity, whereas GetVelocity answers actualVelocity.
Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    const AgentSlot* slot = Slot();
    return slot != nullptr ? slot->newVelocity : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f NavMeshAgent::GetSteeringTarget() const
{
    if (Slot() != nullptr)
        return Crowd()->GetAgentSteeringTarget(m_CrowdAgent);
    // Answering the agent's own position makes the way to the steering target zero when there is
    // no slot.
    const Transform* transform = GetTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f();
}

Vector3f NavMeshAgent::GetPathEndPosition() const
{
    if (const AgentSlot* slot = Slot())
        return slot->corridor.target;
    const Transform* transform = GetTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f();
}

bool NavMeshAgent::IsPathStale() const
{
    const AgentSlot* slot = Slot();
    return slot != nullptr && slot->corridor.IsStale();
}

void NavMeshAgent::CompleteOffMeshLink()
{
    if (RequirePlaced("CompleteOffMeshLink"))
        Crowd()->CompleteOffMeshLink(m_CrowdAgent);
}

// Fills everything but the end points, which each caller finds in its own way. If the reference is
// no link, data stays as it was.
bool NavMeshAgent::FillLinkData(PolygonRef link, OffMeshLinkData& data) const
{
    const TiledNavMesh* mesh = GetNavigationSystem()->GetMesh();
    const OffMeshLinkSlot* slot = mesh != nullptr ? mesh->GetOffMeshLink(link) : nullptr;
    if (slot == nullptr)
        return false;
    data.valid = 1;
    data.activated = slot->flags != 0 ? 1 : 0;
    data.instanceID = int32_t(slot->userData);
    data.linkType = slot->linkType;
    return true;
}

bool NavMeshAgent::GetCurrentOffMeshLinkData(OffMeshLinkData& data) const
{
    data = OffMeshLinkData();
    const AgentSlot* slot = Slot();
    const OffMeshLinkTraversal* traversal = slot != nullptr ? Crowd()->GetAgentLinkTraversal(m_CrowdAgent) : nullptr;
    // FillLinkData comes last, so data is still all zero when one of the earlier tests fails.
    if (slot == nullptr || slot->state != kAgentStateOnLink || traversal == nullptr ||
        !FillLinkData(traversal->link, data))
        return false;
    data.start = traversal->start;
    data.end = traversal->end;
    return true;
}

bool NavMeshAgent::GetNextOffMeshLinkData(OffMeshLinkData& data) const
{
    data = OffMeshLinkData();
    const AgentSlot* slot = Slot();
    if (slot == nullptr || (slot->corridor.flags & kCorridorValid) == 0)
        return false;
    const AgentCorridor& corridor = slot->corridor;
    const TiledNavMesh& mesh = *GetNavigationSystem()->GetMesh();
    // Starts at 1 because the end points depend on the polygon before the link. Only the first
    // link ahead is examined; if its data cannot be had, later ones are not tried.
    for (int32_t i = 1; i < corridor.pathLength; ++i)
    {
        const PolygonRef link = corridor.path[size_t(i)];
        if (GetPolygonRefKind(link) != kPolygonKindOffMeshLink)
            continue;
        const OffMeshLinkSlot* linkSlot = mesh.GetOffMeshLink(link);
        const PolygonRef previous = corridor.path[size_t(i - 1)];
        uint32_t status = kStatusFailure;
        if (linkSlot != nullptr && linkSlot->width > 0.0f)
        {
            const PolygonRef next = i + 1 < corridor.pathLength ? corridor.path[size_t(i + 1)] : 0;
            // A link with width can be entered at different places along its edge. The first
            // corner marked as a link gives the point the path aims for; without one, the agent's
            // position serves.
            Vector3f near = slot->position;
            for (int32_t c = 0; c < slot->cornerCount; ++c)
                if ((slot->cornerFlags[c] & kCornerOffMeshLink) != 0)
                {
                    near = slot->cornerPoints[c];
                    break;
                }
            status = mesh.GetOffMeshLinkEndPointsNear(previous, link, next, near, data.start, data.end);
        }
        else if (linkSlot != nullptr)
            status = mesh.GetOffMeshLinkEndPoints(previous, link, data.start, data.end);
        // The status starts as failure, which covers a missing link slot. The end points may
        // already be written by now, so data is cleared again.
        if (NavStatusFailed(status) || !FillLinkData(link, data))
        {
            data = OffMeshLinkData();
            return false;
        }
        return true;
    }
    return false;
}

// Works only while the agent is on a link. Switching off remembers the link and its owner, and
// switching on acts on those remembered values rather than on the link being crossed.
void NavMeshAgent::ActivateCurrentOffMeshLink(bool active)
{
    const AgentSlot* slot = Slot();
    const OffMeshLinkTraversal* traversal = slot != nullptr ? Crowd()->GetAgentLinkTraversal(m_CrowdAgent) : nullptr;
    if (slot == nullptr || slot->state != kAgentStateOnLink || traversal == nullptr)
        return;
    NavigationSystem& system = *GetNavigationSystem();
    if (!active)
    {
        m_PausedLinkRef = traversal->link;
        uintptr_t owner = 0;
        system.GetMesh()->GetOffMeshLinkUserData(traversal->link, owner);
        m_PausedLinkOwner = int32_t(owner);
    }
    // If an OffMeshLink component owns the link, the change goes through it so that its own
    // activated state agrees; otherwise the connection is switched directly.
    OffMeshLink* component = ObjectCast<OffMeshLink>(FindInstanceIDInMap(m_PausedLinkOwner));
    if (component == nullptr)
        system.SetOffMeshConnectionActive(m_PausedLinkRef, active);
    else if (component->GetActivated() != active)
        component->SetActivated(active);
    if (active)
    {
        m_PausedLinkRef = 0;
        m_PausedLinkOwner = 0;
    }
}

// Null without a polygon, without a navigation system, or when the owner's ID finds no object.
Object* NavMeshAgent::GetOwnerInternal() const
{
    const PolygonRef current = CurrentPolygon();
    const NavigationSystem* system = GetNavigationSystem();
    return current != 0 && system != nullptr ? FindInstanceIDInMap(system->GetPolygonOwner(current)) : nullptr;
}

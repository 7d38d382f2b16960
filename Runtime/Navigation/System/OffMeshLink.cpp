/*
 * Keeps one connection in the navigation system in step with a component's two transforms and its
 * settings. RebuildConnection is the centre: it drops the old connection and makes a new one,
 * since ends, direction, area and agent type are handed over only at creation, while cost and
 * activation are also set on a live connection. A ref of 0 means that there is none. Creation
 * records where the ends were placed, and UpdateLink compares the transforms with that record to
 * decide on the next rebuild.
 */
#include "Runtime/Navigation/System/OffMeshLink.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)

namespace
{
float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
} // namespace

OffMeshLink::OffMeshLink(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

bool OffMeshLink::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
}

void OffMeshLink::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Behaviour::OnCreatedOrLoaded(awakeMode);
    if (IsActiveAndEnabled())
        RebuildConnection();
}

void OffMeshLink::AddToManager()
{
    NavigationSystem* system = GetNavigationSystem();
    // An index other than -1 means the link is registered already, so a repeated call does not
    // enter it twice.
    if (system == nullptr || m_RegistryIndex != -1)
        return;
    m_RegistryIndex = system->RegisterOffMeshLink(*this);
    // Makes the next UpdateLink build the connection, even if the ends have not moved.
    m_NeedsUpdate = true;
}

void OffMeshLink::RemoveFromManager()
{
    NavigationSystem* system = GetNavigationSystem();
    if (system == nullptr)
        return;
    // The connection is removed while the ref is still known; nothing else here could find it
    // later.
    if (m_ConnectionRef != 0)
        system->RemoveOffMeshConnection(m_ConnectionRef);
    m_ConnectionRef = 0;
    if (m_RegistryIndex != -1)
        system->UnregisterOffMeshLink(m_RegistryIndex);
}

Transform* OffMeshLink::GetStartTransform() const
{
    return m_Start.Resolve();
}

Transform* OffMeshLink::GetEndTransform() const
{
    return m_End.Resolve();
}

void OffMeshLink::SetStartTransform(Transform* transform)
{
    if (transform == GetStartTransform())
        return;
    m_Start = PPtr<Transform>(transform);
    m_NeedsUpdate = m_AutoUpdatePositions;
}

void OffMeshLink::SetEndTransform(Transform* transform)
{
    if (transform == GetEndTransform())
        return;
    m_End = PPtr<Transform>(transform);
    m_NeedsUpdate = m_AutoUpdatePositions;
}

// Leaves an existing connection alone, so its ref stays valid for agents that are on it.
void OffMeshLink::RefreshIfMissing()
{
    if (m_ConnectionRef == 0)
        RebuildConnection();
}

void OffMeshLink::DropConnection()
{
    if (NavigationSystem* system = GetNavigationSystem(); system != nullptr && m_ConnectionRef != 0)
        system->RemoveOffMeshConnection(m_ConnectionRef);
    m_ConnectionRef = 0;
}

void OffMeshLink::RebuildConnection()
{
    // An inactive link returns with m_NeedsUpdate untouched, so a pending rebuild waits until it
    // is active.
    if (!IsActiveAndEnabled())
        return;
    DropConnection();
    CreateConnection();
    // Cleared even if no connection could be made, so a link that cannot be placed does not try
    // again every frame.
    m_NeedsUpdate = false;
}

void OffMeshLink::CreateConnection()
{
    NavigationSystem* system = GetNavigationSystem();
    const Transform* start = GetStartTransform();
    const Transform* end = GetEndTransform();
    // Area 1 gets no link and no message, unlike an area out of range.
    if (system == nullptr || start == nullptr || end == nullptr || m_AreaIndex == 1)
        return;
    // An area past the mask's 32 bits cannot be filtered: no link.
    if (m_AreaIndex >= uint32_t(kNavMeshAreaCount))
    {
        ErrorStringObject(FormatString("OffMeshLink area %u is not an area (0 to 31); no link is made", m_AreaIndex),
                          this);
        return;
    }
    const Vector3f from = start->GetPosition();
    const Vector3f to = end->GetPosition();
    // The instance ID comes back as the connection's user data, by which NavigationSystem::Update
    // finds this component again.
    m_ConnectionRef =
        system->AddOffMeshConnection(from, to, GetInstanceID(), m_BiDirectional, uint8_t(m_AreaIndex), m_AgentTypeID);
    // The wanted positions are recorded although nothing was placed, so EndsMoved asks for another
    // try only after a transform has really moved.
    if (m_ConnectionRef == 0)
    {
        m_PlacedStart = from;
        m_PlacedEnd = to;
        return;
    }
    system->SetOffMeshConnectionCost(m_ConnectionRef, m_CostOverride);
    system->SetOffMeshConnectionActive(m_ConnectionRef, m_Activated);
    // The recorded ends are those the system reports, which need not equal the transforms'
    // positions.
    system->GetOffMeshConnectionEndPoints(m_ConnectionRef, m_PlacedStart, m_PlacedEnd);
    const Vector3f extents = system->GetLinkQueryExtents(m_AgentTypeID);
    // The smaller extent decides: extents of 0.5 and 1.0 give a threshold of 0.5.
    m_UpdateThreshold = std::min(extents.x, extents.y);
}

bool OffMeshLink::EndsMoved() const
{
    const Transform* start = GetStartTransform();
    const Transform* end = GetEndTransform();
    if (start == nullptr || end == nullptr)
        return false;
    // Comparing squares saves the root. With a threshold of 0.5 the limit is 0.25: a distance of
    // 0.4 (0.16) is ignored, one of 0.6 (0.36) counts as moved.
    const float limit = m_UpdateThreshold * m_UpdateThreshold;
    return SquaredDistance(start->GetPosition(), m_PlacedStart) > limit ||
           SquaredDistance(end->GetPosition(), m_PlacedEnd) > limit;
}

void OffMeshLink::UpdateLink()
{
    if (m_NeedsUpdate || (m_AutoUpdatePositions && EndsMoved()))
        RebuildConnection();
}

void OffMeshLink::SetActivated(bool activated)
{
    if (activated == m_Activated)
        return;
    m_Activated = activated;
    // Changed on the live connection without a rebuild, so its ref stays the same. Without a
    // connection, CreateConnection applies the stored value later.
    if (NavigationSystem* system = GetNavigationSystem(); system != nullptr && m_ConnectionRef != 0)
        system->SetOffMeshConnectionActive(m_ConnectionRef, activated);
}

bool OffMeshLink::IsOccupied() const
{
    const NavigationSystem* system = GetNavigationSystem();
    return system != nullptr && system->IsOffMeshConnectionOccupied(m_ConnectionRef);
}

void OffMeshLink::SetCostOverride(float cost)
{
    if (cost == m_CostOverride)
        return;
    m_CostOverride = cost;
    if (NavigationSystem* system = GetNavigationSystem(); system != nullptr && m_ConnectionRef != 0)
        system->SetOffMeshConnectionCost(m_ConnectionRef, cost);
}

void OffMeshLink::SetArea(uint32_t area)
{
    if (area == m_AreaIndex)
        return;
    m_AreaIndex = area;
    // The area is handed over only at creation, so the connection is re-made at once and gets a
    // new ref.
    RebuildConnection();
}

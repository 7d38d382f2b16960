// The navigation system's questions about the whole mesh (sampling, rays,
// edges, paths and corners, triangulation), the single off-mesh links of the
// link components and the link instances that scripts create by handle.
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Navigation/Data/NavMeshProjectSettings.h"
#include "Runtime/Navigation/System/NavigationSystem.h"

namespace
{
// CalculatePath uses this to turn down NaN and infinite coordinates before they reach the search.
bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Distance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The next version of a link slot: 16 bits, skipping 0, so that every
// handle a slot hands out can validate.
uint32_t NextLinkVersion(uint32_t version)
{
    // Version 65535 wraps to 0 under the mask and so becomes 1.
    const uint32_t next = (version + 1) & 0xFFFFu;
    return next == 0 ? 1 : next;
}

// Highest slot index that fits the low 16 bits of a link handle.
constexpr int32_t kMaxLinkSlots = 65535;
} // namespace

// ---------------------------------------------------------------------------
// Extents and point queries

Vector3f NavigationSystem::GetAgentQueryExtents(int32_t agentTypeID) const
{
    // The agent's radius is the sideways reach and its height the vertical one. An ID of -1
    // quietly gets the default extents; other unknown IDs get them too, but after an error.
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    const NavMeshBuildSettings* settings = project != nullptr ? project->GetSettingsByID(agentTypeID) : nullptr;
    if (settings != nullptr)
        return Vector3f(settings->agentRadius, settings->agentHeight, settings->agentRadius);
    if (agentTypeID != -1)
        ErrorString(FormatString("NavMeshBuildSettings for agent type ID: %d wasn't found", agentTypeID));
    return m_AgentQueryExtents;
}

Vector3f NavigationSystem::GetLinkQueryExtents(int32_t agentTypeID) const
{
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    const NavMeshBuildSettings* settings = project != nullptr ? project->GetSettingsByID(agentTypeID) : nullptr;
    // Vertical reach is the climb height here, not the agent height, so link ends search a
    // different range from agents. The fallback works as in GetAgentQueryExtents.
    if (settings != nullptr)
        return Vector3f(settings->agentRadius, settings->agentClimb, settings->agentRadius);
    if (agentTypeID != -1)
        ErrorString(FormatString("NavMeshBuildSettings for agent type ID: %d wasn't found", agentTypeID));
    return m_LinkQueryExtents;
}

bool NavigationSystem::SamplePosition(QueryHit& hit, const Vector3f& position, const AreaFilter& filter,
                                      float maxDistance) const
{
    hit = QueryHit();
    // Testing m_Query alone also stands for m_Mesh and m_HeightQuery, which are used below without
    // a check, so the three have to exist together.
    if (m_Query == nullptr)
        return false;
    PolygonRef ref = 0;
    Vector3f nearest;
    m_Query->FindNearestPolygon(position, Vector3f(maxDistance, maxDistance, maxDistance), filter, &ref, &nearest);
    const float distance = Distance(position, nearest);
    // The search reaches maxDistance along each axis, so its box has corners outside the sphere.
    // With a maxDistance of 1, an offset of (0.8, 0, 0.8) fits the box but is 1.13 away and is
    // refused. Written as a negation, the test also refuses a NaN distance.
    if (ref == 0 || !(distance <= maxDistance))
        return false;
    m_HeightQuery->SampleHeight(nearest);
    hit.position = nearest;
    // This distance was taken before the height was sampled, whereas Raycast measures after it.
    hit.distance = distance;
    hit.mask = int32_t(m_Mesh->GetPolygonFlags(ref));
    hit.hit = 1;
    return true;
}

bool NavigationSystem::Raycast(QueryHit& hit, const Vector3f& source, const Vector3f& target,
                               const AreaFilter& filter) const
{
    hit = QueryHit();
    if (m_Query == nullptr)
        return false;
    PolygonRef startRef = 0;
    Vector3f start;
    m_Query->FindNearestPolygon(source, GetAgentQueryExtents(filter.agentTypeId), filter, &startRef, &start);
    if (startRef == 0)
        return false;
    Navigation::RaycastHit cast;
    if (NavStatusFailed(m_Query->Raycast(startRef, start, target, filter, cast, nullptr, nullptr, 0)))
        return false;
    // The parameter t runs from the snapped start to the target: with x from 0 to 8, a t of 0.25
    // gives x 2.
    Vector3f point = start * (1.0f - cast.t) + target * cast.t;
    const PolygonRef endRef = cast.lastRef != 0 ? cast.lastRef : startRef;
    // Projection goes into a copy, so that a failure leaves the interpolated point in use.
    Vector3f projected = point;
    if (!NavStatusFailed(m_Query->ProjectToPolygon(projected, endRef, point)))
        point = projected;
    m_HeightQuery->SampleHeight(point);
    hit.position = point;
    hit.normal = cast.normal;
    hit.distance = Distance(source, point);
    hit.mask = int32_t(m_Mesh->GetPolygonFlags(endRef));
    // A false return can mean two things. If the ray met no edge, hit still holds position,
    // distance and mask with hit.hit at 0; if the query could not run, hit holds its default
    // values.
    hit.hit = cast.t < 1.0f ? 1 : 0;
    return cast.t < 1.0f;
}

bool NavigationSystem::FindClosestEdge(QueryHit& hit, const Vector3f& position, const AreaFilter& filter) const
{
    hit = QueryHit();
    if (m_Query == nullptr)
        return false;
    PolygonRef startRef = 0;
    Vector3f start;
    m_Query->FindNearestPolygon(position, GetAgentQueryExtents(filter.agentTypeId), filter, &startRef, &start);
    if (startRef == 0)
        return false;
    uint32_t flags = 0;
    // Results are gathered in a local first, so a failed query that has written some of them still
    // leaves hit at its defaults.
    QueryHit found;
    if (NavStatusFailed(
            m_Query->FindClosestEdge(startRef, start, filter, found.distance, found.position, found.normal, &flags)))
        return false;
    found.mask = int32_t(flags);
    found.hit = 1;
    hit = found;
    return true;
}

// ---------------------------------------------------------------------------
// Paths

int32_t NavigationSystem::CalculatePath(NavMeshPath& path, const Vector3f& source, const Vector3f& target,
                                        const AreaFilter& filter)
{
    // Returning here, or below when an end finds no polygon, leaves path as it was. Failures after
    // the search has begun set kPathInvalid instead, so a caller must look at the returned count
    // before trusting path.status.
    if (m_Query == nullptr || !IsFinite(source) || !IsFinite(target))
        return 0;
    const Vector3f extents = GetAgentQueryExtents(filter.agentTypeId);
    PolygonRef endRef = 0, startRef = 0;
    Vector3f end, start;
    m_Query->FindNearestPolygon(target, extents, filter, &endRef, &end);
    m_Query->FindNearestPolygon(source, extents, filter, &startRef, &start);
    if (endRef == 0 || startRef == 0)
        return 0;
    int count = 0;
    uint32_t status = m_Query->BeginPathSearch(startRef, endRef, start, end, &filter);
    // The sliced search runs in one call, with up to 65535 iterations. Each stage starts just when
    // the one before did not fail, so status keeps the first failure.
    if (!NavStatusFailed(status))
        status = m_Query->ContinuePathSearch(65535, nullptr);
    if (!NavStatusFailed(status))
        status = m_Query->FinishPathSearch(count);
    // Has to be read now, because CopyPathResult overwrites status.
    const bool partial = (status & kStatusPartialResult) != 0;
    if (!NavStatusFailed(status))
    {
        // The corridor needs its full length before the copy writes into it; the resize below cuts
        // it to 0 if the copy fails.
        path.ResizeCorridor(size_t(count));
        status = m_Query->CopyPathResult(path.polygons.Data(), count, count);
    }
    path.stamp = m_Mesh->GetLinkVersion();
    path.ResizeCorridor(NavStatusFailed(status) ? 0 : size_t(count));
    path.sourcePosition = start;
    path.targetPosition = end;
    if (NavStatusFailed(status) || count == 0)
    {
        path.status = kPathInvalid;
        return 0;
    }
    path.status = kPathComplete;
    if (partial)
    {
        // A partial path stops short of the goal, so its target moves to the point of the last
        // polygon closest to the requested target. Without this the corners would aim at a place
        // outside the corridor.
        if (NavStatusFailed(
                m_Query->ClosestPointOnPolygon(path.polygons[size_t(count - 1)], target, path.targetPosition)))
        {
            path.status = kPathInvalid;
            return 0;
        }
        path.status = kPathPartial;
    }
    return count;
}

int32_t NavigationSystem::CalculatePathCorners(Vector3f* corners, int32_t maxCorners, const NavMeshPath& path) const
{
    // A path needs room for at least two corners, its start and its end.
    if (m_Query == nullptr || corners == nullptr || maxCorners < 2 || path.polygons.Size() == 0)
        return 0;
    // FindCorners fills these next to the corners; they are scratch space here and are dropped on
    // return.
    std::vector<PolygonRef> refs(static_cast<size_t>(maxCorners));
    std::vector<uint8_t> flags(static_cast<size_t>(maxCorners));
    int count = 0;
    const uint32_t status =
        m_Query->FindCorners(path.sourcePosition, path.targetPosition, path.polygons.Data(), int(path.polygons.Size()),
                             corners, flags.data(), refs.data(), count, maxCorners);
    return NavStatusFailed(status) ? 0 : count;
}

void NavigationSystem::Triangulate(NavMeshTriangulation& out) const
{
    // Emptied before the mesh test, so a missing mesh gives an empty result instead of old data.
    out.areas.Resize(0);
    out.indices.Resize(0);
    out.vertices.Resize(0);
    if (m_Mesh == nullptr)
        return;
    for (int32_t t = 0; t < m_Mesh->GetTileCapacity(); ++t)
    {
        const NavMeshTile* tile = m_Mesh->GetTile(t);
        if (tile->header == nullptr)
            continue;
        const PolygonRef base = m_Mesh->GetTileRef(tile);
        for (int32_t p = 0; p < tile->header->polygonCount; ++p)
        {
            const NavMeshPolygon& polygon = tile->polygons[p];
            // Two vertices or fewer span no triangle.
            if (polygon.vertexCount <= 2)
                continue;
            // Indices refer to the shared output array, so each polygon's fan starts from the
            // count reached so far.
            const int32_t first = int32_t(out.vertices.Size());
            // Every polygon appends its own copies of its vertices.
            for (int v = 0; v < polygon.vertexCount; ++v)
            {
                const Vector3f world = PlacedTileToWorld(*tile, tile->vertices[polygon.vertices[v]]);
                Vector3f projected = world;
                // The polygon's ref is the tile's ref with the polygon index put into its low
                // bits. If projection fails, projected keeps the plain world position.
                m_Query->ProjectToPolygon(projected, base | PolygonRef(uint32_t(p)), world);
                out.vertices.PushBack(projected);
            }
            // Splits the polygon into a fan around its first vertex. Five vertices give the
            // triangles (0, 1, 2), (0, 2, 3) and (0, 3, 4), each shifted by first. One area is
            // added per triangle, so indices is three times as long as areas.
            for (int k = 2; k < polygon.vertexCount; ++k)
            {
                out.indices.PushBack(first);
                out.indices.PushBack(first + k - 1);
                out.indices.PushBack(first + k);
                out.areas.PushBack(polygon.area);
            }
        }
    }
}

void NavigationSystem::SetAvoidancePredictionTime(float seconds)
{
    // Negative values and NaN both become 0, as neither passes the comparison. The member keeps
    // the value even when there is no crowd to receive it.
    m_AvoidancePredictionTime = seconds > 0.0f ? seconds : 0.0f;
    if (m_Crowd != nullptr)
        m_Crowd->avoidancePredictionTime = m_AvoidancePredictionTime;
}

void NavigationSystem::SetPathfindingIterationsPerFrame(int32_t iterations)
{
    m_PathfindingIterationsPerFrame = iterations > 0 ? iterations : 0;
    if (m_Crowd != nullptr)
        m_Crowd->pathfindingIterationsPerFrame = m_PathfindingIterationsPerFrame;
}

// ---------------------------------------------------------------------------
// Single off-mesh links

PolygonRef NavigationSystem::AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int32_t userData,
                                                  bool bidirectional, uint8_t area, int32_t agentTypeID)
{
    if (m_Mesh == nullptr)
        return 0;
    OffMeshLinkParams params;
    params.start = start;
    params.end = end;
    params.direction = bidirectional ? 1 : 0;
    // One flag bit per area: area 3 gives 8. The shift needs an area below 32.
    params.flags = 1u << area;
    params.area = area;
    // Going through uint32_t keeps a negative ID from being sign-extended to 64 bits.
    params.userData = uintptr_t(uint32_t(userData));
    params.agentTypeId = agentTypeID;
    const Vector3f extents = GetLinkQueryExtents(agentTypeID);
    return m_Mesh->AddOffMeshLink(params, extents.x, extents.y);
}

void NavigationSystem::RemoveOffMeshConnection(PolygonRef ref)
{
    if (m_Mesh != nullptr)
        m_Mesh->RemoveOffMeshLink(ref);
}

void NavigationSystem::SetOffMeshConnectionCost(PolygonRef ref, float cost)
{
    if (m_Mesh != nullptr)
        m_Mesh->SetOffMeshLinkCostOverride(ref, cost);
}

void NavigationSystem::SetOffMeshConnectionActive(PolygonRef ref, bool active)
{
    if (m_Mesh == nullptr)
        return;
    uint32_t flags = 0;
    uint8_t area = 0;
    m_Mesh->GetPolygonFlagsAndArea(ref, &flags, &area);
    // Flags of 0 mark a link as switched off. The area survives that, so the flag bit can be
    // rebuilt from it. Nothing is written when the link is already in the wanted state.
    if (active && flags == 0)
        m_Mesh->SetOffMeshLinkFlags(ref, 1u << area);
    else if (!active && flags != 0)
        m_Mesh->SetOffMeshLinkFlags(ref, 0);
}

bool NavigationSystem::GetOffMeshConnectionEndPoints(PolygonRef ref, Vector3f& start, Vector3f& end) const
{
    const OffMeshLinkSlot* slot = m_Mesh != nullptr ? m_Mesh->GetOffMeshLink(ref) : nullptr;
    // Without a link for the ref, start and end keep the caller's values.
    if (slot == nullptr)
        return false;
    start = slot->ends[0].position;
    end = slot->ends[1].position;
    return true;
}

bool NavigationSystem::IsOffMeshConnectionOccupied(PolygonRef ref) const
{
    // Occupation is known to the crowd, so without one no link counts as occupied.
    return m_Crowd != nullptr && m_Crowd->IsOffMeshLinkOccupied(ref);
}

// ---------------------------------------------------------------------------
// Link instances

int32_t NavigationSystem::AddLink(const LinkInstanceParams& params, const Vector3f& position,
                                  const Quaternionf& rotation)
{
    // A link may come before there is a mesh, so one is created on demand.
    if (m_Mesh == nullptr)
        CreateNavMesh();
    // Area 1 is refused without a message, while an area out of range logs an error. Both return
    // 0.
    if (params.area == 1)
        return 0;
    if (params.area < 0 || params.area >= kNavMeshAreaCount)
    {
        ErrorString("Index out of bounds");
        return 0;
    }
    // The free list is empty, so the slots grow to 4 and then double. The new ones are chained in
    // order: growing from 4 to 8 links 4, 5, 6 and 7, and 7 ends the list with -1.
    if (m_FreeLinkSlot == -1)
    {
        const size_t first = m_LinkSlots.size();
        m_LinkSlots.resize(first == 0 ? 4 : first * 2);
        for (size_t i = first; i < m_LinkSlots.size(); ++i)
            m_LinkSlots[i].nextFree = i + 1 < m_LinkSlots.size() ? int32_t(i + 1) : -1;
        m_FreeLinkSlot = int32_t(first);
    }
    const int32_t index = m_FreeLinkSlot;
    // Taken after the growth above, since a resize can move the slots and leave an earlier
    // reference dangling.
    LinkSlot& slot = m_LinkSlots[size_t(index)];
    m_FreeLinkSlot = slot.nextFree;
    // A larger index would spill into the version half of the handle, so the slot goes back to the
    // head of the free list.
    if (index > kMaxLinkSlots)
    {
        ErrorString(FormatString("Failed to allocate NavMeshLink. Exceeding maximum count of %d", kMaxLinkSlots));
        slot.nextFree = m_FreeLinkSlot;
        m_FreeLinkSlot = index;
        return 0;
    }
    if (m_Mesh != nullptr)
    {
        OffMeshLinkParams link;
        // The ends are given relative to the link's placement, so they are rotated and then moved.
        // The up vector is a direction and takes the rotation alone.
        link.start = RotateVectorByQuat(rotation, params.start) + position;
        link.end = RotateVectorByQuat(rotation, params.end) + position;
        link.up = RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f));
        link.width = params.width;
        link.costOverride = params.cost;
        link.direction = params.twoWay != 0 ? 1 : 0;
        link.flags = 1u << params.area;
        link.area = uint8_t(params.area);
        link.agentTypeId = params.agentType;
        const Vector3f extents = GetLinkQueryExtents(params.agentType);
        slot.linkRef = m_Mesh->AddOffMeshLink(link, extents.x, extents.y);
    }
    // The handle has the slot index in its low 16 bits and the version above it: index 3 with
    // version 2 gives 0x00020003.
    return index | int32_t(slot.version << 16);
}

bool NavigationSystem::IsValidLinkHandle(int32_t handle) const
{
    // Versions from 0x8000 up make the handle negative, so it is shifted as unsigned; a signed
    // shift would fill in ones and the versions would not match.
    const uint32_t index = uint32_t(handle) & 0xFFFFu;
    return index < m_LinkSlots.size() && (uint32_t(handle) >> 16) == m_LinkSlots[index].version;
}

void NavigationSystem::RemoveLink(int32_t handle)
{
    if (!IsValidLinkHandle(handle) || m_Mesh == nullptr)
        return;
    const int32_t index = handle & 0xFFFF;
    LinkSlot& slot = m_LinkSlots[size_t(index)];
    m_Mesh->RemoveOffMeshLink(slot.linkRef);
    // A new version makes the old handle, and copies of it that scripts still hold, fail
    // IsValidLinkHandle after the slot is reused. The slot goes to the head of the free list, so
    // the next AddLink takes it first.
    slot.version = NextLinkVersion(slot.version);
    slot.linkRef = 0;
    slot.nextFree = m_FreeLinkSlot;
    m_FreeLinkSlot = index;
    CleanupIfEmpty();
}

bool NavigationSystem::SetLinkOwner(int32_t handle, int32_t ownerInstanceID)
{
    if (!IsValidLinkHandle(handle) || m_Mesh == nullptr)
        return false;
    m_Mesh->SetOffMeshLinkUserData(m_LinkSlots[size_t(handle & 0xFFFF)].linkRef, uintptr_t(uint32_t(ownerInstanceID)));
    return true;
}

int32_t NavigationSystem::GetLinkOwner(int32_t handle) const
{
    if (!IsValidLinkHandle(handle) || m_Mesh == nullptr)
        return 0;
    uintptr_t userData = 0;
    m_Mesh->GetOffMeshLinkUserData(m_LinkSlots[size_t(handle & 0xFFFF)].linkRef, userData);
    // Undoes the widening in SetLinkOwner: -5 is stored as 0xFFFFFFFB and comes back as -5. An
    // invalid handle answers 0.
    return int32_t(userData);
}

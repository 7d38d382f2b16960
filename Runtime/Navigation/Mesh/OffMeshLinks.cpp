// Off-mesh links of the navigation mesh: a slot table of their own, joined to
// the polygons under their ends through the mesh's link pool.
#include <algorithm>
#include <cmath>

#include "Runtime/Navigation/Mesh/NavMeshGeometry.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"

namespace
{
constexpr uint32_t kInvalidRef = kStatusFailure | kStatusInvalidParam;
// Limit on crossings kept for one end of a wide link; further ones are dropped.
constexpr int kMaxWideLinkPolygons = 32;

// Vectors too short to divide by become zero, which callers use as having no direction.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Length3(v);
    return length > 1e-5f ? v / length : Vector3f();
}

// The polygons a wide link's end segment crosses, with their entry and exit parameters.
struct SegmentCrossings : PolygonQueryCallback
{
    // Both points are set by the caller before the query. `count` carries on across calls of
    // Process, so polygons from several tiles gather in one list.
    Vector3f start, end; // world
    int count = 0;
    PolygonRef refs[kMaxWideLinkPolygons];
    float entry[kMaxWideLinkPolygons];
    float exit[kMaxWideLinkPolygons];

    void Process(const NavMeshTile* tile, const NavMeshPolygon* const* polygons, const PolygonRef* polygonRefs,
                 int n) override
    {
        // Tile vertices are in tile space, so the segment is brought there; its parameters from 0
        // to 1 hold in either space.
        const Vector3f a = WorldToTile(*tile, start), b = WorldToTile(*tile, end);
        for (int i = 0; i < n && count < kMaxWideLinkPolygons; ++i)
        {
            Vector3f v[kNavMeshMaxPolygonVertices];
            const NavMeshPolygon& p = *polygons[i];
            for (int k = 0; k < p.vertexCount; ++k)
                v[k] = tile->vertices[p.vertices[k]];
            float t0, t1;
            int e0, e1;
            if (!IntersectSegmentPolygonXZ(a, b, v, p.vertexCount, t0, t1, e0, e1))
                continue;
            t0 = Clamp01(t0);
            t1 = Clamp01(t1);
            // Drops polygons the segment merely touches at a point, which offer no width to pass.
            if (t0 < t1)
            {
                refs[count] = polygonRefs[i];
                entry[count] = t0;
                exit[count] = t1;
                ++count;
            }
        }
    }
};
} // namespace

void TiledNavMesh::BumpLinkVersion()
{
    // Keeps zero out of the sequence: after -1 comes 1. The addition is done unsigned because
    // signed overflow is undefined.
    m_LinkVersion = m_LinkVersion == -1 ? 1 : int32_t(uint32_t(m_LinkVersion) + 1);
}

// Doubles the table, starting at 4 and ending at 65536 slots, and puts the new slots at the front
// of the free list. Growing from 4 to 8 chains 4, 5, 6, 7 and then the former free head. Slot
// pointers must not be held across this call, as the storage may move.
bool TiledNavMesh::GrowOffMeshLinks()
{
    const size_t old = m_OffMeshLinks.Size();
    const size_t capacity = old == 0 ? 4 : old * 2;
    if (capacity > 0x10000 || !m_OffMeshLinks.Resize(capacity))
        return false;
    for (size_t i = old; i < capacity; ++i)
    {
        m_OffMeshLinks[i] = OffMeshLinkSlot();
        m_OffMeshLinks[i].salt = 1;
        m_OffMeshLinks[i].firstLink = kNullLink;
        m_OffMeshLinks[i].next = i + 1 < capacity ? int32_t(i + 1) : m_FreeOffMeshLink;
    }
    m_FreeOffMeshLink = int32_t(old);
    return true;
}

// Goes through IsValidPolygonRef, so a reference whose slot was freed since gives null instead of
// the slot's next user.
OffMeshLinkSlot* TiledNavMesh::GetOffMeshLinkSlot(PolygonRef ref)
{
    if (GetPolygonRefKind(ref) != kPolygonKindOffMeshLink || !IsValidPolygonRef(ref))
        return nullptr;
    return &m_OffMeshLinks[DecodePolygonRef(ref).polygonIndex];
}

const OffMeshLinkSlot* TiledNavMesh::GetOffMeshLink(PolygonRef ref) const
{
    return const_cast<TiledNavMesh*>(this)->GetOffMeshLinkSlot(ref);
}

const OffMeshLinkSlot* TiledNavMesh::GetFirstOffMeshLink() const
{
    return m_FirstOffMeshLink >= 0 ? &m_OffMeshLinks[size_t(m_FirstOffMeshLink)] : nullptr;
}

const OffMeshLinkSlot* TiledNavMesh::GetNextOffMeshLink(const OffMeshLinkSlot* slot) const
{
    // `next` serves both the list of live links and the free list; a slot is in one of them at a
    // time, and a negative value ends either.
    return slot->next >= 0 ? &m_OffMeshLinks[size_t(slot->next)] : nullptr;
}

// Takes a free slot, fills it and joins it to the polygons under its ends. Returns 0 for an area
// out of range or a full table. Finding no polygon is not a failure: the link stays, and
// ReconnectOffMeshLinks can join it later.
PolygonRef TiledNavMesh::AddOffMeshLink(const OffMeshLinkParams& params, float agentRadius, float agentClimb)
{
    // The area indexes every filter's cost table.
    if (params.area >= kNavMeshAreaCount)
        return 0;
    if (m_FreeOffMeshLink < 0 && !GrowOffMeshLinks())
        return 0;
    const int32_t index = m_FreeOffMeshLink;
    OffMeshLinkSlot& slot = m_OffMeshLinks[size_t(index)];
    m_FreeOffMeshLink = slot.next;
    const int32_t salt = slot.salt;
    // Clears what the previous user left, except the salt, which must carry on for references to
    // be told apart.
    slot = OffMeshLinkSlot();
    slot.salt = salt;
    slot.next = m_FirstOffMeshLink;
    m_FirstOffMeshLink = index;

    slot.ends[0].position = params.start;
    slot.ends[1].position = params.end;
    slot.up = params.up;
    slot.width = params.width;
    slot.costOverride = params.costOverride;
    slot.direction = params.direction;
    slot.flags = params.flags;
    slot.area = params.area;
    slot.linkType = params.linkType;
    slot.userData = params.userData;
    slot.agentTypeId = params.agentTypeId;

    // Coinciding ends have no direction, so +z stands in. With up along +y this gives right = +x
    // and forward = +z.
    Vector3f dir = NormalizedOrZero(params.end - params.start);
    if (Length3(dir) < 1e-5f)
        dir = Vector3f(0.0f, 0.0f, 1.0f);
    slot.right = Cross(params.up, dir);
    slot.forward = Cross(slot.right, params.up);
    slot.bounds = MinMaxAABB();
    if (params.width > 0.0f)
    {
        // `right` is shorter than one unit when the link slopes against `up`, so it is normalized
        // before the width is applied.
        const Vector3f h = NormalizedOrZero(slot.right) * (params.width * 0.5f);
        slot.bounds.Encapsulate(params.start - h);
        slot.bounds.Encapsulate(params.start + h);
        slot.bounds.Encapsulate(params.end - h);
        slot.bounds.Encapsulate(params.end + h);
    }
    else
    {
        slot.bounds.Encapsulate(params.start);
        slot.bounds.Encapsulate(params.end);
    }
    // Must be set before connecting, since ConnectWideLink begins by freeing the chain that starts
    // here.
    slot.firstLink = kNullLink;
    ConnectOffMeshLink(index, agentRadius, agentClimb);
    BumpLinkVersion();
    return EncodeOffMeshLinkRef(uint32_t(salt), uint32_t(index));
}

// Disconnecting comes first because it builds the link's reference from the present salt, the one
// the polygons' links hold. The new salt then makes old references invalid.
uint32_t TiledNavMesh::RemoveOffMeshLink(PolygonRef ref)
{
    if (GetOffMeshLinkSlot(ref) == nullptr)
        return kInvalidRef;
    const int32_t index = int32_t(DecodePolygonRef(ref).polygonIndex);
    DisconnectOffMeshLink(index);
    // Walks the address of each `next` field, so the head of the list is unlinked the same way as
    // a slot further down.
    for (int32_t* at = &m_FirstOffMeshLink; *at >= 0; at = &m_OffMeshLinks[size_t(*at)].next)
    {
        if (*at == index)
        {
            *at = m_OffMeshLinks[size_t(index)].next;
            break;
        }
    }
    OffMeshLinkSlot& slot = m_OffMeshLinks[size_t(index)];
    const int32_t salt = int32_t(NextSalt(uint32_t(slot.salt)));
    slot = OffMeshLinkSlot();
    slot.salt = salt;
    slot.firstLink = kNullLink;
    slot.next = m_FreeOffMeshLink;
    m_FreeOffMeshLink = index;
    BumpLinkVersion();
    return kStatusSuccess;
}

uint32_t TiledNavMesh::SetOffMeshLinkCostOverride(PolygonRef ref, float cost)
{
    OffMeshLinkSlot* slot = GetOffMeshLinkSlot(ref);
    if (slot == nullptr)
        return kInvalidRef;
    // Negative values, and NaN with them, are all stored as -1.
    slot->costOverride = cost >= 0.0f ? cost : -1.0f;
    BumpLinkVersion();
    return kStatusSuccess;
}

uint32_t TiledNavMesh::SetOffMeshLinkFlags(PolygonRef ref, uint32_t flags)
{
    OffMeshLinkSlot* slot = GetOffMeshLinkSlot(ref);
    if (slot == nullptr)
        return kInvalidRef;
    slot->flags = flags;
    BumpLinkVersion();
    return kStatusSuccess;
}

uint32_t TiledNavMesh::GetOffMeshLinkUserData(PolygonRef ref, uintptr_t& outUserData) const
{
    const OffMeshLinkSlot* slot = GetOffMeshLink(ref);
    if (slot == nullptr)
        return kInvalidRef;
    outUserData = slot->userData;
    return kStatusSuccess;
}

uint32_t TiledNavMesh::SetOffMeshLinkUserData(PolygonRef ref, uintptr_t userData)
{
    OffMeshLinkSlot* slot = GetOffMeshLinkSlot(ref);
    if (slot == nullptr)
        return kInvalidRef;
    // The link version stays as it is here, unlike for changes of cost or flags.
    slot->userData = userData;
    return kStatusSuccess;
}

void TiledNavMesh::ConnectOffMeshLink(int32_t slotIndex, float radius, float climb)
{
    if (m_OffMeshLinks[size_t(slotIndex)].width > 0.0f)
        ConnectWideLink(slotIndex, climb);
    else
        ConnectPointLink(slotIndex, radius, climb);
}

// Joins both ends to the nearest polygon within reach. An end that has a polygon is passed over,
// so a repeated call, as from ReconnectOffMeshLinks, adds no second set of links.
void TiledNavMesh::ConnectPointLink(int32_t slotIndex, float radius, float climb)
{
    const PolygonRef linkRef =
        EncodeOffMeshLinkRef(uint32_t(m_OffMeshLinks[size_t(slotIndex)].salt), uint32_t(slotIndex));
    for (int end = 0; end < 2; ++end)
    {
        OffMeshLinkSlot* slot = &m_OffMeshLinks[size_t(slotIndex)];
        if (slot->ends[end].connectedRef != 0)
            continue;
        const Vector3f position = slot->ends[end].position;
        Vector3f nearest;
        const PolygonRef ref =
            FindNearestPolygonOnDetail(slot->agentTypeId, position, Vector3f(radius, climb, radius), nearest);
        if (ref == 0 || !IsValidPolygonRef(ref))
            continue;
        // The search takes a box, whose corners reach farther than the radius. With a radius of
        // 0.5, a point off by 0.4 in both x and z is rejected, as 0.32 exceeds 0.25.
        const float dx = nearest.x - position.x, dz = nearest.z - position.z;
        if (dx * dx + dz * dz > radius * radius || std::fabs(nearest.y - position.y) > climb)
            continue;
        slot->ends[end].segmentStart = slot->ends[end].segmentEnd = nearest;
        slot->ends[end].connectedRef = ref;
        // The link gets a record to the polygon at both ends, by which GetOffMeshLinkEndPoints
        // finds the side entered.
        AddLink(m_OffMeshLinks[size_t(slotIndex)].firstLink, ref, uint8_t(end), kNoPortalSide, 0, 0);
        // The polygon's own record is what lets a path enter here: at end 0 in any case, at end 1
        // if the low direction bit is set.
        if (end == 0 || (m_OffMeshLinks[size_t(slotIndex)].direction & 1))
            AddLink(*GetLinkHead(ref), linkRef, uint8_t(end), kNoPortalSide, 0, 0);
    }
}

// Joins each end to all the polygons its segment crosses, up to the limit. The links are rebuilt
// from nothing at both ends, so a repeated call leaves no duplicates.
void TiledNavMesh::ConnectWideLink(int32_t slotIndex, float climb)
{
    DisconnectOffMeshLink(slotIndex);
    const PolygonRef linkRef =
        EncodeOffMeshLinkRef(uint32_t(m_OffMeshLinks[size_t(slotIndex)].salt), uint32_t(slotIndex));
    for (int end = 0; end < 2; ++end)
    {
        OffMeshLinkSlot* slot = &m_OffMeshLinks[size_t(slotIndex)];
        Vector3f axis = NormalizedOrZero(slot->right);
        // The second segment runs the opposite way, so a point at u on one faces 1 - u on the
        // other; GetOffMeshLinkEndPointsNear depends on this. With width 4 along x, the first runs
        // from -2 to 2 and the second from 2 to -2: 0.25 and 0.75 both mean x = -1.
        if (end == 1)
            axis = -axis;
        const Vector3f h = axis * (slot->width * 0.5f);
        OffMeshLinkEnd& e = slot->ends[end];
        e.segmentStart = e.position - h;
        e.segmentEnd = e.position + h;

        SegmentCrossings crossings;
        crossings.start = e.segmentStart;
        crossings.end = e.segmentEnd;
        // The box is widened by the climb height up and down, so a segment slightly above or below
        // the ground still finds its polygons.
        const Vector3f lo(std::min(e.segmentStart.x, e.segmentEnd.x),
                          std::min(e.segmentStart.y, e.segmentEnd.y) - climb,
                          std::min(e.segmentStart.z, e.segmentEnd.z));
        const Vector3f hi(std::max(e.segmentStart.x, e.segmentEnd.x),
                          std::max(e.segmentStart.y, e.segmentEnd.y) + climb,
                          std::max(e.segmentStart.z, e.segmentEnd.z));
        QueryPolygons(slot->agentTypeId, (lo + hi) * 0.5f, (hi - lo) * 0.5f, crossings);
        for (int i = 0; i < crossings.count; ++i)
        {
            const PolygonRef ref = crossings.refs[i];
            if (!IsValidPolygonRef(ref))
                continue;
            m_OffMeshLinks[size_t(slotIndex)].ends[end].connectedRef = ref;
            const uint8_t pmin = PortionByte(crossings.entry[i]), pmax = PortionByte(crossings.exit[i]);
            // A crossing too narrow to span one step of the byte scale gets no links.
            if (pmin >= pmax)
                continue;
            AddLink(m_OffMeshLinks[size_t(slotIndex)].firstLink, ref, uint8_t(end), kNoPortalSide, pmin, pmax);
            if (end == 0 || (m_OffMeshLinks[size_t(slotIndex)].direction & 1))
                AddLink(*GetLinkHead(ref), linkRef, uint8_t(end), kNoPortalSide, pmin, pmax);
        }
    }
}

// Removes the links in both directions: the polygons' links to this one, then its own chain. The
// reference is made from the current salt, so this must run before the salt changes.
void TiledNavMesh::DisconnectOffMeshLink(int32_t slotIndex)
{
    const PolygonRef linkRef =
        EncodeOffMeshLinkRef(uint32_t(m_OffMeshLinks[size_t(slotIndex)].salt), uint32_t(slotIndex));
    int32_t index = m_OffMeshLinks[size_t(slotIndex)].firstLink;
    while (index != kNullLink)
    {
        // Copied by value because FreeLink gives the record back, and `next` is still needed
        // afterwards.
        const NavMeshLink link = m_Links[size_t(index)];
        UnlinkPolygon(link.target, linkRef);
        FreeLink(index);
        index = link.next;
    }
    m_OffMeshLinks[size_t(slotIndex)].firstLink = kNullLink;
}

// Tries links again around a given tile, with the agent size of the tile's surface. Links of
// another agent type, or whose bounds miss the tile, are left alone.
void TiledNavMesh::ReconnectOffMeshLinks(const NavMeshTile* tile)
{
    const MinMaxAABB box = GetTileWorldBounds(*tile);
    const NavMeshSurface* surface = GetSurface(tile->surfaceId);
    if (surface == nullptr)
        return;
    const float radius = surface->settings.agentRadius, climb = surface->settings.agentClimb;
    for (int32_t s = m_FirstOffMeshLink; s >= 0; s = m_OffMeshLinks[size_t(s)].next)
    {
        const OffMeshLinkSlot& slot = m_OffMeshLinks[size_t(s)];
        if (slot.agentTypeId == tile->header->agentTypeId && slot.bounds.Overlaps(box))
            ConnectOffMeshLink(s, radius, climb);
    }
}

// Orders the ends by travel: the start is the end joined to `previousRef`, the other end is where
// the path leaves. If no link leads to that polygon, the outputs are left untouched.
uint32_t TiledNavMesh::GetOffMeshLinkEndPoints(PolygonRef previousRef, PolygonRef linkRef, Vector3f& outStart,
                                               Vector3f& outEnd) const
{
    const OffMeshLinkSlot* slot = GetOffMeshLink(linkRef);
    if (slot == nullptr)
        return kInvalidRef;
    for (const NavMeshLink* link = GetLink(slot->firstLink); link != nullptr; link = GetNextLink(link))
    {
        if (link->target != previousRef)
            continue;
        const int e = link->edge & 1;
        outStart = slot->ends[e].position;
        outEnd = slot->ends[1 - e].position;
        return kStatusSuccess;
    }
    return kStatusFailure;
}

// Like GetOffMeshLinkEndPoints, but a wide link is crossed abreast of `position` instead of
// through its middle, within the parts that border the previous and the next polygon.
uint32_t TiledNavMesh::GetOffMeshLinkEndPointsNear(PolygonRef previousRef, PolygonRef linkRef, PolygonRef nextRef,
                                                   const Vector3f& position, Vector3f& outStart, Vector3f& outEnd) const
{
    const OffMeshLinkSlot* slot = GetOffMeshLink(linkRef);
    if (slot == nullptr)
        return kInvalidRef;
    const NavMeshLink* entering = nullptr;
    const NavMeshLink* leaving = nullptr;
    for (const NavMeshLink* link = GetLink(slot->firstLink); link != nullptr; link = GetNextLink(link))
    {
        if (link->target == previousRef && entering == nullptr)
            entering = link;
        if (link->target == nextRef && leaving == nullptr)
            leaving = link;
    }
    if (entering == nullptr || leaving == nullptr)
        return kStatusFailure;
    const int e = entering->edge & 1;
    if (slot->width <= 0.0f)
    {
        outStart = slot->ends[e].position;
        outEnd = slot->ends[1 - e].position;
        return kStatusSuccess;
    }
    const OffMeshLinkEnd& s = slot->ends[e];
    const OffMeshLinkEnd& t = slot->ends[1 - e];
    float u;
    SegmentDistanceSqrXZ(position, s.segmentStart, s.segmentEnd, u);
    const float startT = std::clamp(u, entering->portionMin / 255.0f, entering->portionMax / 255.0f);
    // Suppose u is 0.25 and the leaving part covers bytes 0 to 127: straight across would be 0.75,
    // but the clamp brings it to 127 / 255, about 0.498. The clamps need ordered bounds, which
    // ConnectWideLink ensures by storing portions with the minimum below the maximum.
    const float endT = std::clamp(1.0f - u, leaving->portionMin / 255.0f, leaving->portionMax / 255.0f);
    outStart = Lerp3(s.segmentStart, s.segmentEnd, startT);
    outEnd = Lerp3(t.segmentStart, t.segmentEnd, endT);
    return kStatusSuccess;
}

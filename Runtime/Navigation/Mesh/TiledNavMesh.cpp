/*
 * Keeps the pools of tiles, polygon links and off-mesh links consistent while tiles come and go,
 * and answers look-ups and box queries on them. Adding a tile checks its blob, points a pool slot
 * into the blob, enters it in its surface's tile map and links its polygons; removing it undoes
 * the links and moves the slot's salt on, so old references stop matching. Links form singly
 * linked lists of indices into one shared pool, because pointers would not survive its growth.
 * Queries run from the surfaces through their tile maps to the polygons of each tile and report to
 * a callback in batches.
 */
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Navigation/Mesh/NavMeshGeometry.h"

namespace
{
// The answer to a reference that names no live tile.
constexpr uint32_t kInvalidRef = kStatusFailure | kStatusInvalidParam;
constexpr int kQueryBatch = 32;
// Pools start at this size and double when they run out: 4, 8, 16.
constexpr int32_t kFirstPoolCapacity = 4;

// Surface ids of the whole process; 0 is never one.
int32_t s_NextSurfaceId = 1;

bool IsIdentityPlacement(const Vector3f& position, const Quaternionf& rotation)
{
    // Compared with a squared length, so offsets up to about 1e-5 count as none.
    if (LengthSqr3(position) > 1e-10f)
        return false;
    const Quaternionf identity = Quaternionf::Identity();
    // A quaternion and its negative describe the same rotation, so being close to either identity
    // or minus identity is enough.
    const Quaternionf a = rotation - identity, b = rotation + identity;
    return Dot(a, a) <= 1e-10f || Dot(b, b) <= 1e-10f;
}

// Tile coordinate of a surface-local position; negative values round down.
int32_t TileCoordinate(float value, float tileWorldSize)
{
    float q = value / tileWorldSize;
    // Only NaN differs from itself. It has to go before the clamp, which lets it through, and the
    // cast, which is undefined for it.
    if (!(q == q))
        q = 0.0f;
    // Plus and minus 2^30 keep the cast below within the range of int32_t, also for infinite
    // values.
    q = std::clamp(q, -1073741824.0f, 1073741824.0f);
    // The cast cuts towards zero, so negative values are first lowered by almost 1: -0.25 becomes
    // about -1.25 and then -1, while 1.75 gives 1.
    return q < 0.0f ? int32_t(q - 0.99999994f) : int32_t(q);
}

// A quantised bounds-tree coordinate, clamped into 16 bits (NaN gives 0).
uint32_t Quantize(float value)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, ends up
    // here too.
    if (!(value > 0.0f))
        return 0;
    return value >= 65535.0f ? 65535u : uint32_t(value);
}

// Collects polygons of one tile and hands them on in batches.
struct PolygonBatch
{
    const NavMeshTile* tile;
    PolygonQueryCallback& callback;
    PolygonRef base;
    // Both arrays are filled again after a flush, so a callback has to copy the entries it wants
    // to keep.
    const NavMeshPolygon* polygons[kQueryBatch];
    PolygonRef refs[kQueryBatch];
    int count = 0;

    PolygonBatch(const NavMeshTile* t, PolygonQueryCallback& c, PolygonRef b) : tile(t), callback(c), base(b) {}
    void Add(int index)
    {
        polygons[count] = &tile->polygons[index];
        refs[count] = base | PolygonRef(index);
        // Flushing as soon as the batch is full leaves room for the next Add: 70 polygons go out
        // as 32, 32 and, with the final flush, 6.
        if (++count == kQueryBatch)
            Flush();
    }
    void Flush()
    {
        // The callback never receives an empty batch, so a tile without matches makes no call.
        if (count > 0)
            callback.Process(tile, polygons, refs, count);
        count = 0;
    }
};

} // namespace

Vector3f PlacedTileToWorld(const NavMeshTile& tile, const Vector3f& local)
{
    // Rotation first, then translation; PlacedWorldToTile has to undo them in the opposite order.
    return RotateVectorByQuat(tile.rotation, local) + tile.position;
}

Vector3f PlacedWorldToTile(const NavMeshTile& tile, const Vector3f& world)
{
    // The conjugate reverses a rotation only for a unit quaternion, so the surface's rotation must
    // be normalised.
    return RotateVectorByQuat(Conjugate(tile.rotation), world - tile.position);
}

MinMaxAABB GetTileWorldBounds(const NavMeshTile& tile)
{
    const NavMeshHeader& h = *tile.header;
    const Vector3f lo(h.boundsMin[0], h.boundsMin[1], h.boundsMin[2]);
    const Vector3f hi(h.boundsMax[0], h.boundsMax[1], h.boundsMax[2]);
    const AABB local((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    if (!tile.hasTransform)
        return MinMaxAABB(local);
    // The result is an axis-aligned box around the turned one, so it can be larger than the tile
    // itself.
    AABB world;
    TransformAABBRotationTranslation(local, tile.position, tile.rotation, world);
    return MinMaxAABB(world);
}

const Vector3f& GetDetailVertex(const NavMeshTile& tile, const NavMeshPolygon& polygon, const NavMeshDetailMesh& detail,
                                int k)
{
    // Indices below vertexCount are the polygon's own corners and the rest count through its
    // detail vertices: in a quad, k = 5 is the one at vertexBase + 1.
    if (k < polygon.vertexCount)
        return tile.vertices[polygon.vertices[k]];
    return tile.detailVertices[detail.vertexBase + uint32_t(k - polygon.vertexCount)];
}

float GetPolygonDetailHeight(const NavMeshTile& tile, int polygonIndex, const Vector3f& p)
{
    const NavMeshPolygon& polygon = tile.polygons[polygonIndex];
    const NavMeshDetailMesh& detail = tile.detailMeshes[polygonIndex];
    for (int t = 0; t < detail.triangleCount; ++t)
    {
        const NavMeshDetailTriangle& tri = tile.detailTriangles[detail.triangleBase + t];
        float height;
        // The first triangle that has p above or below it decides; the search for the nearest edge
        // runs only if none has.
        if (HeightOnTriangle(p, GetDetailVertex(tile, polygon, detail, tri.vertices[0]),
                             GetDetailVertex(tile, polygon, detail, tri.vertices[1]),
                             GetDetailVertex(tile, polygon, detail, tri.vertices[2]), height))
            return height;
    }
    // Outside every triangle: the nearest triangle edge (v2–v0, v0–v1, v1–v2).
    float best = INFINITY, height = 3.4028235e38f;
    for (int t = 0; t < detail.triangleCount; ++t)
    {
        const NavMeshDetailTriangle& tri = tile.detailTriangles[detail.triangleBase + t];
        const Vector3f* v[3] = {&GetDetailVertex(tile, polygon, detail, tri.vertices[0]),
                                &GetDetailVertex(tile, polygon, detail, tri.vertices[1]),
                                &GetDetailVertex(tile, polygon, detail, tri.vertices[2])};
        for (int i = 0, j = 2; i < 3; j = i++)
        {
            float s;
            const float d = SegmentDistanceSqrXZ(p, *v[j], *v[i], s);
            // Strictly less, so of several equally near edges the first one met is kept.
            if (d < best)
            {
                best = d;
                // The parameter s runs from v[j] to v[i]: heights 2 and 4 with s = 0.25 give 2.5.
                height = v[j]->y + (v[i]->y - v[j]->y) * s;
            }
        }
    }
    // Still the largest finite float if the polygon has no detail triangles.
    return height;
}

// Searches the polygon's links for the first one to the given target and derives the two portal
// ends from it. The polygon must be an element of tile.polygons, since its index comes from its
// address. Without such a link the outputs stay untouched.
bool GetGroundPortal(const TiledNavMesh& mesh, const NavMeshTile& tile, const NavMeshPolygon& polygon, PolygonRef to,
                     Vector3f& outLeft, Vector3f& outRight)
{
    // The polygon is valid: its list is read straight from its tile.
    const int32_t first = tile.polygonLinks[&polygon - tile.polygons];
    for (const NavMeshLink* link = mesh.GetLink(first); link != nullptr; link = mesh.GetNextLink(link))
    {
        if (link->target != to)
            continue;
        GetLinkPortal(tile, polygon, *link, outLeft, outRight);
        return true;
    }
    return false;
}

// Measures in all three dimensions, unlike GetPolygonDetailHeight, which compares edge distances
// in the XZ plane. A polygon without detail triangles gives p back.
Vector3f ClosestPointOnDetailTriangles(const NavMeshTile& tile, int polygonIndex, const Vector3f& p)
{
    const NavMeshPolygon& polygon = tile.polygons[polygonIndex];
    const NavMeshDetailMesh& detail = tile.detailMeshes[polygonIndex];
    float best = INFINITY;
    Vector3f result = p;
    for (int t = 0; t < detail.triangleCount; ++t)
    {
        const NavMeshDetailTriangle& tri = tile.detailTriangles[detail.triangleBase + t];
        const Vector3f point = ClosestPointOnTriangle(p, GetDetailVertex(tile, polygon, detail, tri.vertices[0]),
                                                      GetDetailVertex(tile, polygon, detail, tri.vertices[1]),
                                                      GetDetailVertex(tile, polygon, detail, tri.vertices[2]));
        const float d = LengthSqr3(point - p);
        if (d < best)
        {
            best = d;
            result = point;
        }
    }
    return result;
}

TiledNavMesh::TiledNavMesh() = default;

TiledNavMesh::~TiledNavMesh()
{
    Clear();
}

// Returns the mesh to its empty state. Salts start again at 1 in the new pool, so references taken
// before this call must not be used after it.
void TiledNavMesh::Clear()
{
    for (NavMeshTile& tile : m_Tiles)
    {
        // A null header marks a free slot, which holds no memory.
        if (tile.header == nullptr)
            continue;
        LabelFree(tile.polygonLinks, kMemAI);
        LabelFree(tile.polygonOutlines, kMemAI);
        // Blobs added without this flag still belong to the caller and are left alone.
        if (tile.tileFlags & kTileFlagOwnsData)
            LabelFree(tile.data, kMemAI);
    }
    m_Tiles = DynamicArray<NavMeshTile>(kMemAI);
    m_Links = DynamicArray<NavMeshLink>(kMemAI);
    m_OffMeshLinks = DynamicArray<OffMeshLinkSlot>(kMemAI);
    // The free lists hold indices into the pools just replaced, so they have to be emptied with
    // them; -1 means an empty list.
    m_FreeTile = m_FreeLink = m_FreeOffMeshLink = m_FirstOffMeshLink = -1;
    m_Surfaces.clear();
    m_Surfaces.shrink_to_fit();
}

// Surfaces

NavMeshSurface* TiledNavMesh::FindSurface(int32_t surfaceId)
{
    // The surfaces are sorted by id, which makes the binary search possible. The pointer returned
    // leads into the vector and is lost when a surface is added or removed.
    auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surfaceId,
                               [](const NavMeshSurface& s, int32_t id) { return s.surfaceId < id; });
    return it != m_Surfaces.end() && it->surfaceId == surfaceId ? &*it : nullptr;
}

const NavMeshSurface* TiledNavMesh::GetSurface(int32_t surfaceId) const
{
    // Casting const away only shares the search; FindSurface changes nothing.
    return const_cast<TiledNavMesh*>(this)->FindSurface(surfaceId);
}

NavMeshSurface& TiledNavMesh::GetOrAddSurface(int32_t surfaceId)
{
    auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surfaceId,
                               [](const NavMeshSurface& s, int32_t id) { return s.surfaceId < id; });
    if (it != m_Surfaces.end() && it->surfaceId == surfaceId)
        return *it;
    NavMeshSurface surface;
    surface.surfaceId = surfaceId;
    // Inserting at the lower bound keeps the ids sorted, but it may move other surfaces, so
    // references obtained earlier are no longer good.
    return *m_Surfaces.insert(it, std::move(surface));
}

int32_t TiledNavMesh::CreateSurface(int32_t tileCapacity, const NavMeshBuildSettings& settings,
                                    const Vector3f& position, const Quaternionf& rotation)
{
    int32_t id = s_NextSurfaceId++;
    // The counter is shared by the whole process, yet this mesh may already hold the next id,
    // because AddTile and SetSurfaceSettings create surfaces under ids chosen by the caller.
    while (id == 0 || FindSurface(id) != nullptr)
        id = s_NextSurfaceId++;
    NavMeshSurface& surface = GetOrAddSurface(id);
    surface.settings = settings;
    surface.position = position;
    surface.rotation = rotation;
    // Only reserves room; the map can grow beyond it.
    if (tileCapacity > 0)
        surface.tileMap.Reserve(size_t(tileCapacity));
    return id;
}

void TiledNavMesh::SetSurfaceSettings(int32_t surfaceId, const NavMeshBuildSettings& settings)
{
    // Creates the surface if the id is new, so settings can be given before its first tile.
    GetOrAddSurface(surfaceId).settings = settings;
}

bool TiledNavMesh::RemoveSurface(int32_t surfaceId)
{
    NavMeshSurface* surface = FindSurface(surfaceId);
    if (surface == nullptr)
        return false;
    // Only the surface and its tile map go. Its tiles stay in the pool and remain valid through
    // their references, but box queries, which start from the surfaces, no longer reach them.
    m_Surfaces.erase(m_Surfaces.begin() + (surface - m_Surfaces.data()));
    return true;
}

uint32_t TiledNavMesh::GetSurfaceTransform(int32_t surfaceId, Vector3f& position, Quaternionf& rotation) const
{
    const NavMeshSurface* surface = GetSurface(surfaceId);
    // On failure position and rotation keep what the caller had in them.
    if (surface == nullptr)
        return kStatusFailure;
    position = surface->position;
    rotation = surface->rotation;
    return kStatusSuccess;
}

// Pools

bool TiledNavMesh::GrowTiles()
{
    const size_t old = m_Tiles.Size();
    const size_t capacity = old == 0 ? kFirstPoolCapacity : old * 2;
    // The limit is tested before resizing, so every slot index fits into the tile field of a
    // reference.
    if (capacity > size_t(kMaxTileIndex) + 1 || !m_Tiles.Resize(capacity))
        return false;
    for (size_t i = old; i < capacity; ++i)
    {
        m_Tiles[i] = NavMeshTile();
        // Starting at 1 keeps the base reference of slot 0 from being 0, which means no tile.
        m_Tiles[i].salt = 1;
        // Chains the new slots in ascending order and hangs the old free list on the last one:
        // growing from 4 to 8 gives 4, 5, 6, 7 and then the old head.
        m_Tiles[i].nextFree = i + 1 < capacity ? int32_t(i + 1) : m_FreeTile;
    }
    m_FreeTile = int32_t(old);
    return true;
}

bool TiledNavMesh::GrowLinks()
{
    const size_t old = m_Links.Size();
    const size_t capacity = old == 0 ? kFirstPoolCapacity : old * 2;
    // Links are named by int32_t indices, so the pool must not outgrow them.
    if (capacity > size_t(INT32_MAX) || !m_Links.Resize(capacity))
        return false;
    // The field next has two uses: it chains free links here and the links of one polygon once
    // they are taken.
    for (size_t i = old; i < capacity; ++i)
        m_Links[i].next = i + 1 < capacity ? int32_t(i + 1) : m_FreeLink;
    m_FreeLink = int32_t(old);
    return true;
}

int32_t TiledNavMesh::AllocateLink()
{
    // The pool grows only when the free list is empty. Growing may move it, so any NavMeshLink
    // reference held across this call is lost.
    if (m_FreeLink < 0 && !GrowLinks())
        return kNullLink;
    const int32_t index = m_FreeLink;
    m_FreeLink = m_Links[size_t(index)].next;
    return index;
}

void TiledNavMesh::FreeLink(int32_t index)
{
    // Overwrites next, so code that walks a list has to read it before freeing the link.
    m_Links[size_t(index)].next = m_FreeLink;
    m_FreeLink = index;
}

bool TiledNavMesh::AddLink(int32_t& head, PolygonRef target, uint8_t edge, uint8_t side, uint8_t portionMin,
                           uint8_t portionMax)
{
    // The head may live in a pool that does not move here; the link pool may.
    const int32_t index = AllocateLink();
    // Nothing has been changed at this point, so the list stays whole when no link can be had.
    if (index == kNullLink)
        return false;
    NavMeshLink& link = m_Links[size_t(index)];
    link.target = target;
    link.edge = edge;
    link.side = side;
    link.portionMin = portionMin;
    link.portionMax = portionMax;
    // New links go to the front, so a list runs in the reverse order of adding.
    link.next = head;
    head = index;
    return true;
}

int32_t* TiledNavMesh::GetLinkHead(PolygonRef ref)
{
    // Also turns away stale references, so callers may pass targets whose tile has gone.
    if (!IsValidPolygonRef(ref))
        return nullptr;
    const DecodedPolygonRef d = DecodePolygonRef(ref);
    if (d.kind == kPolygonKindOffMeshLink)
        return &m_OffMeshLinks[d.polygonIndex].firstLink;
    return &m_Tiles[d.tileIndex].polygonLinks[d.polygonIndex];
}

// Removes the first link that leads from one polygon to the other, in this direction only; the
// opposite link needs a second call. An invalid source or a missing link changes nothing.
void TiledNavMesh::UnlinkPolygon(PolygonRef from, PolygonRef to)
{
    int32_t* head = GetLinkHead(from);
    if (head == nullptr)
        return;
    // Here at points to the place that holds the index, either the head or the previous link's
    // next, so the first link is taken out in the same way as a later one.
    for (int32_t* at = head; *at != kNullLink; at = &m_Links[size_t(*at)].next)
    {
        const int32_t index = *at;
        NavMeshLink& link = m_Links[size_t(index)];
        if (link.target != to)
            continue;
        // For an off-mesh link, edge tells which of its two ends the link belongs to, and that end
        // must forget its polygon as well.
        if (GetPolygonRefKind(from) == kPolygonKindOffMeshLink)
            m_OffMeshLinks[DecodePolygonRef(from).polygonIndex].ends[link.edge & 1].connectedRef = 0;
        *at = link.next;
        // Must come after the list has been closed around the link, because it overwrites
        // link.next.
        FreeLink(index);
        return;
    }
}

// Tiles

uint32_t TiledNavMesh::AddTile(uint8_t* data, int32_t dataSize, int32_t tileFlags, int32_t surfaceId,
                               PolygonRef* outTileRef)
{
    // Cleared first, so every refusal below reports no tile.
    if (outTileRef != nullptr)
        *outTileRef = 0;
    const uint32_t checked = CheckNavMeshDataHeader(data, dataSize < 0 ? 0 : size_t(dataSize));
    if (NavStatusFailed(checked))
        return checked;
    // Growing only adds free slots, so a refusal further down leaves a larger pool but no tile in
    // it.
    if (m_FreeTile < 0 && !GrowTiles())
        return kStatusFailure | kStatusOutOfMemory;
    // Receives no size and has to rely on the counts in the header, so it may run only after the
    // header check has passed.
    const uint32_t indices = CheckNavMeshDataIndices(data);
    if (NavStatusFailed(indices))
        return indices;
    const NavMeshHeader* header = reinterpret_cast<const NavMeshHeader*>(data);
    // These pointers lead into data itself. The blob is not copied and has to stay in place until
    // the tile is removed or the mesh cleared.
    const NavMeshTileSections sections = GetNavMeshTileSections(data);
    int32_t* links = nullptr;
    PolygonOutline* outlines = nullptr;
    if (header->polygonCount > 0)
    {
        const size_t count = size_t(header->polygonCount);
        links = static_cast<int32_t*>(LabelAlloc(sizeof(int32_t) * count, 16, kMemAI, 0, __FILE__, __LINE__));
        outlines =
            static_cast<PolygonOutline*>(LabelAlloc(sizeof(PolygonOutline) * count, 16, kMemAI, 0, __FILE__, __LINE__));
        // One allocation may fail while the other succeeds, so both are given back.
        if (links == nullptr || outlines == nullptr)
        {
            LabelFree(links, kMemAI);
            LabelFree(outlines, kMemAI);
            return kStatusFailure | kStatusOutOfMemory;
        }
        std::fill(links, links + count, kNullLink);
        for (size_t p = 0; p < count; ++p)
        {
            const NavMeshPolygon& polygon = sections.polygons[p];
            outlines[p].Set(polygon.vertexCount,
                            [&](int k) -> const Vector3f& { return sections.vertices[polygon.vertices[k]]; });
        }
    }

    // The refusals all lie above. The slot leaves the free list only now, so none of them has to
    // put it back.
    const int32_t tileIndex = m_FreeTile;
    NavMeshTile& tile = m_Tiles[size_t(tileIndex)];
    m_FreeTile = tile.nextFree;
    tile.nextFree = -1;

    // An unknown id gets a new surface with default settings and placement.
    NavMeshSurface& surface = GetOrAddSurface(surfaceId);
    const NavMeshTileMapEntry key{header->tileX, header->tileY, tileIndex};
    auto less = [](const NavMeshTileMapEntry& a, const NavMeshTileMapEntry& b)
    { return a.tileX != b.tileX ? a.tileX < b.tileX : a.tileY < b.tileY; };
    NavMeshTileMapEntry* at = std::lower_bound(surface.tileMap.begin(), surface.tileMap.end(), key, less);
    // A tile already at this coordinate loses its map entry to the new one. It stays in the pool,
    // valid through its reference, but box queries no longer find it.
    if (at != surface.tileMap.end() && at->tileX == key.tileX && at->tileY == key.tileY)
        at->tileIndex = tileIndex;
    else
        surface.tileMap.Insert(size_t(at - surface.tileMap.begin()), key);

    tile.surfaceId = surfaceId;
    tile.header = header;
    tile.polygonLinks = links;
    tile.polygonOutlines = outlines;
    tile.vertices = sections.vertices;
    tile.polygons = sections.polygons;
    tile.detailMeshes = sections.detailMeshes;
    tile.detailVertices = sections.detailVertices;
    tile.detailTriangles = sections.detailTriangles;
    tile.boundsNodes = sections.boundsNodes;
    tile.data = data;
    tile.dataSize = dataSize;
    tile.tileFlags = tileFlags;
    // A placement this close to identity is replaced by the exact one, so hasTransform = 0 and the
    // stored values always agree.
    const bool identity = IsIdentityPlacement(surface.position, surface.rotation);
    tile.hasTransform = identity ? 0 : 1;
    tile.rotation = identity ? Quaternionf::Identity() : surface.rotation;
    tile.position = identity ? Vector3f() : surface.position;
    {
        const MinMaxAABB bounds = GetTileWorldBounds(tile);
        // The bounds only grow: removing a tile does not shrink them, so they can cover more than
        // the tiles present.
        surface.worldBounds.Encapsulate(bounds.m_Min);
        surface.worldBounds.Encapsulate(bounds.m_Max);
    }

    // Needs the slot complete, as it reads the salt, the header, the polygons and the link heads.
    ConnectInternalLinks(tileIndex);
    static const int kNeighbourOffsets[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const float cellSize = surface.settings.cellSize;
    for (int s = 0; s < 4; ++s)
    {
        // Added as unsigned so that a coordinate at the edge of int32_t wraps instead of
        // overflowing.
        const NavMeshTileMapEntry wanted{int32_t(uint32_t(key.tileX) + uint32_t(kNeighbourOffsets[s][0])),
                                         int32_t(uint32_t(key.tileY) + uint32_t(kNeighbourOffsets[s][1])), 0};
        const NavMeshSurface& owner = *FindSurface(surfaceId);
        const NavMeshTileMapEntry* found = std::lower_bound(owner.tileMap.begin(), owner.tileMap.end(), wanted, less);
        if (found == owner.tileMap.end() || found->tileX != wanted.tileX || found->tileY != wanted.tileY)
            continue;
        const int32_t neighbour = found->tileIndex;
        // Sides are numbered in steps of two, and adding 4 modulo 8 gives the opposite one: for s
        // = 3 the new tile links on side 6 and its neighbour on side 2. Both calls are needed
        // because links go one way.
        ConnectExternalLinks(tileIndex, neighbour, s * 2, cellSize);
        ConnectExternalLinks(neighbour, tileIndex, (s * 2 + 4) % 8, cellSize);
    }
    // Comes last, once the tile can be found and linked like any other.
    ReconnectOffMeshLinks(&m_Tiles[size_t(tileIndex)]);
    if (outTileRef != nullptr)
        *outTileRef = GetTileRef(&m_Tiles[size_t(tileIndex)]);
    return kStatusSuccess;
}

void TiledNavMesh::ConnectInternalLinks(int32_t tileIndex)
{
    const PolygonRef base = GetTileRef(&m_Tiles[size_t(tileIndex)]);
    const int count = m_Tiles[size_t(tileIndex)].header->polygonCount;
    for (int p = 0; p < count; ++p)
    {
        const NavMeshPolygon& polygon = m_Tiles[size_t(tileIndex)].polygons[p];
        // Runs backwards because AddLink puts each link at the front, which leaves the finished
        // list in ascending edge order.
        for (int e = polygon.vertexCount - 1; e >= 0; --e)
        {
            // 0 means no neighbour, a code with kPortalFlag belongs to a tile border, and other
            // codes are the polygon index plus one.
            const uint16_t code = polygon.neighbours[e];
            // A polygon is never its own neighbour: such a code makes no link.
            if (code == 0 || (code & kPortalFlag) || code - 1 == p)
                continue;
            AddLink(m_Tiles[size_t(tileIndex)].polygonLinks[p], base | PolygonRef(code - 1), uint8_t(e), kNoPortalSide,
                    0, 0);
        }
    }
}

uint32_t TiledNavMesh::RemoveTile(PolygonRef tileRef, int32_t surfaceId, uint8_t** outData, int32_t* outDataSize)
{
    if (outData != nullptr)
        *outData = nullptr;
    if (outDataSize != nullptr)
        *outDataSize = 0;
    const NavMeshTile* found = GetTileByRef(tileRef);
    if (found == nullptr)
        return kInvalidRef;
    const int32_t tileIndex = int32_t(found - m_Tiles.Data());
    NavMeshSurface& surface = GetOrAddSurface(surfaceId);
    // Goes by coordinate, which the map holds at most once per surface, so the search can stop at
    // the first hit.
    for (size_t i = 0; i < surface.tileMap.Size(); ++i)
    {
        const NavMeshTileMapEntry& entry = surface.tileMap[i];
        if (entry.tileX == found->header->tileX && entry.tileY == found->header->tileY)
        {
            // Only the map entry naming this tile: a newer tile at the same coordinate keeps its own.
            if (entry.tileIndex == tileIndex)
                surface.tileMap.Erase(i);
            break;
        }
    }
    // Both calls need the old header and salt: links back to this tile are found by references
    // that must still be valid. The slot may be reset only after them.
    UnconnectTile(tileIndex);
    DetachOffMeshLinks(tileIndex);

    NavMeshTile& tile = m_Tiles[size_t(tileIndex)];
    // An owned blob is freed, and the outputs stay null and 0; otherwise the caller gets its
    // pointer and size back.
    if (tile.tileFlags & kTileFlagOwnsData)
        LabelFree(tile.data, kMemAI);
    else
    {
        if (outData != nullptr)
            *outData = tile.data;
        if (outDataSize != nullptr)
            *outDataSize = tile.dataSize;
    }
    LabelFree(tile.polygonLinks, kMemAI);
    LabelFree(tile.polygonOutlines, kMemAI);
    // Saved first, because resetting the slot wipes the salt that keeps old references from
    // matching.
    const uint32_t salt = NextSalt(tile.salt);
    tile = NavMeshTile();
    tile.salt = salt;
    // The slot goes to the front of the free list, so the next tile added takes it.
    tile.nextFree = m_FreeTile;
    m_FreeTile = tileIndex;
    return kStatusSuccess;
}

void TiledNavMesh::UnconnectTile(int32_t tileIndex)
{
    const PolygonRef base = GetTileRef(&m_Tiles[size_t(tileIndex)]);
    const int count = m_Tiles[size_t(tileIndex)].header->polygonCount;
    for (int p = 0; p < count; ++p)
    {
        int32_t index = m_Tiles[size_t(tileIndex)].polygonLinks[p];
        while (index != kNullLink)
        {
            // A copy, because unlinking and freeing overwrite links in the pool while this loop
            // still needs target and next.
            const NavMeshLink link = m_Links[size_t(index)];
            // A link from the polygon to itself has no counterpart elsewhere; unlinking it here
            // would free the same link twice.
            if (link.target != (base | PolygonRef(p)))
                UnlinkPolygon(link.target, base | PolygonRef(p));
            FreeLink(index);
            index = link.next;
        }
        m_Tiles[size_t(tileIndex)].polygonLinks[p] = kNullLink;
    }
}

// Cuts the remaining connections between off-mesh links and the ground polygons of this tile,
// including those where only the off-mesh link points to the polygon. UnconnectTile cannot see
// these, as it starts from the polygon's own list.
void TiledNavMesh::DetachOffMeshLinks(int32_t tileIndex)
{
    for (int32_t s = m_FirstOffMeshLink; s >= 0; s = m_OffMeshLinks[size_t(s)].next)
    {
        const PolygonRef linkRef = EncodeOffMeshLinkRef(uint32_t(m_OffMeshLinks[size_t(s)].salt), uint32_t(s));
        int32_t index = m_OffMeshLinks[size_t(s)].firstLink;
        while (index != kNullLink)
        {
            const NavMeshLink link = m_Links[size_t(index)];
            // Read on before unlinking, which puts the current link on the free list.
            index = link.next;
            // The kind has to be tested too, because the tile field of an off-mesh reference does
            // not name a tile.
            if (DecodePolygonRef(link.target).tileIndex == uint32_t(tileIndex) &&
                GetPolygonRefKind(link.target) == kPolygonKindGround)
            {
                UnlinkPolygon(link.target, linkRef);
                UnlinkPolygon(linkRef, link.target);
            }
        }
    }
}

// Look-ups

PolygonRef TiledNavMesh::GetTileRef(const NavMeshTile* tile) const
{
    if (tile == nullptr)
        return 0;
    // The index comes from the tile's address, so it must be an element of the pool. Polygon index
    // 0 makes this the base to which a polygon index is added with OR.
    return EncodePolygonRef(tile->salt, uint32_t(tile - m_Tiles.Data()), 0);
}

const NavMeshLink* TiledNavMesh::GetFirstLink(PolygonRef ref) const
{
    // The cast is there to share GetLinkHead, which changes nothing. An invalid reference gives
    // null, so a loop over its links simply does not run.
    int32_t* head = const_cast<TiledNavMesh*>(this)->GetLinkHead(ref);
    return head == nullptr ? nullptr : GetLink(*head);
}

void TiledNavMesh::GetPolygonFlagsAndArea(PolygonRef ref, uint32_t* outFlags, uint8_t* outArea) const
{
    // Cleared before the check, so an invalid reference gives 0 for both. GetPolygonFlags and
    // GetPolygonArea depend on this, as they pass uninitialised variables.
    if (outFlags != nullptr)
        *outFlags = 0;
    if (outArea != nullptr)
        *outArea = 0;
    if (!IsValidPolygonRef(ref))
        return;
    uint32_t flags;
    uint8_t area;
    if (GetPolygonRefKind(ref) == kPolygonKindOffMeshLink)
    {
        const OffMeshLinkSlot& slot = m_OffMeshLinks[DecodePolygonRef(ref).polygonIndex];
        flags = slot.flags;
        area = slot.area;
    }
    else
    {
        const NavMeshTile* tile;
        const NavMeshPolygon* polygon;
        // The unchecked look-up is enough here, since the reference was found valid above.
        GetTileAndPolygonByRefUnchecked(ref, tile, polygon);
        flags = polygon->flags;
        area = polygon->area;
    }
    if (outFlags != nullptr)
        *outFlags = flags;
    if (outArea != nullptr)
        *outArea = area;
}

uint32_t TiledNavMesh::GetPolygonFlags(PolygonRef ref) const
{
    uint32_t flags;
    GetPolygonFlagsAndArea(ref, &flags, nullptr);
    return flags;
}

uint8_t TiledNavMesh::GetPolygonArea(PolygonRef ref) const
{
    uint8_t area;
    GetPolygonFlagsAndArea(ref, nullptr, &area);
    return area;
}

int TiledNavMesh::GetPolygonGeometry(PolygonRef ref, Vector3f* outVertices, PolygonRef* outNeighbours,
                                     int neighboursPerEdge) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (GetPolygonRefKind(ref) != kPolygonKindGround || NavStatusFailed(GetTileAndPolygonByRef(ref, tile, polygon)))
        return 0;
    const int count = polygon->vertexCount;
    // The caller must provide room for all corners of the polygon, as no capacity is passed in.
    for (int i = 0; i < count; ++i)
        outVertices[i] = tile->vertices[polygon->vertices[i]];
    if (outNeighbours == nullptr)
        return count;
    // One row per edge: a quad with 4 neighbours per edge needs 16 entries, and those of edge 2
    // are 8 to 11. Zeros mark the free places, which the search below relies on.
    std::fill(outNeighbours, outNeighbours + count * neighboursPerEdge, PolygonRef(0));
    for (const NavMeshLink* link = GetFirstLink(ref); link != nullptr; link = GetNextLink(link))
    {
        if (GetPolygonRefKind(link->target) != kPolygonKindGround || link->edge >= count)
            continue;
        PolygonRef* row = outNeighbours + link->edge * neighboursPerEdge;
        // Takes the first free place in the row; once it is full, further neighbours on that edge
        // are left out.
        for (int k = 0; k < neighboursPerEdge; ++k)
        {
            if (row[k] == 0)
            {
                row[k] = link->target;
                break;
            }
        }
    }
    return count;
}

// Box queries

void TiledNavMesh::QueryPolygons(int32_t agentTypeId, const Vector3f& center, const Vector3f& extents,
                                 PolygonQueryCallback& callback) const
{
    // The extents are half sizes, measured from the centre to each side.
    const MinMaxAABB query(center - extents, center + extents);
    for (const NavMeshSurface& surface : m_Surfaces)
    {
        if (agentTypeId != -1 && surface.settings.agentTypeID != agentTypeId)
            continue;
        // Clipping the query to the surface's bounds keeps the range of tile coordinates small
        // even for a huge box.
        MinMaxAABB overlap;
        if (!query.Intersects(surface.worldBounds, overlap))
            continue;
        AABB local;
        // The box is turned into the surface's space and enclosed again, so on a rotated surface
        // it may grow and report polygons just outside the query.
        InverseTransformAABBRotationTranslation(overlap.ToAABB(), surface.position, surface.rotation, local);
        // The side of a tile in world units: cells of 0.25 with 64 to a tile give 16, so x = 20
        // falls into tile 1.
        const float size = surface.settings.cellSize * float(surface.settings.tileSize);
        const Vector3f lo = local.GetMin(), hi = local.GetMax();
        const int32_t x0 = TileCoordinate(lo.x, size), x1 = TileCoordinate(hi.x, size);
        const int32_t y0 = TileCoordinate(lo.z, size), y1 = TileCoordinate(hi.z, size);
        // The tile map is in x-major order, so walking it visits the range in that order too.
        for (const NavMeshTileMapEntry& entry : surface.tileMap)
        {
            if (entry.tileX < x0 || entry.tileX > x1 || entry.tileY < y0 || entry.tileY > y1)
                continue;
            // The box is already in the surface's space, the same one the tile's vertices use, so
            // the tile's placement is not applied again.
            QueryPolygonsInTile(&m_Tiles[size_t(entry.tileIndex)], local.m_Center, local.m_Extent, callback);
        }
    }
}

void TiledNavMesh::QueryPolygonsInTile(const NavMeshTile* tile, const Vector3f& center, const Vector3f& extents,
                                       PolygonQueryCallback& callback) const
{
    PolygonBatch batch(tile, callback, GetTileRef(tile));
    const NavMeshHeader& h = *tile->header;
    const Vector3f qmin = center - extents, qmax = center + extents;
    if (tile->boundsNodes != nullptr)
    {
        uint32_t bmin[3], bmax[3];
        for (int a = 0; a < 3; ++a)
        {
            // Clamping to the tile's bounds first gives an offset that is not negative, as the
            // unsigned node coordinates require.
            const float lo = std::clamp(qmin[a], h.boundsMin[a], h.boundsMax[a]) - h.boundsMin[a];
            const float hi = std::clamp(qmax[a], h.boundsMin[a], h.boundsMax[a]) - h.boundsMin[a];
            // The lower bound is rounded down to an even number and the upper one up to an odd
            // number, so quantising can only widen the box: 7.9 becomes 6 as a minimum and 9 as a
            // maximum.
            bmin[a] = Quantize(lo * h.boundsQuantization) & 0xFFFEu;
            bmax[a] = Quantize(hi * h.boundsQuantization + 1.0f) | 1u;
        }
        const int end = h.boundsNodeCount - 1;
        for (int i = 0; i < end;)
        {
            const NavMeshBoundsNode& node = tile->boundsNodes[i];
            bool overlap = true;
            for (int a = 0; a < 3; ++a)
                overlap = overlap && node.min[a] <= bmax[a] && node.max[a] >= bmin[a];
            if (overlap && node.index >= 0)
                batch.Add(node.index);
            // Nodes are stored with each parent before its subtree. A hit or a leaf moves on to
            // the next node, while a missed inner node skips its whole subtree: index -5 at node 2
            // leads to node 7. As that index is negative, each step moves forward.
            i += (overlap || node.index >= 0) ? 1 : -node.index;
        }
    }
    else
    {
        // Without a tree every polygon is tested against the box around its corners, so the result
        // is free of quantisation.
        for (int p = 0; p < h.polygonCount; ++p)
        {
            const NavMeshPolygon& polygon = tile->polygons[p];
            MinMaxAABB box;
            for (int v = 0; v < polygon.vertexCount; ++v)
                box.Encapsulate(tile->vertices[polygon.vertices[v]]);
            if (box.Overlaps(MinMaxAABB(qmin, qmax)))
                batch.Add(p);
        }
    }
    // Hands over the last, partly filled batch; without it up to 31 polygons would be lost.
    batch.Flush();
}

PolygonRef TiledNavMesh::FindNearestPolygonOnDetail(int32_t agentTypeId, const Vector3f& center,
                                                    const Vector3f& extents, Vector3f& outNearest) const
{
    auto onDetail = [](const NavMeshTile& tile, int index, const Vector3f& local, Vector3f& point)
    {
        // The distance is taken to the detail surface rather than to the flat polygon. Returning
        // true accepts every polygon as a candidate.
        point = ClosestPointOnDetailTriangles(tile, index, local);
        return true;
    };
    // One callback object serves the whole query, so the best polygon is kept across tiles and
    // surfaces.
    NearestPolygonCallback<decltype(onDetail)> nearest(onDetail, center);
    QueryPolygons(agentTypeId, center, extents, nearest);
    // With nothing in range the result is 0 and outNearest keeps its old value.
    if (nearest.best != 0)
        outNearest = nearest.bestPoint;
    return nearest.best;
}

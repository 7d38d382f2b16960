/*
 * Builds the geometry of a sprite drawn at a size other than its own, as a render mesh and as
 * collider outlines. Both start by dividing the sprite by its borders into at most nine cells and
 * then ask, cell by cell, how many tiles fit and how large they are. The mesh path counts its
 * vertices first, sizes the buffers, and fills them in a job. The collider path cuts the source
 * outlines along the border lines, places the pieces into the tiles in parallel, and gathers the
 * results in a completion step. Each job owns its data block and frees it at its end, so the
 * caller waits on the fence before using the result.
 */
#include "Runtime/Rendering/Sprites/SpriteTiling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Geometry/PathCollection2D.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Sprites/Sprite.h"

namespace
{
constexpr uint32_t kTilingChannels = (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0);
// Both limits are compared with a strict less-than, so a mesh has at most 65534 vertices and its
// highest index, 65533, fits in 16 bits.
constexpr uint32_t kMaxTilingVertices = 65535;
constexpr uint32_t kMaxTilingIndices = 65535 * 3;

// One column or row of the 3 by 3 grid. The index is its original place (0 to 2), kept because
// dropped lines would otherwise shift the numbering of those after them.
struct TilingLine
{
    float sourceStart, sourceSize, destinationStart, destinationSize;
    int index;
};

// Keeps the lines of positive source and destination size, with their running starts.
int LayOutLines(const float (&sourceSizes)[3], const float (&destinationSizes)[3], float sign, TilingLine* out)
{
    // Source sizes 1, 2, 1 with destination sizes 1, 8, 1 and a positive sign give source starts
    // 0, 1, 3 and destination starts 0, 1, 9.
    float source = 0, destination = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i)
    {
        // Lines without extent are dropped here, which also protects GetSpriteTileCount, where the
        // source size is a divisor.
        const float s = sourceSizes[i], d = destinationSizes[i];
        if (s <= 0 || d <= 0)
        {
            source += std::max(s, 0.0f);
            destination += std::max(d, 0.0f);
            continue;
        }
        out[count++] = {source, s, destination, d, i};
        source += s;
        destination += sign * d;
    }
    return count;
}

// Round to nearest (ties to even), then down when that overshoots: the floor.
float FloorAfterRound(float r)
{
    // 3.5 rounds to 4, which overshoots, so the result is 3; 2.5 rounds to 2 and stays.
    float n = std::nearbyint(r);
    if (n > r)
        n -= 1;
    return n;
}

// Round to nearest (ties to even), then up when that falls short: the ceiling.
float CeilAfterRound(float r)
{
    // 2.5 rounds to 2, which falls short, so the result is 3. A whole number comes back unchanged,
    // so adaptive counts can go through here too.
    float n = std::nearbyint(r);
    if (n < r)
        n += 1;
    return n;
}

// Everything the job needs, held by value because the caller's locals are gone when it runs. The
// mesh pointer is the exception: it carries a reference that the job releases.
struct SpriteTilingJobData
{
    Vector4f outerUV;
    Vector4f threshold;
    Vector4f spriteSize;
    MeshSharedState* mesh;
    int drawMode;
    int cellCount;
    uint8_t adaptive;
    SpriteTilingCell cells[kMaxSpriteTilingCells];
    uint32_t vertexCapacity;
    uint32_t indexCapacity;
};

// Writes one vertex through byte pointers and strides, so it works whether the two channels are
// interleaved or separate. The index is widened before the multiplication to keep the offset from
// overflowing 32 bits.
void WriteVertex(uint8_t* positions, uint32_t positionStride, uint8_t* uvs, uint32_t uvStride, uint32_t index, float x,
                 float y, float u, float v)
{
    const Vector3f p(x, y, 0);
    const Vector2f t(u, v);
    memcpy(positions + size_t(index) * positionStride, &p, sizeof(p));
    memcpy(uvs + size_t(index) * uvStride, &t, sizeof(t));
}

// Leaves the mesh with exactly one triangle list that starts at the first index, whatever
// submeshes it had before.
void SetSingleSubMesh(MeshSharedState& mesh, uint32_t indexCount, uint32_t vertexCount)
{
    SubMesh subMesh;
    subMesh.firstByte = 0;
    subMesh.indexCount = indexCount;
    subMesh.topology = kPrimitiveTriangles;
    subMesh.firstVertex = 0;
    subMesh.vertexCount = vertexCount;
    subMesh.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    mesh.subMeshes.Clear();
    mesh.subMeshes.PushBack(subMesh);
}

// Fills the buffers that GenerateSpriteTiledMesh has already sized, one quad for each tile, cell
// after cell. If a channel pointer is null no cell is processed and the submesh ends up with zero
// indices.
void SpriteTiledMeshJob(void* userData)
{
    SpriteTilingJobData* data = static_cast<SpriteTilingJobData*>(userData);
    MeshSharedState& mesh = *data->mesh;
    VertexData& vertices = mesh.vertexData;
    uint8_t* positions = vertices.GetChannelPointer(kShaderChannelPosition);
    uint8_t* uvs = vertices.GetChannelPointer(kShaderChannelTexCoord0);
    const uint32_t positionStride = vertices.GetChannelStride(kShaderChannelPosition);
    const uint32_t uvStride = vertices.GetChannelStride(kShaderChannelTexCoord0);
    uint16_t* indices = reinterpret_cast<uint16_t*>(mesh.indexBuffer.Data());
    const Vector4f& uv = data->outerUV;
    const float uRange = uv.z - uv.x, vRange = uv.w - uv.y;
    const bool adaptive = data->adaptive != 0;
    uint32_t vertexCount = 0, indexCount = 0;
    for (int c = 0; c < data->cellCount && positions != nullptr && uvs != nullptr; ++c)
    {
        const SpriteTilingCell& cell = data->cells[c];
        Vector2f tile, counts;
        // The same function with the same inputs produced the capacities, so the tile numbers here
        // agree with what was allocated.
        GetSpriteTileCount(cell, data->drawMode, adaptive, data->threshold.x, tile, counts);
        const uint32_t tiles = uint32_t(CeilAfterRound(counts.x) * CeilAfterRound(counts.y));
        // Checked for the whole cell before its first write, so a cell is written completely or
        // not at all.
        if (vertexCount + 4 * tiles > data->vertexCapacity || indexCount + 6 * tiles > data->indexCapacity)
        {
            ErrorString(FormatString("Only allocated %d,%d but needs %d, %d for Sprite tiling generation",
                                     int(data->vertexCapacity), int(data->indexCapacity), int(vertexCount + 4 * tiles),
                                     int(indexCount + 6 * tiles))
                            .CStr());
            break;
        }
        // The cell's source rectangle as a share of the sprite, mapped into the outer texture
        // rectangle. With a u range of 0 to 1 and a sprite 4 units wide, a cell from 1 to 3 gets
        // 0.25 to 0.75.
        const float cu0 = uv.x + cell.sourceMin.x / data->spriteSize.x * uRange;
        const float cv0 = uv.y + cell.sourceMin.y / data->spriteSize.y * vRange;
        const float cu1 = uv.x + (cell.sourceMin.x + cell.sourceSize.x) / data->spriteSize.x * uRange;
        const float cv1 = uv.y + (cell.sourceMin.y + cell.sourceSize.y) / data->spriteSize.y * vRange;
        for (int r = 0; float(r) < counts.y; ++r)
        {
            // The part of this row that is shown. With 2.5 rows the third has f = 0.5, so its quad
            // and its texture range both end halfway and the picture is cut, not squeezed.
            // Adaptive counts are whole, so f is set to 1.
            float f = counts.y - float(r);
            if (f > 1 || adaptive)
                f = 1;
            const float vF = (1 - f) * cv0 + f * cv1;
            for (int col = 0; float(col) < counts.x; ++col)
            {
                // The same cut for the last column.
                float rr = counts.x - float(col);
                if (rr > 1 || adaptive)
                    rr = 1;
                const float uR = (1 - rr) * cu0 + rr * cu1;
                const float x0 = cell.destinationMin.x + float(col) * tile.x;
                const float x1 = cell.destinationMin.x + (float(col) + rr) * tile.x;
                const float y0 = cell.destinationMin.y + float(r) * tile.y;
                const float y1 = cell.destinationMin.y + (float(r) + f) * tile.y;
                const uint32_t base = vertexCount;
                WriteVertex(positions, positionStride, uvs, uvStride, base + 0, x0, y0, cu0, cv0);
                WriteVertex(positions, positionStride, uvs, uvStride, base + 1, x1, y0, uR, cv0);
                WriteVertex(positions, positionStride, uvs, uvStride, base + 2, x1, y1, uR, vF);
                WriteVertex(positions, positionStride, uvs, uvStride, base + 3, x0, y1, cu0, vF);
                // Both triangles run clockwise with y up, the same winding as the fallback quad in
                // GenerateSpriteTiledMesh.
                const uint16_t quad[6] = {uint16_t(base), uint16_t(base + 2), uint16_t(base + 1),
                                          uint16_t(base), uint16_t(base + 3), uint16_t(base + 2)};
                memcpy(indices + indexCount, quad, sizeof(quad));
                vertexCount += 4;
                indexCount += 6;
            }
        }
    }
    // Never more than was written (the capacity error stops early).
    SetSingleSubMesh(mesh, indexCount, vertexCount);
    // The reference goes last, after the final write to the mesh, because this may be the one
    // keeping it alive.
    data->mesh->Release();
    DeleteLabelledObject(data, kMemTempJobAlloc);
}
} // namespace

// Writes one cell for each pair of remaining column and row, bottom row first, and returns their
// number. The array needs room for nine. Border, origin and both sizes have to be in the same
// units.
int ComputeSpriteTilingCells(const Vector4f& border, const Vector2f& origin, const Vector2f& size,
                             const Vector2f& spriteSize, SpriteTilingCell* cells)
{
    const float L = border.x, B = border.y, R = border.z, T = border.w;
    const Vector2f a(std::fabs(size.x), std::fabs(size.y));
    const Vector2f sign(size.x < 0 ? -1.0f : 1.0f, size.y < 0 ? -1.0f : 1.0f);
    // When the target is smaller than its two borders together, they shrink in proportion. Borders
    // 1 and 3 at width 2 give a factor of 0.5 and widths 0.5 and 1.5; the middle gets 2 - 1 - 3 =
    // -2 and is dropped. With no borders the comparison is false, so there is no division by zero.
    const float kx = a.x < L + R ? a.x / (L + R) : 1.0f;
    const float ky = a.y < B + T ? a.y / (B + T) : 1.0f;
    const float columnSources[3] = {L, spriteSize.x - L - R, R};
    const float columnDestinations[3] = {L * kx, a.x - L - R, R * kx};
    const float rowSources[3] = {B, spriteSize.y - B - T, T};
    const float rowDestinations[3] = {B * ky, a.y - B - T, T * ky};
    TilingLine columns[3], rows[3];
    const int columnCount = LayOutLines(columnSources, columnDestinations, sign.x, columns);
    const int rowCount = LayOutLines(rowSources, rowDestinations, sign.y, rows);
    int count = 0;
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c)
        {
            SpriteTilingCell& cell = cells[count++];
            // Numbers the cell by its place in the full grid: 0 is bottom left, 4 the centre, 8
            // top right. The collider code uses the same numbering to find the outlines of a cell.
            cell.id = 3 * rows[r].index + columns[c].index;
            cell.sourceMin = Vector2f(columns[c].sourceStart, rows[r].sourceStart);
            cell.sourceSize = Vector2f(columns[c].sourceSize, rows[r].sourceSize);
            cell.destinationSize = Vector2f(columns[c].destinationSize, rows[r].destinationSize);
            // For a negative size the lines run backwards from the origin, so the cell's own size
            // is subtracted to reach its lower corner. With size -10, origin 5 and borders of 1,
            // the first column gets 5 + 0 - 1 = 4 and covers 4 to 5.
            cell.destinationMin =
                Vector2f(origin.x + columns[c].destinationStart - (size.x < 0 ? cell.destinationSize.x : 0.0f),
                         origin.y + rows[r].destinationStart - (size.y < 0 ? cell.destinationSize.y : 0.0f));
        }
    return count;
}

// Tells how a cell is filled: tile size and tiles per axis. Outside tiled mode the answer is one
// tile stretched over the cell. Shared by counting, the mesh job and the collider job, so all
// three agree on the layout.
void GetSpriteTileCount(const SpriteTilingCell& cell, int drawMode, bool adaptive, float threshold, Vector2f& tileSize,
                        Vector2f& tileCount)
{
    if (drawMode != kSpriteDrawModeTiled)
    {
        tileSize = cell.destinationSize;
        tileCount = Vector2f(1, 1);
        return;
    }
    const Vector2f ratio(cell.destinationSize.x / cell.sourceSize.x, cell.destinationSize.y / cell.sourceSize.y);
    if (!adaptive)
    {
        // Tiles keep their source size and the count may be fractional: 5 units filled with a 2
        // unit slice give 2.5, and the callers cut the last tile.
        tileSize = cell.sourceSize;
        tileCount = ratio;
        return;
    }
    float counts[2];
    const float ratios[2] = {ratio.x, ratio.y};
    const float sources[2] = {cell.sourceSize.x, cell.sourceSize.y};
    for (int axis = 0; axis < 2; ++axis)
    {
        // Adaptive tiling uses whole tiles. A 2 unit slice over 5 units has ratio 2.5 and n = 2.
        // With threshold 0.2 the test 0.4 < 0.5 holds and n becomes 3; with 0.3 the test 0.6 < 0.5
        // fails and n stays 2.
        float n = FloorAfterRound(ratios[axis]);
        // The threshold is scaled by the slice's size in local units.
        if (threshold * sources[axis] < ratios[axis] - n)
            n += 1;
        // At least one tile remains, which keeps the divisions below from dividing by zero when
        // the cell is smaller than its slice.
        counts[axis] = std::max(n, 1.0f);
    }
    tileCount = Vector2f(counts[0], counts[1]);
    // The tiles are resized to fill the cell exactly: 3 tiles over 5 units are about 1.67 wide, 2
    // tiles are 2.5.
    tileSize = Vector2f(cell.destinationSize.x / counts[0], cell.destinationSize.y / counts[1]);
}

// Totals four vertices and six indices for each tile, without building anything. The mesh buffers
// are sized from these totals.
void CountSpriteTilingGeometry(float threshold, int drawMode, bool adaptive, const SpriteTilingCell* cells,
                               int cellCount, uint32_t& vertexCount, uint32_t& indexCount)
{
    uint64_t vertices = 0, indices = 0;
    for (int i = 0; i < cellCount; ++i)
    {
        uint64_t tiles = 1;
        if (drawMode == kSpriteDrawModeTiled)
        {
            Vector2f size, counts;
            GetSpriteTileCount(cells[i], drawMode, adaptive, threshold, size, counts);
            // A cut tile needs a full quad, so fractional counts are rounded up: 2.5 by 1.2 tiles
            // take 3 * 2 = 6 quads.
            const double cx = adaptive ? counts.x : CeilAfterRound(counts.x);
            const double cy = adaptive ? counts.y : CeilAfterRound(counts.y);
            // The product is formed in double and capped, because converting a value beyond the
            // range of uint64_t is undefined. The cap also keeps the sums over nine cells far from
            // overflow.
            tiles = uint64_t(std::min(cx * cy, 1e12));
        }
        vertices += 4 * tiles;
        indices += 6 * tiles;
    }
    // Clamped and not truncated: a total of 2^32 + 4 would otherwise wrap to 4 and pass the size
    // limit.
    vertexCount = uint32_t(std::min<uint64_t>(vertices, 0xFFFFFFFFu));
    indexCount = uint32_t(std::min<uint64_t>(indices, 0xFFFFFFFFu));
}

// Returns true when a job was submitted; the mesh may then be read only after the fence completes.
// On false the mesh is already complete as a single quad and the fence was not used. Either way
// one reference to the mesh is consumed, so a caller that keeps using it needs its own.
bool GenerateSpriteTiledMesh(JobGroupHandle& fence, MeshSharedState* mesh, const Vector2f& size, int drawMode,
                             bool adaptive, float threshold, const Sprite& sprite)
{
    const float ppu = sprite.GetPixelsToUnits();
    const Vector4f& b = sprite.GetBorder();
    // Borders are stored in pixels and the sizes here are in local units: 16 pixels at 100 pixels
    // per unit become 0.16.
    const Vector4f border(b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu);
    const Vector2f spriteSize = sprite.GetSizeInUnits();
    const Vector2f& pivot = sprite.GetPivot();
    // Places the pivot at local zero. Size 10 with pivot 0.5 starts at -5; size -10 starts at 5
    // and the cells run down from there.
    const Vector2f origin(-pivot.x * size.x, -pivot.y * size.y);
    const Vector4f uv = sprite.GetOuterUV();

    SpriteTilingCell cells[kMaxSpriteTilingCells];
    const int cellCount = ComputeSpriteTilingCells(border, origin, size, spriteSize, cells);
    uint32_t vertexCount = 0, indexCount = 0;
    CountSpriteTilingGeometry(threshold, drawMode, adaptive, cells, cellCount, vertexCount, indexCount);

    // Too much geometry for 16-bit indices goes to the error below and then the quad. No geometry
    // at all, or a failed allocation of the job data, leads to the quad without a message.
    if (vertexCount > 0 && vertexCount < kMaxTilingVertices && indexCount > 0 && indexCount < kMaxTilingIndices)
    {
        SpriteTilingJobData* data = NewLabelledObject<SpriteTilingJobData>(kMemTempJobAlloc);
        if (data != nullptr)
        {
            data->outerUV = uv;
            data->threshold = Vector4f(threshold, threshold, threshold, threshold);
            data->spriteSize = Vector4f(spriteSize.x, spriteSize.y, 0, 0);
            data->mesh = mesh;
            data->drawMode = drawMode;
            data->cellCount = cellCount;
            data->adaptive = adaptive ? 1 : 0;
            // Only the used cells are copied, and the job reads no further than cellCount.
            std::copy_n(cells, cellCount, data->cells);
            data->vertexCapacity = vertexCount;
            data->indexCapacity = indexCount;
            mesh->vertexData.Resize(vertexCount, kTilingChannels, ~kTilingChannels, GetSingleStreamMasks(),
                                    GetDefaultChannelFormats());
            mesh->indexBuffer.Resize(size_t(indexCount) * 2);
            // Both buffers have their final size before this call, because the job writes through
            // raw pointers and does not resize them. From here on the data block and the mesh
            // reference belong to the job.
            SubmitJob(fence, &SpriteTiledMeshJob, data);
            return true;
        }
    }
    else if (vertexCount != 0 && indexCount != 0)
        ErrorString(FormatString("Cannot generate 9 slice most likely because the size is too big. Requires %d "
                                 "vertices and %d indices",
                                 int(vertexCount), int(indexCount))
                        .CStr());

    // One quad over the whole rectangle.
    mesh->vertexData.Resize(4, kTilingChannels, ~kTilingChannels, GetSingleStreamMasks(), GetDefaultChannelFormats());
    mesh->indexBuffer.Resize(12);
    uint8_t* positions = mesh->vertexData.GetChannelPointer(kShaderChannelPosition);
    uint8_t* uvs = mesh->vertexData.GetChannelPointer(kShaderChannelTexCoord0);
    if (positions != nullptr && uvs != nullptr)
    {
        const uint32_t ps = mesh->vertexData.GetChannelStride(kShaderChannelPosition);
        const uint32_t us = mesh->vertexData.GetChannelStride(kShaderChannelTexCoord0);
        // The corners go round from lower left over upper left, so their order differs from the
        // job's quads and the index pattern below differs with it. The winding comes out the same.
        WriteVertex(positions, ps, uvs, us, 0, origin.x, origin.y, uv.x, uv.y);
        WriteVertex(positions, ps, uvs, us, 1, origin.x, origin.y + size.y, uv.x, uv.w);
        WriteVertex(positions, ps, uvs, us, 2, origin.x + size.x, origin.y + size.y, uv.z, uv.w);
        WriteVertex(positions, ps, uvs, us, 3, origin.x + size.x, origin.y, uv.z, uv.y);
    }
    const uint16_t quad[6] = {0, 1, 3, 1, 2, 3};
    memcpy(mesh->indexBuffer.Data(), quad, sizeof(quad));
    SetSingleSubMesh(*mesh, 6, 4);
    // Gives back the reference the job would have released.
    mesh->Release();
    return false;
}

// Sizes, border, pivot and modes must match exactly; only the threshold has a tolerance, so
// rounding noise in it does not count as a change.
bool SpriteTilingPropertiesEqual(const SpriteTilingProperty& a, const SpriteTilingProperty& b)
{
    return a.border == b.border && a.pivot == b.pivot && a.oldSize == b.oldSize && a.newSize == b.newSize &&
           a.drawMode == b.drawMode && a.adaptiveTiling == b.adaptiveTiling &&
           std::fabs(a.adaptiveTilingThreshold - b.adaptiveTilingThreshold) <= 1e-6f;
}

namespace
{
using Path = std::vector<Vector2f>;

// The source paths cut into the nine regions of the sprite's 9-slice grid,
// each point relative to its region's lower-left corner.
struct ColliderRegions
{
    // Indexed by region number, which is the id of the matching tiling cell. A region may hold
    // several paths, at most one from each source path.
    std::vector<Path> paths[kMaxSpriteTilingCells];
};

// Shared by the parallel iterations. They only read the inputs, and each writes only the output
// list of its own index, so no lock is needed. ColliderCompletion deletes the block.
struct ColliderJobData
{
    ColliderRegions regions;
    SpriteTilingCell cells[kMaxSpriteTilingCells];
    int cellCount = 0;
    int drawMode = 0;
    bool adaptive = false;
    float threshold = 0;
    bool mirrorX = false, mirrorY = false;
    float mergeDistance = 0;
    int minimumPoints = 0;
    std::vector<Path> output[kMaxSpriteTilingCells];
    PathCollection2D* destination = nullptr;
};

struct Grid
{
    float lines[2][2]; // x: left, right line; y: bottom, top line
    float origin[2];   // the sprite rectangle's lower-left corner

    // A value on a line belongs to the band above it. With lines at -1 and 1, the value 1 gives
    // band 2, -1 gives band 1 and -1.5 gives band 0.
    int Band(int axis, float v) const { return v >= lines[axis][1] ? 2 : (v >= lines[axis][0] ? 1 : 0); }
    float BandStart(int axis, int band) const
    {
        // A band whose line is absent starts at the sprite's edge.
        return band == 0 || !std::isfinite(lines[axis][band - 1]) ? origin[axis] : lines[axis][band - 1];
    }
    int RegionOf(const Vector2f& p) const { return 3 * Band(1, p.y) + Band(0, p.x); }
    // Moves a point into the coordinates of its region, the form ColliderCellIteration expects.
    // With band 2 starting at 1, x = 1.5 becomes 0.5.
    Vector2f Local(const Vector2f& p, int region) const
    {
        return Vector2f(p.x - BandStart(0, region % 3), p.y - BandStart(1, region / 3));
    }
};

// Skips a point within 1e-5 of the last one or the first one. The first matters because paths are
// closed, and a repeated start would add an edge of no length.
void AppendMerged(Path& path, const Vector2f& p)
{
    auto close = [&](const Vector2f& q)
    {
        const float dx = q.x - p.x, dy = q.y - p.y;
        return dx * dx + dy * dy <= 1e-10f;
    };
    if (!path.empty() && (close(path.back()) || close(path.front())))
        return;
    path.push_back(p);
}

// Walks the closed outline edge by edge and deals its points out to the regions they lie in,
// adding a point on both sides wherever an edge crosses a grid line. Parts of one outline that
// enter the same region separately are joined into one path there.
void SplitPath(const Grid& grid, const PathCollection2D::Path& source, ColliderRegions& regions)
{
    Path current[kMaxSpriteTilingCells];
    const size_t n = source.Size();
    for (size_t i = 0; i < n; ++i)
    {
        // The modulo joins the last point to the first, so the closing edge is cut like the
        // others.
        const Vector2f a = source[i], b = source[(i + 1) % n];
        const int ra = grid.RegionOf(a), rb = grid.RegionOf(b);
        AppendMerged(current[ra], grid.Local(a, ra));
        if (ra == rb)
            continue;
        // Crossings with the grid lines between the two points, in order along the edge.
        struct Crossing
        {
            float t;
            Vector2f point;
            int axis;
        };
        std::vector<Crossing> crossings;
        for (int axis = 0; axis < 2; ++axis)
            for (float line : grid.lines[axis])
            {
                if (!std::isfinite(line))
                    continue;
                const float av = axis == 0 ? a.x : a.y, bv = axis == 0 ? b.x : b.y;
                // An edge crosses when its ends lie on different sides, with a point on the line
                // counted as the upper side, as in Grid::Band. Edges along the line are passed
                // over.
                if ((av < line) == (bv < line) || av == bv)
                    continue;
                const float t = (line - av) / (bv - av);
                const Vector2f p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
                // The coordinate on the crossed axis is set to the line itself, not the
                // interpolated value. Rounding could otherwise put the point just off the line,
                // and the comparison that picks the two bands would go wrong.
                crossings.push_back({t, axis == 0 ? Vector2f(line, p.y) : Vector2f(p.x, line), axis});
            }
        // An edge can cross up to four lines, and they were collected axis by axis. Sorting by t
        // restores the order of travel, which the regions need to keep their outlines in sequence.
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.t < r.t; });
        for (const Crossing& c : crossings)
        {
            // The point belongs to both regions the line bounds.
            const int other = 1 - c.axis;
            const float value = c.axis == 0 ? c.point.x : c.point.y;
            const int otherBand = grid.Band(other, c.axis == 0 ? c.point.y : c.point.x);
            // A point on the second line separates bands 1 and 2, one on the first line bands 0
            // and 1.
            const int high = value >= grid.lines[c.axis][1] ? 2 : 1;
            for (int band : {high - 1, high})
            {
                const int region = c.axis == 0 ? 3 * otherBand + band : 3 * band + otherBand;
                AppendMerged(current[region], grid.Local(c.point, region));
            }
        }
    }
    // A single point makes no edge and is dropped. Two-point pieces are kept and left to the
    // minimum point count later.
    for (int r = 0; r < kMaxSpriteTilingCells; ++r)
        if (current[r].size() > 1)
            regions.paths[r].push_back(std::move(current[r]));
}

// Compares with every point already in the path, unlike AppendMerged, and uses the caller's
// distance. A distance of 0 still drops exact repeats.
void AppendIfApart(Path& path, const Vector2f& p, float mergeDistance)
{
    for (const Vector2f& q : path)
        if ((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) <= mergeDistance * mergeDistance)
            return;
    path.push_back(p);
}

// Handles one cell: its source pieces are placed once into every tile of the cell. Index is the
// position in the cell list, while cell.id names the region, and the two differ when lines of the
// grid were dropped.
void ColliderCellIteration(void* userData, unsigned index)
{
    ColliderJobData& data = *static_cast<ColliderJobData*>(userData);
    const SpriteTilingCell& cell = data.cells[index];
    const std::vector<Path>& sources = data.regions.paths[cell.id];
    if (sources.empty())
        return;
    Vector2f tile, counts;
    GetSpriteTileCount(cell, data.drawMode, data.adaptive, data.threshold, tile, counts);
    // Stretch of the slice within one tile. It is 1 on both axes for plain tiling, and other than
    // 1 where tiles are resized or the cell is stretched.
    const Vector2f scale(tile.x / cell.sourceSize.x, tile.y / cell.sourceSize.y);
    for (int r = 0; float(r) < counts.y; ++r)
        for (int c = 0; float(c) < counts.x; ++c)
        {
            // The shown share of this tile: with 2.5 columns, fx is 1, 1 and then 0.5. Whole
            // counts give 1 throughout, so only plain tiling has partial tiles to cut.
            const float fx = std::min(counts.x - float(c), 1.0f), fy = std::min(counts.y - float(r), 1.0f);
            const bool partial = !data.adaptive && data.drawMode == kSpriteDrawModeTiled && (fx < 1 || fy < 1);
            const Vector2f limit(tile.x * fx, tile.y * fy);
            const Vector2f base(cell.destinationMin.x + float(c) * tile.x, cell.destinationMin.y + float(r) * tile.y);
            for (const Path& source : sources)
            {
                // Into the tile: inside the slice scaled, beyond it at its distance from the edge.
                Path placed;
                placed.reserve(source.size());
                for (const Vector2f& p : source)
                {
                    // Points may lie outside the slice where the outline reaches past the sprite.
                    // With size 2 and scale 1.5, v = 1 becomes 1.5, v = 2.25 becomes 3 + 0.25 =
                    // 3.25, and v = -0.1 stays, so the overhang is not stretched.
                    auto axis = [](float v, float size, float s)
                    { return v < 0 ? v : (v > size ? size * s + (v - size) : v * s); };
                    placed.push_back(
                        Vector2f(axis(p.x, cell.sourceSize.x, scale.x), axis(p.y, cell.sourceSize.y, scale.y)));
                }
                Path out;
                const size_t n = placed.size();
                for (size_t i = 0; i < n; ++i)
                {
                    const Vector2f a = placed[i];
                    if (partial && i > 0)
                    {
                        // Crossings of the segment ending here with the partial tile's right and top edges.
                        const Vector2f s = placed[i - 1];
                        float ts[2];
                        int count = 0;
                        if ((s.x < limit.x) != (a.x < limit.x) && s.x != a.x)
                            ts[count++] = (limit.x - s.x) / (a.x - s.x);
                        if ((s.y < limit.y) != (a.y < limit.y) && s.y != a.y)
                            ts[count++] = (limit.y - s.y) / (a.y - s.y);
                        // A segment can meet both edges, so the two crossings are put in order of
                        // travel before they are added.
                        std::sort(ts, ts + count);
                        for (int k = 0; k < count; ++k)
                        {
                            Vector2f p(s.x + (a.x - s.x) * ts[k], s.y + (a.y - s.y) * ts[k]);
                            // The crossing of one edge may lie beyond the other, and is then
                            // pulled back to the tile's corner. Rounding errors past the edge go
                            // the same way.
                            p = Vector2f(std::min(p.x, limit.x), std::min(p.y, limit.y));
                            AppendIfApart(out, p, data.mergeDistance);
                        }
                    }
                    // Points past the cut are moved onto it and not removed, so the outline
                    // follows the edge of the partial tile. AppendIfApart drops those that land
                    // together.
                    const Vector2f kept = partial ? Vector2f(std::min(a.x, limit.x), std::min(a.y, limit.y)) : a;
                    AppendIfApart(out, kept, data.mergeDistance);
                }
                for (Vector2f& p : out)
                {
                    // Mirrored about the shown part of the tile, before the move to its place.
                    // With limit.x = 0.5 a point at 0.2 goes to 0.3, so it stays inside a partial
                    // tile; using the full tile width would push it out.
                    if (data.mirrorX)
                        p.x = limit.x - p.x;
                    if (data.mirrorY)
                        p.y = limit.y - p.y;
                    p = Vector2f(base.x + p.x, base.y + p.y);
                }
                // Clipping and merging can leave too few points for a usable shape, and such a
                // path is dropped.
                if (int(out.size()) >= data.minimumPoints)
                    data.output[index].push_back(std::move(out));
            }
        }
}

// The one place that writes to the destination, so the parallel iterations never touch it. Going
// through the cells by index makes the order of the paths independent of which iteration finished
// first.
void ColliderCompletion(void* userData)
{
    ColliderJobData* data = static_cast<ColliderJobData*>(userData);
    for (int i = 0; i < data->cellCount; ++i)
        for (const Path& path : data->output[i])
        {
            // Paths are appended after those already there; the destination is not cleared here.
            // The count grows first so that the new slot exists when it is set.
            const size_t index = data->destination->GetPathCount();
            data->destination->SetPathCount(index + 1);
            PathCollection2D::Path points(kMemSprites);
            points.Assign(path.data(), path.size());
            data->destination->SetPath(int(index), points);
        }
    delete data;
}
} // namespace

// The source paths are cut before the jobs are submitted, so they are not needed after the return.
// The output collection is kept by address and has to outlive the fence. Border and oldSize must
// be in the same units, since nothing is converted here.
void GenerateSpriteTiledColliderPaths(JobGroupHandle& fence, const SpriteTilingProperty& property,
                                      float pointMergeDistance, int minimumPathPoints,
                                      const PathCollection2D& sourcePaths, PathCollection2D& outputPaths)
{
    ColliderJobData* data = new ColliderJobData();
    const Vector4f& b = property.border;
    const Vector2f& s = property.oldSize;
    const Vector2f& p = property.pivot;
    Grid grid;
    grid.origin[0] = -p.x * s.x;
    grid.origin[1] = -p.y * s.y;
    // Lines are measured from the pivot, like the path points. Width 4, pivot 0.5 and borders of 1
    // give an origin of -2 and lines at -1 and 1.
    grid.lines[0][0] = b.x - p.x * s.x;
    grid.lines[0][1] = s.x - b.z - p.x * s.x;
    grid.lines[1][0] = b.y - p.y * s.y;
    grid.lines[1][1] = s.y - b.w - p.y * s.y;
    // Without a border on a side there is no slice there: points on the
    // sprite's edge belong to the centre, and nothing is cut at that line.
    const float borders[2][2] = {{b.x, b.z}, {b.y, b.w}};
    for (int axis = 0; axis < 2; ++axis)
    {
        // An infinite line makes its outer band unreachable in Grid::Band and is skipped when
        // crossings are collected. The test is written with a negation so that NaN also counts as
        // no border.
        if (!(borders[axis][0] > 0))
            grid.lines[axis][0] = -INFINITY;
        if (!(borders[axis][1] > 0))
            grid.lines[axis][1] = INFINITY;
    }
    for (size_t i = 0; i < sourcePaths.GetPathCount(); ++i)
        SplitPath(grid, sourcePaths.GetPath(i), data->regions);
    const Vector2f origin(-p.x * property.newSize.x, -p.y * property.newSize.y);
    // The cells are laid out for the new size while the cut above used the old one; the region
    // number is what links them.
    data->cellCount = ComputeSpriteTilingCells(b, origin, property.newSize, s, data->cells);
    data->drawMode = property.drawMode;
    data->adaptive = property.adaptiveTiling;
    data->threshold = property.adaptiveTilingThreshold;
    data->mirrorX = property.newSize.x < 0;
    data->mirrorY = property.newSize.y < 0;
    data->mergeDistance = pointMergeDistance;
    data->minimumPoints = minimumPathPoints;
    data->destination = &outputPaths;
    // One iteration for each cell. The data block must not be touched after this call, as the
    // completion step may already have deleted it.
    SubmitParallelJob(fence, &ColliderCellIteration, data, data->cellCount, &ColliderCompletion);
}

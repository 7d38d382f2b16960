/*
 * Keeps a terrain's height samples, the per-patch error and height-range tables derived from them
 * and the PhysX height field built from them in step with one another. A block edit goes through
 * SetHeights, which quantises it, patches the physics field in place, refreshes the tables and
 * notifies the users of the terrain data; a new size or resolution goes through HeightsChanged,
 * which rebuilds the field and the colliders whole. The table code does nothing while
 * IsLayoutConsistent fails, so loaded data has to pass CheckConsistency first. The physics field
 * is built on demand, and edits made before that cost no physics work. Height and normal queries
 * by coordinate end in ClampedSample, so reading past the border gives the border sample.
 */
#include "Runtime/Persistence/Shared/QuitRequest.h"
#include "Runtime/Landscape/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Landscape/Terrain/HeightmapPatchKernels.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/TerrainCollider.h"

namespace
{
// Turns a stored sample into a normalised height by one multiplication: 16383 reads as 0.5.
constexpr float kNormalise = 1.0f / Heightmap::kMaxSample;

// The physics samples of a block, as the height field takes them: the height
// in the low 16 bits, the first material (0) with the tessellation flag.
PxHeightFieldSample PhysicsSample(int16_t height)
{
    PxHeightFieldSample sample;
    sample.height = height;
    sample.materialIndex0 = 0x80;
    sample.materialIndex1 = 0;
    return sample;
}

// The descriptor only points at the samples, so their buffer must live until PhysX has taken them
// in. Rows run along x and columns along y, which matches the storage order y + x * Height.
PxHeightFieldDesc DescribeSamples(uint32_t rows, uint32_t columns, const PxHeightFieldSample* samples, float thickness)
{
    PxHeightFieldDesc desc;
    desc.nbRows = rows;
    desc.nbColumns = columns;
    desc.format = PxHeightFieldFormat::eS16_TM;
    desc.samples.data = samples;
    desc.samples.stride = sizeof(PxHeightFieldSample);
    desc.samples.count = uint32_t(size_t(rows) * columns);
    // PhysX takes a signed thickness; a negative one extends the solid volume below the surface.
    desc.thickness = -thickness;
    desc.convexEdgeThreshold = 4.0f;
    return desc;
}

// Walks the circular list in place and reads node->next after the call, so OnHeightsChanged must
// not unlink its collider. RebuildColliders copies the list first for that reason.
void TellCollidersSamplesChanged(ListNode& colliders)
{
    for (ListNode* node = colliders.next; node != &colliders; node = node->next)
        static_cast<TerrainColliderLink*>(node)->collider->OnHeightsChanged();
}
} // namespace

Heightmap::Heightmap(TerrainData* owner) : m_Owner(owner)
{
    m_Colliders.InitSentinel();
}

Heightmap::~Heightmap()
{
    // The links belong to the colliders and may outlive this object; unlinking them leaves none
    // pointing at the dying sentinel.
    while (m_Colliders.next != &m_Colliders)
        m_Colliders.next->RemoveFromList();
    ReleasePhysicsHeightField();
}

Vector3f Heightmap::GetSize() const
{
    // There is one step fewer than samples: 33 samples at a step of 2 span 64 units. The y scale
    // is the full height range, not a step.
    return Vector3f(float(m_Width - 1) * m_Scale.x, m_Scale.y, float(m_Height - 1) * m_Scale.z);
}

// The grid must already have its resolution, since the step is derived from it: 1000 units over
// 513 samples give 1000 / 512 = 1.953125. The tables hold fractions of the full height, so a new
// size leaves them valid.
void Heightmap::SetSize(const Vector3f& size)
{
    m_Scale.x = size.x / float(m_Width - 1);
    m_Scale.y = size.y;
    m_Scale.z = size.z / float(m_Height - 1);
    HeightsChanged();
}

// Rounds log2(size / 17) up, with an integer division first. 50 / 17 = 2 gives 1 level (33
// samples), 51 / 17 = 3 gives 2 levels (65). A size that is already valid maps to itself: 513 / 17
// = 30 gives 5 levels, and 16 * 32 + 1 = 513.
int Heightmap::GetAdjustedLevels(int size)
{
    const int n = size / 17;
    if (n <= 1)
        return 1; // p is 0 or 1: log2 below 1 counts as 1
    int levels = 0;
    while ((int64_t(1) << levels) < int64_t(n))
        ++levels;
    return std::max(levels, 1);
}

int64_t Heightmap::GetAdjustedSize(int size)
{
    // In 64 bits: the largest requests round past the int range.
    return int64_t(kPatchSize) * (int64_t(1) << GetAdjustedLevels(size)) + 1;
}

// Sets the levels and the sides only. The sample and table arrays keep their old sizes until the
// caller resizes them, and the layout is inconsistent in between.
void Heightmap::SetLevels(int levels)
{
    if (levels > kMaxLevels || levels < 0)
    {
        WarningStringObject(FormatString("Terrain heightmap levels %d are out of range; using %d", levels,
                                         std::clamp(levels, 0, kMaxLevels)),
                            m_Owner);
        levels = std::clamp(levels, 0, kMaxLevels);
    }
    m_Levels = levels;
    m_Width = m_Height = kPatchSize * (1 << m_Levels) + 1;
}

// The scale is left alone, so the world size follows the sample count: going from 33 to 65 samples
// doubles the width GetSize reports. A caller that wants the old size must set it again
// afterwards.
void Heightmap::SetResolution(int size)
{
    SetLevels(GetAdjustedLevels(size));
    // The old samples are dropped, not kept, because the same index means another (x, y) once the
    // side changes.
    m_Heights.ClearDealloc();
    m_Heights.Resize(size_t(m_Width) * size_t(m_Height), int16_t(0));
    m_PrecomputedError.ClearDealloc();
    m_MinMaxPatchHeights.ClearDealloc();
    // Zero errors and zero height ranges are already the right values for a flat map at height 0,
    // so nothing needs recomputing.
    m_PrecomputedError.Resize(size_t(GetPatchCount()), 0.0f);
    m_MinMaxPatchHeights.Resize(size_t(GetPatchCount()) * 2, 0.0f);
    HeightsChanged();
}

void Heightmap::SetThickness(float thickness)
{
    // An unchanged value returns early and spares a full rebuild of the field and the colliders.
    if (thickness == m_Thickness)
        return;
    m_Thickness = thickness;
    RecreatePhysicsHeightField();
    RebuildColliders();
}

void Heightmap::HeightsChanged()
{
    // The field is replaced first, so that a collider asking for it while it rebuilds gets the new
    // one. Users are notified last, when physics is up to date.
    RecreatePhysicsHeightField();
    RebuildColliders();
    m_Owner->NotifyUsers(kTerrainChangedHeightmap);
}

// Coordinates outside the map read the nearest border sample: on a 33 x 33 map (40, -3) becomes
// (32, 0), index 32 * 33 = 1056. The final limit on the index covers sample arrays shorter than
// the sides promise, and an empty array reads as 0.
int Heightmap::ClampedSample(int x, int y) const
{
    if (m_Heights.Empty())
        return 0;
    x = std::clamp(x, 0, std::max(m_Width - 1, 0));
    y = std::clamp(y, 0, std::max(m_Height - 1, 0));
    const size_t index = std::min(size_t(y) + size_t(x) * size_t(m_Height), m_Heights.Size() - 1);
    return m_Heights[index];
}

int16_t Heightmap::GetSample(int x, int y) const
{
    return int16_t(ClampedSample(x, y));
}

// Levels are stored one after another, finest first, each a row-major grid with a quarter of the
// patches of the one before. With m_Levels = 2, level 0 takes indices 0 to 15, level 1 takes 16 to
// 19 and level 2 is 20; patch (1, 0) of level 1 is 17. Here x runs fastest, the opposite of the
// sample order.
int Heightmap::GetPatchIndex(int x, int y, int level) const
{
    const int n0 = 1 << m_Levels;
    int index = 0;
    for (int l = 0; l < level; ++l)
        index += (n0 >> l) * (n0 >> l);
    return index + y * (n0 >> level) + x;
}

int Heightmap::GetPatchCount() const
{
    // The single patch of the coarsest level has the last index, so the count is that index plus
    // one: 21 for 2 levels.
    return GetPatchIndex(0, 0, m_Levels) + 1;
}

AABB Heightmap::GetPatchBounds(int x, int y, int level) const
{
    const float n = float(kPatchSize * (1 << level));
    const size_t index = size_t(GetPatchIndex(x, y, level)) * 2;
    // A table too short for the index reads as a flat patch at height 0.
    const float low = index + 1 < m_MinMaxPatchHeights.Size() ? m_MinMaxPatchHeights[index] : 0.0f;
    const float high = index + 1 < m_MinMaxPatchHeights.Size() ? m_MinMaxPatchHeights[index + 1] : 0.0f;
    const Vector3f minimum(n * float(x) * m_Scale.x, low * m_Scale.y, n * float(y) * m_Scale.z);
    const Vector3f maximum(n * float(x + 1) * m_Scale.x, high * m_Scale.y, n * float(y + 1) * m_Scale.z);
    AABB bounds((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
    // A flat patch would otherwise give a box with no height at all.
    bounds.m_Extent.y = std::max(bounds.m_Extent.y, 0.0001f);
    return bounds;
}

// A level out of range counts as having 0 patches, which makes the comparisons below refuse any x
// and y. Passing this check is what makes PatchSamples and the table indices valid.
bool Heightmap::IsPatchInside(int x, int y, int level) const
{
    const int patches = level >= 0 && level <= m_Levels ? 1 << (m_Levels - level) : 0;
    return IsLayoutConsistent() && x >= 0 && y >= 0 && x < patches && y < patches;
}

// Points at the patch's lowest corner; the caller steps by m_Height to move along x. Patch (1, 0)
// of level 0 on a 33-sample map starts at 16 * 33 = 528. Neighbouring patches share their border
// samples, so a patch reads one sample more a side than its span.
const int16_t* Heightmap::PatchSamples(int x, int y, int level) const
{
    const int span = kPatchSize << level;
    return m_Heights.Data() + size_t(x) * size_t(span) * size_t(m_Height) + size_t(y) * size_t(span);
}

float Heightmap::ComputeMaximumHeightError(int x, int y, int level) const
{
    // Level 0 draws every sample and so has no error.
    if (level == 0 || !IsPatchInside(x, y, level))
        return 0.0f;
    return PatchMaximumError(PatchSamples(x, y, level), size_t(m_Height), 1 << level) / kMaxSample;
}

// Above level 0 the range is merged from the four child patches in the table, not read from
// samples, so the children must be up to date first.
void Heightmap::UpdatePatchMinMax(int x, int y, int level)
{
    float low, high;
    if (!IsPatchInside(x, y, level))
        return;
    if (level == 0)
    {
        int lowest = 32767, highest = -32768;
        BlockMinMax(PatchSamples(x, y, 0), size_t(m_Height), kPatchSize + 1, lowest, highest);
        low = float(lowest) / kMaxSample;
        high = float(highest) / kMaxSample;
    }
    else
    {
        low = kInfinity;
        high = -kInfinity;
        for (int child = 0; child < 4; ++child)
        {
            // The two bits of child pick the x and y halves: patch (1, 0) of level 1 merges (2,
            // 0), (3, 0), (2, 1) and (3, 1) of level 0.
            const size_t c = size_t(GetPatchIndex(2 * x + (child & 1), 2 * y + (child >> 1), level - 1)) * 2;
            low = std::min(low, m_MinMaxPatchHeights[c]);
            high = std::max(high, m_MinMaxPatchHeights[c + 1]);
        }
    }
    const size_t index = size_t(GetPatchIndex(x, y, level)) * 2;
    m_MinMaxPatchHeights[index] = low;
    m_MinMaxPatchHeights[index + 1] = high;
}

// The levels are checked before anything else, because the shift here and the patch count below
// are meaningful only for levels in range.
bool Heightmap::IsLayoutConsistent() const
{
    if (m_Levels < 0 || m_Levels > kMaxLevels || m_Width != kPatchSize * (1 << m_Levels) + 1 || m_Height != m_Width)
        return false;
    const size_t patches = size_t(GetPatchCount());
    return m_Heights.Size() == size_t(m_Width) * size_t(m_Height) && m_PrecomputedError.Size() == patches &&
           m_MinMaxPatchHeights.Size() == patches * 2;
}

void Heightmap::RecomputeErrorsInRect(int x, int y, int width, int height, bool markOnly)
{
    if (!IsLayoutConsistent())
        return;
    // Runs from fine to coarse, since UpdatePatchMinMax builds each level from the one below.
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int s = 1 << level, patches = 1 << (m_Levels - level);
        for (int py = 0; py < patches; ++py)
        {
            // A quit asked meanwhile leaves the remaining errors invalid (the
            // bounds stay exact): the invalid patches are computed when needed.
            if (!markOnly && QuitRequestSeam()->IsQuitRequested())
                markOnly = true;
            for (int px = 0; px < patches; ++px)
            {
                const int startX = kPatchSize * s * px, startY = kPatchSize * s * py;
                // The test is deliberately wide: 17 steps instead of 16, with inclusive
                // comparisons. A sample on a shared border has to refresh both sides: sample 16
                // touches patch 0 (16 <= 17) and patch 1 (16 + 1 >= 16). A patch just beside the
                // rectangle may be recomputed too, which costs time but changes no result.
                const bool touched =
                    x <= startX + 17 * s && x + width >= startX && y <= startY + 17 * s && y + height >= startY;
                if (!touched)
                    continue;
                // Infinity marks an error as not computed; RecomputeInvalidPatches looks for
                // exactly this value.
                m_PrecomputedError[size_t(GetPatchIndex(px, py, level))] =
                    markOnly ? kInfinity : ComputeMaximumHeightError(px, py, level);
                UpdatePatchMinMax(px, py, level);
            }
        }
    }
}

// Finishes the work that a mark-only pass put off. Computed errors replace the infinity mark, so
// calling it again straight away finds nothing. The list is emptied even when the layout check
// then returns early.
void Heightmap::RecomputeInvalidPatches(DynamicArray<int>& changed)
{
    changed.ClearDealloc();
    if (!IsLayoutConsistent())
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int patches = 1 << (m_Levels - level);
        for (int py = 0; py < patches; ++py)
            for (int px = 0; px < patches; ++px)
            {
                const int index = GetPatchIndex(px, py, level);
                if (m_PrecomputedError[size_t(index)] != kInfinity)
                    continue;
                m_PrecomputedError[size_t(index)] = ComputeMaximumHeightError(px, py, level);
                UpdatePatchMinMax(px, py, level);
                changed.PushBack(index);
            }
    }
}

float Heightmap::GetHeight(int x, int y) const
{
    // The scale turns the sample into world units: 16383 at a y scale of 600 is 300.
    return float(ClampedSample(x, y)) * (m_Scale.y / kMaxSample);
}

// An empty block passes, even one starting at xBase = m_Width; the copying loops then have nothing
// to do.
bool Heightmap::IsBlockInside(int xBase, int yBase, int width, int height) const
{
    // 64-bit sums: bases and sizes come from scripts.
    return xBase >= 0 && yBase >= 0 && width >= 0 && height >= 0 && int64_t(xBase) + width <= m_Width &&
           int64_t(yBase) + height <= m_Height;
}

bool Heightmap::GetHeights(int xBase, int yBase, int width, int height, float* out) const
{
    if (!IsBlockInside(xBase, yBase, width, height))
        return false;
    // Stored samples short of the field (data loaded inconsistent) read clamped.
    if (m_Heights.Size() < size_t(m_Width) * size_t(m_Height))
    {
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                out[size_t(j) * size_t(width) + size_t(i)] = float(GetSample(xBase + i, yBase + j)) * kNormalise;
        return true;
    }
    // Samples are stored a column (x) after another and read out a row (y)
    // after another.
    ReadHeightsTransposed(m_Heights.Data() + size_t(xBase) * size_t(m_Height) + size_t(yBase), size_t(m_Height), width,
                          height, kNormalise, out);
    return true;
}

namespace
{
// A sample coordinate brought into the int range without changing what it
// reads: beyond one cell outside the map every corner is a border sample and
// the fraction no longer matters (NaN reads the first border).
float ClampCellCoordinate(float f, int extent)
{
    // fmax and fmin return the other operand when one is NaN, which std::clamp does not. The limit
    // has to come before the callers' cast to int, which is undefined for values out of range.
    return std::fmin(std::fmax(f, -1.0f), float(std::max(extent, 1)));
}
} // namespace

float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float fx = ClampCellCoordinate(float(m_Width - 1) * u, m_Width);
    const float fy = ClampCellCoordinate(float(m_Height - 1) * v, m_Height);
    const int ix = int(fx), iy = int(fy);
    const float ex = fx - float(ix), ey = fy - float(iy);
    const float k = m_Scale.y / kMaxSample;
    const float h00 = float(ClampedSample(ix, iy)) * k, h10 = float(ClampedSample(ix + 1, iy)) * k;
    const float h01 = float(ClampedSample(ix, iy + 1)) * k, h11 = float(ClampedSample(ix + 1, iy + 1)) * k;
    // Each cell is two triangles split along the diagonal from (0, 0) to (1, 1), and the larger
    // fraction tells which one holds the point. With h00 = 0, h10 = 4, h11 = 8, ex = 0.75 and ey =
    // 0.25 the height is 4 * 0.75 + 4 * 0.25 = 4. On the diagonal both formulas agree, so the
    // surface has no crack.
    if (ex > ey)
        return h00 + (h10 - h00) * ex + (h11 - h10) * ey;
    return h00 + (h01 - h00) * ey + (h11 - h01) * ex;
}

// Moves at most one map along each axis. Where there is no neighbour the coordinate stays outside
// and GetHeight clamps it to the border. The height is scaled by the map it is read from.
float Heightmap::GetHeightAcrossNeighbors(int x, int y, const HeightmapNeighbours& renderer) const
{
    const HeightmapNeighbours* current = &renderer;
    const Heightmap* map = this;
    const auto step = [&](HeightmapNeighbours::Side side)
    {
        const HeightmapNeighbours* next = current->GetNeighbour(side);
        if (next == nullptr)
            return false;
        current = next;
        return true;
    };
    // Each axis steps to the neighbour before or after it; neighbours share their border samples.
    const auto cross = [&](int& at, int size, HeightmapNeighbours::Side before, HeightmapNeighbours::Side after,
                           int Heightmap::*extent)
    {
        // Going back uses the neighbour's extent, so the map is switched first: x = -1 becomes -1
        // + 33 - 1 = 31, because our sample 0 is its sample 32. Going forward uses our own extent:
        // x = 33 becomes 33 + 1 - 33 = 1.
        if (at < 0 && step(before))
        {
            map = &current->GetNeighbourHeightmap();
            at += map->*extent - 1;
        }
        else if (at >= size && step(after))
        {
            at += 1 - size;
            map = &current->GetNeighbourHeightmap();
        }
    };
    // The y step starts from the map the x step reached, so a corner sample comes from the
    // diagonal neighbour.
    cross(x, map->m_Width, HeightmapNeighbours::kLeft, HeightmapNeighbours::kRight, &Heightmap::m_Width);
    cross(y, map->m_Height, HeightmapNeighbours::kBottom, HeightmapNeighbours::kTop, &Heightmap::m_Height);
    return map->GetHeight(x, y);
}

namespace
{
// The Sobel normal from a height reader h(x, y) in world units.
template <class Reader> Vector3f SobelNormal(int x, int y, const Vector3f& scale, const Reader& h)
{
    const float gx = (h(x + 1, y - 1) + 2.0f * h(x + 1, y) + h(x + 1, y + 1)) -
                     (h(x - 1, y - 1) + 2.0f * h(x - 1, y) + h(x - 1, y + 1));
    const float gy = (h(x - 1, y + 1) + 2.0f * h(x, y + 1) + h(x + 1, y + 1)) -
                     (h(x - 1, y - 1) + 2.0f * h(x, y - 1) + h(x + 1, y - 1));
    // The weights 1, 2, 1 over a distance of two steps add up to 8 times the rise per step, hence
    // the 8 in y. On a slope of 45 degrees with a step of 2, gx is 16, and 16 / 2 = 8 equals the y
    // part.
    return Normalize(Vector3f(-gx / scale.x, 8.0f, -gy / scale.z));
}
} // namespace

// On the map's border the outer samples are clamped, which halves the measured slope across the
// border; the variant that reads across neighbours uses their samples instead.
Vector3f Heightmap::ComputeSampleNormal(int x, int y) const
{
    return SobelNormal(x, y, m_Scale, [this](int sx, int sy) { return GetHeight(sx, sy); });
}

Vector3f Heightmap::ComputeSampleNormalAcrossNeighbors(int x, int y, const HeightmapNeighbours& renderer) const
{
    return SobelNormal(x, y, m_Scale, [&](int sx, int sy) { return GetHeightAcrossNeighbors(sx, sy, renderer); });
}

// Blends the normals of the cell's four corners bilinearly, without the triangle split that
// heights use.
Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float fx = ClampCellCoordinate(float(m_Width - 1) * u, m_Width);
    const float fy = ClampCellCoordinate(float(m_Height - 1) * v, m_Height);
    const int ix = int(fx), iy = int(fy);
    const float ex = fx - float(ix), ey = fy - float(iy);
    const Vector3f a = ComputeSampleNormal(ix, iy) * (1.0f - ex) + ComputeSampleNormal(ix + 1, iy) * ex;
    const Vector3f b = ComputeSampleNormal(ix, iy + 1) * (1.0f - ex) + ComputeSampleNormal(ix + 1, iy + 1) * ex;
    const Vector3f n = a * (1.0f - ey) + b * ey;
    // A blend of unit vectors is shorter than 1 and must be normalised again; a zero sum is
    // returned as it is, to avoid dividing by zero.
    const float lengthSquared = Dot(n, n);
    return lengthSquared != 0.0f ? n / std::sqrt(lengthSquared) : n;
}

float Heightmap::GetSteepness(float u, float v) const
{
    const Vector3f n = GetInterpolatedNormal(u, v);
    // Rounding can push n.y slightly past 1, where acos gives NaN. The result is in degrees from
    // the vertical: 0 for flat ground, 45 for n.y = 0.7071.
    return std::acos(std::clamp(n.y, -1.0f, 1.0f)) * 0.5f / float(M_PI) * 360.0f;
}

// Rounds to the nearest sample and limits the result while it is still a float, so that large
// inputs cannot overflow the 16-bit cast. 0.5 gives 16383.5, cut to 16383; 1.2 ends at 32766 and
// -0.1 at 0.
int16_t Heightmap::QuantiseHeight(float value)
{
    const float t = float(value * kMaxSample) + 0.5f;
    const float q = t >= 0.0f ? std::trunc(t) : std::trunc(t - 0.99999994f);
    return int16_t(std::clamp(q, 0.0f, kMaxSample));
}

bool Heightmap::SetHeights(int xBase, int yBase, int width, int height, const float* values, bool delayLOD)
{
    // Both checks come before the first write, so a refused call leaves the map untouched.
    if (!IsBlockInside(xBase, yBase, width, height) || !IsLayoutConsistent())
        return false;
    const size_t count = size_t(width) * size_t(height);
    // The block's physics samples, only when there is a height field to modify.
    std::vector<PxHeightFieldSample> physics(m_PhysicsHeightField != nullptr ? count : 0);
    // The input is row by row while storage is column by column, so the outer loop runs over x:
    // one storage column is contiguous, and its source values lie width floats apart.
    for (int i = 0; i < width; ++i)
    {
        int16_t* column = m_Heights.Data() + size_t(xBase + i) * size_t(m_Height) + size_t(yBase);
        const float* source = values + size_t(i);
        for (int j = 0; j < height; ++j)
            column[j] = QuantiseHeight(source[size_t(j) * size_t(width)]);
        if (!physics.empty())
            for (int j = 0; j < height; ++j)
                physics[size_t(i) * size_t(height) + size_t(j)] = PhysicsSample(column[j]);
    }
    if (!physics.empty())
    {
        // PhysX takes the start column before the start row, so y comes first. The field is
        // changed in place and stays the same object, so the colliders are told of the change
        // instead of being rebuilt.
        m_PhysicsHeightField->modifySamples(
            yBase, xBase, DescribeSamples(uint32_t(width), uint32_t(height), physics.data(), m_Thickness), false);
        TellCollidersSamplesChanged(m_Colliders);
    }
    // With delayLOD the touched errors are only marked, to be computed later by
    // RecomputeInvalidPatches; the height ranges are exact either way.
    RecomputeErrorsInRect(xBase, yBase, width, height, delayLOD);
    m_Owner->NotifyUsers(delayLOD ? kTerrainChangedDelayedHeightmapUpdate : kTerrainChangedHeightmap);
    return true;
}

void Heightmap::ResizeTables()
{
    m_PrecomputedError.Resize(size_t(GetPatchCount()), 0.0f);
    m_MinMaxPatchHeights.Resize(size_t(GetPatchCount()) * 2, 0.0f);
}

void Heightmap::CheckConsistency()
{
    // Stored levels, sides and samples that do not agree are not a heightmap
    // to trust (nor to allocate by: 11 levels are 32769 x 32769 samples): the
    // map becomes the smallest valid one, flat.
    const bool levelsValid = m_Levels >= 0 && m_Levels <= kMaxLevels;
    // The side is computed only for levels in range, which keeps the shift from overflowing.
    const int side = levelsValid ? kPatchSize * (1 << m_Levels) + 1 : 0;
    if (!levelsValid)
        WarningStringObject(FormatString("Terrain heightmap levels %d are out of range; using 1", m_Levels), m_Owner);
    else if (m_Width != side || m_Height != side || m_Heights.Size() != size_t(side) * size_t(side))
        WarningStringObject(FormatString("Terrain heightmap levels %d do not match its size %d x %d and %zu samples; "
                                         "using 1",
                                         m_Levels, m_Width, m_Height, m_Heights.Size()),
                            m_Owner);
    if (!levelsValid || m_Width != side || m_Height != side || m_Heights.Size() != size_t(side) * size_t(side))
    {
        m_Levels = 1;
        m_Width = m_Height = kPatchSize * 2 + 1;
        m_Heights.ClearDealloc();
        m_Heights.Resize(size_t(m_Width) * size_t(m_Height), int16_t(0));
        // Emptied tables fail the size check further down, which resizes and recomputes them for
        // the new map: 5 errors and 10 heights at 1 level.
        m_PrecomputedError.ClearDealloc();
        m_MinMaxPatchHeights.ClearDealloc();
    }
    const size_t count = size_t(m_Width) * size_t(m_Height);
    bool recompute = false;
    if (m_Heights.Size() != count)
    {
        m_Heights.ClearDealloc();
        m_Heights.Resize(count, int16_t(0));
        recompute = true; // the stored tables described other samples
    }
    const size_t patches = size_t(GetPatchCount());
    // Wrongly sized tables cost only a rebuild and the samples are kept. Tables of the right size
    // are taken as stored, without comparing them with the samples.
    if (m_PrecomputedError.Size() != patches || m_MinMaxPatchHeights.Size() != patches * 2)
    {
        ResizeTables();
        recompute = true;
    }
    if (recompute)
        RecomputeErrorsInRect(0, 0, m_Width, m_Height, false);
}

void Heightmap::ReleasePhysicsHeightField()
{
    // This gives up only the heightmap's own reference; PhysX keeps the field alive for shapes
    // that still use it.
    if (m_PhysicsHeightField != nullptr)
        m_PhysicsHeightField->release();
    m_PhysicsHeightField = nullptr;
}

void Heightmap::CreatePhysicsHeightField()
{
    PxPhysics* physics = GetPhysicsObject();
    if (physics == nullptr)
        return;
    // The old field goes first, so if the build below fails the pointer stays null and the next
    // GetPhysicsHeightField tries again.
    ReleasePhysicsHeightField();
    const size_t count = size_t(std::max(m_Width, 0)) * size_t(std::max(m_Height, 0));
    const long long bytes = (long long)count * 4;
    auto* samples = static_cast<PxHeightFieldSample*>(
        LabelAlloc(std::max<size_t>(count, 1) * sizeof(PxHeightFieldSample), 16, kMemTempAlloc,
                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (samples == nullptr)
    {
        ErrorStringObject(FormatString("Insufficient memory for allocating terrain physics data of %lld bytes", bytes),
                          m_Owner);
        return;
    }
    // Row x runs along the samples' storage order.
    for (size_t i = 0; i < count; ++i)
        samples[i] = PhysicsSample(m_Heights[i]);
    const PxHeightFieldDesc desc =
        DescribeSamples(uint32_t(std::max(m_Width, 0)), uint32_t(std::max(m_Height, 0)), samples, m_Thickness);
    // PhysX needs at least 2 rows and 2 columns. createHeightField copies the samples, so the
    // temporary buffer can be freed right after.
    m_PhysicsHeightField = count >= 4 && count == m_Heights.Size() ? physics->createHeightField(desc) : nullptr;
    LabelFree(samples, kMemTempAlloc);
}

void Heightmap::RecreatePhysicsHeightField()
{
    // A field nobody has asked for yet is not built here; it stays null until
    // GetPhysicsHeightField needs it.
    if (m_PhysicsHeightField != nullptr)
        CreatePhysicsHeightField();
}

PxHeightField* Heightmap::GetPhysicsHeightField()
{
    if (m_PhysicsHeightField == nullptr)
        CreatePhysicsHeightField();
    return m_PhysicsHeightField;
}

void Heightmap::RebuildColliders()
{
    // Rebuilding moves a collider within the list: take them all first.
    std::vector<TerrainCollider*> colliders;
    for (ListNode* node = m_Colliders.next; node != &m_Colliders; node = node->next)
        colliders.push_back(static_cast<TerrainColliderLink*>(node)->collider);
    for (TerrainCollider* collider : colliders)
        collider->Create(nullptr);
}

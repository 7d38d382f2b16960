#include "Runtime/UserInterface/CanvasBatchSorting.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/UserInterface/CanvasBatchGeometry.h"
#include "Runtime/UserInterface/CanvasUtility.h"

bool CanvasRecordClipRectsMatch(const CanvasSortRecord& a, const CanvasSortRecord& b)
{
    return ClipRectsMatch(Rectf(a.clipRect[0], a.clipRect[1], a.clipRect[2], a.clipRect[3]),
                          Rectf(b.clipRect[0], b.clipRect[1], b.clipRect[2], b.clipRect[3]));
}

namespace
{
bool HasPositiveArea(const CanvasRectForms& rect)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        if (!(rect.a[lane] < rect.b[lane]))
            return false;
    }
    return true;
}

// The last material a job looked up: runs of one material ask the object map once.
struct MaterialLookup
{
    int32_t id = 0;
    bool live = false;
    bool IsLive(int32_t material)
    {
        if (material != id)
        {
            id = material;
            live = material != 0 && FindInstanceIDInMap(material) != nullptr;
        }
        return live;
    }
};

// Whether record k of the instruction is drawn: a nested canvas always is.
bool RecordVisible(const CanvasRenderInstruction& instruction, int k, bool screenSpace, MaterialLookup& materials)
{
    if (instruction.nestedCanvas)
        return true;
    const bool paired = k < instruction.pairCount;
    bool visible = !screenSpace || HasPositiveArea(instruction.rect);
    visible = visible && paired && !instruction.cull && instruction.meshData != nullptr &&
              instruction.subMeshes[k].vertexCount > 0 && instruction.subMeshes[k].indexCount > 0;
    visible = visible && instruction.inheritedAlpha > 0.0f && instruction.color.a > 0.0f;
    return visible && materials.IsLive(instruction.materials[k]);
}

// Record k of the instruction, as the instruction's copy (visible).
void BuildRecord(const CanvasRenderInstruction& instruction, int k, CanvasSortRecord& record)
{
    const bool paired = k < instruction.pairCount;
    record.material = paired ? instruction.materials[k] : 0;
    record.subMesh = paired ? instruction.subMeshes[k] : SubMesh();
    record.mainTexture = instruction.mainTexture;
    record.alphaTexture = instruction.alphaTexture;
    std::copy(instruction.textureParams, instruction.textureParams + 4, record.textureParams);
    record.meshData = instruction.meshData;
    record.matrix = instruction.matrix;
    record.rect = instruction.rect;
    record.canvasBounds = instruction.canvasBounds;
    record.color = instruction.color;
    record.inheritedAlpha = instruction.inheritedAlpha;
    std::copy(instruction.clipRect, instruction.clipRect + 4, record.clipRect);
    record.alphaFormat = instruction.alphaFormat;
    record.clipping = instruction.clipping;
    record.nestedCanvas = instruction.nestedCanvas;
    record.flat = instruction.flat;
    record.cull = instruction.cull;
    record.visible = 1;
}

static_assert(sizeof(CanvasSortRecord) % 16 == 0 && alignof(CanvasSortRecord) >= 16);
// Writes the record past the caches: the lines go out whole, without first
// being fetched from the cores that read them last.
void StreamRecord(const CanvasSortRecord& record, CanvasSortRecord& to)
{
    const __m128i* from = reinterpret_cast<const __m128i*>(&record);
    __m128i* line = reinterpret_cast<__m128i*>(&to);
    for (size_t i = 0; i < sizeof(CanvasSortRecord) / 16; ++i)
        _mm_stream_si128(line + i, _mm_load_si128(from + i));
}

// Instructions a step of the preparation takes: first their records'
// visibility and mesh references, then the streamed copies of the visible
// records. An atomic count waits for the streamed stores before it to drain,
// so the counts are taken a step at a time rather than between the copies.
constexpr int kPrepareStep = 64;
// How far ahead the mesh references are asked for: the meshes were last
// counted on other threads.
constexpr int kMeshesAhead = 16;
} // namespace

int CanvasRecordSlots(const CanvasRenderInstruction& instruction)
{
    return std::max(1, std::min<int>(instruction.pairCount, kMaxCanvasSubMeshes));
}

void PrepareInstructionsJob(CanvasPreparationJobData* data, unsigned jobIndex)
{
    const BlockRange& range = data->ranges[jobIndex];
    const CanvasRenderInstruction* instructions = data->instructions;
    CanvasSortRecord* out = data->header->records + data->recordOffsets[jobIndex];
    int written = 0;
    int vertices = 0;
    int indices = 0;
    MinMaxAABB bounds;
    MaterialLookup materials;
    const int end = range.startIndex + range.rangeSize;
    for (int step = range.startIndex; step < end; step += kPrepareStep)
    {
        const int stepEnd = std::min(step + kPrepareStep, end);
        // Bit k: record k of the instruction is drawn.
        static_assert(kMaxCanvasSubMeshes <= 8, "an instruction's records fit a byte's bits");
        uint8_t drawn[kPrepareStep];
        for (int i = step; i < stepEnd; ++i)
        {
            if (i + kMeshesAhead < end && instructions[i + kMeshesAhead].meshData != nullptr)
                PrefetchForWrite(instructions[i + kMeshesAhead].meshData);
            const CanvasRenderInstruction& instruction = instructions[i];
            uint8_t mask = 0;
            const int records = CanvasRecordSlots(instruction);
            for (int k = 0; k < records; ++k)
            {
                if (!RecordVisible(instruction, k, data->screenSpace, materials))
                    continue;
                mask |= uint8_t(1u << k);
                // Each drawn record holds its own reference until the geometry is written.
                if (!instruction.nestedCanvas && instruction.meshData != nullptr)
                    instruction.meshData->Retain();
            }
            drawn[i - step] = mask;
        }
        for (int i = step; i < stepEnd; ++i)
        {
            const CanvasRenderInstruction& instruction = instructions[i];
            for (uint8_t mask = drawn[i - step]; mask != 0; mask &= uint8_t(mask - 1))
            {
                alignas(16) CanvasSortRecord record;
                BuildRecord(instruction, __builtin_ctz(mask), record);
                // Numbered from the buffer's start: when no job dropped a record,
                // that is already the position the combine step gives it.
                record.recordIndex = data->recordOffsets[jobIndex] + written;
                StreamRecord(record, out[written]);
                ++written;
                vertices += int(record.subMesh.vertexCount);
                indices += int(record.subMesh.indexCount);
                EncapsulateBox(bounds, record.canvasBounds);
            }
        }
    }
    // The streamed records are seen by other threads before the job's end is.
    _mm_sfence();
    data->recordCounts[jobIndex] = written;
    data->vertexSums[jobIndex] = vertices;
    data->indexSums[jobIndex] = indices;
    data->bounds[jobIndex] = bounds;
}

void CombinePrepared(CanvasPreparationJobData* data)
{
    CanvasPreparationHeader& header = *data->header;
    int count = 0;
    header.vertexCount = 0;
    header.indexCount = 0;
    bool moved = false;
    for (int job = 0; job < data->jobCount; ++job)
    {
        const CanvasSortRecord* from = header.records + data->recordOffsets[job];
        if (from != header.records + count)
        {
            std::copy(from, from + data->recordCounts[job], header.records + count);
            moved = true;
        }
        count += data->recordCounts[job];
        header.vertexCount += data->vertexSums[job];
        header.indexCount += data->indexSums[job];
        if (data->vertexSums[job] != 0)
        {
            EncapsulateBox(header.bounds, data->bounds[job]);
        }
    }
    header.recordCount = count;
    // Records that kept their place kept their number too.
    for (int i = 0; i < count && moved; ++i)
        header.records[i].recordIndex = i;
}

int SortingCellPixels(bool hasRectTransform, float sizeDeltaX, float sizeDeltaY, float bucket)
{
    if (!hasRectTransform)
        return 120;
    const float size = std::trunc(std::max(sizeDeltaX, sizeDeltaY) * bucket);
    return size >= 1.0f ? int(std::min(size, 2147483520.0f)) : 1;
}

float ChooseSortCellSize(int recordCount, const MinMaxAABB& bounds, float bucket, int cellPixels)
{
    float d = 120.0f;
    const bool empty = bounds.m_Min == Vector3f(kInfinity, kInfinity, kInfinity) ||
                       bounds.m_Max == Vector3f(-kInfinity, -kInfinity, -kInfinity);
    if (recordCount >= 2 && !empty)
    {
        const float width = bounds.m_Max.x - bounds.m_Min.x;
        const float height = bounds.m_Max.y - bounds.m_Min.y;
        d = std::trunc(std::max(width, height) * bucket);
    }
    return std::max(float(cellPixels), d);
}

namespace
{
struct SortKey
{
    int32_t index;
    int32_t depth;
    int32_t material;
    uint32_t mainTexture;
};

struct GridEntry
{
    CanvasRectForms rect;
    // The sorting cells the record covers: [x0, x1) x [y0, y1).
    int32_t x0, y0, x1, y1;
    int32_t index;
    int32_t depth;
};

// Records placed so far, by the sorting cells their rectangles cover. A
// record's depth only depends on the placed records that overlap it in a cell
// both cover (the highest of them, and whether one of those at that height
// cannot batch with it), so the cells are not kept as lists: the placed
// records are found through a finer grid over the records' extent, and each
// candidate is tested for both the overlap and a shared cell.
class SortingGrid
{
public:
    // extent, when given and not empty, spares a pass over the records: any
    // extent gives the same depths, the fine grid only clamps what lies outside.
    SortingGrid(const CanvasSortRecord* records, int count, float cell, const MinMaxAABB* extent)
        : m_Records(records), m_Cell(cell)
    {
        const bool given = extent != nullptr && std::isfinite(extent->m_Min.x) && std::isfinite(extent->m_Min.y) &&
                           std::isfinite(extent->m_Max.x) && std::isfinite(extent->m_Max.y);
        if (given)
            SetExtent(count, extent->m_Min.x, extent->m_Min.y, extent->m_Max.x, extent->m_Max.y);
        else
            MeasureExtent(count);
        m_Heads.assign(size_t(m_Width) * size_t(m_Height), Head{0, -1});
        m_Entries.reserve(size_t(count));
        m_Nodes.reserve(size_t(count) * 2);
    }

    void Clear(int baseDepth)
    {
        ++m_Stamp;
        m_Entries.clear();
        m_Nodes.clear();
        m_Large.clear();
        m_Base = baseDepth;
    }

    int GridDepth(const CanvasSortRecord& record, int index)
    {
        const CanvasRectForms& r = record.rect;
        alignas(16) int32_t cells[4];
        CoveredCells(r, cells);
        const int32_t x0 = cells[0], y0 = cells[1], x1 = cells[2], y1 = cells[3];
        // A rectangle that covers no cell meets nothing and is not placed.
        if (x0 >= x1 || y0 >= y1)
            return m_Base;
        int top = -1;
        bool incompatible = false;
        auto visit = [&](const GridEntry& entry)
        {
            if (entry.depth < top || !CanvasRectsOverlap(entry.rect, r))
                return;
            if (std::max(entry.x0, x0) >= std::min(entry.x1, x1) || std::max(entry.y0, y0) >= std::min(entry.y1, y1))
                return;
            if (entry.depth > top)
            {
                top = entry.depth;
                incompatible = false;
            }
            if (!incompatible && !CanvasRecordsBatchTogether(m_Records[entry.index], record))
                incompatible = true;
        };
        // The overlap test takes the placed rectangle's form A against this one's form B.
        const Span query = FineSpan(_mm_load_ps(r.b));
        if (query.Cells() > int64_t(m_Entries.size()))
        {
            for (const GridEntry& entry : m_Entries)
                visit(entry);
        }
        else
        {
            for (int y = query.y0; y <= query.y1; ++y)
            {
                for (int x = query.x0; x <= query.x1; ++x)
                {
                    const Head& head = m_Heads[size_t(y) * size_t(m_Width) + size_t(x)];
                    for (int32_t n = head.stamp == m_Stamp ? head.first : -1; n >= 0; n = m_Nodes[size_t(n)].next)
                        visit(m_Entries[size_t(m_Nodes[size_t(n)].entry)]);
                }
            }
            for (int32_t e : m_Large)
                visit(m_Entries[size_t(e)]);
        }
        const int depth = top < 0 ? 0 : top + (incompatible ? 1 : 0);
        Place(GridEntry{r, x0, y0, x1, y1, index, depth});
        return m_Base + depth;
    }

private:
    // Inclusive ranges of fine cells.
    struct Span
    {
        int x0, y0, x1, y1;
        int64_t Cells() const { return int64_t(x1 - x0 + 1) * int64_t(y1 - y0 + 1); }
    };
    struct Head
    {
        uint32_t stamp;
        int32_t first;
    };
    struct Node
    {
        int32_t entry;
        int32_t next;
    };
    // Records spanning more fine cells than this are tried by every query instead.
    static constexpr int64_t kLargeSpan = 64;

    // Lanes 2 and 3 of a rectangle form hold negated coordinates.
    static __m128 Unnegate(__m128 form) { return _mm_xor_ps(form, _mm_set_ps(-0.0f, -0.0f, 0.0f, 0.0f)); }

    // floor(min / cell) and ceil(max / cell), clamped to +-1e9 (NaN to -1e9), four lanes at once.
    void CoveredCells(const CanvasRectForms& r, int32_t* out) const
    {
        __m128 q = _mm_div_ps(Unnegate(_mm_load_ps(r.a)), _mm_set1_ps(m_Cell));
        // NaN and what lies below the range go to its floor (max answers its second operand for NaN).
        q = _mm_min_ps(_mm_max_ps(q, _mm_set1_ps(-1e9f)), _mm_set1_ps(1e9f));
        const __m128i truncated = _mm_cvttps_epi32(q);
        const __m128 back = _mm_cvtepi32_ps(truncated);
        // Floor: one less where truncation went up (lanes 0, 1); ceiling: one more where it went down (lanes 2, 3).
        const __m128 up = _mm_cmpgt_ps(back, q), down = _mm_cmplt_ps(back, q);
        const __m128i lowLanes = _mm_set_epi32(0, 0, -1, -1);
        // The masks are -1 where a lane moves.
        const __m128i lower = _mm_and_si128(lowLanes, _mm_castps_si128(up));
        const __m128i higher = _mm_andnot_si128(lowLanes, _mm_castps_si128(down));
        _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_sub_epi32(_mm_add_epi32(truncated, lower), higher));
    }

    void MeasureExtent(int count)
    {
        __m128 low = _mm_set1_ps(kInfinity), high = _mm_set1_ps(-kInfinity);
        const __m128 infinity = _mm_set1_ps(kInfinity), magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        for (int i = 0; i < count; ++i)
        {
            const CanvasRectForms& r = m_Records[i].rect;
            for (const float* form : {r.a, r.b})
            {
                const __m128 v = Unnegate(_mm_load_ps(form));
                const __m128 finite = _mm_cmplt_ps(_mm_and_ps(v, magnitude), infinity);
                low = _mm_min_ps(low, _mm_or_ps(_mm_and_ps(finite, v), _mm_andnot_ps(finite, infinity)));
                high =
                    _mm_max_ps(high, _mm_or_ps(_mm_and_ps(finite, v), _mm_andnot_ps(finite, _mm_set1_ps(-kInfinity))));
            }
        }
        alignas(16) float lows[4], highs[4];
        _mm_store_ps(lows, low);
        _mm_store_ps(highs, high);
        const float minX = std::min(lows[0], lows[2]), minY = std::min(lows[1], lows[3]);
        const float maxX = std::max(highs[0], highs[2]), maxY = std::max(highs[1], highs[3]);
        SetExtent(count, minX, minY, maxX, maxY);
    }

    void SetExtent(int count, float minX, float minY, float maxX, float maxY)
    {
        if (!(minX <= maxX) || !(minY <= maxY))
            return;
        // About one fine cell per record, at most 1024 a side.
        const double width = double(maxX) - minX, height = double(maxY) - minY;
        const double cells = std::clamp(count, 16, 1 << 16);
        const double size = std::max(std::sqrt(width * height / cells), std::max(width, height) / 1024.0);
        if (!(size > 0.0) || !std::isfinite(size))
            return;
        m_FineOrigin = _mm_set_ps(minY, minX, minY, minX);
        m_Scale = float(1.0 / size);
        m_Width = int(std::min(1024.0, width / size + 1.0));
        m_Height = int(std::min(1024.0, height / size + 1.0));
        m_FineLast = _mm_set_ps(float(m_Height - 1), float(m_Width - 1), float(m_Height - 1), float(m_Width - 1));
    }

    // The inclusive fine cells of a rectangle form: (v - origin) x scale
    // truncated, clamped to the grid; monotonic in v, so rectangles that
    // overlap share a fine cell of their ranges.
    Span FineSpan(__m128 form) const
    {
        const __m128 v = Unnegate(form);
        // Each axis's lesser and greater value, as (min x, min y, max x, max y).
        const __m128 swapped = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2));
        const __m128 ordered = _mm_movelh_ps(_mm_min_ps(v, swapped), _mm_max_ps(v, swapped));
        __m128 t = _mm_mul_ps(_mm_sub_ps(ordered, m_FineOrigin), _mm_set1_ps(m_Scale));
        // Not above 0 (NaN included: max answers its second operand) is cell 0.
        t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), m_FineLast);
        alignas(16) int32_t cells[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(cells), _mm_cvttps_epi32(t));
        return {cells[0], cells[1], cells[2], cells[3]};
    }

    void Place(const GridEntry& entry)
    {
        const int32_t e = int32_t(m_Entries.size());
        m_Entries.push_back(entry);
        const CanvasRectForms& r = entry.rect;
        const Span span = FineSpan(_mm_load_ps(r.a));
        if (span.Cells() > kLargeSpan)
        {
            m_Large.push_back(e);
            return;
        }
        for (int y = span.y0; y <= span.y1; ++y)
        {
            for (int x = span.x0; x <= span.x1; ++x)
            {
                Head& head = m_Heads[size_t(y) * size_t(m_Width) + size_t(x)];
                const int32_t next = head.stamp == m_Stamp ? head.first : -1;
                head = Head{m_Stamp, int32_t(m_Nodes.size())};
                m_Nodes.push_back(Node{e, next});
            }
        }
    }

    const CanvasSortRecord* m_Records;
    float m_Cell;
    int m_Base = 0;
    __m128 m_FineOrigin = _mm_setzero_ps();
    __m128 m_FineLast = _mm_setzero_ps();
    float m_Scale = 0.0f;
    int m_Width = 1, m_Height = 1;
    uint32_t m_Stamp = 1;
    std::vector<GridEntry> m_Entries;
    std::vector<int32_t> m_Large;
    std::vector<Head> m_Heads;
    std::vector<Node> m_Nodes;
};

uint32_t SortField(const SortKey& key, int field)
{
    // Signed fields with the sign bit flipped order as unsigned.
    return field == 0 ? key.mainTexture : (field == 1 ? uint32_t(key.material) : uint32_t(key.depth)) ^ 0x80000000u;
}

// Depth, then material, then main texture, then index: stable byte passes,
// least significant first, over the bytes that differ anywhere; the keys
// start in index order, which equal keys keep. other is as long as keys; the
// two trade places at each pass, so keys ends up pointing at the sorted keys.
void SortKeys(SortKey*& keys, SortKey*& other, size_t n)
{
    if (n < 2)
        return;
    uint32_t differ[3] = {0, 0, 0};
    for (size_t k = 0; k < n; ++k)
    {
        for (int field = 0; field < 3; ++field)
            differ[field] |= SortField(keys[k], field) ^ SortField(keys[0], field);
    }
    for (int field = 0; field < 3; ++field)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            if (((differ[field] >> shift) & 0xffu) == 0)
                continue;
            size_t starts[256] = {};
            for (size_t k = 0; k < n; ++k)
                ++starts[(SortField(keys[k], field) >> shift) & 0xffu];
            size_t sum = 0;
            for (size_t& start : starts)
                sum += std::exchange(start, sum);
            for (size_t k = 0; k < n; ++k)
                other[starts[(SortField(keys[k], field) >> shift) & 0xffu]++] = keys[k];
            std::swap(keys, other);
        }
    }
}
} // namespace

void SortRecordOrder(const CanvasSortRecord* records, int count, float cell, int32_t* order, const MinMaxAABB* extent)
{
    // Every key is written before it is read: left uninitialised.
    const size_t n = size_t(std::max(count, 0));
    std::unique_ptr<SortKey[]> first(new SortKey[n]), second(new SortKey[n]);
    SortKey* keys = first.get();
    SortKey* other = second.get();
    SortingGrid grid(records, count, cell, extent);
    int next = 0;
    auto keyOf = [&](int i, int depth) {
        return SortKey{i, depth, records[i].material, uint32_t(records[i].mainTexture)};
    };
    int i = 0;
    while (i < count)
    {
        if (records[i].flat && !records[i].nestedCanvas)
        {
            // The records were written on other threads: asked for a few ahead.
            if (i + 8 < count)
                PrefetchBytes(records + i + 8, sizeof(CanvasSortRecord));
            const int depth = grid.GridDepth(records[i], i);
            next = std::max(next, depth);
            keys[i] = keyOf(i, depth);
            ++i;
            continue;
        }
        // 3D content and nested canvases stack one above the other and act as barriers.
        while (i < count && (!records[i].flat || records[i].nestedCanvas))
        {
            ++next;
            keys[i] = keyOf(i, next);
            ++i;
        }
        if (i < count)
        {
            ++next;
            grid.Clear(next);
        }
    }
    SortKeys(keys, other, n);
    for (int k = 0; k < count; ++k)
        order[k] = keys[size_t(k)].index;
}

void SortRecords(const CanvasSortRecord* records, int count, CanvasSortRecord* out, float cell)
{
    std::vector<int32_t> order(size_t(std::max(count, 0)));
    SortRecordOrder(records, count, cell, order.data());
    for (int k = 0; k < count; ++k)
        out[k] = records[order[size_t(k)]];
}

#include "Runtime/UserInterface/CanvasBatchSorting.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/UserInterface/CanvasUtility.h"

bool CanvasRecordsBatchTogether(const CanvasSortRecord& a, const CanvasSortRecord& b)
{
    if (a.material != b.material || a.clipping != b.clipping || a.mainTexture != b.mainTexture ||
        a.alphaFormat != b.alphaFormat)
        return false;
    if (!a.clipping)
        return true;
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

void BuildRecord(const CanvasRenderInstruction& instruction, int k, bool screenSpace, MaterialLookup& materials,
                 CanvasSortRecord& record)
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
    if (record.nestedCanvas)
        return;
    bool visible = !screenSpace || HasPositiveArea(record.rect);
    visible = visible && !record.cull && record.meshData != nullptr && record.subMesh.vertexCount > 0 &&
              record.subMesh.indexCount > 0;
    visible = visible && record.inheritedAlpha > 0.0f && record.color.a > 0.0f;
    visible = visible && materials.IsLive(record.material);
    record.visible = visible;
    // Each record that goes on holds its own reference until the geometry is written.
    if (visible && record.meshData != nullptr)
        record.meshData->Retain();
}
} // namespace

int CanvasRecordSlots(const CanvasRenderInstruction& instruction)
{
    return std::max(1, std::min<int>(instruction.pairCount, kMaxCanvasSubMeshes));
}

void PrepareInstructionsJob(CanvasPreparationJobData* data, unsigned jobIndex)
{
    const BlockRange& range = data->ranges[jobIndex];
    CanvasSortRecord* out = data->header->records + data->recordOffsets[jobIndex];
    int written = 0;
    int vertices = 0;
    int indices = 0;
    MinMaxAABB bounds;
    MaterialLookup materials;
    for (int i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        const CanvasRenderInstruction& instruction = data->instructions[i];
        const int records = CanvasRecordSlots(instruction);
        for (int k = 0; k < records; ++k)
        {
            CanvasSortRecord& record = out[written];
            BuildRecord(instruction, k, data->screenSpace, materials, record);
            record.recordIndex = written;
            if (!record.visible)
                continue;
            ++written;
            vertices += int(record.subMesh.vertexCount);
            indices += int(record.subMesh.indexCount);
            bounds.Encapsulate(record.canvasBounds.m_Min);
            bounds.Encapsulate(record.canvasBounds.m_Max);
        }
    }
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
    for (int job = 0; job < data->jobCount; ++job)
    {
        const CanvasSortRecord* from = header.records + data->recordOffsets[job];
        if (from != header.records + count)
            std::copy(from, from + data->recordCounts[job], header.records + count);
        count += data->recordCounts[job];
        header.vertexCount += data->vertexSums[job];
        header.indexCount += data->indexSums[job];
        if (data->vertexSums[job] != 0)
        {
            header.bounds.Encapsulate(data->bounds[job].m_Min);
            header.bounds.Encapsulate(data->bounds[job].m_Max);
        }
    }
    header.recordCount = count;
    for (int i = 0; i < count; ++i)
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

struct CellEntry
{
    CanvasRectForms rect;
    int32_t index;
    int32_t depth;
};

// Records placed so far, by the cells their rectangles cover.
class SortingGrid
{
public:
    SortingGrid(const CanvasSortRecord* records, float cell) : m_Records(records), m_Cell(cell) {}

    void Clear(int baseDepth)
    {
        m_Cells.clear();
        m_Base = baseDepth;
    }

    int GridDepth(const CanvasSortRecord& record, int index)
    {
        const float x0 = std::floor(record.rect.a[0] / m_Cell), y0 = std::floor(record.rect.a[1] / m_Cell);
        const float x1 = std::ceil(-record.rect.a[2] / m_Cell), y1 = std::ceil(-record.rect.a[3] / m_Cell);
        m_Covered.clear();
        int depth = 0;
        // Coordinates beyond int range are clamped; such rectangles only meet themselves.
        for (int64_t x = Clamp(x0); x < Clamp(x1); ++x)
        {
            for (int64_t y = Clamp(y0); y < Clamp(y1); ++y)
            {
                std::vector<CellEntry>& cell = m_Cells[{int32_t(x), int32_t(y)}];
                depth = std::max(depth, CellDepth(cell, record, index));
                m_Covered.push_back(&cell);
            }
        }
        for (std::vector<CellEntry>* cell : m_Covered)
            cell->push_back({record.rect, index, depth});
        return m_Base + depth;
    }

private:
    static int64_t Clamp(float v)
    {
        if (!(v > -1e9f))
            return -1000000000;
        return v < 1e9f ? int64_t(v) : 1000000000;
    }

    int CellDepth(const std::vector<CellEntry>& cell, const CanvasSortRecord& record, int index) const
    {
        int top = -1;
        bool incompatible = false;
        for (const CellEntry& entry : cell)
        {
            if (entry.depth < top || !CanvasRectsOverlap(entry.rect, record.rect))
                continue;
            if (entry.depth > top)
            {
                top = entry.depth;
                incompatible = false;
            }
            if (entry.index != index && !CanvasRecordsBatchTogether(m_Records[entry.index], record))
                incompatible = true;
        }
        return top < 0 || incompatible ? top + 1 : top;
    }

    const CanvasSortRecord* m_Records;
    float m_Cell;
    int m_Base = 0;
    std::map<std::pair<int32_t, int32_t>, std::vector<CellEntry>> m_Cells;
    std::vector<std::vector<CellEntry>*> m_Covered;
};
} // namespace

void SortRecords(const CanvasSortRecord* records, int count, CanvasSortRecord* out, float cell)
{
    std::vector<SortKey> keys(size_t(std::max(count, 0)));
    SortingGrid grid(records, cell);
    int next = 0;
    auto keyOf = [&](int i, int depth) {
        return SortKey{i, depth, records[i].material, uint32_t(records[i].mainTexture)};
    };
    int i = 0;
    while (i < count)
    {
        if (records[i].flat && !records[i].nestedCanvas)
        {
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
    std::sort(keys.begin(), keys.end(),
              [](const SortKey& a, const SortKey& b)
              {
                  if (a.depth != b.depth)
                      return a.depth < b.depth;
                  if (a.material != b.material)
                      return a.material < b.material;
                  if (a.mainTexture != b.mainTexture)
                      return a.mainTexture < b.mainTexture;
                  return a.index < b.index;
              });
    for (int k = 0; k < count; ++k)
        out[k] = records[keys[k].index];
}

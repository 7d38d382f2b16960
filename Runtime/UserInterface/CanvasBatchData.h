#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/UserInterface/CanvasBatchSorting.h"

class MeshBuffer;
class PropertyValueSheet;

// One material's run of draw records, or one nested canvas.
struct CanvasBatchGroup
{
    uint8_t nestedCanvas;
    int32_t material;
    int32_t firstDrawRecord;
    int32_t drawRecordCount;
};

// One draw call: its property sheet and its range of the canvas buffers.
struct CanvasDrawRecord
{
    PropertyValueSheet* sheet = nullptr;
    int32_t topology = -1;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t reserved[2] = {};
};

// What the geometry step copies for one sorted record. What the batch
// generation writes comes first, in one cache line of the element.
struct alignas(64) CanvasBatchElement
{
    const CanvasSortRecord* record;
    uint32_t baseVertex;
    // Where its vertices and indices go in the canvas buffers (for an
    // element not drawn, where the next drawn element's go).
    uint32_t destinationVertex;
    uint32_t destinationIndex;
    uint8_t drawn;
    MeshSharedState* meshData;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    Matrix4x4f matrix;
    ColorRGBA color;
};
static_assert(sizeof(CanvasBatchElement) == 128, "an element is two cache lines");

// A canvas's batches, kept until its next rebuild.
struct CanvasBatchData
{
    DynamicArray<CanvasBatchGroup> groups{kMemDynamicArray};
    DynamicArray<CanvasDrawRecord> drawRecords{kMemDynamicArray};
    DynamicArray<PropertyValueSheet*> sheets{kMemDynamicArray};
    int32_t drawRecordsInUse = 0;
    MinMaxAABB bounds;
    // The canvas's vertices (the 60-byte canvas vertex) and 16-bit indices.
    DynamicArray<uint8_t> vertices{kMemGeometry};
    DynamicArray<uint16_t> indices{kMemGeometry};
    JobGroupHandle batchFence;
    JobGroupHandle geometryFence;
    // The rebuild jobs' records, sorted order and draw elements: kept from
    // one rebuild to the next so that their memory is not made afresh each time.
    DynamicArray<CanvasSortRecord> sortRecords{kMemDynamicArray};
    DynamicArray<int32_t> sortOrder{kMemDynamicArray};
    DynamicArray<CanvasBatchElement> elements{kMemDynamicArray};
    // The device's copies of the two buffers, refreshed before the first draw after a rebuild.
    MeshBuffer* deviceVertices = nullptr;
    MeshBuffer* deviceIndices = nullptr;
    bool uploadPending = false;
    // The intermediate renderers of cameras that still draw these buffers this frame.
    struct UserList : ListNode
    {
        UserList() { InitSentinel(); }
        UserList(const UserList&) = delete;
        UserList& operator=(const UserList&) = delete;
    } users;
};

// The first pooled sheet nobody else holds, or a new one added to the pool.
PropertyValueSheet* GetPooledPropertySheet(CanvasBatchData& data);
// Cuts sorted records into groups and draw records and writes one element per record.
void GenerateBatches(CanvasBatchData& data, CanvasPreparationHeader& header, const ColorRGBA32& canvasColor,
                     bool linear);
// Fills in elements [first, end) from their records: mesh, ranges, matrix and colour.
void CompleteCanvasElements(CanvasPreparationHeader& header, int first, int end, const ColorRGBA32& canvasColor,
                            bool linear);
// Drops the draw records' sheet references and empties groups and bounds.
void ResetBatches(CanvasBatchData& data);
// Copies the rebuilt buffers to the device when they changed; call after the jobs ended.
void UploadCanvasGeometry(CanvasBatchData& data);
// Waits for the jobs and frees every sheet, buffer and array.
void ClearBatchData(CanvasBatchData& data);

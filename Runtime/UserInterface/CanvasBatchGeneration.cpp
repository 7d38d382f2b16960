/*
 * Turns sorted canvas records into groups, draw records and geometry elements, completes those
 * elements, and later uploads or frees the results. GenerateBatches walks the records once on a
 * single thread, while a shared context counts the vertices and indices handed out so far. Those
 * running totals become the destinations at which geometry is written, so CompleteCanvasElements
 * can work on separate ranges at once, but only after generation has ended. Property sheets come
 * from a pool whose reference counts tell which are free, so ResetBatches has to drop the old draw
 * records' references before a rebuild can reuse them.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Renderers/CanvasBatchIntermediateRenderer.h"
#include "Runtime/UserInterface/CanvasBatchData.h"
#include "Runtime/UserInterface/CanvasBatchGeometry.h"
#include "Runtime/UserInterface/CanvasUtility.h"

namespace
{
// Built once, so that filling a sheet does not start from the property name strings for each draw
// record.
struct BatchNames
{
    FastPropertyName mainTex, texelSize, alphaTex, sampleAdd, useClipRect, clipRect;
    BatchNames()
    {
        mainTex.Init("_MainTex");
        texelSize.Init("_MainTex_TexelSize");
        alphaTex.Init("_AlphaTex");
        sampleAdd.Init("_TextureSampleAdd");
        useClipRect.Init("_UseClipRect");
        clipRect.Init("_ClipRect");
    }
};

const BatchNames& GetBatchNames()
{
    // A function-local static is constructed on the first call, and the language makes concurrent
    // first callers wait for it; this matters because batches are generated on job threads.
    static const BatchNames names;
    return names;
}

// Indices are 16 bits wide and relative to the draw record's base vertex, so this limits one draw
// record, not the whole canvas. At the limit the highest index is 65534.
constexpr uint32_t kMaxBatchVertices = 65535;

struct GenerationContext
{
    CanvasBatchData& data;
    CanvasPreparationHeader& header;
    ColorRGBA32 canvasColor;
    bool linear;
    // Totals over the drawn records so far, which are also the next free vertex and index in the
    // canvas buffers. Undrawn records do not advance them.
    uint32_t vertices = 0;
    uint32_t indices = 0;
    MinMaxAABB bounds;
};

// The preparation's records in sorted order.
struct SortedRecords
{
    // Usable only while header.order is set: the batch job clears that pointer once generation is
    // done.
    const CanvasPreparationHeader& header;
    const CanvasSortRecord& operator[](int i) const { return header.records[header.order[i]]; }
};

// The element of a record: where it goes; the rest is filled in by
// CompleteCanvasElements on the geometry job's threads.
CanvasBatchElement& AppendElement(GenerationContext& context, const CanvasSortRecord& record)
{
    // The elements were last written on the geometry's threads: asked for writing a few ahead.
    if (context.header.elementCount + 8 < context.header.recordCount)
        PrefetchForWrite(context.header.elements + context.header.elementCount + 8);
    CanvasBatchElement& element = context.header.elements[context.header.elementCount++];
    // The record is kept by address, so the record buffer must stay in place until the elements
    // have been completed.
    element.record = &record;
    element.baseVertex = 0;
    // Read before the caller advances the totals, so destinationVertex never falls from one
    // element to the next. The binary search in CanvasGeometryPartStart depends on that order.
    element.destinationVertex = context.vertices;
    element.destinationIndex = context.indices;
    element.drawn = 0;
    return element;
}

// The first record speaks for the whole draw call, since BuildDrawRecord adds only records that
// CanvasRecordsBatchTogether accepts against it. A pooled sheet may hold values from an earlier
// use, hence the clear before anything is set.
void FillSheet(PropertyValueSheet& sheet, const CanvasSortRecord& first)
{
    const BatchNames& names = GetBatchNames();
    sheet.Clear(true);
    sheet.Reserve(6);
    // Without a texture of its own a record keeps the material's (white by default).
    if (first.mainTexture != 0)
        sheet.SetTextureId(names.mainTex, first.mainTexture, kTexDim2D, 0);
    sheet.SetVector(names.texelSize, Vector4f(first.textureParams[0], first.textureParams[1], first.textureParams[2],
                                              first.textureParams[3]));
    sheet.SetTextureId(names.alphaTex, first.alphaTexture, kTexDim2D, 0);
    sheet.SetVector(names.sampleAdd, first.alphaFormat ? Vector4f(1, 1, 1, 0) : Vector4f(0, 0, 0, 0));
    sheet.SetFloat(names.useClipRect, first.clipping ? 1.0f : 0.0f);
    const float* r = first.clipRect;
    // Position and size become two corners: (10, 20, 100, 50) gives (10, 20, 110, 70). An
    // unclipped record gets a rectangle without limits.
    sheet.SetVector(names.clipRect, first.clipping ? Vector4f(r[0], r[1], r[0] + r[2], r[1] + r[3])
                                                   : Vector4f(-kInfinity, -kInfinity, kInfinity, kInfinity));
}

// Consumes records from first while they share one draw call; returns the next unconsumed one.
int BuildDrawRecord(GenerationContext& context, int first, int end)
{
    CanvasBatchData& data = context.data;
    // Slots from earlier rebuilds are reused, and the array grows only when all of them are taken.
    // The reference below is formed after the PushBack, which may move the array.
    if (data.drawRecordsInUse == int(data.drawRecords.Size()))
        data.drawRecords.PushBack(CanvasDrawRecord());
    CanvasDrawRecord& draw = data.drawRecords[data.drawRecordsInUse++];
    const SortedRecords records{context.header};
    PropertyValueSheet* sheet = GetPooledPropertySheet(data);
    // Taken at once, because a count above one is what keeps the pool from handing the same sheet
    // to the next draw record. ResetBatches gives it back.
    sheet->AddRef();
    draw.sheet = sheet;
    FillSheet(*sheet, records[first]);
    draw.topology = kPrimitiveTriangles;
    // The start is kept in bytes, two per index: index 600 is byte 1200. The index count at the
    // end halves it again.
    draw.firstIndexByte = context.indices * 2;
    draw.baseVertex = context.vertices;
    draw.firstVertex = 0;
    int i = first;
    for (; i < end; ++i)
    {
        // The records were written on other threads: asked for a few ahead.
        if (i + 8 < end)
            PrefetchBytes(&records[i + 8], sizeof(CanvasSortRecord));
        const CanvasSortRecord& record = records[i];
        // The first record is accepted without a test, and later ones are compared with it rather
        // than with their neighbour, because its values fill the sheet.
        if (i != first && (record.nestedCanvas || !CanvasRecordsBatchTogether(records[first], record)))
            break;
        if (!record.visible)
        {
            // An undrawn record still needs an element, as the geometry job releases the record's
            // mesh reference through it.
            AppendElement(context, record);
            continue;
        }
        const uint32_t inRecord = context.vertices - draw.baseVertex;
        if (record.subMesh.vertexCount > kMaxBatchVertices)
        {
            // Cannot be addressed with 16-bit indices in any record: consumed undrawn.
            WarningString("A canvas element has more than 65535 vertices and is not drawn.");
            AppendElement(context, record);
            continue;
        }
        // The record that would overflow is left for the next draw record: after 40000 vertices,
        // another 40000 would make 80000. A record that passed the check above fits an empty draw
        // record, so each call consumes at least one and the callers' loops advance.
        if (inRecord + record.subMesh.vertexCount > kMaxBatchVertices)
            break;
        CanvasBatchElement& element = AppendElement(context, record);
        element.baseVertex = draw.baseVertex;
        element.drawn = 1;
        context.vertices += record.subMesh.vertexCount;
        context.indices += record.subMesh.indexCount;
        EncapsulateBox(context.bounds, record.canvasBounds);
    }
    draw.indexCount = context.indices - draw.firstIndexByte / 2;
    draw.vertexCount = context.vertices - draw.baseVertex;
    return i;
}

// Emits the group that starts at first and returns the index after its last record. A nested
// canvas is a group of its own without draw records, and its element stays undrawn.
int GenerateGroup(GenerationContext& context, int first, int end)
{
    CanvasBatchData& data = context.data;
    const SortedRecords records{context.header};
    data.groups.PushBack(CanvasBatchGroup{0, 0, 0, 0});
    const size_t groupIndex = data.groups.Size() - 1;
    if (records[first].nestedCanvas)
    {
        data.groups[groupIndex].nestedCanvas = 1;
        AppendElement(context, records[first]);
        return first + 1;
    }
    const int32_t material = records[first].material;
    data.groups[groupIndex].material = material;
    data.groups[groupIndex].firstDrawRecord = data.drawRecordsInUse;
    int next = first;
    int count = 0;
    do
    {
        // A draw record can end before the material does, at the vertex limit for instance, so the
        // group collects draw records until the material changes or a nested canvas begins.
        next = BuildDrawRecord(context, next, end);
        ++count;
    } while (next < end && !records[next].nestedCanvas && records[next].material == material);
    data.groups[groupIndex].drawRecordCount = count;
    return next;
}
} // namespace

void CompleteCanvasElements(CanvasPreparationHeader& header, int first, int end, const ColorRGBA32& canvasColor,
                            bool linear)
{
    // Runs of elements share their colour inputs: the last colour is kept.
    ColorRGBA lastInput(-1, -1, -1, -1);
    float lastAlpha = -1.0f;
    ColorRGBA lastColor;
    for (int e = first; e < end; ++e)
    {
        // The records were written on other threads: ask for them a few elements ahead.
        if (e + 16 < end)
            PrefetchBytes(header.elements[e + 16].record, sizeof(CanvasSortRecord));
        CanvasBatchElement& element = header.elements[e];
        const CanvasSortRecord& record = *element.record;
        element.meshData = record.meshData;
        element.firstVertex = record.subMesh.firstVertex;
        element.vertexCount = record.subMesh.vertexCount;
        element.firstIndexByte = record.subMesh.firstByte;
        element.indexCount = record.subMesh.indexCount;
        element.matrix = record.matrix;
        if (!element.drawn)
        {
            element.color = ColorRGBA();
            continue;
        }
        // Compared as bits, so a NaN input matches its earlier self instead of being computed
        // again for each element.
        if (std::memcmp(&record.color, &lastInput, sizeof(ColorRGBA)) != 0 ||
            std::memcmp(&record.inheritedAlpha, &lastAlpha, sizeof(float)) != 0)
        {
            CanvasDrawInstruction tint;
            tint.color = record.color;
            tint.alphaFactor = record.inheritedAlpha;
            lastColor = ComputeBatchColor(canvasColor, tint, linear);
            lastInput = record.color;
            lastAlpha = record.inheritedAlpha;
        }
        element.color = lastColor;
    }
}

// The pool's own reference counts as one, so a higher count means that a draw record or another
// user still holds the sheet.
PropertyValueSheet* GetPooledPropertySheet(CanvasBatchData& data)
{
    for (PropertyValueSheet* sheet : data.sheets)
    {
        if (sheet->GetRefCount() <= 1)
            return sheet;
    }
    PropertyValueSheet* sheet = new PropertyValueSheet(kMemShader);
    data.sheets.PushBack(sheet);
    return sheet;
}

// Needs header.order and header.elements set, with room for recordCount elements. The resulting
// bounds cover drawn records only.
void GenerateBatches(CanvasBatchData& data, CanvasPreparationHeader& header, const ColorRGBA32& canvasColor,
                     bool linear)
{
    GenerationContext context{data, header, canvasColor, linear, 0, 0, MinMaxAABB()};
    header.elementCount = 0;
    int next = 0;
    while (next < header.recordCount)
        next = GenerateGroup(context, next, header.recordCount);
    data.bounds = context.bounds;
}

// Draw record slots and pooled sheets stay allocated for the next rebuild. Only slots below
// drawRecordsInUse hold a reference, so the count is cleared after the loop.
void ResetBatches(CanvasBatchData& data)
{
    for (int i = 0; i < data.drawRecordsInUse; ++i)
    {
        if (data.drawRecords[i].sheet != nullptr)
            data.drawRecords[i].sheet->Release();
        data.drawRecords[i].sheet = nullptr;
    }
    data.groups.Clear();
    data.drawRecordsInUse = 0;
    data.bounds = MinMaxAABB();
}

void ClearBatchData(CanvasBatchData& data)
{
    // The jobs write into these arrays through raw pointers, so both groups must end before
    // anything is freed.
    WaitForJobGroup(data.batchFence);
    WaitForJobGroup(data.geometryFence);
    ReleaseCanvasBatchUsers(data.users);
    ResetBatches(data);
    // The draw records' references are already gone; this drops the pool's own, and a sheet held
    // elsewhere outlives the pool.
    for (PropertyValueSheet* sheet : data.sheets)
        sheet->Release();
    data.sheets.ClearDealloc();
    data.groups.ClearDealloc();
    data.drawRecords.ClearDealloc();
    data.vertices.ClearDealloc();
    data.indices.ClearDealloc();
    data.sortRecords.ClearDealloc();
    data.sortOrder.ClearDealloc();
    data.elements.ClearDealloc();
    for (MeshBuffer** holder : {&data.deviceVertices, &data.deviceIndices})
    {
        if (*holder != nullptr)
            (*holder)->Release();
        *holder = nullptr;
    }
    data.uploadPending = false;
}

void UploadCanvasGeometry(CanvasBatchData& data)
{
    GfxDevice* device = GetGfxDevice();
    // Without a device the pending flag stays set, so a later call can still upload.
    if (!data.uploadPending || device == nullptr)
        return;
    data.uploadPending = false;
    struct Upload
    {
        MeshBuffer** holder;
        const void* bytes;
        size_t size;
        uint32_t target;
    };
    // The vertex array already counts bytes, while the index array counts 16-bit values: 300
    // indices are 600 bytes.
    const Upload uploads[2] = {{&data.deviceVertices, data.vertices.Data(), data.vertices.Size(), 1},
                               {&data.deviceIndices, data.indices.Data(), data.indices.Size() * 2, 2}};
    for (const Upload& upload : uploads)
    {
        if (upload.size == 0)
            continue;
        GfxBufferDesc desc;
        desc.size = uint32_t(upload.size);
        desc.target = upload.target;
        *upload.holder = MeshBuffer::ReuseOrCreate(*upload.holder, desc, false);
        if (*upload.holder != nullptr && (*upload.holder)->buffer != nullptr)
            device->UpdateBuffer((*upload.holder)->buffer, upload.bytes, 0);
    }
}

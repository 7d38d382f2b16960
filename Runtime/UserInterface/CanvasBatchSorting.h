#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "Runtime/Foundation/Jobs/BlockRange.h"
#include "Runtime/UserInterface/CanvasRenderInstruction.h"

// One submesh of one instruction, as the batch chain sorts and batches it.
struct CanvasSortRecord
{
    int32_t material;
    int32_t mainTexture;
    int32_t alphaTexture;
    float textureParams[4];
    MeshSharedState* meshData;
    SubMesh subMesh;
    int32_t recordIndex;
    Matrix4x4f matrix;
    CanvasRectForms rect;
    MinMaxAABB canvasBounds;
    ColorRGBA color;
    float inheritedAlpha;
    float clipRect[4];
    uint8_t alphaFormat;
    uint8_t clipping;
    uint8_t nestedCanvas;
    uint8_t flat;
    uint8_t cull;
    uint8_t visible;
};

// bounds.Encapsulate of the box's minimum, then of its maximum, inline: the
// chain grows bounds once a record.
inline void EncapsulateBox(MinMaxAABB& bounds, const MinMaxAABB& box)
{
    for (const Vector3f* corner : {&box.m_Min, &box.m_Max})
    {
        for (int i = 0; i < 3; ++i)
        {
            bounds.m_Min[i] = std::min(bounds.m_Min[i], (*corner)[i]);
            bounds.m_Max[i] = std::max(bounds.m_Max[i], (*corner)[i]);
        }
    }
}

// Whether the clip rectangles of a and b agree within 1e-6.
bool CanvasRecordClipRectsMatch(const CanvasSortRecord& a, const CanvasSortRecord& b);
// Whether b may share a draw call with a: same material, clipping, main
// texture and alpha format, and with clipping clip rectangles within 1e-6.
// Inline: the batch generation asks it once a record.
inline bool CanvasRecordsBatchTogether(const CanvasSortRecord& a, const CanvasSortRecord& b)
{
    if (a.material != b.material || a.clipping != b.clipping || a.mainTexture != b.mainTexture ||
        a.alphaFormat != b.alphaFormat)
        return false;
    return !a.clipping || CanvasRecordClipRectsMatch(a, b);
}

// The totals and buffers of one rebuild, shared by the jobs of the chain.
struct CanvasBatchElement;
struct CanvasPreparationHeader
{
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    int32_t recordCount = 0;
    CanvasSortRecord* records = nullptr;
    // The records in sorted order, as indices into records.
    int32_t* order = nullptr;
    CanvasBatchElement* elements = nullptr;
    int32_t elementCount = 0;
    MinMaxAABB bounds;
};

// The parallel preparation: up to 16 jobs over ranges of instructions.
struct CanvasPreparationJobData
{
    BlockRange ranges[kMaxBlockRanges];
    // Where each job's records start in the record buffer.
    int32_t recordOffsets[kMaxBlockRanges];
    int32_t recordCounts[kMaxBlockRanges];
    int32_t vertexSums[kMaxBlockRanges];
    int32_t indexSums[kMaxBlockRanges];
    MinMaxAABB bounds[kMaxBlockRanges];
    int32_t jobCount;
    bool screenSpace;
    CanvasPreparationHeader* header;
    const CanvasRenderInstruction* instructions;
};

// The records an instruction makes: one per submesh and material pair, at
// least one and at most 8.
int CanvasRecordSlots(const CanvasRenderInstruction& instruction);
// Records of the job's instructions, visible ones first at the job's offset
// in the record buffer.
void PrepareInstructionsJob(CanvasPreparationJobData* data, unsigned jobIndex);
// Packs the visible records of every job to the buffer's front and sums them up.
void CombinePrepared(CanvasPreparationJobData* data);

// The sorting grid cell size of a canvas of this size delta and bucket; at least 1.
int SortingCellPixels(bool hasRectTransform, float sizeDeltaX, float sizeDeltaY, float bucket);
// The cell size the sorting job uses for these records.
float ChooseSortCellSize(int recordCount, const MinMaxAABB& bounds, float bucket, int cellPixels);
// Stacks overlapping records by hierarchy order (sharing depth where they
// batch together) and orders them by depth, material, main texture and index.
void SortRecords(const CanvasSortRecord* records, int count, CanvasSortRecord* out, float cell);
// The same order as indices: order[i] is the record that goes i-th. extent,
// when given, bounds the records' rectangles (the preparation's bounds).
void SortRecordOrder(const CanvasSortRecord* records, int count, float cell, int32_t* order,
                     const MinMaxAABB* extent = nullptr);

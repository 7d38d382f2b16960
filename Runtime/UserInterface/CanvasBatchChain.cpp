#include "Runtime/UserInterface/CanvasBatchChain.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/UserInterface/CanvasBatchGeometry.h"

namespace
{
// Everything one rebuild's jobs share; the geometry job, the last, frees it.
struct CanvasRebuildJob
{
    CanvasPreparationJobData preparation;
    CanvasPreparationHeader header;
    CanvasBatchData* data;
    CanvasBatchSettings settings;
    ColorRGBA32 color;
    // The geometry job's parallel parts.
    int geometryParts;
};

// Vertices one geometry part writes at least: below that a part costs more to
// hand out than it saves.
constexpr int kVerticesPerGeometryPart = 1024;

void GeometryPartJob(void* user, unsigned part);
void GeometryDoneJob(void* user);

void PrepareJob(void* user, unsigned index)
{
    PrepareInstructionsJob(&static_cast<CanvasRebuildJob*>(user)->preparation, index);
}

// The preparation's completion: the sorting and the batch generation need all
// of it and each other, so they follow on the thread that finished the last
// preparation instead of waiting for another worker to take them.
void BatchJob(void* user)
{
    CanvasRebuildJob& job = *static_cast<CanvasRebuildJob*>(user);
    CombinePrepared(&job.preparation);
    CanvasPreparationHeader& header = job.header;
    CanvasBatchData& data = *job.data;
    // Both hold as many entries as the record buffer, sized before the jobs started.
    header.order = data.sortOrder.Data();
    const float cell =
        ChooseSortCellSize(header.recordCount, header.bounds, job.settings.bucket, job.settings.cellPixels);
    SortRecordOrder(header.records, header.recordCount, cell, header.order, &header.bounds);
    header.elements = data.elements.Data();
    GenerateBatches(*job.data, header, job.color, job.settings.linear);
    header.order = nullptr;
    // Geometry too small to share goes on here rather than in a job of its own.
    if (job.geometryParts == 1)
    {
        GeometryPartJob(&job, 0);
        GeometryDoneJob(&job);
    }
}

void GeometryPartJob(void* user, unsigned part)
{
    CanvasRebuildJob& job = *static_cast<CanvasRebuildJob*>(user);
    CanvasBatchData& data = *job.data;
    CanvasPreparationHeader& header = job.header;
    const int first = CanvasGeometryPartStart(header, int(part), job.geometryParts);
    const int end = CanvasGeometryPartStart(header, int(part) + 1, job.geometryParts);
    CompleteCanvasElements(header, first, end, job.color, job.settings.linear);
    // The buffers were sized from the renderers' totals; what is drawn never needs more.
    if (size_t(header.vertexCount) * sizeof(CanvasVertex) <= data.vertices.Size() &&
        size_t(header.indexCount) <= data.indices.Size())
    {
        WriteCanvasGeometryElements(header, first, end, reinterpret_cast<CanvasVertex*>(data.vertices.Data()),
                                    data.indices.Data(), job.settings.linear, job.settings.bgra);
    }
    for (int e = first; e < end; ++e)
    {
        if (header.elements[e].meshData != nullptr)
            header.elements[e].meshData->Release();
    }
}

void GeometryDoneJob(void* user)
{
    CanvasRebuildJob& job = *static_cast<CanvasRebuildJob*>(user);
    delete &job;
}
} // namespace

void WaitForCanvasBatches(CanvasBatchData& data)
{
    WaitForJobGroup(data.batchFence);
    WaitForJobGroup(data.geometryFence);
}

void RebuildCanvasBatches(CanvasBatchData& data, int count, const CanvasRenderInstruction* instructions, float alpha,
                          int vertexTotal, int indexTotal, const CanvasBatchSettings& settings)
{
    WaitForCanvasBatches(data);
    ResetBatches(data);
    vertexTotal = vertexTotal > 0 ? vertexTotal : 0;
    indexTotal = indexTotal > 0 ? indexTotal : 0;
    data.vertices.ResizeUninitialized(size_t(vertexTotal) * sizeof(CanvasVertex));
    data.indices.ResizeUninitialized(size_t(indexTotal));
    data.uploadPending = true;
    if (count <= 0 || vertexTotal == 0 || indexTotal == 0)
        return;

    CanvasRebuildJob* job = new CanvasRebuildJob();
    job->data = &data;
    job->settings = settings;
    const float scaled = std::floor(alpha * 255.0f + 0.5f);
    job->color = ColorRGBA32(255, 255, 255, uint8_t(scaled < 0.0f ? 0.0f : (scaled > 255.0f ? 255.0f : scaled)));
    CanvasPreparationJobData& preparation = job->preparation;
    preparation.jobCount = CalculateJobCountForItems(preparation.ranges, count, 1024);
    // The buffer holds exactly the records the instructions can make.
    int slots = 0;
    for (int j = 0; j < preparation.jobCount; ++j)
    {
        preparation.recordOffsets[j] = slots;
        const BlockRange& range = preparation.ranges[j];
        for (int i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
            slots += CanvasRecordSlots(instructions[i]);
    }
    data.sortRecords.ResizeUninitialized(size_t(slots));
    data.sortOrder.ResizeUninitialized(size_t(slots));
    data.elements.ResizeUninitialized(size_t(slots));
    if (data.sortRecords.Size() != size_t(slots) || data.sortOrder.Size() != size_t(slots) ||
        data.elements.Size() != size_t(slots))
    {
        delete job;
        return;
    }
    job->header.records = data.sortRecords.Data();
    preparation.screenSpace = settings.screenSpace;
    preparation.header = &job->header;
    preparation.instructions = instructions;

    // Geometry in parts where the vertices are enough to share among the workers.
    const int threads = GetJobWorkerCount() + 1;
    job->geometryParts = std::max(1, std::min(threads, vertexTotal / kVerticesPerGeometryPart));
    const int geometryParts = job->geometryParts;
    SubmitParallelJob(data.batchFence, &PrepareJob, job, preparation.jobCount, &BatchJob);
    if (geometryParts > 1)
    {
        SubmitParallelJobAfter(data.geometryFence, &GeometryPartJob, job, geometryParts, &GeometryDoneJob,
                               data.batchFence);
    }
}

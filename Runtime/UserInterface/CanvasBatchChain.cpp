#include "Runtime/UserInterface/CanvasBatchChain.h"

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
};

void PrepareJob(void* user, unsigned index)
{
    PrepareInstructionsJob(&static_cast<CanvasRebuildJob*>(user)->preparation, index);
}

void CombineJob(void* user)
{
    CombinePrepared(&static_cast<CanvasRebuildJob*>(user)->preparation);
}

void SortJob(void* user)
{
    CanvasRebuildJob& job = *static_cast<CanvasRebuildJob*>(user);
    CanvasPreparationHeader& header = job.header;
    header.sorted = new CanvasSortRecord[size_t(header.recordCount > 0 ? header.recordCount : 1)];
    const float cell =
        ChooseSortCellSize(header.recordCount, header.bounds, job.settings.bucket, job.settings.cellPixels);
    SortRecords(header.records, header.recordCount, header.sorted, cell);
    delete[] header.records;
    header.records = nullptr;
}

void GenerateJob(void* user)
{
    CanvasRebuildJob& job = *static_cast<CanvasRebuildJob*>(user);
    job.header.elements = new CanvasBatchElement[size_t(job.header.recordCount > 0 ? job.header.recordCount : 1)];
    GenerateBatches(*job.data, job.header, job.color, job.settings.linear);
    delete[] job.header.sorted;
    job.header.sorted = nullptr;
}

void GeometryJob(void* user)
{
    CanvasRebuildJob& job = *static_cast<CanvasRebuildJob*>(user);
    CanvasBatchData& data = *job.data;
    CanvasPreparationHeader& header = job.header;
    // The buffers were sized from the renderers' totals; what is drawn never needs more.
    if (size_t(header.vertexCount) * sizeof(CanvasVertex) <= data.vertices.Size() &&
        size_t(header.indexCount) <= data.indices.Size())
    {
        WriteCanvasGeometry(header, reinterpret_cast<CanvasVertex*>(data.vertices.Data()), data.indices.Data(),
                            job.settings.linear, job.settings.bgra);
    }
    for (int e = 0; e < header.elementCount; ++e)
    {
        if (header.elements[e].meshData != nullptr)
            header.elements[e].meshData->Release();
    }
    delete[] header.elements;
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
    job->header.records = new CanvasSortRecord[size_t(slots)];
    preparation.screenSpace = settings.screenSpace;
    preparation.header = &job->header;
    preparation.instructions = instructions;

    JobGroupHandle prepared;
    SubmitParallelJob(prepared, &PrepareJob, job, preparation.jobCount, &CombineJob);
    JobGroupHandle sorted;
    SubmitJobAfter(sorted, &SortJob, job, prepared);
    SubmitJobAfter(data.batchFence, &GenerateJob, job, sorted);
    SubmitJobAfter(data.geometryFence, &GeometryJob, job, data.batchFence);
}

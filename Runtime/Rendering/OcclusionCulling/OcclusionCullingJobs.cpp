/*
 * Splits a camera's occlusion query into parallel slices and joins their answers. Scheduling
 * allocates one shared record with a buffer and a failure flag per slice; each job writes just its
 * own entries, so no lock is needed. The completion step reads the flags, merges the buffers or
 * turns occlusion off, and then frees the record.
 */
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingJobs.h"

#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Rendering/Scene/CameraCullSetup.h"

namespace
{
constexpr int kMaxOcclusionJobs = 6;

// One cull's query jobs: a buffer and a failure flag per slice.
struct OcclusionJobData
{
    OcclusionCullingBackend* backend = nullptr;
    const SceneCullSetup* scene = nullptr;
    OcclusionCullResult* result = nullptr;
    OcclusionVisibilityBuffer* buffers[kMaxOcclusionJobs] = {};
    bool failed[kMaxOcclusionJobs] = {};
    int count = 0;
};

void QueryJob(void* userData, unsigned index)
{
    OcclusionJobData& data = *static_cast<OcclusionJobData*>(userData);
    OcclusionVisibilityBuffer* buffer = data.buffers[index];
    // The backend's query returns true on failure, so the result is stored directly; a slice
    // without a buffer counts as failed too.
    data.failed[index] =
        buffer == nullptr || data.backend->QueryCameraVisibility(buffer, *data.scene, data.scene->customCullingInput[1],
                                                                 static_cast<int>(index), data.count);
}

void CompleteJob(void* userData)
{
    OcclusionJobData* data = static_cast<OcclusionJobData*>(userData);
    bool failed = false;
    for (int i = 0; i < data->count; ++i)
        failed = failed || data->failed[i];
    if (failed)
        data->result->enabled = false;
    else
        data->backend->MergeVisibilityBuffers(*data->result, data->scene->occlusionData, data->buffers, data->count);
    // Starts at 1 because buffer 0 belongs to the cull result and is still needed after the jobs.
    for (int i = 1; i < data->count; ++i)
        data->backend->DestroyVisibilityBuffer(data->buffers[i], true, kMemTempJobAlloc);
    // The record was built with placement new, so its destructor is called by hand before the
    // block is freed.
    data->~OcclusionJobData();
    LabelFree(data, kMemTempJobAlloc);
}
} // namespace

int GetOcclusionCullingJobCount(const SceneCullSetup& scene)
{
    // Two workers give 1 job; eight workers give 6 while the first input word is 0.
    return GetJobWorkerCount() < 3 || scene.customCullingInput[0] != 0 ? 1 : kMaxOcclusionJobs;
}

void ScheduleOcclusionCullingJobs(JobGroupHandle& fence, OcclusionCullingBackend& backend, const SceneCullSetup& scene,
                                  OcclusionCullResult& result)
{
    void* block = LabelAlloc(sizeof(OcclusionJobData), 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                             __FILE__, __LINE__);
    if (block == nullptr)
    {
        // Without a record nothing is scheduled, and the cull goes on with occlusion off.
        result.enabled = false;
        return;
    }
    OcclusionJobData* data = new (block) OcclusionJobData();
    data->backend = &backend;
    data->scene = &scene;
    data->result = &result;
    data->count = GetOcclusionCullingJobCount(scene);
    data->buffers[0] = result.visibility;
    // The null index pointer makes the backend allocate the index array itself, which is why
    // completion asks for it to be freed, under the same label.
    for (int i = 1; i < data->count; ++i)
        data->buffers[i] = backend.CreateVisibilityBuffer(scene.occlusionData, nullptr, kMemTempJobAlloc);
    SubmitParallelJob(fence, &QueryJob, data, data->count, &CompleteJob);
}

#pragma once

#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Rendering/Scene/OcclusionCullingBackend.h"

// The number of occlusion query jobs of a cull: one when the main job queue
// has fewer than 3 workers or the first custom culling input word is set,
// else 6.
int GetOcclusionCullingJobCount(const SceneCullSetup& scene);

// Runs the camera's occlusion query as sliced jobs behind the fence. Job 0
// writes into the result's visibility buffer, the others into buffers of their
// own (temporary job memory). The completion turns the result's occlusion off
// when any slice failed (or could not get a buffer), otherwise merges every
// buffer into the result's, then frees the extra buffers with their index
// arrays. The result, the scene and the backend must outlive the fence.
void ScheduleOcclusionCullingJobs(JobGroupHandle& fence, OcclusionCullingBackend& backend, const SceneCullSetup& scene,
                                  OcclusionCullResult& result);

/*
 * Holds the two process-wide fences of the particle geometry and trail jobs; the accessors return
 * references, so a handle stored through them is the one FinishParticleRenderJobs waits for.
 */
#include "Runtime/Particles/System/ParticleRenderJobs.h"

#include "Runtime/Foundation/Jobs/JobSystem.h"

namespace
{
JobGroupHandle s_GeometryFence;
JobGroupHandle s_TrailFence;
} // namespace

JobGroupHandle& ParticleGeometryJobFence()
{
    return s_GeometryFence;
}

JobGroupHandle& ParticleTrailJobFence()
{
    return s_TrailFence;
}

void FinishParticleRenderJobs()
{
    for (JobGroupHandle* fence : {&s_GeometryFence, &s_TrailFence})
        if (!fence->IsEmpty())
        {
            WaitForJobGroup(*fence);
            *fence = JobGroupHandle();
        }
}

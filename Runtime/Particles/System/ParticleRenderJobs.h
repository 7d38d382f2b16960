#pragma once

#include "Runtime/Foundation/Jobs/JobScheduler.h"

// The fences of the frame's particle geometry and trail jobs, which the
// renderers' preparation schedules and which read the modules of the systems
// they draw: a system waits for them before its modules go.
JobGroupHandle& ParticleGeometryJobFence();
JobGroupHandle& ParticleTrailJobFence();
// Waits for both jobs and empties their fences.
void FinishParticleRenderJobs();

#pragma once

// The navigation side of the scripting benchmarks, apart from the physics
// headers (both subsystems name a RaycastHit): a floor of 2 x 2 quads of 5
// units from the origin on the running mesh, and the native sample loop.
bool MakeBenchNavigationFloor();
// count samples from (2.5, 0.5, 2.5) within 1 unit; the hits.
int SampleBenchNavigationFloor(int count);

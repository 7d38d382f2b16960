#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

class Object;
struct NavMeshTerrainSource;

// The terrain module's interface as code outside the module reaches it
// (GetTerrainInterface); the module installs its manager at start-up. Only the
// operations in use so far are here.
// STAND-IN: TerrainInterface: no terrain module installs an object; the interface holds only the height sample
class TerrainInterface
{
public:
    virtual ~TerrainInterface() = default;

    // The ground height of a terrain at the sample point for a navigation
    // surface's terrain record; the terrain is null when it is not in memory.
    virtual bool SampleNavMeshHeight(Object* terrain, const NavMeshTerrainSource& source, const Vector3f& point,
                                     float& outHeight) const = 0;
};

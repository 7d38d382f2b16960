#pragma once

#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"

// Whether a world-space box may be seen in the view a finished camera query
// left in a visibility buffer (its frustum, job rectangle and depth grid):
// 1 visible, 0 hidden. A buffer without a valid view passes every box.
int TestBoxVisible(const void* visibilityBuffer, const Vec3& min, const Vec3& max);

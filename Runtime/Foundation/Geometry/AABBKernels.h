#pragma once

#include "Runtime/Foundation/Geometry/AABB.h"

// The kernels TransformAABB chooses between (AVX2 with fused multiply-add
// where the processor has both, CpuHasAVX2 and CpuHasFMA); both give
// TransformAABBScalar's values bit for bit.
void TransformAABBAVX2(const AABB& box, const Matrix4x4f& matrix, AABB& out);
void TransformAABBSSE2(const AABB& box, const Matrix4x4f& matrix, AABB& out);

#pragma once

#include "Runtime/Foundation/Geometry/AABB.h"

// The kernels TransformAABB chooses between (AVX2 where the processor has it,
// CpuHasAVX2); both give TransformAABBScalar's values bit for bit.
void TransformAABBAVX2(const AABB& box, const Matrix4x4f& matrix, AABB& out);
void TransformAABBSSE2(const AABB& box, const Matrix4x4f& matrix, AABB& out);

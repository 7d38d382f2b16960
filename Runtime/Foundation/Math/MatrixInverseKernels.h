#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"

// The two builds of the general inverse's kernel InvertMatrix4x4Full chooses
// between: the same operations in AVX's encoding where the processor has it
// (CpuHasAVX), SSE2 otherwise. Both give InvertMatrix4x4FullScalar's values.
bool InvertMatrix4x4FullAVX(const Matrix4x4f& in, Matrix4x4f& out);
bool InvertMatrix4x4FullSSE2(const Matrix4x4f& in, Matrix4x4f& out);

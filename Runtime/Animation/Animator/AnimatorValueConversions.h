#pragma once

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Between the engine's vectors and quaternions and the evaluation's lanes
// (a position's fourth lane 0).
inline float3 ToEvaluationVector(const Vector3f& v)
{
    return float3{v.x, v.y, v.z, 0.0f};
}

inline float4 ToEvaluationQuaternion(const Quaternionf& q)
{
    return float4{q.x, q.y, q.z, q.w};
}

inline Vector3f ToEngineVector(const float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

inline Quaternionf ToEngineQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

/*
 * Copies a Transform's local values, read through its getters, into the xform that animation maths
 * works on.
 */
#pragma once

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/Objects/Transform/Transform.h"

// The transform's local position, rotation and scale.
inline xform LocalTransformOf(const Transform& transform)
{
    const Vector3f p = transform.GetLocalPosition();
    const Quaternionf q = transform.GetLocalRotation();
    const Vector3f s = transform.GetLocalScale();
    xform x;
    // Position and scale have three components, so the fourth is set to zero.
    x.t = float3{p.x, p.y, p.z, 0.0f};
    x.q = float4{q.x, q.y, q.z, q.w};
    x.s = float3{s.x, s.y, s.z, 0.0f};
    return x;
}

#pragma once

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The record of "OnAnimatorMoveBuiltin": the animator's root motion of the
// frame for a receiver that moves the object itself (it sets handled);
// otherwise the animator applies it to the transform.
struct RootMotionData
{
    Vector3f deltaPosition;
    // The new world rotation.
    Quaternionf targetRotation = Quaternionf::Identity();
    float gravityWeight = 0.0f;
    bool didApply = false;
};

#pragma once

#include "Runtime/Foundation/Math/AnimationCurve.h"

// Merges the float curve component into axis componentIndex of target (0..2
// for vectors, 0..3 for quaternions). An empty target gets one key per
// component key with defaultValue in the other axes; otherwise the union of
// both key sets is formed and axis componentIndex of every target key is
// taken from component.
void SetComponentCurve(const AnimationCurve& component, int componentIndex, AnimationCurveVec3& target,
                       const Vector3f& defaultValue);
void SetComponentCurve(const AnimationCurve& component, int componentIndex, AnimationCurveQuat& target,
                       const Quaternionf& defaultValue);

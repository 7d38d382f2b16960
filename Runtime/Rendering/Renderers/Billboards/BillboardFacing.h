#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class GfxDevice;
class ShaderGlobalState;

// The vectors billboards face a view with: tangent (t, 0), normal (n, 0) and
// camera params (position, facing angle in [0, 2 pi)).
struct BillboardFacingVectors
{
    Vector4f tangent;
    Vector4f normal;
    Vector4f cameraParams;
};

// From a world-to-camera matrix and a position: t = the normalised cross of
// the view's third row with up (the first row, as it is, when they are
// parallel), n = the normalised cross of up with t, angle atan2(-t.x, t.z).
BillboardFacingVectors CalculateBillboardFacingVectors(const Matrix4x4f& view, const Vector3f& position);

// Sets or clears "BILLBOARD_FACE_CAMERA_POS" and writes "sorvi_BillboardNormal",
// "sorvi_BillboardTangent" and "sorvi_BillboardCameraParams" into the device's
// built-in vectors.
void SetBillboardFacingParams(ShaderGlobalState& context, GfxDevice& device, bool faceCameraPosition,
                              const Matrix4x4f& view, const Vector3f& position);

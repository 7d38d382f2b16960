/*
 * Works out how billboards face a view and hands the result to the shaders.
 * SetBillboardFacingParams switches the keyword, then takes the vectors from
 * CalculateBillboardFacingVectors. It writes them by name into the built-in values of the device.
 */
#include "Runtime/Rendering/Renderers/Billboards/BillboardFacing.h"

#include <cmath>

#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;

void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int32_t index = -1;
    if (FindBuiltinVector(name, &index))
        device.GetBuiltinParamValues().vectors[index] = value;
}
} // namespace

BillboardFacingVectors CalculateBillboardFacingVectors(const Matrix4x4f& view, const Vector3f& position)
{
    const Vector3f up(0.0f, 1.0f, 0.0f);
    const Vector3f d(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    const Vector3f cross = Cross(d, up);
    // A view along the y axis makes the cross product almost zero, which has no direction to
    // normalise, so the view's first row is used.
    const Vector3f t =
        SqrMagnitude(cross) <= 0.000001f ? Vector3f(view.Get(0, 0), view.Get(0, 1), view.Get(0, 2)) : Normalize(cross);
    const Vector3f n = Normalize(Cross(up, t));
    // atan2 returns -pi to pi, so a negative angle gains a full turn: t = (1, 0, 0) gives -pi/2,
    // stored as about 4.712.
    float angle = std::atan2(-t.x, t.z);
    if (angle < 0.0f)
        angle += kTwoPi;
    BillboardFacingVectors out;
    out.tangent = Vector4f(t.x, t.y, t.z, 0.0f);
    out.normal = Vector4f(n.x, n.y, n.z, 0.0f);
    out.cameraParams = Vector4f(position.x, position.y, position.z, angle);
    return out;
}

void SetBillboardFacingParams(ShaderGlobalState& context, GfxDevice& device, bool faceCameraPosition,
                              const Matrix4x4f& view, const Vector3f& position)
{
    if (faceCameraPosition)
        context.EnableKeyword("BILLBOARD_FACE_CAMERA_POS");
    else
        context.DisableKeyword("BILLBOARD_FACE_CAMERA_POS");
    const BillboardFacingVectors vectors = CalculateBillboardFacingVectors(view, position);
    SetBuiltinVector(device, "sorvi_BillboardNormal", vectors.normal);
    SetBuiltinVector(device, "sorvi_BillboardTangent", vectors.tangent);
    SetBuiltinVector(device, "sorvi_BillboardCameraParams", vectors.cameraParams);
}

/*
 * Bodies for three pure virtuals: a device must still override them, but can reach these
 * identity-matrix, zero-separation answers by a qualified call.
 */
#include "Runtime/Devices/VR/VRDeviceInterface.h"

Matrix4x4f VRDeviceInterface::GetEyeToWorldMatrix(Camera&, int)
{
    Matrix4x4f m;
    return m.SetIdentity();
}

Matrix4x4f VRDeviceInterface::GetProjectionMatrix(Camera&, int)
{
    Matrix4x4f m;
    return m.SetIdentity();
}

void VRDeviceInterface::GetCullingMatrices(Camera&, Matrix4x4f& view, Matrix4x4f& projection, float& separation)
{
    view.SetIdentity();
    projection.SetIdentity();
    separation = 0.0f;
}

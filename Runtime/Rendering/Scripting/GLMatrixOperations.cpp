/*
 * Saves, restores and resets the device's view, world and projection matrices by way of the
 * immediate matrix stacks. A push copies the device's matrices onto the stacks, and a pop drops
 * one level and writes the saved values back to the device; invalidating the device state is
 * wrapped in such a pair. With single-pass stereo on, six per-eye matrices are handled as well, so
 * a push and its pop should run under the same stereo setting. The two load functions write to the
 * device and leave the stacks alone.
 */
#include "Runtime/Rendering/Scripting/GLMatrixOperations.h"

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxDeviceStartupObjects.h"

namespace
{
// The stereo kinds saved per eye, in stack order.
constexpr int32_t kSavedStereoKinds[3] = {kStereoMatrixProjection, kStereoMatrixView, kStereoMatrixWorldToCamera};

// The six stereo stacks lie in one flat array, three kinds per eye: eye 1 with kind 2 uses slot 1
// * 3 + 2 = 5.
MatrixStack& StereoStack(ImmediateMatrixStacks& stacks, int eye, int kindIndex)
{
    return stacks.more[eye * 3 + kindIndex];
}
} // namespace

void GLPushMatrix()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    ImmediateMatrixStacks& stacks = GetImmediateMatrixStacks();
    stacks.view.Push(*device->GetViewMatrix());
    stacks.world.Push(*device->GetWorldMatrix());
    // The pop feeds this value back through SetProjectionMatrix, so the getter used here and that
    // setter must stay a matching pair.
    stacks.projection.Push(*device->GetSourceProjectionMatrix());
    if (!device->GetSinglePassStereo())
        return;
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < 3; ++k)
        {
            Matrix4x4f matrix;
            device->GetStereoMatrix(eye, kSavedStereoKinds[k], &matrix);
            StereoStack(stacks, eye, k).Push(matrix);
        }
}

void GLPopMatrix()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    ImmediateMatrixStacks& stacks = GetImmediateMatrixStacks();
    stacks.view.Pop();
    stacks.world.Pop();
    stacks.projection.Pop();
    // The saved value sits in the slot below the top.
    device->SetProjectionMatrix(&stacks.projection.GetTop());
    device->SetViewMatrix(&stacks.view.GetTop());
    device->SetWorldMatrix(&stacks.world.GetTop());
    if (!device->GetSinglePassStereo())
        return;
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < 3; ++k)
        {
            MatrixStack& stack = StereoStack(stacks, eye, k);
            stack.Pop();
            device->SetStereoMatrix(eye, kSavedStereoKinds[k], &stack.GetTop());
        }
}

void GLInvalidateState()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    GLPushMatrix();
    device->InvalidateState();
    GLPopMatrix();
}

// Resets the view, and in stereo each eye's view and world-to-camera matrices. Projection and
// world keep their values.
void GLLoadIdentity()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetViewMatrix(&identity);
    if (!device->GetSinglePassStereo())
        return;
    for (int eye = 0; eye < 2; ++eye)
    {
        device->SetStereoMatrix(eye, kStereoMatrixView, &identity);
        device->SetStereoMatrix(eye, kStereoMatrixWorldToCamera, &identity);
    }
}

void GLLoadProjectionAndIdentityView(const Matrix4x4f& projection)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetProjectionMatrix(&projection);
    device->SetViewMatrix(&identity);
    if (!device->GetSinglePassStereo())
        return;
    // Read back after the set above and copied, so both eyes get the projection as the device
    // holds it, whatever the stereo calls change meanwhile.
    const Matrix4x4f current = *device->GetSourceProjectionMatrix();
    for (int eye = 0; eye < 2; ++eye)
    {
        device->SetStereoMatrix(eye, kStereoMatrixProjection, &current);
        device->SetStereoMatrix(eye, kStereoMatrixView, &identity);
        device->SetStereoMatrix(eye, kStereoMatrixWorldToCamera, &identity);
    }
}

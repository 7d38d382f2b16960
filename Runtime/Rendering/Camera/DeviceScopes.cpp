/*
 * Saves, replaces and puts back the transform state of a graphics device, and brackets a frame or
 * the stereo constants with scope objects. Save and Restore go around code that changes the
 * matrices, such as the Load functions, which do not refresh the clip planes themselves; Restore
 * does. A scope object undoes its work in the destructor only if its constructor did any.
 */
#include "Runtime/Rendering/Camera/DeviceScopes.h"

#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Image/RenderHelpers.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Shell/Window/ScreenManager.h"

void SavedDeviceMatrices::Save(GfxDevice& target)
{
    device = &target;
    world = *target.GetWorldMatrix();
    view = *target.GetViewMatrix();
    projection = *target.GetSourceProjectionMatrix();
}

void SavedDeviceMatrices::Restore()
{
    if (device == nullptr)
        return;
    device->SetProjectionMatrix(&projection);
    device->SetViewMatrix(&view);
    device->SetWorldMatrix(&world);
    // Comes after both matrix calls because the planes are computed from the matrices the device
    // then holds.
    UpdateCameraClipPlanes(*device);
}

void SavedViewProjection::Save(GfxDevice& target)
{
    device = &target;
    view = *target.GetViewMatrix();
    projection = *target.GetSourceProjectionMatrix();
}

void SavedViewProjection::Restore()
{
    if (device == nullptr)
        return;
    device->SetProjectionMatrix(&projection);
    device->SetViewMatrix(&view);
    UpdateCameraClipPlanes(*device);
}

// Projection times view gives the planes in world space. They fill six consecutive vectors, normal
// in xyz and distance in w; if the builtin name is not found, nothing is written.
void UpdateCameraClipPlanes(GfxDevice& device)
{
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(*device.GetDeviceProjectionMatrix(), *device.GetViewMatrix(), viewProjection);
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    int32_t first = -1;
    if (!FindBuiltinVector("sorvi_CameraWorldClipPlanes0", &first))
        return;
    Vector4f* vectors = device.GetBuiltinParamValues().vectors;
    for (int i = 0; i < 6; ++i)
        vectors[first + i] = Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);
}

void LoadOrthoProjection(float nearPlane, float farPlane, GfxDevice& device)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(&projection);
    device.SetViewMatrix(&identity);
}

// A rect with x 10 and width 100 spans 10 to 110. With setView false the device keeps its view
// matrix.
void LoadOrthoRect(const Rectf& rect, GfxDevice& device, bool setView)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(&projection);
    if (setView)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(&identity);
    }
}

void LoadPixelProjection(GfxDevice& device)
{
    WindowsScreenManager* screen = GetScreenManager();
    const float width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    // The integer size feeds both viewport and projection, so one unit is one pixel: a width of
    // 1920 spans 0 to 1920.
    const RectInt viewport = RectfToRectInt(Rectf(0.0f, 0.0f, width, height));
    device.SetViewport(&viewport);
    LoadOrthoRect(Rectf(0.0f, 0.0f, float(viewport.width), float(viewport.height)), device, true);
}

GfxFrameScope::GfxFrameScope()
{
    GfxDevice* device = GetGfxDevice();
    // A nested scope finds the frame already open and neither begins nor ends one.
    if (device != nullptr && !device->IsInsideFrame())
    {
        device->BeginFrame();
        m_DeviceValid = device->IsValidState();
        m_BeganFrame = true;
    }
}

GfxFrameScope::~GfxFrameScope()
{
    if (m_BeganFrame)
        if (GfxDevice* device = GetGfxDevice())
            device->EndFrame();
}

StereoConstantsScope::StereoConstantsScope(GfxDevice& device) : m_Device(device)
{
    // Stored so that the destructor restores exactly when something was saved, even if the stereo
    // setting changes in between.
    m_Active = device.GetSinglePassStereo();
    if (m_Active)
        device.SaveBuiltinParams();
}

StereoConstantsScope::~StereoConstantsScope()
{
    if (m_Active)
        m_Device.RestoreBuiltinParams();
}

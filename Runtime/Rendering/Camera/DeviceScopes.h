#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"

class GfxDevice;

// Saves a device's world, view and projection (as set, not device-adjusted)
// and puts them back: projection, view, world, then the frustum planes.
struct SavedDeviceMatrices
{
    GfxDevice* device = nullptr;
    Matrix4x4f world, view, projection;

    void Save(GfxDevice& device);
    void Restore();
};

// The same for view and projection only.
struct SavedViewProjection
{
    GfxDevice* device = nullptr;
    Matrix4x4f view, projection;

    void Save(GfxDevice& device);
    void Restore();
};

// Stores the six planes of the device's adjusted projection x view as its
// built-in frustum planes.
void UpdateCameraClipPlanes(GfxDevice& device);
// Orthographic over 0..1 x 0..1 with the given depth range; view identity.
void LoadOrthoProjection(float nearPlane, float farPlane, GfxDevice& device);
// Orthographic over the rectangle, depth -1..100; view identity when asked.
void LoadOrthoRect(const Rectf& rect, GfxDevice& device, bool setView);
// The whole screen as viewport and pixel-sized orthographic projection.
void LoadPixelProjection(GfxDevice& device);

// Begins a device frame when none is running and ends only that frame.
class GfxFrameScope
{
public:
    GfxFrameScope();
    ~GfxFrameScope();
    GfxFrameScope(const GfxFrameScope&) = delete;
    GfxFrameScope& operator=(const GfxFrameScope&) = delete;
    bool IsDeviceValid() const { return m_DeviceValid; }

private:
    bool m_DeviceValid = true;
    bool m_BeganFrame = false;
};

// Saves the stereo constants while single-pass stereo is on.
class StereoConstantsScope
{
public:
    explicit StereoConstantsScope(GfxDevice& device);
    ~StereoConstantsScope();
    StereoConstantsScope(const StereoConstantsScope&) = delete;
    StereoConstantsScope& operator=(const StereoConstantsScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Active = false;
};

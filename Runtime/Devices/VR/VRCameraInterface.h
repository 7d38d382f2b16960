#pragma once

#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Registry/Seam.h"

class Camera;
class Transform;

// What the VR layer reads and sets on the cameras it drives, installed by the rendering area
// when it registers. Without it no camera is touched and the answers are
// those of an identity camera.
class VRCameraInterface
{
public:
    virtual Matrix4x4f GetWorldToCameraMatrix(Camera& camera) = 0;
    // The camera's eye separation (the device's where it overrides it).
    virtual float GetStereoSeparation(Camera& camera) = 0;
    // Near and far planes, vertical field of view in degrees and aspect.
    virtual float GetNear(Camera& camera) = 0;
    virtual float GetFar(Camera& camera) = 0;
    virtual float GetFieldOfView(Camera& camera) = 0;
    virtual float GetAspect(Camera& camera) = 0;
    virtual Rectf GetNormalizedViewportRect(Camera& camera) = 0;
    virtual void SetNormalizedViewportRect(Camera& camera, const Rectf& rect) = 0;
    virtual Transform* GetTransform(Camera& camera) = 0;
    // A camera in stereo mirror mode renders only the left eye, which the
    // device view then copies into the right one.
    virtual bool GetStereoMirrorMode(Camera& camera) = 0;
    // Whether the camera targets both eyes or neither (a camera for one eye
    // shows no mirror view).
    virtual bool CheckStereoTarget(Camera& camera) = 0;
    // The camera registry's current camera, or null.
    virtual Camera* GetCurrentCamera() = 0;
    // The registry's cameras that follow the head: a stereo target eye that
    // is not 0 and the camera's stereo flag set.
    virtual void GetHeadFollowingCameras(std::vector<Camera*>& cameras) = 0;

protected:
    ~VRCameraInterface() = default;
};

class NullVRCameraInterface final : public VRCameraInterface
{
public:
    Matrix4x4f GetWorldToCameraMatrix(Camera&) override
    {
        Matrix4x4f m;
        return m.SetIdentity();
    }
    float GetStereoSeparation(Camera&) override { return 0.0f; }
    float GetNear(Camera&) override { return 0.3f; }
    float GetFar(Camera&) override { return 1000.0f; }
    float GetFieldOfView(Camera&) override { return 60.0f; }
    float GetAspect(Camera&) override { return 1.0f; }
    Rectf GetNormalizedViewportRect(Camera&) override { return Rectf(0.0f, 0.0f, 1.0f, 1.0f); }
    void SetNormalizedViewportRect(Camera&, const Rectf&) override {}
    Transform* GetTransform(Camera&) override { return nullptr; }
    bool GetStereoMirrorMode(Camera& camera) override
    {
        (void)camera;
        return false;
    }
    bool CheckStereoTarget(Camera& camera) override
    {
        (void)camera;
        return true;
    }
    Camera* GetCurrentCamera() override { return nullptr; }
    void GetHeadFollowingCameras(std::vector<Camera*>& cameras) override { cameras.clear(); }
};

Seam<VRCameraInterface>& VRCameraSeam();

// The camera fields the VR layer reads and sets while it drives a camera.
#include "Runtime/Devices/VR/VRCameraInterface.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
class CameraVRAccess final : public VRCameraInterface
{
public:
    Matrix4x4f GetWorldToCameraMatrix(Camera& camera) override { return camera.GetStereoBaseWorldToCameraMatrix(); }
    float GetStereoSeparation(Camera& camera) override { return camera.GetEffectiveStereoSeparation(); }
    float GetNear(Camera& camera) override { return camera.GetNear(); }
    float GetFar(Camera& camera) override { return camera.GetFar(); }
    float GetFieldOfView(Camera& camera) override { return camera.GetFov(); }
    float GetAspect(Camera& camera) override { return camera.GetAspect(); }
    Rectf GetNormalizedViewportRect(Camera& camera) override { return camera.GetNormalizedViewportRect(); }
    void SetNormalizedViewportRect(Camera& camera, const Rectf& rect) override
    {
        camera.SetNormalizedViewportRect(rect);
    }
    Transform* GetTransform(Camera& camera) override { return camera.GetTransform(); }
};

CameraVRAccess s_CameraVRAccess;
} // namespace

void InstallVRCameraAccess()
{
    VRCameraSeam().Install(&s_CameraVRAccess);
}

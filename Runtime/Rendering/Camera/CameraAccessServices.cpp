// The cameras' answers to what the renderers and lights below them read.
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
// Lets renderers and lights read a camera through CameraAccessInterface, so they need not call
// Camera directly. Each query forwards to the Camera it is given and keeps nothing here, so one
// shared object serves every camera. InstallCameraAccess hands that object to the seam, and must
// run before calls through the seam can reach these methods. Traffic also runs the other way:
// callers store their intermediate renderer list on a camera and report released render textures.
class CameraAccess final : public CameraAccessInterface
{
public:
    Transform* GetTransform(const Camera& camera) override { return camera.GetTransform(); }
    uint32_t GetCullingMask(const Camera& camera) override { return camera.GetCullingMask(); }
    Shader* GetReplacementShader(const Camera& camera) override { return camera.GetReplacementShader(); }
    RenderTexture* GetBuiltinRenderTexture(const Camera& camera, int type) override
    {
        return camera.GetBuiltinRenderTexture(type);
    }
    // Near and far come straight from the stored settings, without consulting the projection
    // matrix.
    float GetNear(const Camera& camera) override { return camera.GetNear(); }
    float GetFar(const Camera& camera) override { return camera.GetFar(); }
    bool GetOrthographic(const Camera& camera) override { return camera.GetOrthographic(); }
    // Camera returns this matrix by reference; returning it by value here gives the caller a copy
    // that later camera changes do not alter.
    Matrix4x4f GetWorldToCameraMatrix(const Camera& camera) override { return camera.GetWorldToCameraMatrix(); }
    Matrix4x4f GetCameraToWorldMatrix(const Camera& camera) override { return camera.GetCameraToWorldMatrix(); }
    Matrix4x4f GetWorldToClipMatrix(const Camera& camera) override { return camera.GetWorldToClipMatrix(); }
    Matrix4x4f GetNonObliqueProjectionMatrix(const Camera& camera, float nearPlane) override
    {
        return camera.GetNonObliqueProjectionMatrix(nearPlane);
    }
    Matrix4x4f GetStereoViewMatrix(const Camera& camera, int eye) override { return camera.GetStereoViewMatrix(eye); }
    Matrix4x4f GetStereoProjectionMatrix(const Camera& camera, int eye) override
    {
        return camera.GetStereoProjectionMatrix(eye);
    }
    Matrix4x4f GetProjectionMatrix(const Camera& camera) override { return camera.GetProjectionMatrix(); }
    bool HasImplicitProjection(const Camera& camera) override { return camera.GetSettings().implicitProjection; }
    Rectf GetPixelRect(const Camera& camera) override { return camera.GetPixelRect(); }
    bool IsStereoEnabled(const Camera& camera) override { return camera.IsStereoEnabled(); }
    Vector3f ViewportToWorldPoint(const Camera& camera, const Vector3f& point) override
    {
        return camera.ViewportToWorldPoint(point);
    }
    RenderTexture* GetTargetTexture(const Camera& camera) override { return camera.GetTargetTexture(); }
    Camera* FindCamera(int32_t instanceID) override { return PPtr<Camera>::FromInstanceID(instanceID).Resolve(); }
    IntermediateRendererList* GetOwnIntermediateRenderers(const Camera& camera) override
    {
        return camera.GetOwnIntermediateRenderers();
    }
    // Only overwrites the camera's pointer. A previous list is not freed here, so the caller must
    // deal with it first.
    void SetOwnIntermediateRenderers(Camera& camera, IntermediateRendererList* list) override
    {
        camera.SetOwnIntermediateRenderers(list);
    }
    // The Camera calls are static, so the release is not tied to one camera. Both surfaces are
    // reported with their texture before the texture itself.
    void OnRenderTextureReleased(RenderTexture& texture, RenderSurface* color, RenderSurface* depth) override
    {
        Camera::OnRenderSurfaceReleased(color, &texture);
        Camera::OnRenderSurfaceReleased(depth, &texture);
        Camera::OnRenderTextureReleased(texture);
    }
};

// Static storage keeps the installed pointer valid after InstallCameraAccess returns.
CameraAccess s_CameraAccess;
} // namespace

void InstallCameraAccess()
{
    CameraAccessSeam().Install(&s_CameraAccess);
}

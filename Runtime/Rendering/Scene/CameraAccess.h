#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Registry/Seam.h"

class Camera;
struct IntermediateRendererList;
class RenderSurface;
class RenderTexture;
class Shader;
class Transform;

// What the renderers and lights read of a camera they hold by pointer (the
// camera registry's current one, the camera a loop draws for), and the one
// thing they tell the cameras. The cameras stand above them and install it;
// every answer is the camera's own accessor of the same name.
class CameraAccessInterface
{
public:
    virtual Transform* GetTransform(const Camera& camera) = 0;
    virtual uint32_t GetCullingMask(const Camera& camera) = 0;
    virtual Shader* GetReplacementShader(const Camera& camera) = 0;
    virtual RenderTexture* GetBuiltinRenderTexture(const Camera& camera, int type) = 0;
    virtual float GetNear(const Camera& camera) = 0;
    virtual float GetFar(const Camera& camera) = 0;
    virtual bool GetOrthographic(const Camera& camera) = 0;
    virtual Matrix4x4f GetWorldToCameraMatrix(const Camera& camera) = 0;
    virtual Matrix4x4f GetCameraToWorldMatrix(const Camera& camera) = 0;
    virtual Matrix4x4f GetWorldToClipMatrix(const Camera& camera) = 0;
    virtual Matrix4x4f GetNonObliqueProjectionMatrix(const Camera& camera, float nearPlane) = 0;
    virtual Matrix4x4f GetStereoViewMatrix(const Camera& camera, int eye) = 0;
    virtual Matrix4x4f GetStereoProjectionMatrix(const Camera& camera, int eye) = 0;
    virtual Matrix4x4f GetProjectionMatrix(const Camera& camera) = 0;
    // Whether the projection is the camera's own, not one a script set.
    virtual bool HasImplicitProjection(const Camera& camera) = 0;
    virtual Rectf GetPixelRect(const Camera& camera) = 0;
    virtual bool IsStereoEnabled(const Camera& camera) = 0;
    virtual Vector3f ViewportToWorldPoint(const Camera& camera, const Vector3f& point) = 0;
    virtual RenderTexture* GetTargetTexture(const Camera& camera) = 0;
    // The camera registry's one lookup: the camera of an instance id (null
    // once it is gone); the camera hands the registry its own fields.
    virtual Camera* FindCamera(int32_t instanceID) = 0;
    // The one-frame renderers the camera draws for itself (null: none); the
    // camera only holds the list, its owner makes and destroys it.
    virtual IntermediateRendererList* GetOwnIntermediateRenderers(const Camera& camera) = 0;
    virtual void SetOwnIntermediateRenderers(Camera& camera, IntermediateRendererList* list) = 0;
    // A render texture lets go of its surfaces: cameras that render into the
    // texture or one of them go back to the screen.
    virtual void OnRenderTextureReleased(RenderTexture& texture, RenderSurface* color, RenderSurface* depth) = 0;

protected:
    ~CameraAccessInterface() = default;
};

// Without cameras there is nothing to read: no transform, nothing culled in,
// identity matrices.
class NullCameraAccessInterface final : public CameraAccessInterface
{
public:
    Transform* GetTransform(const Camera&) override { return nullptr; }
    uint32_t GetCullingMask(const Camera&) override { return 0; }
    Shader* GetReplacementShader(const Camera&) override { return nullptr; }
    RenderTexture* GetBuiltinRenderTexture(const Camera&, int) override { return nullptr; }
    float GetNear(const Camera&) override { return 0.0f; }
    float GetFar(const Camera&) override { return 0.0f; }
    bool GetOrthographic(const Camera&) override { return false; }
    Matrix4x4f GetWorldToCameraMatrix(const Camera&) override { return Matrix4x4f().SetIdentity(); }
    Matrix4x4f GetCameraToWorldMatrix(const Camera&) override { return Matrix4x4f().SetIdentity(); }
    Matrix4x4f GetWorldToClipMatrix(const Camera&) override { return Matrix4x4f().SetIdentity(); }
    Matrix4x4f GetNonObliqueProjectionMatrix(const Camera&, float) override { return Matrix4x4f().SetIdentity(); }
    Matrix4x4f GetStereoViewMatrix(const Camera&, int) override { return Matrix4x4f().SetIdentity(); }
    Matrix4x4f GetStereoProjectionMatrix(const Camera&, int) override { return Matrix4x4f().SetIdentity(); }
    Matrix4x4f GetProjectionMatrix(const Camera&) override { return Matrix4x4f().SetIdentity(); }
    bool HasImplicitProjection(const Camera&) override { return true; }
    Rectf GetPixelRect(const Camera&) override { return Rectf(); }
    bool IsStereoEnabled(const Camera&) override { return false; }
    Vector3f ViewportToWorldPoint(const Camera&, const Vector3f& point) override { return point; }
    RenderTexture* GetTargetTexture(const Camera&) override { return nullptr; }
    Camera* FindCamera(int32_t) override { return nullptr; }
    IntermediateRendererList* GetOwnIntermediateRenderers(const Camera&) override { return nullptr; }
    void SetOwnIntermediateRenderers(Camera&, IntermediateRendererList*) override {}
    void OnRenderTextureReleased(RenderTexture&, RenderSurface*, RenderSurface*) override {}
};

Seam<CameraAccessInterface>& CameraAccessSeam();

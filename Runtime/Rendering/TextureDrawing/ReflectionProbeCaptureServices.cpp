// The probe registry's hidden capture camera and its rendering, and the
// cubemap filtering of the probes' working textures.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/TextureDrawing/CubemapFiltering.h"
#include "Runtime/Rendering/Lighting/ReflectionProbe.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeCapture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
// Hidden, kept out of the scene and unsaved.
constexpr uint32_t kHiddenDontSave = 61;

// The probe code reaches cameras and filtering through this interface. The camera is made once by
// CreateHiddenCamera, and RenderProbe sets it up afresh for each probe.
class ReflectionProbeCapture final : public ReflectionProbeCaptureInterface
{
public:
    Camera* FindCamera(int32_t instanceID) override
    {
        return static_cast<Camera*>(PPtr<Camera>::FromInstanceID(instanceID));
    }

    // Returns null and leaves the id at 0 on failure; the id is written only once the camera is
    // fully set up.
    Camera* CreateHiddenCamera(const char* name, int32_t* instanceID) override
    {
        *instanceID = 0;
        // The null entry ends the list of component names.
        static const char* const kComponents[] = {"Camera", nullptr};
        GameObject* gameObject = CreateEngineGameObject(name, kComponents);
        if (gameObject == nullptr)
            return nullptr;
        gameObject->SetHideFlags(kHiddenDontSave);
        Camera* camera = gameObject->FindComponent<Camera>();
        if (camera == nullptr)
            return nullptr;
        camera->SetHideFlags(kHiddenDontSave);
        // A disabled camera takes no part in normal frame rendering; RenderProbe renders it
        // explicitly.
        camera->SetEnabled(false);
        *instanceID = camera->GetInstanceID();
        return camera;
    }

    void DestroyCamera(Camera& camera) override
    {
        // The owner has to be fetched before the camera is destroyed, since it can only be reached
        // through the camera.
        if (GameObject* gameObject = camera.GetGameObject())
        {
            gameObject->Deactivate(kNormalDeactivate);
            DestroyObjectInstance(&camera);
            DestroyObjectInstance(gameObject);
        }
    }

    void RenderProbe(Camera& camera, ReflectionProbe& probe, RenderTexture* target, uint32_t faceMask) override;

    int FilterCubemapMips(RenderTexture* a, RenderTexture* b, bool keepPreviousLevel, uint32_t faceMask, int first,
                          int last, bool final) override
    {
        return FilterReflectionCubemapMips(a, b, keepPreviousLevel, faceMask, first, last, final);
    }
};

// Copies the probe's settings to the camera, then renders either cube faces or a flat card into
// the target. The camera may have served another probe before, so the settings are written on each
// call. The face mask matters only for cubes.
void ReflectionProbeCapture::RenderProbe(Camera& camera, ReflectionProbe& probe, RenderTexture* target,
                                         uint32_t faceMask)
{
    Transform* cameraTransform = camera.GetTransform();
    const Transform* probeTransform = probe.GetTransform();
    const Vector3f position = probeTransform != nullptr ? probeTransform->GetPosition() : Vector3f(0, 0, 0);
    camera.SetNear(probe.GetNearClip());
    camera.SetFar(probe.GetFarClip());
    camera.SetClearFlags(probe.GetClearFlags());
    ColorRGBA background = probe.GetBackgroundColor();
    // Snaps each channel to one of 256 levels: 0.5 becomes 128/255, about 0.502, and 1.7 is first
    // clamped to 1.
    for (float* c : {&background.r, &background.g, &background.b})
        *c = std::round(std::clamp(*c, 0.0f, 1.0f) * 255.0f) / 255.0f;
    background.a = 1.0f;
    camera.SetBackgroundColor(background);
    camera.SetCullingMask(probe.GetCullingMask());
    camera.SetAspect(1.0f);
    camera.SetOcclusionCulling(probe.GetUseOcclusionCulling());
    camera.SetHDR(probe.GetHDR());
    if (probe.GetProbeType() == ReflectionProbe::kTypeCube)
    {
        camera.SetOrthographic(false);
        // Cube faces follow the world axes, so the probe's own rotation is ignored and only its
        // position is used.
        if (cameraTransform != nullptr)
            cameraTransform->SetPositionAndRotation(position, Quaternionf::Identity());
        camera.RenderToCubemap(target, int(faceMask), 0, 0);
    }
    else if (cameraTransform != nullptr && probeTransform != nullptr)
    {
        // A card: an orthographic look back along the probe's forward axis.
        const Vector3f forward = Normalize(probeTransform->TransformDirection(Vector3f(0, 0, 1)));
        const Vector3f up = probeTransform->TransformDirection(Vector3f(0, 1, 0));
        const Vector3f scale = probeTransform->GetLossyScale();
        Quaternionf rotation = Quaternionf::Identity();
        // Both axes are negated, so the camera faces against the probe's forward axis with its up
        // direction turned over.
        LookRotationToQuaternion(-forward, -up, rotation);
        // Moved forward by the near distance and looking back, the camera has its near plane
        // exactly at the probe's position.
        cameraTransform->SetPositionAndRotation(position + forward * probe.GetNearClip(), rotation);
        camera.SetOrthographic(true);
        // The lower limit of 0.01 keeps a flat scale from giving a zero size or a division by zero
        // below. A scale of 4 by 2 gives size 2 and aspect 2, replacing the aspect of 1 set
        // earlier.
        camera.SetOrthographicSize(std::max(scale.y, 0.01f));
        camera.SetAspect(std::max(scale.x, 0.01f) / std::max(scale.y, 0.01f));
        camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
        camera.SetTargetTexture(target);
        camera.RenderFromScript(0, nullptr, nullptr);
        // Detached again so that the hidden camera does not keep pointing at a target the caller
        // may release.
        camera.SetTargetTexture(nullptr);
    }
}

// Static, because Install is given its address and the object has to outlive the installation.
ReflectionProbeCapture s_ReflectionProbeCapture;
} // namespace

void InstallReflectionProbeCapture()
{
    ReflectionProbeCaptureSeam().Install(&s_ReflectionProbeCapture);
}

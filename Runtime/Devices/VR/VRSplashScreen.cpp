/*
 * Shows a splash image in front of the viewer while the first scene loads, then hands over to that
 * scene. The constructor makes the camera and root, and each call of Update advances the sequence:
 * show the image and start the load, wait out the minimum duration, hide the image, then finish
 * the load. Update returns true while it needs further calls. Scene work goes through
 * VRSplashSceneSeam, while the device may take the image as an overlay.
 */
#include "Runtime/Devices/VR/VRSplashScreen.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Shell/Loop/TimeSource.h"

double NullVRSplashSceneInterface::Now()
{
    return GetHighResolutionTime();
}

namespace
{
VRSplashSceneInterface& Scene()
{
    return VRSplashSceneSeam().Get();
}

Vector3f Forward(const Quaternionf& rotation)
{
    return RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f));
}
} // namespace

VRSplashScreen::VRSplashScreen(const VRSplashParams& params, VRDeviceInterface* device)
    : m_Device(device), m_LoadAsync(params.loadAsync), m_MinimumDuration(params.minimumDuration),
      m_Distance(params.distance), m_FollowHead(params.followHead)
{
    const ColorRGBA background =
        Scene().HasSplashTextureSetting() ? ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f) : params.backgroundColor;
    m_Camera = Scene().CreateCamera(params.cameraPosition, background);
    m_Root = Scene().CreateRoot(params.cameraPosition);
}

VRSplashScreen::~VRSplashScreen()
{
    // Update clears this pointer once it has released the load, so only a splash destroyed midway
    // releases it here.
    if (m_LoadOperation != nullptr)
        Scene().ReleaseLoad(m_LoadOperation);
}

bool VRSplashScreen::Update(VRSplashUpdateHook hook)
{
    VRSplashSceneInterface& scene = Scene();
    if (m_Camera == nullptr)
    {
        // A splash that could not make its scene still lets the game start.
        if (!m_Started)
        {
            m_Started = true;
            scene.LoadFirstSceneNow();
            scene.FirstSceneLoaded();
        }
        return false;
    }
    if (!m_Started)
    {
        ShowImage(nullptr, 1.0f);
        if (m_LoadAsync)
            m_LoadOperation = scene.StartFirstSceneLoad();
        // A load that could not be queued happens at once when the image goes.
        if (m_LoadOperation == nullptr)
            m_LoadAsync = false;
        // The clock starts after the image and the load are set up, so time spent on them does not
        // shorten the minimum duration. With a start of 10.0 and a minimum of 2.0, the image can
        // go from 12.0 on.
        m_StartTime = scene.Now();
        m_Started = true;
        return true;
    }
    if (m_Showing && m_FollowHead)
        FollowHead(hook);
    if (scene.Now() < m_StartTime + double(m_MinimumDuration))
        return true;
    if (m_Showing)
    {
        // Hiding the image takes an update of its own. Without an asynchronous load, the blocking
        // load starts on the next call, when the root is already inactive.
        if (!m_LoadAsync || m_LoadOperation == nullptr || scene.IsLoadReady(m_LoadOperation))
        {
            scene.Deactivate(m_Root);
            m_Showing = false;
        }
        return true;
    }
    if (m_LoadAsync)
    {
        if (m_LoadOperation != nullptr)
        {
            scene.AllowActivation(m_LoadOperation);
            if (!scene.IsLoadDone(m_LoadOperation))
                return true;
        }
        // A null camera marks the splash as finished: a further Update takes the first branch and,
        // as m_Started is set, returns false without loading again.
        m_Camera = m_Root = nullptr;
        if (m_Device != nullptr)
            m_Device->ClearOverlay();
        if (m_LoadOperation != nullptr)
            scene.ReleaseLoad(m_LoadOperation);
        m_LoadOperation = nullptr;
        scene.FirstSceneLoaded();
        return false;
    }
    m_Camera = m_Root = nullptr;
    if (m_Device != nullptr)
        m_Device->ClearOverlay();
    scene.LoadFirstSceneNow();
    scene.FirstSceneLoaded();
    return false;
}

void VRSplashScreen::ShowImage(void* texture, float scale)
{
    int width = 0, height = 0;
    texture = Scene().GetSplashTexture(texture, width, height);
    if (texture == nullptr || width <= 0 || height <= 0)
        return;
    const double aspect = double(width) / double(height);
    // The longer side becomes 1 and the other shrinks with the aspect: 1920x1080 gives 1 by
    // 0.5625, 512x1024 gives 0.5 by 1.
    float w = aspect > 1.0 ? 1.0f : float(aspect), h = aspect > 1.0 ? float(1.0 / aspect) : 1.0f;
    w *= scale;
    h *= scale;
    const bool overlay =
        m_Device != nullptr &&
        m_Device->SetOverlay(Scene().GetNativeTexture(texture), Rectf(0.0f, 0.0f, w, h), Vector3f(0.0f, 0.0f, 3.0f));
    if (overlay)
    {
        Scene().CreateQuad(m_Root, texture, Vector3f(0.0f, 0.0f, m_Distance), Vector3f(w * 0.5f, h, 1.0f));
        Scene().SetCameraTargetEye(m_Camera, 0);
    }
    else
        Scene().CreateQuad(m_Root, texture, Vector3f(0.0f, 0.0f, m_Distance), Vector3f(w, h, 1.0f));
}

// Turns the root towards the head's direction with a delay, but takes the head's position at once.
// The first call jumps straight to the head's rotation, so its dt, measured from no earlier call,
// goes unused.
void VRSplashScreen::FollowHead(VRSplashUpdateHook hook)
{
    VRSplashSceneInterface& scene = Scene();
    const double now = scene.Now();
    const float dt = float(now - m_LastTime);
    m_LastTime = now;
    Vector3f headPosition, rootPosition;
    Quaternionf headRotation, rootRotation;
    scene.GetPose(m_Camera, headPosition, headRotation);
    scene.GetPose(m_Root, rootPosition, rootRotation);
    const Vector3f oldOffset = rootPosition - headPosition;
    const bool first = !m_FollowInitialized;
    Quaternionf target = headRotation;
    if (first)
        m_FollowInitialized = true;
    else
    {
        // Rounding may put the cosine a hair outside [-1, 1].
        const float cosine = std::clamp(Dot(Forward(headRotation), Forward(rootRotation)), -1.0f, 1.0f);
        const float angle = std::acos(cosine) * 180.0f / float(M_PI);
        // From 7.5 degrees on the turn speeds up; below that it slows, more gently the closer it
        // gets. An angle of 20 gives 0.05, an angle of 4 gives -0.2.
        const float acceleration = angle < 7.5f ? -0.05f * angle : 0.05f;
        m_FollowSpeed = std::clamp(m_FollowSpeed + acceleration * dt, -0.05f, 0.05f);
        m_FollowFactor += m_FollowSpeed * dt;
        if (m_FollowFactor < 0.0f)
        {
            // Dropping the negative speed too lets the next large head turn pick up from zero
            // without first working it off.
            m_FollowFactor = 0.0f;
            m_FollowSpeed = 0.0f;
        }
        else if (m_FollowFactor > 0.05f)
            m_FollowFactor = 0.05f;
        // The factor is the share of the remaining turn made in one update, at most 0.05: 20
        // degrees apart closes by 1 degree.
        target = Slerp(rootRotation, headRotation, m_FollowFactor);
    }
    // The splash never rolls.
    Vector3f euler = QuaternionToEuler(target, kOrderZXY);
    euler.z = 0.0f;
    const Quaternionf rotation = EulerToQuaternion(euler, kOrderZXY);
    const Vector3f offset = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f)) * m_Distance;
    scene.SetPose(m_Root, headPosition + offset, rotation);
    if (hook != nullptr)
    {
        // A step of no time has no velocity.
        const Vector3f velocity = first || dt <= 0.0f ? Vector3f(0.0f, 0.0f, 0.0f) : (offset - oldOffset) * (1.0f / dt);
        // The hook gets positions relative to the head, so walking adds nothing to the velocity.
        // An offset that moves 0.01 in 0.02 seconds gives 0.5 per second.
        hook(offset, headRotation, offset, velocity);
    }
}

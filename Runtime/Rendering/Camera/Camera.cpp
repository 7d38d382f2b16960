/*
 * Keeps a camera's settings and derives from them its matrices, aspect, viewport, coordinate
 * conversions and culling data. Setters store a value and mark the matrices that depend on it
 * dirty; getters rebuild them on demand, writing the cache even from const methods. Implicit flags
 * tell derived values from explicitly set ones, which stay until a reset. The camera registry
 * holds an entry with a copy of depth and target state, so changes to those replace the entry. A
 * shared list of constructed cameras lets released textures be detached from the cameras using
 * them, and a camera must leave it before it is freed.
 */
#include "Runtime/Rendering/Camera/Camera.h"

#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Rendering/Camera/CameraFrameStacks.h"
#include "Runtime/Rendering/Camera/CameraLoops.h"
#include "Runtime/Rendering/Lighting/CullingMaskField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Scene/CameraCullSetup.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowMapCache.h"
#include "Runtime/Rendering/Renderers/LODGroupManager.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
#include "Runtime/Shell/Window/ScreenManager.h"

SORVI_DEFINE_SEAM(CameraLoopsSeam, CameraLoopsInterface, NullCameraLoopsInterface, Rendering, kRequired)

namespace
{
// Holds cameras from construction until LeaveSharedLists, whether enabled or not.
DynamicArray<Camera*> s_ConstructedCameras(kMemRenderer);

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

Matrix4x4f ScaleMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

float Dot3(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length3(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}

void TransformChangedHandler(Object* receiver, int, MessagePayload&)
{
    // The cast relies on the handler being registered for the Camera type in InitializeClass.
    static_cast<Camera*>(receiver)->OnTransformChanged();
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. A plain cast would cut
// towards zero.
int RoundToInt(float v)
{
    return static_cast<int>(std::floor(v + 0.5f));
}
} // namespace

// ---------------------------------------------------------------------------
// Settings record

CameraSettingsRecord::CameraSettingsRecord()
{
    // Reset does not assign matrices; it just marks four of them dirty, so they get a defined
    // value here first.
    worldToCameraMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
    worldToClipMatrix.SetIdentity();
    nonObliqueProjectionMatrix.SetIdentity();
    for (int eye = 0; eye < 2; ++eye)
    {
        stereoViewMatrices[eye].SetIdentity();
        stereoProjectionMatrices[eye].SetIdentity();
        stereoWorldToClipMatrices[eye].SetIdentity();
    }
    cullingMatrix.SetIdentity();
    Reset();
}

// Returns the listed values to their defaults. Fields not named here, such as the culling mask,
// the target texture and the stereo separation, keep what they have.
void CameraSettingsRecord::Reset()
{
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBA(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    nearClipPlane = 0.3f;
    farClipPlane = 1000.0f;
    fieldOfView = 60.0f;
    implicitFieldOfView = true;
    orthographicSize = 5.0f;
    orthographic = false;
    m_RenderingPath = -1;
    aspect = 1.0f;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
    opaqueSortMode = 0;
    // The graphics settings may be absent; mode 0 and the z axis stand in for them.
    const GraphicsSettings* settings = GetGraphicsSettings();
    transparencySortMode = settings != nullptr ? settings->GetTransparencySortMode() : 0;
    transparencySortAxis = settings != nullptr ? settings->GetTransparencySortAxis() : Vector3f(0.0f, 0.0f, 1.0f);
    implicitTransparencySort = true;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    dirtyWorldToCamera = dirtyProjection = dirtyWorldToClip = dirtyNonObliqueProjection = true;
}

// ---------------------------------------------------------------------------
// Construction, registration and serialization

Camera::Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_RenderCallbacks(label)
{
    // The render loop comes from the seam and goes back through it in the destructor.
    m_RenderLoop = CameraLoopsSeam()->CreateRenderLoop(*this);
    m_ShadowMapCache = new ShadowMapCache();
    m_DeviceWorldToClip.SetIdentity();
    m_NonJitteredProjection.SetIdentity();
    if (s_ConstructedCameras.Capacity() == 0)
        s_ConstructedCameras.Reserve(1);
    s_ConstructedCameras.PushBack(this);
}

Camera::~Camera()
{
    ClearCameraIntermediateRendererList(*this);
    // A camera destroyed without BeforeDestroy still leaves the shared
    // lists; one that went through it may be freed on the batch-delete
    // thread, which must not touch them while the main thread does.
    if (!m_LeftSharedLists)
        LeaveSharedLists();
    CameraLoopsSeam()->DestroyRenderLoop(m_RenderLoop);
    delete m_ShadowMapCache;
}

const DynamicArray<Camera*>& Camera::GetConstructedCameras()
{
    return s_ConstructedCameras;
}

// One function serves every transfer type, so the order of the calls and the Align steps are part
// of the stored layout. The strings are the stored names, some with spaces; changing one needs a
// rename entry like that in InitializeClass.
template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    CameraSettingsRecord& s = m_Settings;
    transfer.Transfer(s.m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(s.m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(s.m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(s.nearClipPlane, "near clip plane");
    transfer.Transfer(s.farClipPlane, "far clip plane");
    transfer.Transfer(s.fieldOfView, "field of view");
    transfer.Transfer(s.orthographic, "orthographic");
    // Pads after the bool so that the following float starts aligned.
    transfer.Align();
    transfer.Transfer(s.orthographicSize, "orthographic size");
    transfer.Transfer(s.m_Depth, "m_Depth");
    // The mask travels through a wrapper. Copying it back matters when reading, since the transfer
    // then fills the local and not the setting.
    CullingMaskField mask{s.m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    s.m_CullingMask = mask.m_Bits;
    transfer.Transfer(s.m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(s.m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(s.m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(s.m_TargetEye, "m_TargetEye");
    transfer.Transfer(s.m_HDR, "m_HDR");
    transfer.Transfer(s.m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(s.m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(s.m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(s.m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(s.m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(s.m_StereoMirrorMode, "m_StereoMirrorMode");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Camera)

void Camera::InitializeClass()
{
    InstallCurrentCameraQuery();
    // Data saved under the old name is read into the field that Transfer calls orthographic.
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
    // Without this handler a moved transform would not mark the view matrix dirty, and the camera
    // would keep drawing from its old place.
    GetMessageDispatchTable().SetMessageHandler(TypeOf<Camera>(), kOnTransformChanged, &TransformChangedHandler,
                                                TypeOf<int>());
}

void Camera::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{20, "Camera"};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.initCallback = &Camera::InitializeClass;
    RegisterObjectClass<Camera>(registry, info);
}

void Camera::Reset()
{
    Super::Reset();
    m_Settings.Reset();
}

// Brings values into range. The near plane is corrected first because the far plane is checked
// against it: near 5 with far 3 gives far 5.01. Orthographic cameras may keep a near plane of zero
// or below.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    CameraSettingsRecord& s = m_Settings;
    s.m_RenderingPath = std::clamp(s.m_RenderingPath, -1, 3);
    if (!s.orthographic && s.nearClipPlane < 0.01f)
        s.nearClipPlane = 0.01f;
    if (s.nearClipPlane + 0.01f > s.farClipPlane)
        s.farClipPlane = s.nearClipPlane + 0.01f;
}

void Camera::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    const uint32_t mode = static_cast<uint32_t>(awakeMode);
    // The registry entry copies depth and target state, which loading may have changed, so it is
    // replaced. Modes with the lowest bit set skip this.
    if ((mode & 1u) == 0 && IsInRegistry())
    {
        CameraRegistry* registry = GetCameraRegistry();
        registry->RemoveCamera(GetInstanceID());
        registry->AddCamera(GetListEntry());
    }
    // Loading writes the fields without the setters, so the cached matrices are marked dirty by
    // hand.
    m_Settings.dirtyWorldToCamera = m_Settings.dirtyProjection = true;
    m_Settings.dirtyWorldToClip = m_Settings.dirtyNonObliqueProjection = true;
    ResetAspectIfImplicit();
    // Scripts already enabled on the object (the camera came after them)
    // become its image effects.
    if (GameObject* gameObject = GetGameObject())
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
            if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(gameObject->GetComponentAtIndex(i)))
                if (behaviour->IsAddedToManager())
                    behaviour->AddImageFilter();
}

// The list of constructed cameras and the LOD managers' per-camera states.
void Camera::LeaveSharedLists()
{
    for (LODGroupManager* lods : GetCameraLODManagers())
        if (lods != nullptr)
            lods->RemoveCamera(this);
    for (size_t i = 0; i < s_ConstructedCameras.Size(); ++i)
        if (s_ConstructedCameras[i] == this)
        {
            // The last camera fills the gap, so removal needs no shifting but the list does not
            // keep construction order.
            s_ConstructedCameras[i] = s_ConstructedCameras[s_ConstructedCameras.Size() - 1];
            s_ConstructedCameras.PopBack();
            break;
        }
    // Tells the destructor that the shared lists are done with.
    m_LeftSharedLists = true;
}

void Camera::BeforeDestroy()
{
    // Comes before LeaveSharedLists, while the camera can still be found in the list that
    // OnRenderTextureReleased walks.
    if (RenderTexture* target = GetTargetTexture())
        target->Release();
    LeaveSharedLists();
    CameraLoopsSeam()->CleanupAfterRendering(*this, nullptr);
    m_RenderEvents.RemoveAll();
    Super::BeforeDestroy();
}

bool Camera::IsEnabledAndActive() const
{
    GameObject* go = GetGameObject();
    return GetEnabled() && go != nullptr && go->IsActiveInHierarchy();
}

// A snapshot for the registry. Whoever changes the depth or the target has to remove and add the
// camera again, or the registry keeps the old values.
CameraListEntry Camera::GetListEntry() const
{
    return CameraListEntry{GetInstanceID(), GetDepth(), GetTargetTexture() != nullptr};
}

bool Camera::IsInRegistry() const
{
    return IsAddedToManager() && GetCameraRegistry() != nullptr;
}

void Camera::AddToManager()
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->AddCamera(GetListEntry());
    ResetAspectIfImplicit();
    // Without this the first UpdateVelocity would measure a jump from wherever the camera was when
    // last recorded.
    if (Transform* transform = GetTransform())
        m_Settings.lastPosition = transform->GetPosition();
    m_Settings.velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // A copy, because the device adjusts the projection in place and the cached matrix must stay
    // unadjusted.
    Matrix4x4f projection = GetProjectionMatrix();
    if (GfxDevice* device = GetGfxDevice())
        device->CalculateDeviceProjectionMatrix(&projection, GetGraphicsCaps().usesOpenGLConventions, false);
    m_DeviceWorldToClip = Multiply(projection, GetWorldToCameraMatrix());
    m_HasExplicitNonJitteredProjection = false;
}

void Camera::RemoveFromManager()
{
    ClearCameraIntermediateRendererList(*this);
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->RemoveCamera(GetInstanceID());
}

// The projection does not depend on the transform, so just the view matrix and the product
// containing it are marked.
void Camera::OnTransformChanged()
{
    m_Settings.dirtyWorldToCamera = true;
    m_Settings.dirtyWorldToClip = true;
}

// ---------------------------------------------------------------------------
// Properties

void Camera::MarkProjectionDirty()
{
    // The world-to-clip matrix contains the projection, so it goes stale with it.
    m_Settings.dirtyProjection = m_Settings.dirtyWorldToClip = m_Settings.dirtyNonObliqueProjection = true;
}

// Called when the target or viewport changes. An aspect given through SetAspect is left alone.
void Camera::ResetAspectIfImplicit()
{
    if (m_Settings.implicitAspect)
        ResetAspect();
}

void Camera::SetNear(float value)
{
    m_Settings.nearClipPlane = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_Settings.farClipPlane = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_Settings.orthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Settings.orthographic = value;
    MarkProjectionDirty();
}

// Ends the automatic aspect: later viewport or target changes leave this value until ResetAspect
// is called.
void Camera::SetAspect(float value)
{
    m_Settings.aspect = value;
    m_Settings.implicitAspect = false;
    MarkProjectionDirty();
}

// Needs a VR device and stereo output. Camera type 1 also needs play mode, while type 8 does not.
bool Camera::IsVRDriven() const
{
    if (GetVRDeviceInterface() == nullptr || !IsStereoEnabled())
        return false;
    return (m_Settings.cameraType == 1 && IsPlayModeActive()) || m_Settings.cameraType == 8;
}

// A const getter that may write: a device that overrides the field of view has its value stored in
// the settings, and it stays there afterwards.
float Camera::GetFov() const
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    if (vr != nullptr && IsVRDriven() && vr->OverridesFieldOfView())
        const_cast<CameraSettingsRecord&>(m_Settings).fieldOfView = vr->GetFieldOfView();
    return m_Settings.fieldOfView;
}

void Camera::SetFov(float value)
{
    // The device owns the angle while VR drives the camera, so the call is refused with a warning
    // and nothing changes.
    if (IsVRDriven())
    {
        WarningStringObject("Cannot set field of view on this camera while VR is enabled.", this);
        return;
    }
    m_Settings.fieldOfView = value;
    m_Settings.implicitFieldOfView = false;
    MarkProjectionDirty();
}

void Camera::ResetFieldOfView()
{
    m_Settings.fieldOfView = 60.0f;
    m_Settings.implicitFieldOfView = true;
    MarkProjectionDirty();
}

// The caller must supply 32 values, one per layer. BuildCullSetup reads a 0 as the far plane when
// it culls by planes.
void Camera::SetLayerCullDistances(const float distances[32])
{
    std::memcpy(m_Settings.layerCullDistances, distances, sizeof(m_Settings.layerCullDistances));
}

void Camera::SetTransparencySortMode(int mode)
{
    m_Settings.transparencySortMode = mode;
    m_Settings.implicitTransparencySort = false;
}

// Stores a unit vector: (0, 3, 4) becomes (0, 0.6, 0.8). An axis of almost no length would divide
// by nearly zero, so z is used instead.
void Camera::SetTransparencySortAxis(const Vector3f& axis)
{
    const float length = Length3(axis.x, axis.y, axis.z);
    m_Settings.transparencySortAxis =
        length <= 0.00001f ? Vector3f(0.0f, 0.0f, 1.0f) : Vector3f(axis.x / length, axis.y / length, axis.z / length);
    m_Settings.implicitTransparencySort = false;
}

void Camera::SetDepth(float depth)
{
    m_Settings.m_Depth = depth;
    // The registry entry has its own copy of the depth, so an active camera is taken out and added
    // again.
    if (IsEnabledAndActive())
        if (CameraRegistry* registry = GetCameraRegistry())
        {
            registry->RemoveCamera(GetInstanceID());
            registry->AddCamera(GetListEntry());
        }
}

void Camera::SetDepthTextureMode(int mode)
{
    // Mode 4 becomes 5: bit 4 is not kept without bit 1.
    if ((mode & 4) != 0 && (mode & 1) == 0)
    {
        WarningStringObject("Motion vectors require depth texture. Adding this flag to depthTexureMode", this);
        mode |= 1;
    }
    m_Settings.depthTextureMode = mode;
}

void Camera::SetTargetDisplay(int display)
{
    m_Settings.m_TargetDisplay = display;
    ResetAspectIfImplicit();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_Settings.m_NormalizedViewPortRect = rect;
    ResetAspectIfImplicit();
}

// The inverse of GetPixelRect: on an 800 by 600 target, 400 by 300 pixels at (200, 150) are stored
// as 0.5 by 0.5 at (0.25, 0.25). A target without area gives an empty rectangle, which IsValid
// rejects.
void Camera::SetPixelRect(const Rectf& rect)
{
    const Rectf target = GetTargetRect();
    if (target.width > 0.0f && target.height > 0.0f)
        m_Settings.m_NormalizedViewPortRect =
            Rectf((rect.x - target.x) / target.width, (rect.y - target.y) / target.height, rect.width / target.width,
                  rect.height / target.height);
    else
        m_Settings.m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    ResetAspectIfImplicit();
}

// Velocity is the way moved since the previous call, times the inverse frame time. A second call
// without movement in between gives zero, so it belongs in the frame once. Without a time manager
// the velocity is zero.
void Camera::UpdateVelocity()
{
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const TimeManager* time = GetTimeManager();
    const float inverseDelta = time != nullptr ? InverseDeltaTime(time->GetDeltaTime()) : 0.0f;
    // This refers to the stored field, so the velocity must be computed before the field is
    // overwritten below.
    const Vector3f& last = m_Settings.lastPosition;
    m_Settings.velocity = Vector3f((position.x - last.x) * inverseDelta, (position.y - last.y) * inverseDelta,
                                   (position.z - last.z) * inverseDelta);
    m_Settings.lastPosition = position;
}

Shader* Camera::GetReplacementShader() const
{
    return m_Settings.replacementShader.Resolve();
}

void Camera::SetReplacementShader(Shader* shader, const char* tag)
{
    m_Settings.replacementShader = PPtr<Shader>(shader);
    // A null tag becomes an empty one, since a string must not be built from a null pointer.
    m_Settings.replacementTag = tag != nullptr ? tag : "";
}

void Camera::ResetReplacementShader()
{
    m_Settings.replacementShader = PPtr<Shader>();
    m_Settings.replacementTag = "";
}

// Tells whether the settings can yield a usable projection and a visible viewport. The first
// checks are written as negated comparisons so that a NaN fails them too.
bool Camera::IsValid() const
{
    const CameraSettingsRecord& s = m_Settings;
    const Rectf& v = s.m_NormalizedViewPortRect;
    if (!(v.width > 0.00001f && v.height > 0.00001f))
        return false;
    // The viewport must overlap the target: x -0.5 with width 0.4 ends at -0.1 and is refused.
    if (!(v.x < 1.0f && v.x + v.width > 0.0f && v.y < 1.0f && v.y + v.height > 0.0f))
        return false;
    if (!(s.nearClipPlane < s.farClipPlane))
        return false;
    // The sign of the size does not matter, just that it is not almost zero. The near plane may be
    // negative here, but must be positive for a perspective camera.
    if (s.orthographic)
        return std::fabs(s.orthographicSize) >= 0.000001f;
    return s.nearClipPlane > 0.0f && std::fabs(GetFov()) >= 0.000001f;
}

// Takes over scale, position, rotation, layer and the whole settings record. The render callbacks
// and an explicit non-jittered projection are members outside that record and are not copied.
void Camera::CopyFrom(const Camera& other)
{
    Transform* mine = GetTransform();
    Transform* theirs = other.GetTransform();
    if (mine != nullptr && theirs != nullptr)
    {
        mine->SetLocalScale(theirs->GetLocalScale());
        mine->SetPosition(theirs->GetPosition());
        Quaternionf rotation = theirs->GetRotation();
        const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                       rotation.w * rotation.w);
        // Normalizes the rotation before it is set; a zero quaternion has no direction and is
        // passed on as it is.
        if (length > 0.0f)
            rotation = Quaternionf(rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length);
        mine->SetRotation(rotation);
    }
    GameObject* go = GetGameObject();
    GameObject* otherGo = other.GetGameObject();
    if (go != nullptr && otherGo != nullptr)
        go->SetLayer(otherGo->GetLayer());
    // The copy includes the cached matrices with their dirty and implicit flags, so explicit
    // matrices of the other camera stay explicit here.
    m_Settings = other.m_Settings;
}

// An entry equal to a registered one is ignored, so adding it twice still calls it once and one
// removal is enough. A null function is ignored as well.
void Camera::AddRenderCallback(void (*function)(Camera&, void*), void* userData, int kind)
{
    if (function == nullptr)
        return;
    const CameraRenderCallback entry{function, userData, kind};
    for (const CameraRenderCallback& existing : m_RenderCallbacks)
        if (existing == entry)
            return;
    m_RenderCallbacks.PushBack(entry);
}

void Camera::RemoveRenderCallback(void (*function)(Camera&, void*), void* userData, int kind)
{
    const CameraRenderCallback entry{function, userData, kind};
    for (size_t i = 0; i < m_RenderCallbacks.Size(); ++i)
        if (m_RenderCallbacks[i] == entry)
        {
            m_RenderCallbacks.Erase(i);
            return;
        }
}

void Camera::InvokeRenderCallbacks(int kind)
{
    // A copy, so that a callback may add or remove callbacks.
    DynamicArray<CameraRenderCallback> callbacks(kMemTempAlloc);
    // A callback removed by an earlier one still runs in this pass, so its userData must stay
    // alive until the pass ends. One added now first runs in the next pass.
    callbacks.Assign(m_RenderCallbacks.Data(), m_RenderCallbacks.Size());
    for (const CameraRenderCallback& callback : callbacks)
        if (callback.kind == kind)
            callback.function(*this, callback.userData);
}

bool Camera::HasImageEffects() const
{
    return CameraLoopsSeam()->HasImageEffects(*m_RenderLoop);
}

// ---------------------------------------------------------------------------
// Targets

RenderTexture* Camera::GetTargetTexture() const
{
    return m_Settings.m_TargetTexture.Resolve();
}

RenderTexture* Camera::GetBuiltinRenderTexture(int type) const
{
    switch (type)
    {
    case 1:
        return RenderTexture::GetActive(0);
    case 2:
        return GetTargetTexture();
    case 4:
        return m_DepthNormalsTextureTemp;
    default:
        return nullptr;
    }
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    // The back buffer's surfaces are kept as null, so that a camera drawing to
    // the screen counts no target surfaces when stacks are formed.
    RenderSurface* surface = texture != nullptr ? texture->GetColorSurface().object : nullptr;
    // Both surfaces are null when the texture is null, which is how the back buffer is recorded.
    RenderSurface* depth = texture != nullptr ? texture->GetDepthSurface().object : nullptr;
    RenderTexture* textures[1] = {texture};
    ApplyTargetBuffers(texture, 1, &surface, depth, textures);
}

namespace
{
// A script's render buffer checked against its texture: the surface must be
// that texture's own colour (or depth) surface; a null surface is the back
// buffer's. False when the buffer names no such surface.
bool ResolveRenderBuffer(const RenderBuffer& buffer, bool depth, RenderSurface*& surface, RenderTexture*& texture)
{
    texture = nullptr;
    if (buffer.surface == nullptr)
    {
        // The back buffer, kept as null (BindTarget binds the device's surface).
        surface = nullptr;
        return true;
    }
    // The texture is looked up by its ID, so a buffer whose texture is gone ends in the null check
    // below instead of a stale pointer.
    texture = buffer.renderTextureInstanceID != 0
                  ? PPtr<RenderTexture>::FromInstanceID(buffer.renderTextureInstanceID).Resolve()
                  : nullptr;
    if (texture == nullptr)
        return false;
    const RenderSurface* own = depth ? texture->GetDepthSurface().object : texture->GetColorSurface().object;
    // The buffer's pointer is compared and not read through, so an outdated surface is refused
    // without touching it.
    if (own == nullptr || own != buffer.surface)
        return false;
    surface = buffer.surface;
    return true;
}

bool SameSize(const RenderSurface* a, const RenderSurface* b)
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
    {
        // A null surface stands for the back buffer and is measured by the device's own surface.
        // Without a device it counts as 0 by 0.
        a = a != nullptr ? a : device->GetBackBufferColorSurface().object;
        b = b != nullptr ? b : device->GetBackBufferColorSurface().object;
    }
    const int aw = a != nullptr ? a->width : 0, ah = a != nullptr ? a->height : 0;
    const int bw = b != nullptr ? b->width : 0, bh = b != nullptr ? b->height : 0;
    return aw == bw && ah == bh;
}
} // namespace

// Checks the whole request before changing anything, so the camera keeps its old targets after an
// error. The buffers must be real surfaces, must come either from textures or from the screen, and
// must share one size.
void Camera::SetTargetBuffersImpl(int count, const RenderBuffer* colors, const RenderBuffer& depth)
{
    if (colors == nullptr || count < 1 || count > 8)
    {
        ErrorString("Camera.SetTargetBuffers needs between 1 and 8 color buffers.");
        return;
    }
    RenderSurface* surfaces[8] = {};
    RenderTexture* textures[8] = {};
    for (int i = 0; i < count; ++i)
        if (!ResolveRenderBuffer(colors[i], false, surfaces[i], textures[i]))
        {
            ErrorString("Camera.SetTargetBuffers was given a RenderBuffer that is not a surface of its RenderTexture.");
            return;
        }
    RenderSurface* depthSurface = nullptr;
    RenderTexture* depthTexture = nullptr;
    if (!ResolveRenderBuffer(depth, true, depthSurface, depthTexture))
    {
        ErrorString("Camera.SetTargetBuffers was given a RenderBuffer that is not a surface of its RenderTexture.");
        return;
    }
    // The first color buffer decides for the group; the other colors and the depth have to agree
    // with it.
    const bool fromScreen = textures[0] == nullptr;
    for (int i = 1; i < count; ++i)
        if ((textures[i] == nullptr) != fromScreen)
        {
            ErrorString("You're trying to mix color buffers from RenderTexture and from screen.");
            return;
        }
    if ((depthTexture == nullptr) != fromScreen)
    {
        ErrorString("You're trying to mix color and depth buffers from RenderTexture and from screen.");
        return;
    }
    for (int i = 1; i < count; ++i)
        if (!SameSize(surfaces[i], surfaces[0]))
        {
            ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
            return;
        }
    if (!SameSize(depthSurface, surfaces[0]))
    {
        ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
        return;
    }
    // The null texture leaves m_TargetTexture empty: targets set this way are known by their
    // surfaces alone.
    ApplyTargetBuffers(nullptr, count, surfaces, depthSurface, textures);
}

// The common end of SetTargetTexture and SetTargetBuffersImpl: stores the targets, updates the
// aspect and renews the registry entry. Surfaces must hold count pointers; the camera keeps them
// as plain pointers, which OnRenderSurfaceReleased clears when a surface goes away.
void Camera::ApplyTargetBuffers(RenderTexture* texture, int count, RenderSurface* const* surfaces, RenderSurface* depth,
                                RenderTexture* const* textures)
{
    CameraSettingsRecord& s = m_Settings;
    count = std::clamp(count, 1, 8);
    const int32_t id = texture != nullptr ? texture->GetInstanceID() : 0;
    // Equal IDs settle the matter for a real texture. An ID of 0 covers both the screen and
    // targets set by buffers, so there the surfaces have to be compared as well.
    if (id == s.m_TargetTexture.GetInstanceID())
    {
        if (texture != nullptr)
            return;
        bool same = count == s.targetColorSurfaceCount && depth == s.targetDepthSurface;
        for (int i = 0; same && i < count; ++i)
            same = surfaces[i] == s.targetColorSurfaces[i];
        if (same)
            return;
    }
    CameraRegistry* registry = IsInRegistry() ? GetCameraRegistry() : nullptr;
    // Both answers are read before the fields below are overwritten; afterwards the old state
    // would be lost.
    const bool wasCurrent = registry != nullptr && registry->GetCurrentCamera() == this;
    const bool hadOffscreen = GetTargetTexture() != nullptr || s.targetSurfaceTextures[0] != nullptr;

    s.m_TargetTexture = PPtr<RenderTexture>::FromInstanceID(id);
    m_CurrentTargetTexture = texture;
    for (int i = 0; i < 8; ++i)
    {
        // Slots past count are cleared so that no pointer from a larger earlier set remains.
        s.targetColorSurfaces[i] = i < count ? surfaces[i] : nullptr;
        s.targetSurfaceTextures[i] = i < count && textures != nullptr ? textures[i] : nullptr;
    }
    s.targetColorSurfaceCount = count;
    s.targetDepthSurface = depth;
    // Comes after the new targets are stored, because the pixel rectangle is measured from them.
    ResetAspectIfImplicit();
    if (registry != nullptr)
    {
        // The entry records whether the camera has a target texture, so it has to be rebuilt.
        registry->RemoveCamera(GetInstanceID());
        registry->AddCamera(GetListEntry());
        // A current camera that goes from an offscreen target back to the screen is made current
        // again after its entry was replaced.
        if (wasCurrent && hadOffscreen && texture == nullptr && s.targetSurfaceTextures[0] == nullptr)
            registry->SetCurrentCameraOnly(GetInstanceID());
    }
}

void Camera::OnRenderTextureReleased(RenderTexture& texture)
{
    const int32_t id = texture.GetInstanceID();
    DynamicArray<Camera*> cameras(kMemTempAlloc);
    // Works on a copy, so the loop does not depend on the shared list staying unchanged while
    // targets are switched.
    cameras.Assign(s_ConstructedCameras.Data(), s_ConstructedCameras.Size());
    for (Camera* camera : cameras)
    {
        if (camera->m_Settings.m_TargetTexture.GetInstanceID() != id)
            continue;
        // Switches the camera to the screen before the texture goes away. An active camera also
        // logs an error, since its output changes visibly.
        camera->SetTargetTexture(nullptr);
        if (camera->IsEnabledAndActive())
            ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", camera);
    }
}

// Clears the plain surface pointers that would otherwise dangle. It writes the fields directly and
// leaves m_TargetTexture alone; OnRenderTextureReleased is what resets that.
void Camera::OnRenderSurfaceReleased(RenderSurface* surface, RenderTexture* texture)
{
    for (Camera* camera : s_ConstructedCameras)
    {
        CameraSettingsRecord& s = camera->m_Settings;
        const bool isTarget = texture != nullptr && s.m_TargetTexture.GetInstanceID() == texture->GetInstanceID();
        bool isBuffer = surface != nullptr && surface == s.targetDepthSurface;
        for (int i = 0; i < 8; ++i)
            isBuffer = isBuffer || (surface != nullptr && s.targetColorSurfaces[i] == surface);
        if (isTarget || isBuffer)
        {
            // One matching surface clears the whole set: keeping the others would mix textures
            // with the screen, which SetTargetBuffersImpl refuses.
            for (int i = 0; i < 8; ++i)
            {
                s.targetColorSurfaces[i] = nullptr;
                s.targetSurfaceTextures[i] = nullptr;
            }
            s.targetDepthSurface = nullptr;
            // One null color surface is the same state that SetTargetTexture leaves for the
            // screen.
            s.targetColorSurfaceCount = 1;
        }
        if (texture != nullptr && camera->m_CurrentTargetTexture == texture)
            camera->m_CurrentTargetTexture = nullptr;
        // Reports just cameras whose targets were set by buffers; a target texture gets its
        // message in OnRenderTextureReleased.
        if (!isTarget && isBuffer && s.m_TargetTexture.GetInstanceID() == 0 && camera->IsEnabledAndActive())
            ErrorStringObject("Releasing render texture whose render buffer is set as Camera's target buffer with "
                              "Camera.SetTargetBuffers!",
                              camera);
    }
}

// ---------------------------------------------------------------------------
// Matrices

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    CameraSettingsRecord& s = const_cast<CameraSettingsRecord&>(m_Settings);
    // An explicit matrix is returned as it was set, even when a transform change has marked it
    // dirty.
    if (s.implicitWorldToCamera && s.dirtyWorldToCamera)
    {
        Matrix4x4f worldToLocal;
        worldToLocal.SetIdentity();
        if (Transform* transform = GetTransform())
            worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        // The transform looks along positive z, the view matrix along negative z, so z is flipped
        // after the move into local space: a point 5 units ahead gets z -5.
        s.worldToCameraMatrix = Multiply(ScaleMatrix(1.0f, 1.0f, -1.0f), worldToLocal);
        s.dirtyWorldToCamera = false;
    }
    return s.worldToCameraMatrix;
}

// Inverted anew on each call, so callers that need it repeatedly should keep the result.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), out);
    return out;
}

// The orthographic size is half the height: size 5 with a stored aspect of 2 covers -10 to 10
// across and -5 to 5 upwards.
Matrix4x4f Camera::CalculateProjection(float nearPlane, float farPlane, float fieldOfView, float aspect) const
{
    Matrix4x4f m;
    const float size = m_Settings.orthographicSize;
    if (m_Settings.orthographic)
        m.SetOrtho(-size * m_Settings.aspect, size * m_Settings.aspect, -size, size, nearPlane, farPlane);
    else
        m.SetPerspective(fieldOfView, aspect, nearPlane, farPlane);
    return m;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    CameraSettingsRecord& s = const_cast<CameraSettingsRecord&>(m_Settings);
    if (s.implicitProjection && s.dirtyProjection)
    {
        // Goes through GetFov and GetAspect, not the fields, so that values from a VR device take
        // part.
        s.projectionMatrix = CalculateProjection(s.nearClipPlane, s.farClipPlane, GetFov(), GetAspect());
        s.dirtyProjection = false;
    }
    return s.projectionMatrix;
}

// Without an explicit matrix the ordinary projection is the answer.
const Matrix4x4f& Camera::GetNonJitteredProjectionMatrix() const
{
    return m_HasExplicitNonJitteredProjection ? m_NonJitteredProjection : GetProjectionMatrix();
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    CameraSettingsRecord& s = const_cast<CameraSettingsRecord&>(m_Settings);
    if (s.dirtyWorldToClip)
    {
        // The view matrix is applied to a point first and the projection second, so the projection
        // stands on the left.
        s.worldToClipMatrix = Multiply(GetProjectionMatrix(), GetWorldToCameraMatrix());
        s.dirtyWorldToClip = false;
    }
    return s.worldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    CameraSettingsRecord& s = const_cast<CameraSettingsRecord&>(m_Settings);
    if (!s.implicitCullingMatrix)
        return s.cullingMatrix;
    // Copied on each call, so the implicit culling matrix follows the camera without a dirty flag
    // of its own.
    s.cullingMatrix = GetWorldToClipMatrix();
    return s.cullingMatrix;
}

Matrix4x4f Camera::GetNonObliqueProjectionMatrix(float nearPlane) const
{
    CameraSettingsRecord& s = const_cast<CameraSettingsRecord&>(m_Settings);
    if (s.implicitNonObliqueProjection && s.dirtyNonObliqueProjection)
    {
        s.nonObliqueProjectionMatrix = CalculateProjection(s.nearClipPlane, s.farClipPlane, GetFov(), GetAspect());
        s.dirtyNonObliqueProjection = false;
    }
    // A copy: the depth range is changed for this caller alone, and the cached matrix keeps the
    // camera's near plane.
    Matrix4x4f m = s.nonObliqueProjectionMatrix;
    m.AdjustDepthRange(GetProjectionNear(), nearPlane, s.farClipPlane);
    return m;
}

const Matrix4x4f& Camera::GetStereoViewMatrix(int eye) const
{
    // Implicit eye matrices follow the active VR device.
    VRDeviceInterface* vr = GetVRDeviceInterface();
    // Masking with 1 keeps the index within the two eyes. Without an active device the last stored
    // matrix is returned.
    if (m_Settings.implicitStereoView && vr != nullptr && vr->IsActive())
        const_cast<CameraSettingsRecord&>(m_Settings).stereoViewMatrices[eye & 1] =
            vr->GetEyeToWorldMatrix(const_cast<Camera&>(*this), eye & 1);
    return m_Settings.stereoViewMatrices[eye & 1];
}

const Matrix4x4f& Camera::GetStereoProjectionMatrix(int eye) const
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    if (m_Settings.implicitStereoProjection && vr != nullptr && vr->IsActive())
        const_cast<CameraSettingsRecord&>(m_Settings).stereoProjectionMatrices[eye & 1] =
            vr->GetProjectionMatrix(const_cast<Camera&>(*this), eye & 1);
    return m_Settings.stereoProjectionMatrices[eye & 1];
}

// The device's separation counts just while the eye views are implicit; with explicit views the
// camera's own setting is returned.
float Camera::GetEffectiveStereoSeparation() const
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    if (m_Settings.implicitStereoView && vr != nullptr && vr->OverridesStereoSeparation())
        return vr->GetStereoSeparation();
    return m_Settings.m_StereoSeparation;
}

const Matrix4x4f& Camera::GetStereoWorldToClipMatrix(int eye) const
{
    CameraSettingsRecord& s = const_cast<CameraSettingsRecord&>(m_Settings);
    // Rebuilt on each call, since the device may supply new eye matrices at a time no dirty flag
    // would show.
    s.stereoWorldToClipMatrices[eye & 1] = Multiply(GetStereoProjectionMatrix(eye), GetStereoViewMatrix(eye));
    return s.stereoWorldToClipMatrices[eye & 1];
}

// From here on the transform no longer moves the view, until ResetWorldToCameraMatrix.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_Settings.worldToCameraMatrix = matrix;
    m_Settings.implicitWorldToCamera = false;
    m_Settings.dirtyWorldToClip = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_Settings.implicitWorldToCamera = true;
    m_Settings.dirtyWorldToCamera = m_Settings.dirtyWorldToClip = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Settings.projectionMatrix = matrix;
    m_Settings.implicitProjection = false;
    m_Settings.dirtyWorldToClip = true;
    // These are the x and y terms of the depth row. Both zero means the near plane is not tilted,
    // so the matrix can serve as the non-oblique one too; otherwise the previous non-oblique
    // matrix stays in use.
    if (matrix[2] == 0.0f && matrix[6] == 0.0f)
    {
        m_Settings.nonObliqueProjectionMatrix = matrix;
        m_Settings.implicitNonObliqueProjection = false;
    }
}

// Clears both implicit overrides, since SetProjectionMatrix may have set the two together.
void Camera::ResetProjectionMatrix()
{
    MarkProjectionDirty();
    m_Settings.implicitProjection = m_Settings.implicitNonObliqueProjection = true;
}

void Camera::SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix)
{
    m_NonJitteredProjection = matrix;
    m_HasExplicitNonJitteredProjection = true;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_Settings.cullingMatrix = matrix;
    m_Settings.implicitCullingMatrix = false;
}

void Camera::ResetCullingMatrix()
{
    m_Settings.implicitCullingMatrix = true;
}

void Camera::SetStereoViewMatrix(int eye, const Matrix4x4f& matrix)
{
    m_Settings.stereoViewMatrices[eye & 1] = matrix;
    m_Settings.implicitStereoView = false;
}

void Camera::SetStereoProjectionMatrix(int eye, const Matrix4x4f& matrix)
{
    m_Settings.stereoProjectionMatrices[eye & 1] = matrix;
    m_Settings.implicitStereoProjection = false;
}

// Copies the fields without rebuilding them, so an implicit matrix may be saved stale. That does
// no harm, as RestoreMatrices marks it dirty and the getter builds it again.
void Camera::SaveMatrices(CameraSavedMatrices& record) const
{
    record.worldToCamera = m_Settings.worldToCameraMatrix;
    record.projection = m_Settings.projectionMatrix;
    record.nonObliqueProjection = m_Settings.nonObliqueProjectionMatrix;
    record.implicitWorldToCamera = m_Settings.implicitWorldToCamera;
    record.implicitProjection = m_Settings.implicitProjection;
    record.implicitNonObliqueProjection = m_Settings.implicitNonObliqueProjection;
}

// Implicit matrices are rebuilt on the next read, while explicit ones come back exactly as saved
// because their getters ignore the dirty flags.
void Camera::RestoreMatrices(const CameraSavedMatrices& record)
{
    m_Settings.worldToCameraMatrix = record.worldToCamera;
    m_Settings.projectionMatrix = record.projection;
    m_Settings.nonObliqueProjectionMatrix = record.nonObliqueProjection;
    m_Settings.implicitWorldToCamera = record.implicitWorldToCamera;
    m_Settings.implicitProjection = record.implicitProjection;
    m_Settings.implicitNonObliqueProjection = record.implicitNonObliqueProjection;
    m_Settings.dirtyWorldToCamera = true;
    MarkProjectionDirty();
}

namespace
{
// Looks at the upper left 3 by 3 part, where a plain symmetric projection has values on the
// diagonal alone.
bool HasOffDiagonal(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}
} // namespace

// Reads the near distance back out of an explicit projection. A matrix with off-diagonal terms
// does not allow this simple reading, so the setting is used instead.
float Camera::GetProjectionNear() const
{
    if (m_Settings.implicitProjection)
        return m_Settings.nearClipPlane;
    const Matrix4x4f& m = m_Settings.projectionMatrix;
    if (HasOffDiagonal(m))
        return m_Settings.nearClipPlane;
    // The near plane is the sum of the last two rows; dividing by the length of its normal gives a
    // distance. With m[10] = -2, m[11] = -1, m[14] = -3 and m[15] = 0 this is 3 / 3 = 1.
    return -(m[15] + m[14]) / Length3(m[3] + m[2], m[7] + m[6], m[11] + m[10]);
}

float Camera::GetProjectionFar() const
{
    if (m_Settings.implicitProjection)
        return m_Settings.farClipPlane;
    const Matrix4x4f& m = m_Settings.projectionMatrix;
    if (HasOffDiagonal(m))
        return m_Settings.farClipPlane;
    // The far plane uses the difference of the same rows: the numbers from GetProjectionNear give
    // 3 / 1 = 3.
    return (m[15] - m[14]) / Length3(m[3] - m[2], m[7] - m[6], m[11] - m[10]);
}

// ---------------------------------------------------------------------------
// Stereo, aspect and viewport

bool Camera::IsStereoEnabled() const
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    WindowsScreenManager* screen = GetScreenManager();
    // Stereo comes either from an active VR device, if the camera targets an eye, or from a
    // stereoscopic screen.
    bool stereo = (vr != nullptr && vr->IsActive() && m_Settings.m_TargetEye != 0) ||
                  (screen != nullptr && screen->IsStereoscopic());
    // Drawing into a texture turns stereo off, except for camera type 8 or when
    // m_StereoIntoTexture is set.
    if (stereo && m_Settings.cameraType != 8 && GetTargetTexture() != nullptr && !m_StereoIntoTexture)
        stereo = false;
    return stereo;
}

// Returns 0 unless single-pass stereo can be used; otherwise the answer follows the player
// setting, limited by what the graphics device supports.
int Camera::GetStereoRenderingMode() const
{
    const CameraSettingsRecord& s = m_Settings;
    VRDeviceInterface* vr = GetVRDeviceInterface();
    if (!IsStereoEnabled() || vr == nullptr || !vr->IsSinglePassStereo())
        return 0;
    // One pass for both eyes needs implicit eye matrices and target eye 3. Mirror mode lifts both
    // conditions.
    if (!((s.implicitStereoView && s.implicitStereoProjection && s.m_TargetEye == 3) || s.m_StereoMirrorMode))
        return 0;
    const PlayerSettings* player = GetPlayerSettings();
    const int path = player != nullptr ? player->m_StereoRenderingPath : 0;
    if (path == 1)
        return GetGraphicsCaps().stereoRenderingKind;
    if (path == 2)
        return GetGraphicsCaps().hasInstancedStereo ? 2 : 0;
    return 0;
}

float Camera::GetAspect() const
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    if (vr == nullptr || !IsVRDriven())
        return m_Settings.aspect;
    if (vr->OverridesAspect())
        return vr->GetAspect();
    // In mode 1 an eye gets half the width, so a stored aspect of 2 is reported as 1.
    return GetStereoRenderingMode() == 1 ? m_Settings.aspect * 0.5f : m_Settings.aspect;
}

// Measures the aspect from the visible pixels: 800 by 400 gives 2. A height of zero gives 1
// instead of a division by zero.
void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    m_Settings.aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_Settings.implicitAspect = true;
    MarkProjectionDirty();
}

// Looks for the size in order: the target texture, then the first color surface if it is not a
// back buffer, then the screen.
Rectf Camera::GetTargetRect() const
{
    if (RenderTexture* texture = GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(texture->GetDataWidth()), float(texture->GetDataHeight()));
    const RenderSurface* first = m_Settings.targetColorSurfaces[0];
    if (first != nullptr && first->backBuffer == 0)
        return Rectf(0.0f, 0.0f, float(first->width), float(first->height));
    WindowsScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return Rectf();
    return Rectf(0.0f, 0.0f, float(screen->GetWidth()), float(screen->GetHeight()));
}

Rectf Camera::GetPixelRect() const
{
    const Rectf t = GetTargetRect();
    const Rectf& v = m_Settings.m_NormalizedViewPortRect;
    float x = t.x + v.x * t.width;
    float y = t.y + v.y * t.height;
    // The right and top edges are taken from the unclipped corner. Computed after the clamp they
    // would shift: on a width of 800, x -0.25 with width 0.5 must cover 0 to 200 and not 0 to 400.
    float right = x + v.width * t.width;
    float top = y + v.height * t.height;
    x = std::max(x, t.x);
    y = std::max(y, t.y);
    right = std::min(right, t.x + t.width);
    top = std::min(top, t.y + t.height);
    // A viewport wholly outside the target would give a negative size; it becomes empty instead.
    return Rectf(x, y, std::max(0.0f, right - x), std::max(0.0f, top - y));
}

RectInt Camera::GetScreenViewportRect() const
{
    const Rectf r = GetPixelRect();
    RectInt out;
    out.x = RoundToInt(r.x);
    out.y = RoundToInt(r.y);
    // Rounds the edges and not the size, so neighboring viewports meet. From 33.4 with width 33.4
    // the edges are 33 and 67, so the width is 34; rounding the width alone would give 33 and
    // leave a gap.
    out.width = RoundToInt(r.x + r.width) - out.x;
    out.height = RoundToInt(r.y + r.height) - out.y;
    return out;
}

Rectf Camera::GetRenderRect() const
{
    RenderTexture* current = m_CurrentTargetTexture;
    // An intermediate texture, neither the target texture nor the first buffer's, is drawn in
    // full. The camera's viewport applies just to its real target.
    if (current != nullptr && current != m_Settings.targetSurfaceTextures[0] && current != GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(current->GetDataWidth()), float(current->GetDataHeight()));
    return GetPixelRect();
}

// ---------------------------------------------------------------------------
// Conversions

namespace
{
// Unprojects a screen point through the camera's matrices; false on failure.
bool UnprojectScreenPoint(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& inverseClip,
                          const Rectf& rect, Vector3f& out)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    // Maps the rectangle to the range -1 to 1: in an 800 wide rectangle at 0, pixel 200 gives
    // -0.5.
    const float nx = (s.x - rect.x) * 2.0f / rect.width - 1.0f;
    const float ny = (s.y - rect.y) * 2.0f / rect.height - 1.0f;
    // Any depth on the ray would do here, since the point is moved to the requested distance
    // below.
    const float nz = 0.95f;
    const Matrix4x4f& I = inverseClip;
    const float w = I.Get(3, 0) * nx + I.Get(3, 1) * ny + I.Get(3, 2) * nz + I.Get(3, 3);
    if (std::fabs(w) <= 0.0000001f)
        return false;
    const Vector3f p((I.Get(0, 0) * nx + I.Get(0, 1) * ny + I.Get(0, 2) * nz + I.Get(0, 3)) / w,
                     (I.Get(1, 0) * nx + I.Get(1, 1) * ny + I.Get(1, 2) * nz + I.Get(1, 3)) / w,
                     (I.Get(2, 0) * nx + I.Get(2, 1) * ny + I.Get(2, 2) * nz + I.Get(2, 3)) / w);
    const Matrix4x4f& T = cameraToWorld;
    // The camera looks along negative z, so its forward direction is the negated third column; the
    // fourth column is its position.
    const Vector3f f(-T[8], -T[9], -T[10]);
    const Vector3f c(T[12], T[13], T[14]);
    const Vector3f pc(p.x - c.x, p.y - c.y, p.z - c.z);
    // The distance of the unprojected point along forward. Close to zero it cannot be used as a
    // divisor.
    const float d = Dot3(f, pc);
    if (std::fabs(d) < 0.000001f)
        return false;
    // The inverse of an orthographic matrix has the last row 0, 0, 0, 1; another row means that
    // the rays spread from the camera.
    const bool perspective =
        !(I.Get(3, 0) == 0.0f && I.Get(3, 1) == 0.0f && I.Get(3, 2) == 0.0f && I.Get(3, 3) == 1.0f);
    if (perspective)
    {
        // Scales along the ray from the camera: a point found at distance 10 with s.z 5 gets k 0.5
        // and lands halfway.
        const float k = s.z / d;
        out = Vector3f(c.x + pc.x * k, c.y + pc.y * k, c.z + pc.z * k);
    }
    else
    {
        // Parallel rays are shifted instead: a point found at distance 10 with s.z 4 moves back 6
        // along forward.
        const float k = d - s.z;
        out = Vector3f(p.x - f.x * k, p.y - f.y * k, p.z - f.z * k);
    }
    return true;
}

Rectf ToFloatRect(const RectInt& r)
{
    return Rectf(float(r.x), float(r.y), float(r.width), float(r.height));
}
} // namespace

// Gives pixels in x and y and the distance along the camera's forward direction in z, so z is
// negative for points behind the camera. This is the z that ScreenToWorldPoint expects back.
Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok) const
{
    const Matrix4x4f& m = GetWorldToClipMatrix();
    const float cx = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float cy = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float cw = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (ok != nullptr)
        *ok = std::fabs(cw) > 0.0000001f;
    // A point level with the camera has no projection; the result is zero and ok, if given, says
    // so.
    if (std::fabs(cw) <= 0.0000001f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Rectf r = ToFloatRect(GetScreenViewportRect());
    const Matrix4x4f t = GetCameraToWorldMatrix();
    const Vector3f forward(-t[8], -t[9], -t[10]);
    const Vector3f pc(p.x - t[12], p.y - t[13], p.z - t[14]);
    // Maps -1 to 1 onto the rectangle: 0 in an 800 wide rectangle at 0 gives 400.
    return Vector3f((cx / cw + 1.0f) * r.width * 0.5f + r.x, (cy / cw + 1.0f) * r.height * 0.5f + r.y,
                    Dot3(forward, pc));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& s) const
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), inverse);
    Vector3f out;
    // The result flag can be ignored here because out is set to zero before anything can fail.
    UnprojectScreenPoint(s, GetCameraToWorldMatrix(), inverse, ToFloatRect(GetScreenViewportRect()), out);
    return out;
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf r = GetPixelRect();
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& v) const
{
    const Rectf r = GetPixelRect();
    return Vector3f(v.x * r.width + r.x, v.y * r.height + r.y, v.z);
}

// Goes through screen space, so a point that cannot be projected arrives as the screen origin and
// is converted like a real one.
Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(p));
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(v));
}

// Unprojects the pixel at two distances and takes the ray through both. The origin lies on the
// near plane, not at the camera, and the direction has unit length.
void Camera::ScreenPointToRay(float x, float y, Vector3f& origin, Vector3f& direction) const
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), inverse);
    const Matrix4x4f t = GetCameraToWorldMatrix();
    const Rectf rect = ToFloatRect(GetScreenViewportRect());
    const float nearPlane = m_Settings.nearClipPlane;
    Vector3f far;
    const bool okNear = UnprojectScreenPoint(Vector3f(x, y, nearPlane), t, inverse, rect, origin);
    const bool okFar = UnprojectScreenPoint(Vector3f(x, y, nearPlane + 1000.0f), t, inverse, rect, far);
    if (!okNear || !okFar)
    {
        // A singular projection still gives a usable ray: from the camera position along world z.
        origin = Vector3f(t[12], t[13], t[14]);
        direction = Vector3f(0.0f, 0.0f, 1.0f);
        return;
    }
    // Orthographic rays are parallel, so the camera's forward direction is used directly instead
    // of a difference of two points.
    Vector3f d = m_Settings.orthographic ? Vector3f(-t[8], -t[9], -t[10])
                                         : Vector3f(far.x - origin.x, far.y - origin.y, far.z - origin.z);
    const float length = Length3(d.x, d.y, d.z);
    direction = length > 0.0f ? Vector3f(d.x / length, d.y / length, d.z / length) : Vector3f(0.0f, 0.0f, 1.0f);
}

void Camera::ViewportPointToRay(float x, float y, Vector3f& origin, Vector3f& direction) const
{
    const Rectf r = GetPixelRect();
    ScreenPointToRay(r.x + x * r.width, r.y + y * r.height, origin, direction);
}

// Gives the corners at distance z in the order bottom left, top left, top right, bottom right, in
// camera space with z pointing forward. Eye 2 selects the ordinary projection, other values a
// stereo one. The viewport is in normalized coordinates.
void Camera::CalculateFrustumCorners(const Rectf& viewport, float z, int eye, Vector3f out[4]) const
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(eye == 2 ? GetProjectionMatrix() : GetStereoProjectionMatrix(eye), inverse);
    const float corners[4][2] = {{viewport.x, viewport.y},
                                 {viewport.x, viewport.y + viewport.height},
                                 {viewport.x + viewport.width, viewport.y + viewport.height},
                                 {viewport.x + viewport.width, viewport.y}};
    for (int i = 0; i < 4; ++i)
    {
        const float nx = 2.0f * corners[i][0] - 1.0f, ny = 2.0f * corners[i][1] - 1.0f, nz = 0.95f;
        const Matrix4x4f& I = inverse;
        const float w = I.Get(3, 0) * nx + I.Get(3, 1) * ny + I.Get(3, 2) * nz + I.Get(3, 3);
        if (std::fabs(w) <= 0.0000001f)
        {
            out[i] = Vector3f(0.0f, 0.0f, 0.0f);
            continue;
        }
        // The z component is negated because the projection looks along negative z, while the
        // results count distance forward.
        Vector3f p((I.Get(0, 0) * nx + I.Get(0, 1) * ny + I.Get(0, 2) * nz + I.Get(0, 3)) / w,
                   (I.Get(1, 0) * nx + I.Get(1, 1) * ny + I.Get(1, 2) * nz + I.Get(1, 3)) / w,
                   -(I.Get(2, 0) * nx + I.Get(2, 1) * ny + I.Get(2, 2) * nz + I.Get(2, 3)) / w);
        // Stretches the ray until its z is the requested one: a point at distance 4 with z 8 is
        // doubled. A z of zero would have no direction to stretch.
        const float k = p.z != 0.0f ? z / p.z : 0.0f;
        out[i] = Vector3f(p.x * k, p.y * k, p.z * k);
    }
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& v) const
{
    Matrix4x4f I;
    InvertMatrix4x4Full(GetProjectionMatrix(), I);
    const float nx = 2.0f * v.x - 1.0f, ny = 2.0f * v.y - 1.0f;
    const float nz = 2.0f * (v.z - m_Settings.nearClipPlane) / m_Settings.farClipPlane - 1.0f;
    const float w = I.Get(3, 0) * nx + I.Get(3, 1) * ny + I.Get(3, 2) * nz + I.Get(3, 3);
    if (std::fabs(w) <= 0.0000001f)
        return Vector3f(0.0f, 0.0f, v.z);
    return Vector3f((I.Get(0, 0) * nx + I.Get(0, 1) * ny + I.Get(0, 2) * nz + I.Get(0, 3)) / w,
                    (I.Get(1, 0) * nx + I.Get(1, 1) * ny + I.Get(1, 2) * nz + I.Get(1, 3)) / w, v.z);
}

// The distance between the two bottom corners of the viewport, both unprojected at the far plane.
float Camera::GetFarPlaneWorldWidth() const
{
    const Rectf r = GetPixelRect();
    const Vector3f a = ScreenToWorldPoint(Vector3f(r.x, r.y, m_Settings.farClipPlane));
    const Vector3f b = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_Settings.farClipPlane));
    return Length3(b.x - a.x, b.y - a.y, b.z - a.z);
}

// ---------------------------------------------------------------------------
// Culling set-up

void Camera::CalculateFrustumPlanes(const Matrix4x4f& worldToClip, float farDistance, bool force, Plane planes[6],
                                    float& farOffset) const
{
    ExtractProjectionPlanes(worldToClip, planes);
    // With an explicit view matrix the transform and the matrix may disagree, so the planes from
    // the matrix are kept unless the caller forces otherwise. The offset is then what the far
    // plane holds beyond the far distance.
    if (!m_Settings.implicitWorldToCamera && !force)
    {
        farOffset = planes[5].distance - farDistance;
        return;
    }
    const Matrix4x4f t = GetCameraToWorldMatrix();
    Vector3f f(-t[8], -t[9], -t[10]);
    const float length = Length3(f.x, f.y, f.z);
    f = length > 0.00001f ? Vector3f(f.x / length, f.y / length, f.z / length) : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f c(t[12], t[13], t[14]);
    // Points in front of the plane give positive values. With the camera at z 10 looking along z
    // and near 0.3, the distance is -10.3, so a point at z 12 gives 1.7.
    planes[4] = Plane(f, -Dot3(f, c) - m_Settings.nearClipPlane);
    // The camera position along forward. Adding it to a distance from the camera gives a plane
    // distance: 10 + 1000 = 1010 for the far plane, so a point at z 1011 gives -1 and is outside.
    farOffset = Dot3(f, c);
    planes[5] = Plane(Vector3f(-f.x, -f.y, -f.z), farOffset + farDistance);
}

// Fills the culling input from the current settings. It uses the culling matrix, which may be
// explicit, for the planes, but the transform for the positions.
void Camera::BuildCullSetup(CameraCullSetup& setup) const
{
    const CameraSettingsRecord& s = m_Settings;
    setup.cullingMatrix = GetCullingMatrix();
    Transform* transform = GetTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    setup.position = position;
    setup.lodPosition = position;

    Plane planes[6];
    float farOffset = 0.0f;
    CalculateFrustumPlanes(setup.cullingMatrix, s.farClipPlane, false, planes, farOffset);
    for (int i = 0; i < 6; ++i)
        setup.planes[i] = planes[i];
    setup.planeCount = 6;

    setup.orthographic = s.orthographic ? 1 : 0;
    setup.fieldOfView = GetFov();
    setup.orthographicSize = s.orthographicSize;
    const Rectf target = GetTargetRect();
    // Repeats the vertical half of GetPixelRect: top is taken from the unclamped bottom, then both
    // are clamped to the target.
    float bottom = target.y + s.m_NormalizedViewPortRect.y * target.height;
    float top = bottom + s.m_NormalizedViewPortRect.height * target.height;
    bottom = std::clamp(bottom, target.y, target.y + target.height);
    top = std::clamp(top, target.y, target.y + target.height);
    setup.pixelHeight = static_cast<int32_t>(std::max(0.0f, top - bottom));

    setup.cullingMask = s.m_CullingMask;
    if (s.layerCullSpherical)
    {
        // Spherical culling takes the distances as they are, measured from the camera, so no plane
        // offset is added.
        std::memcpy(setup.layerFarCullDistances, s.layerCullDistances, sizeof(setup.layerFarCullDistances));
        setup.layerCullMode = 2;
    }
    else
    {
        for (int i = 0; i < 32; ++i)
        {
            // A layer without a distance of its own is culled at the far plane. With an offset of
            // 10, a layer distance of 50 is stored as 60, which fits the far plane's normal.
            const float distance = s.layerCullDistances[i] != 0.0f ? s.layerCullDistances[i] : s.farClipPlane;
            setup.layerFarCullDistances[i] = distance + farOffset;
        }
        setup.layerCullMode = 1;
    }
}

// ---------------------------------------------------------------------------

Camera* FindMainCamera()
{
    // Takes the first tagged object whose camera component is enabled, so a disabled camera does
    // not hide an enabled one further on. Without a match the result is null.
    DynamicArray<GameObject*> candidates(kMemTempAlloc);
    FindGameObjectsWithTag(kMainCameraTag, candidates);
    for (GameObject* gameObject : candidates)
    {
        Camera* camera = gameObject->FindComponent<Camera>();
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

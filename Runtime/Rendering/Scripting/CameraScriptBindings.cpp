// The native side of the Camera script class: its settings, matrices and
// point conversions, explicit renders and target buffers, the registry's
// cameras and its command-buffer events.
#include <cmath>
#include <vector>

#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/RenderEventCommandBuffers.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Upper bound, exclusive, for the event index that CheckCameraEvent lets through. The error text
// there spells the range out as 0-22, so a change of this count also needs a change of that text.
constexpr int kCameraEventCount = RenderEventCommandBuffers::kCameraEventCount;
// Length of the layerCullDistances arrays in both directions: the getter allocates this many
// floats and the setter takes no other length. The setter's error text has the number written into
// it as well.
constexpr int kLayerCount = 32;

// Member bindings get their native camera here, and a null result means the binding must stop
// without touching the camera. Getters then return a default value, while bindings with an out
// pointer leave the target unwritten. Native code runs on after a raise, which is why each Raise
// call in these bindings is followed by an explicit return.
Camera* CameraOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<Camera>(self);
}

// For arguments that may be null, as opposed to self. The caller decides what null means:
// SetupCurrent clears the current camera, set_targetTexture and the shader calls pass the null on,
// and CopyFrom and the cubemap render log an error and stop.
template <class T> T* OptionalNative(ScriptingObjectPtr value)
{
    return ObjectCast<T>(ScriptingObjectGetNativeObject(value));
}

// Element class for the array that Camera_get_allCameras creates. The lookup goes by assembly,
// namespace and class name on each call, and nothing is cached here.
ScriptingClassPtr CameraClass()
{
    return GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Camera");
}

// ---- the registry's cameras ----

ScriptingObjectPtr Camera_get_main()
{
    return GetScriptingWrapper(FindMainCamera());
}

// Gives null when there is no registry. The value comes from the same registry whose current
// camera SetupCurrent clears when it is handed a null camera.
ScriptingObjectPtr Camera_get_current()
{
    CameraRegistry* registry = GetCameraRegistry();
    return registry != nullptr ? GetScriptingWrapper(registry->GetCurrentCamera()) : nullptr;
}

// Sums the on-screen and off-screen lists, so 2 on-screen and 1 off-screen cameras give 3. This
// must count the very lists that FillCameras walks, because get_allCameras sizes its array with it
// and GetAllCameras checks the caller's array against it.
int32_t Camera_get_allCamerasCount()
{
    CameraRegistry* registry = GetCameraRegistry();
    return registry != nullptr
               ? int32_t(registry->GetOnscreenCameraIDs().size() + registry->GetOffscreenCameraIDs().size())
               : 0;
}

// Writes the on-screen then the off-screen cameras from element 0; the count.
int32_t FillCameras(ScriptingArrayPtr array)
{
    // The array's length is not looked at in this function. Both callers make sure beforehand that
    // it has at least Camera_get_allCamerasCount() elements.
    CameraRegistry* registry = GetCameraRegistry();
    if (registry == nullptr)
        return 0;
    // One index runs across both lists, so the off-screen cameras follow straight after the
    // on-screen ones. With 2 and 1 cameras, slots 0 and 1 are on-screen, slot 2 is off-screen, and
    // the result is 3.
    uintptr_t index = 0;
    // The braces hold the addresses of the two lists, so neither vector is copied for the walk.
    // This needs getters that return references, since the address of a temporary could not be
    // taken.
    for (const std::vector<int32_t>* ids : {&registry->GetOnscreenCameraIDs(), &registry->GetOffscreenCameraIDs()})
        for (int32_t id : *ids)
        {
            // In memory (a scene's camera, whatever the sign of its id), else loaded.
            Object* object = Object::FindByInstanceID(id);
            // The load is tried only after the lookup in memory has found nothing, so a camera
            // that already exists is not loaded again.
            if (object == nullptr)
                object = Object::LoadByInstanceID(id);
            // The index moves on for each id, whatever the lookup and the cast gave. The count
            // returned is therefore the number of ids, and it agrees with allCamerasCount as long
            // as the lists stay the same.
            ScriptingArraySetRef(array, index++, GetScriptingWrapper(ObjectCast<Camera>(object)));
        }
    return int32_t(index);
}

// Without a registry the count is 0 and the script gets an empty array, not null.
ScriptingArrayPtr Camera_get_allCameras()
{
    // The size is read just before the fill, and FillCameras writes one element per id. Work that
    // could change the registry's lists must not be put between these two steps.
    ScriptingArrayPtr array = ScriptingArrayNew(CameraClass(), uintptr_t(Camera_get_allCamerasCount()));
    FillCameras(array);
    return array;
}

// Fills an array owned by the caller, so no new array is made. The array may be longer than
// needed: elements past the returned count keep what they held, and the caller must use the count,
// not the length.
int32_t Camera_GetAllCameras(ScriptingArrayPtr cameras)
{
    // Must come before the length test, which reads the array.
    if (cameras == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return 0;
    }
    // The test is for too small, not for unequal: with 3 cameras an array of 3 or 10 passes and
    // one of 2 raises. Nothing has been written at this point, so a refused array is unchanged.
    if (ScriptingArrayLength(cameras) < uintptr_t(Camera_get_allCamerasCount()))
    {
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
        return 0;
    }
    return FillCameras(cameras);
}

// Layer 31 is the last of the kLayerCount layers, which are numbered from 0. The value is fixed
// and needs no camera, so there is no self argument.
int32_t Camera_get_PreviewCullingLayer()
{
    return 31;
}

bool Camera_IsFiltered(ScriptingObjectPtr)
{
    return true;
}

// Makes the given camera current, or clears the current camera when the argument is null. A null
// camera is a valid request here, which is why the argument goes through OptionalNative and not
// through CameraOf.
void Camera_SetupCurrent(ScriptingObjectPtr camera)
{
    Camera* native = OptionalNative<Camera>(camera);
    // The return below belongs to the camera case as a whole, not to the inner test. If there is
    // no shader state the call does nothing, and it does not fall through to the clearing steps.
    if (native != nullptr)
    {
        // SetupCurrent takes the state by reference, so the pointer has to be tested before it is
        // dereferenced.
        if (ShaderGlobalState* context = GetShaderGlobalState())
            native->SetupCurrent(*context);
        return;
    }
    // Clearing has two parts: the registry forgets its current camera, and then the active render
    // texture is reset. The second part runs even when there is no registry.
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->SetCurrentCamera(0, nullptr);
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// ---- fields ----

#define SORVI_CAMERA_VALUE(Name, Type, Getter, Setter)                                                                 \
    Type Camera_get_##Name(ScriptingObjectPtr self)                                                                    \
    {                                                                                                                  \
        Camera* camera = CameraOf(self);                                                                               \
        return camera != nullptr ? Type(camera->Getter()) : Type();                                                    \
    }                                                                                                                  \
    void Camera_set_##Name(ScriptingObjectPtr self, Type value)                                                        \
    {                                                                                                                  \
        if (Camera* camera = CameraOf(self))                                                                           \
            camera->Setter(value);                                                                                     \
    }
// Each entry below creates a pair, Camera_get_Name and Camera_set_Name, and both halves must also
// stand in SORVI_CAMERA_BINDINGS to be registered. With no camera the getter returns Type(), which
// is 0, 0.0 or false, and the setter does nothing. Values are handed to the camera's setter
// without a range check at this level. For renderingPath the getter reads the stored setting;
// Camera_get_actualRenderingPath asks the camera by another call.
SORVI_CAMERA_VALUE(renderingPath, int32_t, GetStoredRenderingPath, SetRenderingPath)
SORVI_CAMERA_VALUE(allowHDR, bool, GetHDR, SetHDR)
SORVI_CAMERA_VALUE(forceIntoRenderTexture, bool, GetForceIntoRT, SetForceIntoRT)
SORVI_CAMERA_VALUE(allowMSAA, bool, GetAllowMSAA, SetAllowMSAA)
SORVI_CAMERA_VALUE(orthographicSize, float, GetOrthographicSize, SetOrthographicSize)
SORVI_CAMERA_VALUE(orthographic, bool, GetOrthographic, SetOrthographic)
SORVI_CAMERA_VALUE(opaqueSortMode, int32_t, GetOpaqueSortMode, SetOpaqueSortMode)
SORVI_CAMERA_VALUE(transparencySortMode, int32_t, GetTransparencySortMode, SetTransparencySortMode)
SORVI_CAMERA_VALUE(depth, float, GetDepth, SetDepth)
SORVI_CAMERA_VALUE(cullingMask, int32_t, GetCullingMask, SetCullingMask)
SORVI_CAMERA_VALUE(eventMask, int32_t, GetEventMask, SetEventMask)
SORVI_CAMERA_VALUE(clearFlags, int32_t, GetClearFlags, SetClearFlags)
SORVI_CAMERA_VALUE(useJitteredProjectionMatrixForTransparentRendering, bool, GetUseJitteredProjectionForTransparent,
                   SetUseJitteredProjectionForTransparent)
SORVI_CAMERA_VALUE(stereoConvergence, float, GetStereoConvergence, SetStereoConvergence)
SORVI_CAMERA_VALUE(stereoSeparation, float, GetStereoSeparation, SetStereoSeparation)
SORVI_CAMERA_VALUE(cameraType, int32_t, GetCameraType, SetCameraType)
SORVI_CAMERA_VALUE(stereoMirrorMode, bool, GetStereoMirrorMode, SetStereoMirrorMode)
SORVI_CAMERA_VALUE(stereoTargetEye, int32_t, GetTargetEye, SetTargetEye)
SORVI_CAMERA_VALUE(targetDisplay, int32_t, GetTargetDisplay, SetTargetDisplay)
SORVI_CAMERA_VALUE(useOcclusionCulling, bool, GetOcclusionCulling, SetOcclusionCulling)
SORVI_CAMERA_VALUE(layerCullSpherical, bool, GetLayerCullSpherical, SetLayerCullSpherical)
SORVI_CAMERA_VALUE(depthTextureMode, int32_t, GetDepthTextureMode, SetDepthTextureMode)
SORVI_CAMERA_VALUE(clearStencilAfterLightingPass, bool, GetClearStencilAfterLightingPass,
                   SetClearStencilAfterLightingPass)
SORVI_CAMERA_VALUE(fieldOfView, float, GetFov, SetFov)
SORVI_CAMERA_VALUE(nearClipPlane, float, GetNear, SetNear)
SORVI_CAMERA_VALUE(farClipPlane, float, GetFar, SetFar)
SORVI_CAMERA_VALUE(aspect, float, GetAspect, SetAspect)
#undef SORVI_CAMERA_VALUE

int32_t Camera_get_actualRenderingPath(ScriptingObjectPtr self)
{
    // Goes to GetRenderingPath, while the renderingPath property reads GetStoredRenderingPath. The
    // two must be kept apart, since a script can ask for the setting and for the path in effect
    // separately.
    Camera* camera = CameraOf(self);
    return camera != nullptr ? camera->GetRenderingPath() : 0;
}

bool Camera_get_stereoEnabled(ScriptingObjectPtr self)
{
    // The null test comes first in the && below, so a missing camera reads as not stereo and
    // IsStereoEnabled is not called on it.
    Camera* camera = CameraOf(self);
    return camera != nullptr && camera->IsStereoEnabled();
}

// The device keeps no eye of its own between renders: a stereo camera reads
// the first eye, any other camera mono (2).
int32_t Camera_get_stereoActiveEye(ScriptingObjectPtr self)
{
    // The && binds tighter than the conditional, so the whole test picks between 0 and 2. A
    // missing camera therefore gives 2, the mono value, and not 0 as in the other integer getters.
    Camera* camera = CameraOf(self);
    return camera != nullptr && camera->IsStereoEnabled() ? 0 : 2;
}

// Width and height come from the screen viewport rectangle and are returned as whole numbers. The
// pixelRect property uses a different call, GetPixelRect, and hands out a Rectf, so the two must
// not be assumed to share one source.
int32_t Camera_get_pixelWidth(ScriptingObjectPtr self)
{
    Camera* camera = CameraOf(self);
    return camera != nullptr ? camera->GetScreenViewportRect().width : 0;
}

// Height counterpart of Camera_get_pixelWidth. It reads the same rectangle, so the two values
// describe the same area as long as the camera is not changed between the calls.
int32_t Camera_get_pixelHeight(ScriptingObjectPtr self)
{
    Camera* camera = CameraOf(self);
    return camera != nullptr ? camera->GetScreenViewportRect().height : 0;
}

// Reads the texture through GetTargetTexture, the counterpart of the setter below.
// Camera_get_activeTexture asks for the current target instead, so the two properties can give
// different textures.
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    Camera* camera = CameraOf(self);
    return camera != nullptr ? GetScriptingWrapper(camera->GetTargetTexture()) : nullptr;
}

// A null texture is passed on to the camera as a null target and is not treated as an error. The
// self check comes first, so with no camera the texture argument is not even resolved.
void Camera_set_targetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    if (Camera* camera = CameraOf(self))
        camera->SetTargetTexture(OptionalNative<RenderTexture>(texture));
}

// Asks for the current target texture, not the assigned one that targetTexture returns. There is
// no setter for it.
ScriptingObjectPtr Camera_get_activeTexture(ScriptingObjectPtr self)
{
    Camera* camera = CameraOf(self);
    return camera != nullptr ? GetScriptingWrapper(camera->GetCurrentTargetTexture()) : nullptr;
}

void Camera_ResetTransparencySortSettings(ScriptingObjectPtr self)
{
    if (Camera* camera = CameraOf(self))
        camera->ResetTransparencySortSettings();
}

#define SORVI_CAMERA_ACTION(Name, Call)                                                                                \
    void Camera_##Name(ScriptingObjectPtr self)                                                                        \
    {                                                                                                                  \
        if (Camera* camera = CameraOf(self))                                                                           \
            camera->Call();                                                                                            \
    }
// Each entry makes a binding that takes only self and calls one camera method without arguments;
// with no camera it does nothing. The first argument is the registered name, and INTERNAL_CALL_ is
// part of that name, so it must appear the same way in SORVI_CAMERA_BINDINGS. The second is the
// native method that is called.
SORVI_CAMERA_ACTION(INTERNAL_CALL_ResetCullingMatrix, ResetCullingMatrix)
SORVI_CAMERA_ACTION(INTERNAL_CALL_ResetAspect, ResetAspect)
SORVI_CAMERA_ACTION(INTERNAL_CALL_ResetFieldOfView, ResetFieldOfView)
SORVI_CAMERA_ACTION(INTERNAL_CALL_ResetWorldToCameraMatrix, ResetWorldToCameraMatrix)
SORVI_CAMERA_ACTION(INTERNAL_CALL_ResetProjectionMatrix, ResetProjectionMatrix)
SORVI_CAMERA_ACTION(ResetStereoViewMatrices, ResetStereoViewMatrices)
SORVI_CAMERA_ACTION(ResetStereoProjectionMatrices, ResetStereoProjectionMatrices)
SORVI_CAMERA_ACTION(INTERNAL_CALL_ResetReplacementShader, ResetReplacementShader)
#undef SORVI_CAMERA_ACTION

// Value-type fields read and written through pointers.
#define SORVI_CAMERA_OUT(Name, Type, Expression)                                                                       \
    void Camera_##Name(ScriptingObjectPtr self, Type* out)                                                             \
    {                                                                                                                  \
        if (Camera* camera = CameraOf(self))                                                                           \
            *out = Expression;                                                                                         \
    }
#define SORVI_CAMERA_IN(Name, Type, Setter)                                                                            \
    void Camera_##Name(ScriptingObjectPtr self, const Type* value)                                                     \
    {                                                                                                                  \
        if (Camera* camera = CameraOf(self))                                                                           \
            camera->Setter(*value);                                                                                    \
    }
SORVI_CAMERA_OUT(INTERNAL_get_transparencySortAxis, Vector3f, camera->GetTransparencySortAxis())
SORVI_CAMERA_OUT(INTERNAL_get_backgroundColor, ColorRGBA, camera->GetBackgroundColor())
SORVI_CAMERA_OUT(INTERNAL_get_rect, Rectf, camera->GetNormalizedViewportRect())
SORVI_CAMERA_OUT(INTERNAL_get_velocity, Vector3f, camera->GetVelocity())
SORVI_CAMERA_OUT(INTERNAL_get_pixelRect, Rectf, camera->GetPixelRect())
SORVI_CAMERA_OUT(INTERNAL_get_cameraToWorldMatrix, Matrix4x4f, camera->GetCameraToWorldMatrix())
SORVI_CAMERA_OUT(INTERNAL_get_worldToCameraMatrix, Matrix4x4f, camera->GetWorldToCameraMatrix())
SORVI_CAMERA_OUT(INTERNAL_get_projectionMatrix, Matrix4x4f, camera->GetProjectionMatrix())
SORVI_CAMERA_OUT(INTERNAL_get_nonJitteredProjectionMatrix, Matrix4x4f, camera->GetNonJitteredProjectionMatrix())
SORVI_CAMERA_OUT(INTERNAL_get_cullingMatrix, Matrix4x4f, camera->GetCullingMatrix())
SORVI_CAMERA_IN(INTERNAL_set_backgroundColor, ColorRGBA, SetBackgroundColor)
SORVI_CAMERA_IN(INTERNAL_set_rect, Rectf, SetNormalizedViewportRect)
SORVI_CAMERA_IN(INTERNAL_set_pixelRect, Rectf, SetPixelRect)
SORVI_CAMERA_IN(INTERNAL_set_worldToCameraMatrix, Matrix4x4f, SetWorldToCameraMatrix)
SORVI_CAMERA_IN(INTERNAL_set_projectionMatrix, Matrix4x4f, SetProjectionMatrix)
SORVI_CAMERA_IN(INTERNAL_set_nonJitteredProjectionMatrix, Matrix4x4f, SetNonJitteredProjectionMatrix)
SORVI_CAMERA_IN(INTERNAL_set_cullingMatrix, Matrix4x4f, SetCullingMatrix)
#undef SORVI_CAMERA_IN
#undef SORVI_CAMERA_OUT

// The length of v computed in double precision and rounded to float.
float PreciseLength(const Vector3f& v)
{
    // Squaring in float would overflow for large components: 1e30 squared is 1e60, far above the
    // float limit of about 3.4e38 but well inside the range of double. Tiny components would
    // likewise be lost to zero. Only one factor is cast in each product, which is enough to make
    // the whole product double. For (0, 3, 4) the result is 5.
    return float(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
}

// Written by hand, not with SORVI_CAMERA_IN, because the axis is normalised before it is stored.
// The camera thus receives a direction, and the length the script passed in is lost: reading back
// after setting (0, 3, 4) does not return those numbers.
void Camera_INTERNAL_set_transparencySortAxis(ScriptingObjectPtr self, const Vector3f* axis)
{
    Camera* camera = CameraOf(self);
    if (camera == nullptr)
        return;
    // A vector of usable length is divided by it, so (0, 3, 4) has length 5 and becomes (0, 0.6,
    // 0.8). At 1e-5 or below the direction would mean little and a zero length would divide by
    // zero, so (0, 0, 1) is stored instead. A NaN length fails the comparison too and takes the
    // same fallback.
    const float length = PreciseLength(*axis);
    camera->SetTransparencySortAxis(length > 1e-5f ? Vector3f(axis->x / length, axis->y / length, axis->z / length)
                                                   : Vector3f(0.0f, 0.0f, 1.0f));
}

// Zero stays zero here, unlike in a sign function that yields only 1 or -1. CalculateObliqueMatrix
// relies on this: a plane with no x or y part then picks the middle of the far plane along that
// axis, not a corner. NaN fails both tests and gives 0.
float Sign(float value)
{
    return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f;
}

// The projection with its near plane replaced by the camera-space clip plane.
void Camera_INTERNAL_CALL_CalculateObliqueMatrix(ScriptingObjectPtr self, const Vector4f* plane, Matrix4x4f* out)
{
    // Reads the camera and changes nothing in it. The script gets the new matrix through out and
    // has to set it as the projection itself if it wants to render with it.
    Camera* camera = CameraOf(self);
    if (camera == nullptr)
        return;
    // A local copy, because row 2 is overwritten below and the camera's own projection must stay
    // as it is.
    Matrix4x4f projection = camera->GetProjectionMatrix();
    Matrix4x4f inverse;
    // The general inverse is needed: a perspective projection has a last row other than (0, 0, 0,
    // 1), so a shortcut for affine matrices would give a wrong result.
    InvertMatrix4x4Full(projection, inverse);
    // The clip-space point on the far plane (z = w = 1) that lies furthest along the clip plane's
    // x and y direction. A plane with x = -0.5 and y = 0 gives (-1, 0, 1, 1).
    const float corner[4] = {Sign(plane->x), Sign(plane->y), 1.0f, 1.0f};
    float q[4];
    // Multiplies the inverse projection by that corner, which gives the same point in camera
    // space. The result is not divided by its w: projecting q must give back w = 1, and the scale
    // below counts on that.
    for (int row = 0; row < 4; ++row)
    {
        q[row] = 0.0f;
        for (int column = 0; column < 4; ++column)
            q[row] += inverse.Get(row, column) * corner[column];
    }
    const float p[4] = {plane->x, plane->y, plane->z, plane->w};
    // Chosen so that the point q keeps clip depth 1. The new depth there is scale * dot(p, q) - w,
    // which is 2 - 1 = 1, so the tilted far plane still passes through that corner. A plane for
    // which the dot product is zero has no such scale.
    const float scale = 2.0f / (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3]);
    // Row 2 yields clip z and row 3 clip w, so points on the plane, where dot(p, v) = 0, get z =
    // -w, the near limit. With an identity projection and plane (0, 0, 1, 0), q is (0, 0, 1, 1),
    // scale is 2 and the new row is (0, 0, 2, -1): z = 0 maps to -1 and z = 1 stays at 1. Only row
    // 2 is written and row 3 is only read, so the update can be done in place.
    for (int column = 0; column < 4; ++column)
        projection.Get(2, column) = p[column] * scale - projection.Get(3, column);
    *out = projection;
}

// ---- stereo matrices ----

bool CheckEye(int32_t eye)
{
    // Eye 0 is left and 1 is right, as the two-matrix setters below assign them. Mono is not
    // accepted here, unlike in CalculateFrustumCornersInternal, because the stereo matrices exist
    // per eye.
    if (eye == 0 || eye == 1)
        return true;
    RaiseArgumentException("Stereo eye %d is out of range (0-1)", eye);
    return false;
}

// Shared body of the two array getters, which differ only in the member function they pass. The
// function must be a const member of Camera that takes the eye index and returns a matrix
// reference. With no camera the result is null, and no array is allocated.
ScriptingArrayPtr StereoPair(ScriptingObjectPtr self, const Matrix4x4f& (Camera::*get)(int) const)
{
    Camera* camera = CameraOf(self);
    if (camera == nullptr)
        return nullptr;
    // Two elements, left eye at 0 and right eye at 1, in the same order that the setters use.
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Matrix4x4"), 2);
    // The matrices are written straight into the array's storage as a run of Matrix4x4f. This
    // holds only while the script Matrix4x4 has the same size and field layout as the native type.
    // Arrays of object references are filled with ScriptingArraySetRef instead.
    Matrix4x4f* elements = static_cast<Matrix4x4f*>(ScriptingArrayElementPtr(array, 0, sizeof(Matrix4x4f)));
    elements[0] = (camera->*get)(0);
    elements[1] = (camera->*get)(1);
    return array;
}

ScriptingArrayPtr Camera_GetStereoViewMatrices(ScriptingObjectPtr self)
{
    return StereoPair(self, &Camera::GetStereoViewMatrix);
}

ScriptingArrayPtr Camera_GetStereoProjectionMatrices(ScriptingObjectPtr self)
{
    return StereoPair(self, &Camera::GetStereoProjectionMatrix);
}

// The eye is tested before self, so a bad eye raises its own exception and CameraOf is not called
// at all. When either check fails, out is not written.
void Camera_INTERNAL_CALL_GetStereoViewMatrix(ScriptingObjectPtr self, int32_t eye, Matrix4x4f* out)
{
    Camera* camera = CheckEye(eye) ? CameraOf(self) : nullptr;
    if (camera != nullptr)
        *out = camera->GetStereoViewMatrix(eye);
}

// Same order of checks as in the view-matrix getter: eye first, then self, and out is written only
// when both pass.
void Camera_INTERNAL_CALL_GetStereoProjectionMatrix(ScriptingObjectPtr self, int32_t eye, Matrix4x4f* out)
{
    Camera* camera = CheckEye(eye) ? CameraOf(self) : nullptr;
    if (camera != nullptr)
        *out = camera->GetStereoProjectionMatrix(eye);
}

// Sets both eyes in one call. The indices are constants, so no eye check is needed, and the camera
// is resolved once: either both matrices are set or neither is.
void Camera_INTERNAL_CALL_SetStereoViewMatrices(ScriptingObjectPtr self, const Matrix4x4f* left,
                                                const Matrix4x4f* right)
{
    if (Camera* camera = CameraOf(self))
    {
        camera->SetStereoViewMatrix(0, *left);
        camera->SetStereoViewMatrix(1, *right);
    }
}

// Projection counterpart of SetStereoViewMatrices, with left as index 0 and right as index 1. The
// order must match StereoPair, or a script that reads the pair and writes it back would swap its
// eyes.
void Camera_INTERNAL_CALL_SetStereoProjectionMatrices(ScriptingObjectPtr self, const Matrix4x4f* left,
                                                      const Matrix4x4f* right)
{
    if (Camera* camera = CameraOf(self))
    {
        camera->SetStereoProjectionMatrix(0, *left);
        camera->SetStereoProjectionMatrix(1, *right);
    }
}

// Changes one eye and leaves the other as it was. The eye must pass CheckEye before it is used as
// an index into the camera's matrices.
void Camera_INTERNAL_CALL_SetStereoViewMatrix(ScriptingObjectPtr self, int32_t eye, const Matrix4x4f* matrix)
{
    Camera* camera = CheckEye(eye) ? CameraOf(self) : nullptr;
    if (camera != nullptr)
        camera->SetStereoViewMatrix(eye, *matrix);
}

// As for the single view matrix: eye 0 or 1, with the other eye's projection left untouched.
void Camera_INTERNAL_CALL_SetStereoProjectionMatrix(ScriptingObjectPtr self, int32_t eye, const Matrix4x4f* matrix)
{
    Camera* camera = CheckEye(eye) ? CameraOf(self) : nullptr;
    if (camera != nullptr)
        camera->SetStereoProjectionMatrix(eye, *matrix);
}

// Four corners into the caller's array, which must hold them; eye 2 is mono.
void Camera_INTERNAL_CALL_CalculateFrustumCornersInternal(ScriptingObjectPtr self, const Rectf* viewport, float z,
                                                          int32_t eye, ScriptingArrayPtr corners)
{
    // This range is one wider than CheckEye's, so that helper cannot be used here: 2 is a valid
    // eye for this call and would be refused there.
    if (eye < 0 || eye > 2)
    {
        RaiseArgumentException("Eye %d is out of range (0-2)", eye);
        return;
    }
    // The camera gets a bare pointer with no length and writes four corners through it, so a
    // shorter array would be overrun. The null test must stay first, since the length is read from
    // the array. A longer array is accepted.
    if (corners == nullptr || ScriptingArrayLength(corners) < 4)
    {
        RaiseArgumentException("The corners array must hold at least 4 elements");
        return;
    }
    // Arguments are checked before self, so a call with both a bad array and a missing camera
    // reports the array. The elements are written in place, which requires the script vector to be
    // laid out as three floats like Vector3f.
    if (Camera* camera = CameraOf(self))
        camera->CalculateFrustumCorners(*viewport, z, eye,
                                        static_cast<Vector3f*>(ScriptingArrayElementPtr(corners, 0, sizeof(Vector3f))));
}

// ---- point conversions ----

#define SORVI_CAMERA_POINT(Name, Call)                                                                                 \
    void Camera_INTERNAL_CALL_##Name(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)                    \
    {                                                                                                                  \
        if (Camera* camera = CameraOf(self))                                                                           \
            *out = camera->Call(*point);                                                                               \
    }
// Each entry takes a whole vector, z included, and writes the converted one to out. With no
// camera, out stays as the caller left it, so a script must not read a result after the exception.
// The registered name carries the INTERNAL_CALL_ prefix added by the macro, and the second
// argument is the camera method.
SORVI_CAMERA_POINT(WorldToScreenPoint, WorldToScreenPoint)
SORVI_CAMERA_POINT(WorldToViewportPoint, WorldToViewportPoint)
SORVI_CAMERA_POINT(ViewportToWorldPoint, ViewportToWorldPoint)
SORVI_CAMERA_POINT(ScreenToWorldPoint, ScreenToWorldPoint)
SORVI_CAMERA_POINT(ScreenToViewportPoint, ScreenToViewportPoint)
SORVI_CAMERA_POINT(ViewportToScreenPoint, ViewportToScreenPoint)
#undef SORVI_CAMERA_POINT

void Camera_INTERNAL_CALL_ViewportPointToRay(ScriptingObjectPtr self, const Vector3f* point, Ray* out)
{
    // Only x and y are used, so (0.5, 0.5, 7) and (0.5, 0.5, 0) give the same ray. Origin and
    // direction are handed over as separate targets and filled inside the caller's Ray.
    if (Camera* camera = CameraOf(self))
        camera->ViewportPointToRay(point->x, point->y, out->origin, out->direction);
}

// Differs from ViewportPointToRay only in the space the point is given in. Here too z is ignored.
void Camera_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* point, Ray* out)
{
    if (Camera* camera = CameraOf(self))
        camera->ScreenPointToRay(point->x, point->y, out->origin, out->direction);
}

// ---- rendering ----

void Camera_Render(ScriptingObjectPtr self)
{
    // The plain render: the target is bound, there is no replacement shader and the tag is empty.
    // The other explicit renders below are variations of this one call.
    if (Camera* camera = CameraOf(self))
        camera->RenderFromScript(kRenderFlagBindTarget, nullptr, "");
}

void Camera_RenderDontRestore(ScriptingObjectPtr self)
{
    // The same call as Camera_Render plus one flag that asks for the previous state not to be
    // restored. The flags are bits and must be combined with |.
    if (Camera* camera = CameraOf(self))
        camera->RenderFromScript(kRenderFlagBindTarget | kRenderFlagDontRestoreState, nullptr, "");
}

// Uses the shader for this one render, passing it as an argument. SetReplacementShader hands it to
// the camera as a setting instead, and ResetReplacementShader takes that setting back.
void Camera_RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr tag)
{
    // The engine string must be a named local that lives through the render, because CStr() gives
    // only a pointer into it.
    const String text = ScriptingStringToEngineString(tag);
    if (Camera* camera = CameraOf(self))
        camera->RenderFromScript(kRenderFlagBindTarget, OptionalNative<Shader>(shader), text.CStr());
}

void Camera_SetReplacementShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr tag)
{
    // Held in a local so that the pointer from CStr() stays valid for the whole of the call below.
    const String text = ScriptingStringToEngineString(tag);
    if (Camera* camera = CameraOf(self))
        camera->SetReplacementShader(OptionalNative<Shader>(shader), text.CStr());
}

// Also registered as Internal_RenderToCubemapRT at the end of the binding tables. This works
// because the argument is taken as a plain Texture, so the type test must not be narrowed to one
// kind of cubemap.
bool Camera_Internal_RenderToCubemapTexture(ScriptingObjectPtr self, ScriptingObjectPtr cubemap, int32_t faceMask)
{
    // The target is checked before self. A null texture is logged and answered with false, not
    // raised, so the script has to look at the return value.
    Texture* texture = OptionalNative<Texture>(cubemap);
    if (texture == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    Camera* camera = CameraOf(self);
    // The && keeps a missing camera from being used and turns it into false, the same answer as
    // for a failed render.
    return camera != nullptr && camera->RenderToCubemap(texture, faceMask, 0, 0);
}

// A record without a surface can only come from a buffer that was never made.
bool CheckBufferRecord(const RenderBuffer& buffer)
{
    // Used for each colour record before it reaches the camera. It raises on failure, and callers
    // must return at once so that the targets are left unchanged.
    if (buffer.surface != nullptr)
        return true;
    RaiseArgumentException("Graphics.SetRenderTarget called with bad color RenderBuffer.");
    return false;
}

void Camera_SetTargetBuffersImpl(ScriptingObjectPtr self, const RenderBuffer* color, const RenderBuffer* depth)
{
    if (!CheckBufferRecord(*color))
        return;
    // The single record is passed as an array of length 1, so this binding and the MRT one share
    // the camera's setter.
    if (Camera* camera = CameraOf(self))
        camera->SetTargetBuffersImpl(1, color, *depth);
}

void Camera_SetTargetBuffersMRTImpl(ScriptingObjectPtr self, ScriptingArrayPtr colors, const RenderBuffer* depth)
{
    // A null array counts as length 0, so the one range test below covers null, empty and too many
    // at once. Between 1 and 8 buffers are accepted. A wrong count is logged, while a bad record
    // inside the array raises an exception.
    const uintptr_t count = colors != nullptr ? ScriptingArrayLength(colors) : 0;
    if (count < 1 || count > 8)
    {
        ErrorString("Invalid color buffer count for SetTargetBuffers");
        return;
    }
    // Taken only after the count is known to be at least 1, so element 0 exists. The pointer leads
    // into the script array itself, so the records are read without a copy and must have the
    // native RenderBuffer layout.
    const RenderBuffer* records =
        static_cast<const RenderBuffer*>(ScriptingArrayElementPtr(colors, 0, sizeof(RenderBuffer)));
    // All records are checked before the camera is touched. If the third of four is bad, the first
    // two are not applied either, and the camera keeps its old targets. The loop stops at the
    // first bad one, so only one exception is raised.
    for (uintptr_t i = 0; i < count; ++i)
        if (!CheckBufferRecord(records[i]))
            return;
    // The count is at most 8 here, so narrowing it to int loses nothing.
    if (Camera* camera = CameraOf(self))
        camera->SetTargetBuffersImpl(int(count), records, *depth);
}

// ---- command-buffer events ----

bool CheckCameraEvent(int32_t event)
{
    // Half-open range: with a count of 23 the events 0 to 22 pass, while 23 and -1 raise. It
    // guards the index that RemoveEvent is given.
    if (event >= 0 && event < kCameraEventCount)
        return true;
    RaiseArgumentException("Camera event %d is out of range (0-22)", event);
    return false;
}

void Camera_RemoveCommandBuffers(ScriptingObjectPtr self, int32_t event)
{
    // A bad event raises first and self is then not resolved, so a single call does not raise
    // twice. Both failures end in the null test below.
    Camera* camera = CheckCameraEvent(event) ? CameraOf(self) : nullptr;
    if (camera != nullptr)
        camera->GetRenderEvents().RemoveEvent(event);
}

void Camera_RemoveAllCommandBuffers(ScriptingObjectPtr self)
{
    if (Camera* camera = CameraOf(self))
        camera->GetRenderEvents().RemoveAll();
}

// Reads the count from the same render-events object that RemoveCommandBuffers and
// RemoveAllCommandBuffers work on. With no camera the count is 0.
int32_t Camera_get_commandBufferCount(ScriptingObjectPtr self)
{
    Camera* camera = CameraOf(self);
    return camera != nullptr ? camera->GetRenderEvents().Count() : 0;
}

// ---- the rest ----

ScriptingArrayPtr Camera_get_layerCullDistances(ScriptingObjectPtr self)
{
    // Resolved before the allocation, so a missing camera returns null and no array is created.
    Camera* camera = CameraOf(self);
    if (camera == nullptr)
        return nullptr;
    ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->Single : nullptr, kLayerCount);
    // Floats are stored inline in the array, so the elements can be written through a plain float
    // pointer.
    float* elements = static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float)));
    // The script receives a copy. Changing an element of the returned array has no effect on the
    // camera until the whole array is assigned back through the setter.
    for (int i = 0; i < kLayerCount; ++i)
        elements[i] = camera->GetLayerCullDistances()[i];
    return array;
}

// The distances are checked in full before the camera is resolved or changed: first for null, then
// for length. A refused array leaves the old distances in place.
void Camera_set_layerCullDistances(ScriptingObjectPtr self, ScriptingArrayPtr distances)
{
    if (distances == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return;
    }
    // The length must match exactly, so 31 and 33 are both refused. This is stricter than
    // GetAllCameras and the frustum corners, which accept a longer array.
    if (ScriptingArrayLength(distances) != kLayerCount)
    {
        RaiseSorviException(" Array needs to contain exactly 32 floats for layerCullDistances.");
        return;
    }
    // Only a pointer goes to the camera, without a length. The length test above is what
    // guarantees that there are kLayerCount floats behind it.
    if (Camera* camera = CameraOf(self))
        camera->SetLayerCullDistances(static_cast<const float*>(ScriptingArrayElementPtr(distances, 0, sizeof(float))));
}

void Camera_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // The source is checked before self and a null one is only logged, with no exception. It must
    // be tested here because CopyFrom takes a reference.
    Camera* source = OptionalNative<Camera>(other);
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    if (Camera* camera = CameraOf(self))
        camera->CopyFrom(*source);
}

ScriptingArrayPtr Camera_GetCameraBufferWarnings(ScriptingObjectPtr self)
{
    Camera* camera = CameraOf(self);
    if (camera == nullptr)
        return nullptr;
    // Held by value for the length of the function, since the loop below takes a CStr() pointer
    // from each string. A camera with no warnings gives an empty array; null is returned only when
    // there is no camera.
    const std::vector<String> warnings = camera->GetCameraBufferWarnings();
    ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->String : nullptr, warnings.size());
    // Script strings are objects, so they are stored as references with ScriptingArraySetRef and
    // not copied into the storage like floats or matrices. The cast only changes the handle's type
    // to what that call expects.
    for (size_t i = 0; i < warnings.size(); ++i)
        ScriptingArraySetRef(array, i,
                             reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewUTF8(warnings[i].CStr())));
    return array;
}

// The single list behind both binding tables. Expanding it once for names and once for functions
// keeps entry i of one table matched to entry i of the other. An entry needs a function called
// Camera_ plus that name, or the build fails; a function left out of the list compiles but is not
// registered through it. The last entry has no backslash, so a new one placed after it must add
// one to the line before.
#define SORVI_CAMERA_BINDINGS(X)                                                                                       \
    X(get_main)                                                                                                        \
    X(get_current)                                                                                                     \
    X(get_allCamerasCount)                                                                                             \
    X(get_allCameras)                                                                                                  \
    X(GetAllCameras)                                                                                                   \
    X(get_PreviewCullingLayer)                                                                                         \
    X(IsFiltered)                                                                                                      \
    X(SetupCurrent)                                                                                                    \
    X(get_renderingPath)                                                                                               \
    X(set_renderingPath)                                                                                               \
    X(get_allowHDR)                                                                                                    \
    X(set_allowHDR)                                                                                                    \
    X(get_forceIntoRenderTexture)                                                                                      \
    X(set_forceIntoRenderTexture)                                                                                      \
    X(get_allowMSAA)                                                                                                   \
    X(set_allowMSAA)                                                                                                   \
    X(get_orthographicSize)                                                                                            \
    X(set_orthographicSize)                                                                                            \
    X(get_orthographic)                                                                                                \
    X(set_orthographic)                                                                                                \
    X(get_opaqueSortMode)                                                                                              \
    X(set_opaqueSortMode)                                                                                              \
    X(get_transparencySortMode)                                                                                        \
    X(set_transparencySortMode)                                                                                        \
    X(INTERNAL_get_transparencySortAxis)                                                                               \
    X(INTERNAL_set_transparencySortAxis)                                                                               \
    X(get_depth)                                                                                                       \
    X(set_depth)                                                                                                       \
    X(get_cullingMask)                                                                                                 \
    X(set_cullingMask)                                                                                                 \
    X(get_eventMask)                                                                                                   \
    X(set_eventMask)                                                                                                   \
    X(get_clearFlags)                                                                                                  \
    X(set_clearFlags)                                                                                                  \
    X(INTERNAL_get_backgroundColor)                                                                                    \
    X(INTERNAL_set_backgroundColor)                                                                                    \
    X(INTERNAL_get_rect)                                                                                               \
    X(INTERNAL_set_rect)                                                                                               \
    X(INTERNAL_get_velocity)                                                                                           \
    X(get_useJitteredProjectionMatrixForTransparentRendering)                                                          \
    X(set_useJitteredProjectionMatrixForTransparentRendering)                                                          \
    X(get_stereoConvergence)                                                                                           \
    X(set_stereoConvergence)                                                                                           \
    X(get_stereoSeparation)                                                                                            \
    X(set_stereoSeparation)                                                                                            \
    X(get_cameraType)                                                                                                  \
    X(set_cameraType)                                                                                                  \
    X(get_stereoMirrorMode)                                                                                            \
    X(set_stereoMirrorMode)                                                                                            \
    X(get_stereoTargetEye)                                                                                             \
    X(set_stereoTargetEye)                                                                                             \
    X(get_targetDisplay)                                                                                               \
    X(set_targetDisplay)                                                                                               \
    X(get_useOcclusionCulling)                                                                                         \
    X(set_useOcclusionCulling)                                                                                         \
    X(get_layerCullSpherical)                                                                                          \
    X(set_layerCullSpherical)                                                                                          \
    X(get_depthTextureMode)                                                                                            \
    X(set_depthTextureMode)                                                                                            \
    X(get_clearStencilAfterLightingPass)                                                                               \
    X(set_clearStencilAfterLightingPass)                                                                               \
    X(ResetTransparencySortSettings)                                                                                   \
    X(INTERNAL_CALL_ResetCullingMatrix)                                                                                \
    X(get_fieldOfView)                                                                                                 \
    X(set_fieldOfView)                                                                                                 \
    X(get_nearClipPlane)                                                                                               \
    X(set_nearClipPlane)                                                                                               \
    X(get_farClipPlane)                                                                                                \
    X(set_farClipPlane)                                                                                                \
    X(get_actualRenderingPath)                                                                                         \
    X(get_aspect)                                                                                                      \
    X(set_aspect)                                                                                                      \
    X(INTERNAL_get_pixelRect)                                                                                          \
    X(INTERNAL_set_pixelRect)                                                                                          \
    X(get_pixelWidth)                                                                                                  \
    X(get_pixelHeight)                                                                                                 \
    X(get_targetTexture)                                                                                               \
    X(set_targetTexture)                                                                                               \
    X(get_activeTexture)                                                                                               \
    X(get_stereoEnabled)                                                                                               \
    X(get_stereoActiveEye)                                                                                             \
    X(INTERNAL_CALL_ResetAspect)                                                                                       \
    X(INTERNAL_CALL_ResetFieldOfView)                                                                                  \
    X(INTERNAL_get_cameraToWorldMatrix)                                                                                \
    X(INTERNAL_get_worldToCameraMatrix)                                                                                \
    X(INTERNAL_set_worldToCameraMatrix)                                                                                \
    X(INTERNAL_CALL_ResetWorldToCameraMatrix)                                                                          \
    X(INTERNAL_get_projectionMatrix)                                                                                   \
    X(INTERNAL_set_projectionMatrix)                                                                                   \
    X(INTERNAL_CALL_ResetProjectionMatrix)                                                                             \
    X(INTERNAL_get_nonJitteredProjectionMatrix)                                                                        \
    X(INTERNAL_set_nonJitteredProjectionMatrix)                                                                        \
    X(INTERNAL_get_cullingMatrix)                                                                                      \
    X(INTERNAL_set_cullingMatrix)                                                                                      \
    X(INTERNAL_CALL_CalculateObliqueMatrix)                                                                            \
    X(GetStereoViewMatrices)                                                                                           \
    X(GetStereoProjectionMatrices)                                                                                     \
    X(INTERNAL_CALL_GetStereoViewMatrix)                                                                               \
    X(INTERNAL_CALL_GetStereoProjectionMatrix)                                                                         \
    X(INTERNAL_CALL_SetStereoViewMatrices)                                                                             \
    X(INTERNAL_CALL_SetStereoProjectionMatrices)                                                                       \
    X(INTERNAL_CALL_SetStereoViewMatrix)                                                                               \
    X(INTERNAL_CALL_SetStereoProjectionMatrix)                                                                         \
    X(ResetStereoViewMatrices)                                                                                         \
    X(ResetStereoProjectionMatrices)                                                                                   \
    X(INTERNAL_CALL_CalculateFrustumCornersInternal)                                                                   \
    X(INTERNAL_CALL_WorldToScreenPoint)                                                                                \
    X(INTERNAL_CALL_WorldToViewportPoint)                                                                              \
    X(INTERNAL_CALL_ViewportToWorldPoint)                                                                              \
    X(INTERNAL_CALL_ScreenToWorldPoint)                                                                                \
    X(INTERNAL_CALL_ScreenToViewportPoint)                                                                             \
    X(INTERNAL_CALL_ViewportToScreenPoint)                                                                             \
    X(INTERNAL_CALL_ViewportPointToRay)                                                                                \
    X(INTERNAL_CALL_ScreenPointToRay)                                                                                  \
    X(Render)                                                                                                          \
    X(RenderDontRestore)                                                                                               \
    X(RenderWithShader)                                                                                                \
    X(SetReplacementShader)                                                                                            \
    X(INTERNAL_CALL_ResetReplacementShader)                                                                            \
    X(Internal_RenderToCubemapTexture)                                                                                 \
    X(SetTargetBuffersImpl)                                                                                            \
    X(SetTargetBuffersMRTImpl)                                                                                         \
    X(RemoveCommandBuffers)                                                                                            \
    X(RemoveAllCommandBuffers)                                                                                         \
    X(get_commandBufferCount)                                                                                          \
    X(get_layerCullDistances)                                                                                          \
    X(set_layerCullDistances)                                                                                          \
    X(CopyFrom)                                                                                                        \
    X(GetCameraBufferWarnings)

// Turns get_main into "SorviEngine.Camera::get_main" by joining adjacent string literals. The
// comma at the end is part of the macro, so the list itself has no separators and the extra
// entries can follow directly.
#define SORVI_CAMERA_BINDING_NAME(method) "SorviEngine.Camera::" #method,
// Turns get_main into the address of Camera_get_main. The cast drops the signature, so the
// compiler cannot check it against the script declaration: parameter types and their order must be
// kept in step by hand.
#define SORVI_CAMERA_BINDING_FUNCTION(method) reinterpret_cast<const void*>(&Camera_##method),
// hdr is allowHDR under its older name; the two cubemap renders share one body.
const char* const kBindingNames[] = {SORVI_CAMERA_BINDINGS(SORVI_CAMERA_BINDING_NAME) "SorviEngine.Camera::get_hdr",
                                     "SorviEngine.Camera::set_hdr", "SorviEngine.Camera::Internal_RenderToCubemapRT",
                                     nullptr};
// The extra entries at the end stand outside the shared list, so their order has to be matched by
// hand with the names above: get_hdr, set_hdr, then the cubemap render. Both tables end with a
// null pointer. An extra name without its function would shift the pairing of what follows.
const void* const kBindingFunctions[] = {
    SORVI_CAMERA_BINDINGS(SORVI_CAMERA_BINDING_FUNCTION) reinterpret_cast<const void*>(&Camera_get_allowHDR),
    reinterpret_cast<const void*>(&Camera_set_allowHDR),
    reinterpret_cast<const void*>(&Camera_Internal_RenderToCubemapTexture), nullptr};
#undef SORVI_CAMERA_BINDING_FUNCTION
#undef SORVI_CAMERA_BINDING_NAME
} // namespace

// The one function here with external linkage; the rest is in the unnamed namespace and is reached
// through the tables. The tables have static storage, so their pointers stay valid after this call
// returns.
void ProvideCameraBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

// The script side of the scriptable render loop: the hand-off to the script
// pipeline and the bindings of its culls, queries and render loop values.

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Scriptable/ScriptableCulling.h"
#include "Runtime/Rendering/Scriptable/ScriptableRenderLoop.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// The script side's installed pipeline (the loop's static renderPipeline) is
// set; a runtime that cannot say is asked through the hand-off.
bool HasInstalledRenderPipeline(const ScriptingMethod& handOff)
{
    // The class and field are remembered between calls, because this runs for each Render. They
    // are looked up again when the hand-off method belongs to a different class than last time, so
    // a field of an old class is not read.
    static ScriptingFieldPtr s_Field = nullptr;
    static ScriptingClassPtr s_Class = nullptr;
    if (s_Class != ScriptingMethodGetClass(handOff.method))
    {
        s_Class = ScriptingMethodGetClass(handOff.method);
        s_Field = s_Class != nullptr ? ScriptingClassGetFieldFromName(s_Class, "renderPipeline") : nullptr;
    }
    ScriptingObjectPtr pipeline = nullptr;
    // A missing or unreadable field counts as installed. Render then makes the hand-off, and the
    // boolean the script returns decides whether the cameras were rendered.
    if (s_Field == nullptr || !ScriptingFieldGetStaticValue(s_Class, s_Field, &pipeline))
        return true;
    return pipeline != nullptr;
}
} // namespace

bool ScriptableRenderLoop::Render(Camera* const* cameras, int count)
{
    if (GetMonoManager() == nullptr)
        return false;
    const CommonScriptingClasses* classes = PeekCommonScriptingClasses();
    if (classes == nullptr || classes->RenderLoop_PrepareRenderLoop_Internal.IsNull() || classes->Camera == nullptr)
        return false;
    // Without an installed pipeline the cameras render the built-in way: the
    // hand-off, which makes the camera array and boxes the answer every
    // frame, is not made.
    if (!HasInstalledRenderPipeline(classes->RenderLoop_PrepareRenderLoop_Internal))
        return false;
    // The loop lives on the stack for exactly one hand-off. On return its destructor drops
    // commands that were never submitted, destroys the culls and takes the loop off the live list,
    // so a pointer the script kept fails the check in LiveLoop from then on.
    ScriptableRenderLoop loop;
    ScriptingArrayPtr array = ScriptingArrayNew(classes->Camera, static_cast<uintptr_t>(count));
    // A null camera leaves its slot in the array unset, so the indices of the others still match
    // the cameras passed in.
    for (int i = 0; i < count; ++i)
        if (cameras[i] != nullptr)
            ScriptingArraySetRef(array, static_cast<uintptr_t>(i), GetScriptingWrapper(cameras[i]));
    ScriptableRenderLoop* pointer = &loop;
    ManagedCall call(classes->RenderLoop_PrepareRenderLoop_Internal);
    call.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
    // Passes the address of the local that holds the loop pointer, so the script receives the
    // pointer itself as its render loop value. That same pointer comes back as the first argument
    // of the RenderLoop bindings below.
    call.AddValuePtr(&pointer);
    ScriptingExceptionPtr exception = nullptr;
    const bool rendered = call.InvokeBool(&exception);
    // An exception in the script counts as not rendered, whatever the call returned.
    return exception == nullptr && rendered;
}

namespace
{
// The script's CullResults value as the runtime lays it out.
struct ManagedCullResults
{
    ScriptingArrayPtr visibleLights;
    ScriptingArrayPtr visibleReflectionProbes;
    CullResults* cullResults;
};

// The loop of a RenderLoop value; a value used outside its hand-off raises
// the null-reference exception.
ScriptableRenderLoop* LiveLoop(void* pointer)
{
    ScriptableRenderLoop* loop = static_cast<ScriptableRenderLoop*>(pointer);
    // The pointer comes from a script value and may be null or outdated, so it is matched against
    // the live list before anything is read through it. Callers have to stop when this returns
    // null.
    if (!ScriptableRenderLoop::IsLive(loop))
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    return loop;
}

// A cull handle of a loop being rendered; otherwise an error naming the call.
CullResults* LiveCull(CullResults* handle, const char* call)
{
    // Accepts a cull of any living loop, not of one particular loop. A null handle matches none
    // and takes the error path. This logs an error instead of raising an exception, so the script
    // goes on and each caller has to return a usable default.
    if (ScriptableRenderLoop::FindLiveCull(handle))
        return handle;
    ErrorString(
        FormatString("%s: the CullResults does not come from a cull of the render loop being rendered", call).CStr());
    return nullptr;
}

Camera* NativeCamera(ScriptingObjectPtr camera)
{
    // A null wrapper and a wrapper without a native camera both end up as null here and raise the
    // exception. GL_ClearWithSkybox does not go through this function, because it accepts a null
    // camera.
    Camera* native = ObjectCast<Camera>(camera != nullptr ? ScriptingObjectGetNativeObject(camera) : nullptr);
    if (native == nullptr)
        RaiseNullReferenceExceptionForObject(camera);
    return native;
}

// Copies native values into a new script array. An empty vector gives an array of length zero,
// while an unknown class gives null. T has to be plain data whose leading bytes match the script
// type, since elements are copied raw.
template <class T> ScriptingArrayPtr MakeValueArray(ScriptingClassPtr klass, const std::vector<T>& values)
{
    if (klass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, values.size());
    const int size = ScriptingClassArrayElementSize(klass);
    // Copies the smaller of the two element sizes: with a script element of 40 bytes and a native
    // one of 48, 40 bytes are copied. This keeps the copy from writing into the next element or
    // reading past the native value. An element size of zero or less copies nothing.
    const size_t bytes = std::min(static_cast<size_t>(size > 0 ? size : 0), sizeof(T));
    for (size_t i = 0; i < values.size(); ++i)
        std::memcpy(ScriptingArrayElementPtr(array, i, size), &values[i], bytes);
    return array;
}

// Turns the name into the integer id of the shader tag, so script code can hold an integer in
// place of the string.
int ShaderPassName_Init(ScriptingStringPtr name)
{
    return GetShaderTagID(ScriptingStringToUTF8(name));
}

// Fills the sort settings from the camera's current state, so moving the camera afterwards does
// not update them. With no native camera the exception is raised and the output stays as it was.
void DrawRendererSettings_InitializeSortSettings(ScriptingObjectPtr cameraObject, DrawRendererSortSettings* out)
{
    Camera* camera = NativeCamera(cameraObject);
    if (camera == nullptr)
        return;
    out->worldToCamera = camera->GetWorldToCameraMatrix();
    out->cameraPosition = camera->GetCameraToWorldMatrix().GetPosition();
    out->sortMode = 0;
    const int mode = camera->GetTransparencySortMode();
    // Sort mode 1 gives distance mode 0 and sort mode 2 gives 1, regardless of the projection. For
    // other values the projection decides: an orthographic camera gives 1, another camera 0.
    out->distanceMode = mode == 1 ? 0 : mode == 2 ? 1 : (camera->GetOrthographic() ? 1 : 0);
}

// Runs the recorded commands within the script's call. The loop is empty afterwards but still
// alive, so a script can record and submit again during the same hand-off.
void RenderLoop_Submit(void* pointer)
{
    if (ScriptableRenderLoop* loop = LiveLoop(pointer))
        loop->Submit();
}

// The settings are copied while recording, so the script may change or reuse its struct as soon as
// the call returns.
void RenderLoop_DrawRenderers(void* pointer, const DrawRendererSettings* settings)
{
    if (ScriptableRenderLoop* loop = LiveLoop(pointer))
        loop->DrawRenderers(*settings);
}

void RenderLoop_DrawShadows(void* pointer, const DrawShadowsSettings* settings)
{
    if (ScriptableRenderLoop* loop = LiveLoop(pointer))
        loop->DrawShadows(*settings);
}

void RenderLoop_ExecuteCommandBuffer(void* pointer, ScriptingObjectPtr buffer)
{
    // The loop is checked before the buffer, so a call with both invalid raises one exception, not
    // two.
    ScriptableRenderLoop* loop = LiveLoop(pointer);
    if (loop == nullptr)
        return;
    if (buffer == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    // The script buffer's native one; a released buffer raises "GetRef".
    if (RenderingCommandBuffer* native = ManagedRecordOf<RenderingCommandBuffer>(buffer))
        loop->ExecuteCommandBuffer(*native);
}

void RenderLoop_SetupCameraProperties(void* pointer, ScriptingObjectPtr cameraObject)
{
    ScriptableRenderLoop* loop = LiveLoop(pointer);
    // The camera is looked up only when the loop is alive, for the same reason: a dead loop has
    // already raised its exception. The camera's instance id is what gets recorded, so the camera
    // is resolved again at Submit.
    Camera* camera = loop != nullptr ? NativeCamera(cameraObject) : nullptr;
    if (camera != nullptr)
        loop->SetupCameraProperties(camera->GetInstanceID());
}

void RenderLoop_DrawSkybox(void* pointer, ScriptingObjectPtr cameraObject)
{
    ScriptableRenderLoop* loop = LiveLoop(pointer);
    Camera* camera = loop != nullptr ? NativeCamera(cameraObject) : nullptr;
    if (camera != nullptr)
        loop->DrawSkybox(camera->GetInstanceID());
}

// One lookup under three names: the wrapper of the object with the id, or
// null (nothing is loaded).
ScriptingObjectPtr ObjectByInstanceID(int32_t instanceID)
{
    Object* object = Object::FindByInstanceID(instanceID);
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

// False means either that there is no native camera, in which case an exception was raised and the
// output is untouched, or that the culling code itself returned false.
bool CullResults_GetCullingParameters_Internal(ScriptingObjectPtr cameraObject, CullingParameters* out)
{
    Camera* camera = NativeCamera(cameraObject);
    return camera != nullptr && ScriptableCulling::GetCullingParameters(*camera, *out);
}

void CullResults_INTERNAL_CALL_Internal_Cull(const CullingParameters* parameters, void* pointer,
                                             ManagedCullResults* out)
{
    // Cleared before the first check, so a dead loop or a failed cull hands the script a value
    // with null fields instead of leftover memory.
    out->visibleLights = nullptr;
    out->visibleReflectionProbes = nullptr;
    out->cullResults = nullptr;
    ScriptableRenderLoop* loop = LiveLoop(pointer);
    if (loop == nullptr)
        return;
    std::vector<VisibleLight> lights;
    std::vector<VisibleReflectionProbe> probes;
    // The cull runs against the loop of this hand-off and fills the two native lists, which are
    // copied into script arrays below. The script gets the results as a bare pointer that it does
    // not own, and LiveCull checks that pointer each time it is passed back.
    CullResults* results = ScriptableCulling::Cull(*parameters, *loop, lights, probes);
    if (results == nullptr)
        return;
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    out->visibleLights = MakeValueArray(classes.VisibleLight, lights);
    out->visibleReflectionProbes = MakeValueArray(classes.VisibleReflectionProbe, probes);
    out->cullResults = results;
}

// The output box is set before the handle is checked, so a call with an outdated handle returns
// false with a default box.
bool CullResults_GetShadowCasterBounds(CullResults* handle, int lightIndex, AABB* bounds)
{
    *bounds = AABB(Vector3f(), Vector3f());
    CullResults* cull = LiveCull(handle, "GetShadowCasterBounds");
    return cull != nullptr && ScriptableCulling::GetShadowCasterBounds(*cull, lightIndex, *bounds);
}

// An outdated handle logs the error and counts as zero lights.
int CullResults_GetLightIndicesCount(CullResults* handle)
{
    CullResults* cull = LiveCull(handle, "GetLightIndicesCount");
    return cull != nullptr ? ScriptableCulling::GetLightIndicesCount(*cull) : 0;
}

void CullResults_FillLightIndices(CullResults* handle, ScriptingObjectPtr)
{
    // Script compute buffers have no native buffer in this player yet: the
    // size check reports the missing buffer.
    if (CullResults* cull = LiveCull(handle, "FillLightIndices"))
        ScriptableCulling::FillLightIndices(*cull, nullptr);
}

// The three shadow matrix bindings call this before they look at the handle, so when the handle is
// rejected the script still receives identity matrices and a reset split along with the false
// result.
void ResetShadowOutputs(Matrix4x4f* view, Matrix4x4f* projection, ShadowSplitData* split)
{
    view->SetIdentity();
    projection->SetIdentity();
    split->Reset();
}

bool CullResults_ComputeSpotShadowMatricesAndCullingPrimitives(CullResults* handle, int light, Matrix4x4f* view,
                                                               Matrix4x4f* projection, ShadowSplitData* split)
{
    ResetShadowOutputs(view, projection, split);
    CullResults* cull = LiveCull(handle, "ComputeSpotShadowMatricesAndCullingPrimitives");
    // The calculation runs only for a living cull; for a null one the && stops first. The point
    // and directional versions below follow the same pattern.
    return cull != nullptr && ScriptableCulling::ComputeSpotShadowMatrices(*cull, light, *view, *projection, *split);
}

bool CullResults_ComputePointShadowMatricesAndCullingPrimitives(CullResults* handle, int light, int face, float bias,
                                                                Matrix4x4f* view, Matrix4x4f* projection,
                                                                ShadowSplitData* split)
{
    ResetShadowOutputs(view, projection, split);
    CullResults* cull = LiveCull(handle, "ComputePointShadowMatricesAndCullingPrimitives");
    return cull != nullptr &&
           ScriptableCulling::ComputePointShadowMatrices(*cull, light, face, bias, *view, *projection, *split);
}

// The ratios arrive by address rather than by value, and they are read only once the handle has
// been accepted.
bool CullResults_INTERNAL_CALL_ComputeDirectionalShadowMatricesAndCullingPrimitives(
    CullResults* handle, int light, int cascade, int count, const Vector3f* ratios, int resolution, float offset,
    Matrix4x4f* view, Matrix4x4f* projection, ShadowSplitData* split)
{
    ResetShadowOutputs(view, projection, split);
    CullResults* cull = LiveCull(handle, "ComputeDirectionalShadowMatricesAndCullingPrimitives");
    return cull != nullptr &&
           ScriptableCulling::ComputeDirectionalShadowMatrices(*cull, light, cascade, count, *ratios, resolution,
                                                               offset, *view, *projection, *split);
}

// Raises no exception: a null wrapper, or one without a native camera, is passed on to
// Camera::ClearWithSkybox as a null camera.
void GL_ClearWithSkybox(bool clearDepth, ScriptingObjectPtr camera)
{
    Camera::ClearWithSkybox(clearDepth,
                            ObjectCast<Camera>(camera != nullptr ? ScriptingObjectGetNativeObject(camera) : nullptr));
}

// Paired with kBindingFunctions by position, so an entry has to be added, removed or moved in both
// arrays at once. The last name is written as two adjacent literals that form one string; a comma
// between them would make two names and break the pairing. The closing null marks the end.
const char* const kBindingNames[] = {
    "SorviEngine.GL::ClearWithSkybox",
    "SorviEngine.Experimental.Rendering.ShaderPassName::Init",
    "SorviEngine.Experimental.Rendering.DrawRendererSettings::InitializeSortSettings",
    "SorviEngine.Experimental.Rendering.RenderLoop::Submit",
    "SorviEngine.Experimental.Rendering.RenderLoop::DrawRenderers",
    "SorviEngine.Experimental.Rendering.RenderLoop::DrawShadows",
    "SorviEngine.Experimental.Rendering.RenderLoop::ExecuteCommandBuffer",
    "SorviEngine.Experimental.Rendering.RenderLoop::SetupCameraProperties",
    "SorviEngine.Experimental.Rendering.RenderLoop::DrawSkybox",
    "SorviEngine.Experimental.Rendering.VisibleLight::GetLightObject",
    "SorviEngine.Experimental.Rendering.VisibleReflectionProbe::GetReflectionProbeObject",
    "SorviEngine.Experimental.Rendering.VisibleReflectionProbe::GetTextureObject",
    "SorviEngine.Experimental.Rendering.CullResults::GetCullingParameters_Internal",
    "SorviEngine.Experimental.Rendering.CullResults::INTERNAL_CALL_Internal_Cull",
    "SorviEngine.Experimental.Rendering.CullResults::GetLightIndicesCount",
    "SorviEngine.Experimental.Rendering.CullResults::FillLightIndices",
    "SorviEngine.Experimental.Rendering.CullResults::GetShadowCasterBounds",
    "SorviEngine.Experimental.Rendering.CullResults::ComputeSpotShadowMatricesAndCullingPrimitives",
    "SorviEngine.Experimental.Rendering.CullResults::ComputePointShadowMatricesAndCullingPrimitives",
    "SorviEngine.Experimental.Rendering.CullResults::INTERNAL_CALL_"
    "ComputeDirectionalShadowMatricesAndCullingPrimitives",
    nullptr};
// The casts to const void* remove the function types, so the compiler cannot notice a signature
// that differs from its script declaration. Change the parameters or the return type here and in
// the script together. ObjectByInstanceID fills three slots in a row, one for each getter that
// takes an instance id.
const void* const kBindingFunctions[] = {
    reinterpret_cast<const void*>(&GL_ClearWithSkybox),
    reinterpret_cast<const void*>(&ShaderPassName_Init),
    reinterpret_cast<const void*>(&DrawRendererSettings_InitializeSortSettings),
    reinterpret_cast<const void*>(&RenderLoop_Submit),
    reinterpret_cast<const void*>(&RenderLoop_DrawRenderers),
    reinterpret_cast<const void*>(&RenderLoop_DrawShadows),
    reinterpret_cast<const void*>(&RenderLoop_ExecuteCommandBuffer),
    reinterpret_cast<const void*>(&RenderLoop_SetupCameraProperties),
    reinterpret_cast<const void*>(&RenderLoop_DrawSkybox),
    reinterpret_cast<const void*>(&ObjectByInstanceID),
    reinterpret_cast<const void*>(&ObjectByInstanceID),
    reinterpret_cast<const void*>(&ObjectByInstanceID),
    reinterpret_cast<const void*>(&CullResults_GetCullingParameters_Internal),
    reinterpret_cast<const void*>(&CullResults_INTERNAL_CALL_Internal_Cull),
    reinterpret_cast<const void*>(&CullResults_GetLightIndicesCount),
    reinterpret_cast<const void*>(&CullResults_FillLightIndices),
    reinterpret_cast<const void*>(&CullResults_GetShadowCasterBounds),
    reinterpret_cast<const void*>(&CullResults_ComputeSpotShadowMatricesAndCullingPrimitives),
    reinterpret_cast<const void*>(&CullResults_ComputePointShadowMatricesAndCullingPrimitives),
    reinterpret_cast<const void*>(&CullResults_INTERNAL_CALL_ComputeDirectionalShadowMatricesAndCullingPrimitives),
    nullptr};
} // namespace

void ProvideScriptableRenderLoopBindings()
{
    // Both arrays have static storage, so their addresses stay valid after this call returns.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

// The native side of the immediate-mode GL calls (vertices, matrices and
// device switches), the Graphics blits, copies, mesh draws, random-write
// targets and active buffers, and the RenderBufferHelper actions.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Rendering/Scripting/GLMatrixOperations.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Mesh/DrawRoutines.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/ImmediateDrawing/GraphicsHelpers.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/ScriptGraphicsServices.h"
#include "Runtime/Rendering/Renderers/ScriptInstancedDrawing.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Rendering/Textures/TextureCopy.h"
#include "Runtime/Rendering/TextureDrawing/TextureConversion.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// The most instances one instanced draw may carry.
constexpr int32_t kMaxDrawMeshInstanceCount = 1023;

// Turns a script reference into its native object of type T. No exception is raised here for a
// missing object; the result goes straight to the drawing, blit and copy functions.
template <class T> T* NativeOrNull(ScriptingObjectPtr object)
{
    return ObjectCast<T>(ScriptingObjectGetNativeObject(object));
}

// ---- GL: immediate vertices ----

void GL_Vertex3(float x, float y, float z)
{
    // In immediate mode a vertex takes the colour and texture coordinates set before it, so
    // scripts must set those first. Without a device the call is dropped silently, as in the other
    // forwarding calls here.
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateVertex(x, y, z);
}

// The vector forms unpack their argument and call the float forms, which keeps the device test in
// one place.
void GL_INTERNAL_CALL_Vertex(const Vector3f* v)
{
    GL_Vertex3(v->x, v->y, v->z);
}

// The colour goes to the device as the script gave it, with no colour space conversion at this
// point.
void GL_INTERNAL_CALL_Color(const ColorRGBA* c)
{
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateColor(c->r, c->g, c->b, c->a);
}

// Sets the coordinate without naming a texture unit, so it applies to all of them; the
// MultiTexCoord calls below address a single unit.
void GL_TexCoord3(float x, float y, float z)
{
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateTexCoordAll(x, y, z);
}

// The two-component form is the three-component one with z set to 0.
void GL_TexCoord2(float x, float y)
{
    GL_TexCoord3(x, y, 0.0f);
}

void GL_INTERNAL_CALL_TexCoord(const Vector3f* v)
{
    GL_TexCoord3(v->x, v->y, v->z);
}

// The unit number is handed to the device as the script gave it.
void GL_MultiTexCoord3(int32_t unit, float x, float y, float z)
{
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateTexCoord(unit, x, y, z);
}

void GL_MultiTexCoord2(int32_t unit, float x, float y)
{
    GL_MultiTexCoord3(unit, x, y, 0.0f);
}

void GL_INTERNAL_CALL_MultiTexCoord(int32_t unit, const Vector3f* v)
{
    GL_MultiTexCoord3(unit, v->x, v->y, v->z);
}

// Script modes (GL.TRIANGLES 4, TRIANGLE_STRIP 5, QUADS 7, LINES 1,
// LINE_STRIP 2) as device primitives 0 to 4; -1 for any other.
int32_t ImmediatePrimitive(int32_t mode)
{
    switch (mode)
    {
    case 4:
        return 0;
    case 5:
        return 1;
    case 7:
        return 2;
    case 1:
        return 3;
    case 2:
        return 4;
    // Modes 0, 3 and 6 have no device primitive either and end here, which GL_BeginInternal turns
    // into an exception.
    default:
        return -1;
    }
}

// Opens a batch of immediate vertices that GL_End closes. The mode is checked before the device is
// fetched, so a wrong mode raises even when there is no device.
void GL_BeginInternal(int32_t mode)
{
    const int32_t primitive = ImmediatePrimitive(mode);
    if (primitive < 0)
    {
        RaiseSorviException("Invalid mode for GL.Begin");
        return;
    }
    // The vertex channels come from the most recently set material pass, so a script has to set
    // its pass before it begins; a pass set later isn't seen by this batch.
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateBegin(primitive, GetLastSetPassRecord().channels);
}

// Ends the batch begun by GL_BeginInternal; the vertices sent in between belong to it.
void GL_End()
{
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateEnd();
}

// ---- GL: matrices ----

void GL_PushMatrix()
{
    // The names differ by one underscore: GL_PushMatrix is the script's entry point, while
    // GLPushMatrix is the shared helper that does the saving.
    GLPushMatrix();
}

void GL_PopMatrix()
{
    // Scripts must balance this with GL_PushMatrix, as both work on the same stacks.
    GLPopMatrix();
}

void GL_LoadIdentity()
{
    GLLoadIdentity();
}

void GL_INTERNAL_CALL_Viewport(const Rectf* rect)
{
    if (GfxDevice* device = GetGfxDevice())
    {
        // The casts cut off the fraction instead of rounding: a width of 99.9 gives 99, and an x
        // of -0.5 gives 0. Position and size are cut separately, so the right edge can fall a
        // pixel short.
        const RectInt viewport{int32_t(rect->x), int32_t(rect->y), int32_t(rect->width), int32_t(rect->height)};
        device->SetViewport(&viewport);
    }
}

void GL_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix)
{
    if (GfxDevice* device = GetGfxDevice())
    {
        device->SetProjectionMatrix(matrix);
        // The combined view-projection matrix depends on the projection just set, so it is
        // refreshed at once instead of being left with the old product.
        device->UpdateViewProjectionMatrix();
    }
}

// Reads the product of world and view, while the setter below replaces the view alone. The value
// read back equals the one set only while the world matrix is the identity.
void GL_INTERNAL_get_modelview(Matrix4x4f* matrix)
{
    GfxDevice* device = GetGfxDevice();
    const Matrix4x4f* worldView = device != nullptr ? device->GetWorldViewMatrix() : nullptr;
    // The output is written on both paths, so the script gets the identity rather than an unset
    // matrix when there is no device.
    if (worldView != nullptr)
        *matrix = *worldView;
    else
        matrix->SetIdentity();
}

void GL_INTERNAL_set_modelview(const Matrix4x4f* matrix)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetViewMatrix(matrix);
}

void GL_INTERNAL_CALL_MultMatrix(const Matrix4x4f* matrix)
{
    // The given matrix replaces the world matrix. Nothing is multiplied here, so two calls in a
    // row leave only the second one in effect.
    if (GfxDevice* device = GetGfxDevice())
        device->SetWorldMatrix(matrix);
}

// The conversion runs on the real device, which knows its clip space.
void GL_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, bool renderIntoTexture, Matrix4x4f* out)
{
    *out = *projection;
    // The output already holds a copy of the input at this point, so if no device is found the
    // script gets its own matrix back unchanged.
    const bool openGL = GetGraphicsCaps().usesOpenGLConventions;
    GfxDevice* device = GetRealGfxDevice();
    // Without a real device the calling thread's device does the conversion instead.
    if (device == nullptr)
        device = GetGfxDevice();
    // The last flag is set only when rendering into a texture on an API without OpenGL
    // conventions. With renderIntoTexture true it is true there and false under OpenGL, and with
    // renderIntoTexture false it is false on both.
    if (device != nullptr)
        device->CalculateDeviceProjectionMatrix(out, openGL, renderIntoTexture && !openGL);
}

// ---- GL: device switches ----

bool GL_get_wireframe()
{
    // The three switch getters below report false when there is no device, which a script can't
    // tell apart from a switch that is off.
    GfxDevice* device = GetGfxDevice();
    return device != nullptr && device->GetWireframe();
}

void GL_set_wireframe(bool wire)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetWireframe(wire);
}

bool GL_get_sRGBWrite()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr && device->GetSRGBWrite();
}

void GL_set_sRGBWrite(bool enable)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetSRGBWrite(enable);
}

// The script's culling switch is kept on the device as its user backface mode, and the getter and
// the setter must use the same one.
bool GL_get_invertCulling()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr && device->GetUserBackfaceMode();
}

// This setter is registered under two script names, so a change here affects both.
void GL_set_invertCulling(bool invert)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetUserBackfaceMode(invert);
}

void GL_Flush()
{
    if (GfxDevice* device = GetGfxDevice())
        device->Flush();
}

void GL_InvalidateState()
{
    // Goes through the helper that saves and restores the matrices, not straight to the device, as
    // the device call alone would lose them.
    GLInvalidateState();
}

// Passes on just an event id. The form below also carries the callback that is to receive it.
void GL_IssuePluginEvent(int32_t eventID)
{
    if (GfxDevice* device = GetGfxDevice())
        device->IssuePluginEvent(eventID);
}

// The plug-in's callback takes the event id in its one argument, which the
// device's callback invocation hands over as its data word.
void GL_IssuePluginEventInternal(intptr_t callback, int32_t eventID)
{
    // The script passes the function pointer as an integer. The id is widened to pointer size and
    // travels in the data argument itself: event 7 arrives as the pointer value 7, which is a
    // number and must not be dereferenced.
    if (GfxDevice* device = GetGfxDevice())
        device->InvokeNativePluginCallback(reinterpret_cast<NativePluginCallbackWithData>(callback),
                                           reinterpret_cast<void*>(intptr_t(eventID)));
}

void GL_RenderTargetBarrier()
{
    if (GfxDevice* device = GetGfxDevice())
        device->ResolveOrFlushHook();
}

// ---- Graphics ----

ComputeBuffer* ComputeBufferOf(ScriptingObjectPtr buffer)
{
    // Gives null for a buffer that has no record slot or an empty one, without raising. Its
    // caller, the indirect draw, then uses a default buffer id.
    void** slot = ManagedRecordSlot(buffer);
    return slot != nullptr ? static_cast<ComputeBuffer*>(*slot) : nullptr;
}

// Lets scripts learn the instance limit before they draw. The instanced draw in
// GraphicsScriptBindings.cpp tests against its own literal 1023, so the two numbers must be
// changed together.
int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return kMaxDrawMeshInstanceCount;
}

void Graphics_Internal_SetNullRT()
{
    // Making null the active render texture ends rendering into whichever texture was active
    // before.
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// 0 stands for no active render texture. The two buffer getters below use it, so the colour and
// depth records carry the same id.
int32_t ActiveTextureInstanceID()
{
    RenderTexture* active = RenderTexture::GetActive(0);
    return active != nullptr ? active->GetInstanceID() : 0;
}

// Fills the caller's record completely in every case: without a device the surface is null, and
// without an active render texture the id is 0.
void Graphics_GetActiveColorBuffer(ScriptingRenderBuffer* buffer)
{
    GfxDevice* device = GetGfxDevice();
    buffer->renderTextureInstanceID = ActiveTextureInstanceID();
    // Asks for colour target 0, so with several targets bound only the first is reported.
    buffer->surface = device != nullptr ? device->GetActiveRenderColorSurface(0).object : nullptr;
}

void Graphics_GetActiveDepthBuffer(ScriptingRenderBuffer* buffer)
{
    GfxDevice* device = GetGfxDevice();
    buffer->renderTextureInstanceID = ActiveTextureInstanceID();
    // The depth surface belongs to the same set of targets, so the record differs from the colour
    // one just in its surface.
    buffer->surface = device != nullptr ? device->GetActiveRenderDepthSurface().object : nullptr;
}

int32_t Graphics_get_activeTier()
{
    // Reads the tier from the graphics capabilities and needs no device, whereas the setter below
    // goes through the device and does nothing without one.
    return GetGraphicsCaps().activeTier;
}

void Graphics_set_activeTier(int32_t tier)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetActiveTier(tier);
}

// Returns the array behind a script list, or null when the list is null or its contents can't be
// read.
ScriptingArrayPtr Graphics_ExtractArrayFromList(ScriptingObjectPtr list)
{
    ScriptingArrayPtr items = nullptr;
    // The size is fetched but not returned, so callers must take the number of items from the list
    // itself and not from the array's length.
    int32_t size = 0;
    return list != nullptr && GetScriptingListContents(list, &items, &size) ? items : nullptr;
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(ScriptingObjectPtr mesh, int32_t submesh, const Vector3f* position,
                                                  const float* rotation)
{
    // The position is copied into a plain array because the matrix helper takes its parts as
    // floats. No scale is passed, just translation and rotation.
    const float translation[3] = {position->x, position->y, position->z};
    // The last argument differs between the two forms: 0 when the matrix is built from position
    // and rotation, and 1 when the script supplies it ready made.
    DrawMeshNow(NativeOrNull<Mesh>(mesh), submesh, DrawMeshNowMatrix(translation, rotation), 0);
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(ScriptingObjectPtr mesh, int32_t submesh, const Matrix4x4f* matrix)
{
    DrawMeshNow(NativeOrNull<Mesh>(mesh), submesh, *matrix, 1);
}

void Graphics_Blit(ScriptingObjectPtr source, ScriptingObjectPtr destination)
{
    // The source may be any kind of texture, while the destination has to be a render texture, as
    // the two casts show.
    GraphicsBlitBindings::Blit(NativeOrNull<Texture>(source), NativeOrNull<RenderTexture>(destination));
}

// The pass and setRenderTarget are handed on unchanged, so their meaning and limits are decided by
// the blit.
void Graphics_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                    ScriptingObjectPtr material, int32_t pass, bool setRenderTarget)
{
    GraphicsBlitBindings::Internal_BlitMaterial(NativeOrNull<Texture>(source), NativeOrNull<RenderTexture>(destination),
                                                NativeOrNull<Material>(material), pass, setRenderTarget);
}

void Graphics_Internal_BlitMultiTap(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                    ScriptingObjectPtr material, ScriptingArrayPtr offsets)
{
    // The blit has to tell a null array from an empty one. Null stays a null pointer; an empty
    // array gets the address of this local purely as a non-null marker, which must not be read
    // because the count is 0. An array of 4 offsets gives the address of its first element and a
    // count of 4.
    const uintptr_t count = offsets != nullptr ? ScriptingArrayLength(offsets) : 0;
    // A null array is refused by the blit; an empty one still has an address.
    const Vector2f* taps = offsets == nullptr ? nullptr
                           : count > 0
                               ? static_cast<const Vector2f*>(ScriptingArrayElementPtr(offsets, 0, sizeof(Vector2f)))
                               : reinterpret_cast<const Vector2f*>(&count);
    // The count is in offsets, one Vector2f each, not in floats or bytes.
    GraphicsBlitBindings::Internal_BlitMultiTap(NativeOrNull<Texture>(source), NativeOrNull<RenderTexture>(destination),
                                                NativeOrNull<Material>(material), taps, int(count));
}

void Graphics_CopyTexture_Full(ScriptingObjectPtr source, ScriptingObjectPtr destination)
{
    // Takes no element or mip, as the whole texture is meant; the forms below narrow the copy down
    // step by step.
    CopyTexture_Full(NativeOrNull<Texture>(source), NativeOrNull<Texture>(destination));
}

// Picks one element on each side and has no mip arguments, since all mips of that element are
// copied.
void Graphics_CopyTexture_Slice_AllMips(ScriptingObjectPtr source, int32_t sourceElement,
                                        ScriptingObjectPtr destination, int32_t destinationElement)
{
    CopyTexture_Slice_AllMips(NativeOrNull<Texture>(source), sourceElement, NativeOrNull<Texture>(destination),
                              destinationElement);
}

// Names one mip on each side. The two numbers are independent, so a mip may be copied to a
// different level of the destination.
void Graphics_CopyTexture_Slice(ScriptingObjectPtr source, int32_t sourceElement, int32_t sourceMip,
                                ScriptingObjectPtr destination, int32_t destinationElement, int32_t destinationMip)
{
    CopyTexture_Slice(NativeOrNull<Texture>(source), sourceElement, sourceMip, NativeOrNull<Texture>(destination),
                      destinationElement, destinationMip);
}

// Width and height are given once and hold for both sides, so a region is moved but not scaled: 64
// columns taken from x 0 and placed at x 128 cover columns 128 to 191 of the destination.
void Graphics_CopyTexture_Region(ScriptingObjectPtr source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX,
                                 int32_t sourceY, int32_t width, int32_t height, ScriptingObjectPtr destination,
                                 int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                                 int32_t destinationY)
{
    CopyTexture_Region(NativeOrNull<Texture>(source), sourceElement, sourceMip, sourceX, sourceY, width, height,
                       NativeOrNull<Texture>(destination), destinationElement, destinationMip, destinationX,
                       destinationY);
}

// Runs through the conversion functions instead of the copy ones, for a destination whose format
// or size isn't that of the source.
void Graphics_ConvertTexture_Full(ScriptingObjectPtr source, ScriptingObjectPtr destination)
{
    ConvertTexture_Full(NativeOrNull<Texture>(source), NativeOrNull<Texture>(destination));
}

// Converts one element on each side; as with the slice copy over all mips, no mip is named.
void Graphics_ConvertTexture_Slice(ScriptingObjectPtr source, int32_t sourceElement, ScriptingObjectPtr destination,
                                   int32_t destinationElement)
{
    ConvertTexture_Slice(NativeOrNull<Texture>(source), sourceElement, NativeOrNull<Texture>(destination),
                         destinationElement);
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshInstancedIndirect(ScriptingObjectPtr mesh, int32_t submesh,
                                                               ScriptingObjectPtr material, const AABB* bounds,
                                                               ScriptingObjectPtr arguments, int32_t argumentOffset,
                                                               intptr_t properties, int32_t castShadows,
                                                               bool receiveShadows, int32_t layer,
                                                               ScriptingObjectPtr camera)
{
    // A missing argument buffer isn't reported here. The draw is still called, with a
    // default-constructed buffer id in place of a real one.
    ComputeBuffer* buffer = ComputeBufferOf(arguments);
    // No instance count is passed, since an indirect draw reads it from the argument buffer at the
    // given offset. That is why the 1023 limit isn't tested here. The caller supplies the bounds,
    // because the instance positions aren't known on this side.
    DrawMeshInstancedIndirect(NativeOrNull<Mesh>(mesh), submesh, NativeOrNull<Material>(material), *bounds,
                              buffer != nullptr ? buffer->GetBufferId() : DeviceBufferId(), uint32_t(argumentOffset),
                              reinterpret_cast<const PropertyValueSheet*>(properties), castShadows, receiveShadows,
                              layer, NativeOrNull<Camera>(camera));
}

// Sets the shader values for vertex lighting from a script's array of lights, using the current
// device and the global shader state.
void Graphics_SetupVertexLights(ScriptingArrayPtr lights)
{
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* context = GetShaderGlobalState();
    // Both are needed, since the target below stores pointers into each of them.
    if (device == nullptr || context == nullptr)
        return;
    // Each array entry adds one pointer, so the native list keeps the length and order of the
    // script's array. A null array gives an empty list, and the setup still runs.
    std::vector<const Light*> natives;
    const uintptr_t count = lights != nullptr ? ScriptingArrayLength(lights) : 0;
    for (uintptr_t i = 0; i < count; ++i)
        natives.push_back(NativeOrNull<Light>(ScriptingArrayGetRef(lights, i)));
    const RenderSettings* settings = GetRenderSettings();
    // Bundles the places the light setup writes to. Built-in values, keywords and properties are
    // pointers to live state, so the results take effect directly and last beyond this call.
    LightPassTarget target;
    target.builtins = &device->GetBuiltinParamValues();
    target.keywords = &context->keywords;
    target.properties = &context->properties;
    // The device's view matrix is taken as it is now, so a script must set up its view before it
    // calls this.
    target.view = *device->GetViewMatrix();
    // Without render settings the ambient colour is zero, so the lights alone contribute.
    SetupVertexLightsFromLights(natives.data(), int(natives.size()),
                                settings != nullptr ? settings->GetAmbientColorForShader() : Vector4f(0, 0, 0, 0),
                                target);
}

// ---- RenderBufferHelper ----

int32_t RenderBufferHelper_GetLoadAction(const ScriptingRenderBuffer* buffer)
{
    // A record without a surface reads as action 0, the same number a surface can hold, so 0
    // doesn't prove that there is a surface.
    return buffer->surface != nullptr ? buffer->surface->loadAction : 0;
}

// The record is const but the surface behind it isn't: the action is stored on the shared surface,
// so every record that points to the same surface sees the change.
void RenderBufferHelper_SetLoadAction(const ScriptingRenderBuffer* buffer, int32_t action)
{
    if (buffer->surface != nullptr)
        buffer->surface->loadAction = uint8_t(action);
}

int32_t RenderBufferHelper_GetStoreAction(const ScriptingRenderBuffer* buffer)
{
    // The store action is kept apart from the load action and follows the same rule: no surface,
    // action 0.
    return buffer->surface != nullptr ? buffer->surface->storeAction : 0;
}

void RenderBufferHelper_SetStoreAction(const ScriptingRenderBuffer* buffer, int32_t action)
{
    // Records without a surface are skipped silently, as in the load action setter.
    if (buffer->surface != nullptr)
        buffer->surface->storeAction = uint8_t(action);
}

// The graphics API's object behind the record's surface; null for a record
// without surface or without a device.
void RenderBufferHelper_INTERNAL_CALL_GetNativeRenderBufferPtr(RenderSurface* surface, void** value)
{
    // Takes the surface itself rather than the buffer record the other helpers get. The output is
    // written in every case, so the script never sees an old pointer.
    GfxDevice* device = GetGfxDevice();
    *value = surface != nullptr && device != nullptr ? device->GetUnderlyingObject(surface) : nullptr;
}

// One list produces both tables below. The entries span three script classes, and each needs a
// function named class, underscore, method; a name without its function fails to compile.
#define SORVI_IMMEDIATE_BINDINGS(X)                                                                                    \
    X(GL, Vertex3)                                                                                                     \
    X(GL, INTERNAL_CALL_Vertex)                                                                                        \
    X(GL, INTERNAL_CALL_Color)                                                                                         \
    X(GL, TexCoord2)                                                                                                   \
    X(GL, TexCoord3)                                                                                                   \
    X(GL, INTERNAL_CALL_TexCoord)                                                                                      \
    X(GL, MultiTexCoord2)                                                                                              \
    X(GL, MultiTexCoord3)                                                                                              \
    X(GL, INTERNAL_CALL_MultiTexCoord)                                                                                 \
    X(GL, BeginInternal)                                                                                               \
    X(GL, End)                                                                                                         \
    X(GL, PushMatrix)                                                                                                  \
    X(GL, PopMatrix)                                                                                                   \
    X(GL, LoadIdentity)                                                                                                \
    X(GL, INTERNAL_CALL_Viewport)                                                                                      \
    X(GL, INTERNAL_CALL_LoadProjectionMatrix)                                                                          \
    X(GL, INTERNAL_get_modelview)                                                                                      \
    X(GL, INTERNAL_set_modelview)                                                                                      \
    X(GL, INTERNAL_CALL_MultMatrix)                                                                                    \
    X(GL, INTERNAL_CALL_GetGPUProjectionMatrix)                                                                        \
    X(GL, get_wireframe)                                                                                               \
    X(GL, set_wireframe)                                                                                               \
    X(GL, get_sRGBWrite)                                                                                               \
    X(GL, set_sRGBWrite)                                                                                               \
    X(GL, get_invertCulling)                                                                                           \
    X(GL, set_invertCulling)                                                                                           \
    X(GL, Flush)                                                                                                       \
    X(GL, InvalidateState)                                                                                             \
    X(GL, IssuePluginEvent)                                                                                            \
    X(GL, IssuePluginEventInternal)                                                                                    \
    X(GL, RenderTargetBarrier)                                                                                         \
    X(Graphics, Internal_GetMaxDrawMeshInstanceCount)                                                                  \
    X(Graphics, Internal_SetNullRT)                                                                                    \
    X(Graphics, GetActiveColorBuffer)                                                                                  \
    X(Graphics, GetActiveDepthBuffer)                                                                                  \
    X(Graphics, get_activeTier)                                                                                        \
    X(Graphics, set_activeTier)                                                                                        \
    X(Graphics, ExtractArrayFromList)                                                                                  \
    X(Graphics, INTERNAL_CALL_Internal_DrawMeshNow1)                                                                   \
    X(Graphics, INTERNAL_CALL_Internal_DrawMeshNow2)                                                                   \
    X(Graphics, Blit)                                                                                                  \
    X(Graphics, Internal_BlitMaterial)                                                                                 \
    X(Graphics, Internal_BlitMultiTap)                                                                                 \
    X(Graphics, CopyTexture_Full)                                                                                      \
    X(Graphics, CopyTexture_Slice_AllMips)                                                                             \
    X(Graphics, CopyTexture_Slice)                                                                                     \
    X(Graphics, CopyTexture_Region)                                                                                    \
    X(Graphics, ConvertTexture_Full)                                                                                   \
    X(Graphics, ConvertTexture_Slice)                                                                                  \
    X(Graphics, INTERNAL_CALL_Internal_DrawMeshInstancedIndirect)                                                      \
    X(Graphics, SetupVertexLights)                                                                                     \
    X(RenderBufferHelper, GetLoadAction)                                                                               \
    X(RenderBufferHelper, SetLoadAction)                                                                               \
    X(RenderBufferHelper, GetStoreAction)                                                                              \
    X(RenderBufferHelper, SetStoreAction)                                                                              \
    X(RenderBufferHelper, INTERNAL_CALL_GetNativeRenderBufferPtr)

// X(GL, End) becomes "SorviEngine.GL::End", as the compiler joins neighbouring literals.
#define SORVI_IMMEDIATE_BINDING_NAME(klass, method) "SorviEngine." #klass "::" #method,
// Here the same entry becomes the address of GL_End. Its type is cast away, so the parameter list
// has to be kept equal to the script declaration by hand.
#define SORVI_IMMEDIATE_BINDING_FUNCTION(klass, method) reinterpret_cast<const void*>(&klass##_##method),
// SetRevertBackfacing is the culling setter under its older name.
const char* const kBindingNames[] = {SORVI_IMMEDIATE_BINDINGS(SORVI_IMMEDIATE_BINDING_NAME) "SorviEngine.GL::"
                                                                                            "SetRevertBackfacing",
                                     nullptr};
// GL_set_invertCulling is listed a second time by hand at the end, in the same place as the extra
// name in the table above. Anything added by hand must go into both tables at the same position,
// before the closing null.
const void* const kBindingFunctions[] = {
    SORVI_IMMEDIATE_BINDINGS(SORVI_IMMEDIATE_BINDING_FUNCTION) reinterpret_cast<const void*>(&GL_set_invertCulling),
    nullptr};
#undef SORVI_IMMEDIATE_BINDING_FUNCTION
#undef SORVI_IMMEDIATE_BINDING_NAME
} // namespace

void ProvideImmediateGraphicsBindings()
{
    // The array names are the same in each of these binding files, but they sit in unnamed
    // namespaces, so this call registers the tables defined just above.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

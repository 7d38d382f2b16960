// The native side of the GL and Graphics script calls of the clear, matrix,
// procedural-draw and render-target helpers.
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Mesh/DrawRoutines.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/ImmediateDrawing/GraphicsHelpers.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/ScriptDrawMesh.h"
#include "Runtime/Rendering/Renderers/ScriptInstancedDrawing.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Renderers/ScriptGraphicsServices.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// The build stops if the script's buffer record and the service's differ in size. Only the size is
// compared, so the order of the fields must still be kept by hand.
static_assert(sizeof(ScriptingRenderBuffer) == sizeof(ScriptRenderBuffer));

// The class prefix is part of the contract: the table below pastes class and method into this
// name. The call inside goes to the graphics helper without the prefix.
void GL_LoadOrtho()
{
    LoadOrthoMatrix();
}

void GL_LoadPixelMatrix()
{
    LoadPixelMatrix();
}

void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    LoadPixelMatrixArgs(left, right, bottom, top);
}

void GL_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBA* backgroundColor, float depth)
{
    // ClearViewport takes the global shader state by reference, so without one there is nothing to
    // clear with.
    ShaderGlobalState* global = GetShaderGlobalState();
    if (global == nullptr || backgroundColor == nullptr)
        return;
    // Scripts have one switch for depth, and it clears the stencil too. With both switches on, all
    // three bits are set; with both off, the flags are 0 and the call is still made.
    const uint32_t flags = (clearColor ? kClearColorBit : 0u) | (clearDepth ? kClearDepthBit | kClearStencilBit : 0u);
    // The colour is given as scripts see it; a linear project clears with
    // its linear value, as cameras do.
    ColorRGBA color = *backgroundColor;
    // Only red, green and blue are converted and alpha is kept: a grey of 0.5 becomes roughly 0.2
    // per channel, with the same alpha.
    if (GetActiveColorSpace() == 1)
        color =
            ColorRGBA(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
    ClearViewport(flags, color, depth, 0, *global);
}

void Graphics_DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    DrawProcedural(topology, vertexCount, instanceCount);
}

// Copies the texture id and the surface pointer into the service's own record, so the managed
// array isn't needed after the copy. The surface itself is shared, not duplicated.
ScriptRenderBuffer ToServiceBuffer(const ScriptingRenderBuffer& buffer)
{
    return ScriptRenderBuffer{buffer.renderTextureInstanceID, buffer.surface};
}

// Checks a managed RenderBuffer array with the depth buffer (raising into
// the script on a fault) and copies its first 8 colour buffers, the only
// ones bound; the count copied, or -1 after a fault.
int CheckedColorBuffers(ScriptingArrayPtr colorArray, const ScriptingRenderBuffer* depth,
                        ScriptRenderBuffer (&bound)[kMaxRenderTargetColorBuffers])
{
    // A null array counts as one with no colour buffers, and it is left to the check below to
    // accept or refuse that.
    const int length = colorArray != nullptr ? int(ScriptingArrayLength(colorArray)) : 0;
    const ScriptingRenderBuffer* colors =
        length > 0 ? static_cast<const ScriptingRenderBuffer*>(
                         ScriptingArrayElementPtr(colorArray, 0, int(sizeof(ScriptingRenderBuffer))))
                   : nullptr;
    // The whole array is checked, also the entries beyond those that get bound: of 10 buffers all
    // 10 are looked at, and then 8 are copied.
    if (!CheckRenderBuffers(length, colors, depth))
        return -1;
    // Limits the copy to the size of the caller's fixed array, so the loop can't write past its
    // end.
    const int count = length < kMaxRenderTargetColorBuffers ? length : kMaxRenderTargetColorBuffers;
    for (int i = 0; i < count; ++i)
        bound[i] = ToServiceBuffer(colors[i]);
    return count;
}

void Graphics_Internal_SetRTSimple(const ScriptingRenderBuffer* color, const ScriptingRenderBuffer* depth, int mip,
                                   int face, int depthSlice)
{
    // A null colour pointer is reported to the check as a count of 0. When the check fails, the
    // script already has its exception and no target is changed.
    if (!CheckRenderBuffers(color != nullptr ? 1 : 0, color, depth))
        return;
    const ScriptRenderBuffer colors[1] = {ToServiceBuffer(*color)};
    SetRenderTargetSimple(1, colors, ToServiceBuffer(*depth), mip, face, depthSlice);
}

void Graphics_Internal_SetMRTSimple(ScriptingArrayPtr colorArray, const ScriptingRenderBuffer* depth, int mip, int face,
                                    int depthSlice)
{
    ScriptRenderBuffer bound[kMaxRenderTargetColorBuffers];
    const int count = CheckedColorBuffers(colorArray, depth, bound);
    // A negative count alone means a fault, whose exception is already raised. A count of 0 isn't
    // one and goes on to the service.
    if (count < 0)
        return;
    SetRenderTargetSimple(count, bound, ToServiceBuffer(*depth), mip, face, depthSlice);
}

// The 32-bit entries of a managed action array, or null when it holds fewer
// than the bound colour buffers.
const int32_t* Actions(ScriptingArrayPtr actions, int count)
{
    // The test for a count of 0 keeps the address of element 0 from being asked of an array that
    // may be empty.
    if (actions == nullptr || int(ScriptingArrayLength(actions)) < count || count == 0)
        return nullptr;
    return static_cast<const int32_t*>(ScriptingArrayElementPtr(actions, 0, int(sizeof(int32_t))));
}

void Graphics_Internal_SetMRTFullSetup(ScriptingArrayPtr colorArray, const ScriptingRenderBuffer* depth, int mip,
                                       int face, int depthSlice, ScriptingArrayPtr colorLoadActions,
                                       ScriptingArrayPtr colorStoreActions, int32_t depthLoadAction,
                                       int32_t depthStoreAction)
{
    ScriptRenderBuffer bound[kMaxRenderTargetColorBuffers];
    // The colour buffers are checked first, because the count found here is what the two action
    // arrays are measured against.
    const int count = CheckedColorBuffers(colorArray, depth, bound);
    if (count < 0)
        return;
    // Every bound colour buffer needs its two actions.
    for (ScriptingArrayPtr actions : {colorLoadActions, colorStoreActions})
        if (actions == nullptr || int(ScriptingArrayLength(actions)) < count)
        {
            // Only an array that is too short is refused: with 4 colour buffers, 3 store actions
            // raise this with 4 in the text, while 6 are accepted and the last two have no buffer
            // to apply to.
            RaiseArgumentException("The color load and store action arrays must hold an action for each of the %d "
                                   "color buffers.",
                                   count);
            return;
        }
    // After the loop above, both arrays are long enough, so Actions gives null here only when no
    // colour buffer is bound.
    SetRenderTargetFull(count, bound, ToServiceBuffer(*depth), mip, face, depthSlice, Actions(colorLoadActions, count),
                        Actions(colorStoreActions, count), depthLoadAction, depthStoreAction);
}

// Graphics.DrawTexture's arguments as the script lays them out.
struct ScriptDrawTextureRecord
{
    // The binding receives a pointer to the script's struct and reads it at these offsets, so the
    // order and types of these fields must match the managed declaration exactly.
    Rectf screenRect;
    Rectf sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBA32 color;
    int32_t pass;
    // These are managed references, not native pointers, and must go through NativeOrNull before
    // drawing code can use them.
    ScriptingObjectPtr texture;
    ScriptingObjectPtr material;
};

// The null test comes first, so a null reference becomes a null pointer without going through the
// bridge.
template <class T> T* NativeOrNull(ScriptingObjectPtr object)
{
    return object != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(object)) : nullptr;
}

void Graphics_Internal_DrawTexture(const ScriptDrawTextureRecord* record)
{
    if (record == nullptr)
        return;
    // Texture and material may come out as null and are passed on like that. The 1.0f is fixed
    // here, since the record has no field for it.
    DrawGUITexture(record->screenRect, NativeOrNull<Texture>(record->texture), record->sourceRect, record->leftBorder,
                   record->rightBorder, record->topBorder, record->bottomBorder, 1.0f, record->color,
                   NativeOrNull<Material>(record->material), record->pass);
}

// The property sheet arrives from the script as an integer holding its address, and is turned back
// into a pointer here; 0 becomes null, meaning no properties.
void Graphics_Internal_DrawMeshMatrix(const ScriptDrawMeshMatrixRecord* record, intptr_t properties,
                                      ScriptingObjectPtr material, ScriptingObjectPtr mesh, ScriptingObjectPtr camera)
{
    if (record == nullptr)
        return;
    Internal_DrawMeshMatrix(*record, reinterpret_cast<const PropertyValueSheet*>(properties),
                            NativeOrNull<Material>(material), NativeOrNull<Mesh>(mesh), NativeOrNull<Camera>(camera));
}

void Graphics_Internal_DrawMeshInstanced(ScriptingObjectPtr mesh, int submeshIndex, ScriptingObjectPtr material,
                                         ScriptingArrayPtr matrices, int count, intptr_t properties, int castShadows,
                                         bool receiveShadows, int layer, ScriptingObjectPtr camera)
{
    // One instanced draw carries at most 1023 matrices, and never more than the array holds.
    const int length = matrices != nullptr ? int(ScriptingArrayLength(matrices)) : 0;
    // The limit is the smaller of the two: an array of 40 matrices allows 40 instances, and one of
    // 2000 allows 1023.
    const int available = length < 1023 ? length : 1023;
    // A count of 0 passes, even with a null array, because the available number is then 0 as well.
    if (count < 0 || count > available)
    {
        RaiseArgumentException("Count (%d) must be in the range 0 to %d.", count, available);
        return;
    }
    // With a count of 0 the array may be null or empty, so no element address is taken and the
    // draw gets null.
    const Matrix4x4f* data =
        count > 0 ? static_cast<const Matrix4x4f*>(ScriptingArrayElementPtr(matrices, 0, int(sizeof(Matrix4x4f))))
                  : nullptr;
    DrawMeshInstanced(NativeOrNull<Mesh>(mesh), submeshIndex, NativeOrNull<Material>(material), castShadows,
                      receiveShadows, layer, NativeOrNull<Camera>(camera), data, count,
                      reinterpret_cast<const PropertyValueSheet*>(properties));
}

// The entries carry the class as well as the method, because this table serves both GL and
// Graphics. Each needs a function named class, underscore, method.
#define SORVI_GRAPHICS_SCRIPT_BINDINGS(X)                                                                              \
    X(GL, LoadOrtho)                                                                                                   \
    X(GL, LoadPixelMatrix)                                                                                             \
    X(GL, LoadPixelMatrixArgs)                                                                                         \
    X(GL, INTERNAL_CALL_Internal_Clear)                                                                                \
    X(Graphics, DrawProcedural)                                                                                        \
    X(Graphics, Internal_SetRTSimple)                                                                                  \
    X(Graphics, Internal_SetMRTSimple)                                                                                 \
    X(Graphics, Internal_SetMRTFullSetup)                                                                              \
    X(Graphics, Internal_DrawTexture)                                                                                  \
    X(Graphics, Internal_DrawMeshMatrix)                                                                               \
    X(Graphics, Internal_DrawMeshInstanced)

// Neighbouring string literals are joined by the compiler, so X(GL, LoadOrtho) gives
// "SorviEngine.GL::LoadOrtho".
#define SORVI_GRAPHICS_BINDING_NAME(klass, method) "SorviEngine." #klass "::" #method,
// The cast hides the signature from the compiler, so parameter types and order have to be matched
// with the script side by hand.
#define SORVI_GRAPHICS_BINDING_FUNCTION(klass, method) reinterpret_cast<const void*>(&klass##_##method),
// Both tables come from the same list and so run in the same order, each closed by a null entry.
const char* const kBindingNames[] = {SORVI_GRAPHICS_SCRIPT_BINDINGS(SORVI_GRAPHICS_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_GRAPHICS_SCRIPT_BINDINGS(SORVI_GRAPHICS_BINDING_FUNCTION) nullptr};
#undef SORVI_GRAPHICS_BINDING_FUNCTION
#undef SORVI_GRAPHICS_BINDING_NAME
} // namespace

void ProvideGraphicsScriptBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

// The native side of the GL and Graphics script calls of the clear, matrix,
// procedural-draw and render-target helpers.
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Rendering/Camera/DrawRoutines.h"
#include "Runtime/Rendering/Camera/GraphicsHelpers.h"
#include "Runtime/Rendering/Renderers/ScriptGraphicsServices.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// ToServiceBuffer copies between these two structs field by field, so a field added to only one of
// them is caught here when it changes that struct's size.
static_assert(sizeof(ScriptingRenderBuffer) == sizeof(ScriptRenderBuffer));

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

// Does nothing without the global shader state or a colour, even when only depth is to be cleared.
void GL_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBA* backgroundColor, float depth)
{
    ShaderGlobalState* global = GetShaderGlobalState();
    if (global == nullptr || backgroundColor == nullptr)
        return;
    // Stencil has no switch of its own and goes with depth: clearDepth alone gives depth and
    // stencil, clearColor alone gives just colour, and neither gives 0.
    const uint32_t flags = (clearColor ? kClearColorBit : 0u) | (clearDepth ? kClearDepthBit | kClearStencilBit : 0u);
    ClearViewport(flags, *backgroundColor, depth, 0, *global);
}

void Graphics_DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    DrawProcedural(topology, vertexCount, instanceCount);
}

ScriptRenderBuffer ToServiceBuffer(const ScriptingRenderBuffer& buffer)
{
    return ScriptRenderBuffer{buffer.renderTextureInstanceID, buffer.surface};
}

void Graphics_Internal_SetRTSimple(const ScriptingRenderBuffer* color, const ScriptingRenderBuffer* depth, int mip,
                                   int face, int depthSlice)
{
    // A null colour is passed as a count of 0. The dereferences below have no null test of their
    // own and rely on this check to turn down missing buffers.
    if (!CheckRenderBuffers(color != nullptr ? 1 : 0, color, depth))
        return;
    const ScriptRenderBuffer colors[1] = {ToServiceBuffer(*color)};
    SetRenderTargetSimple(1, colors, ToServiceBuffer(*depth), mip, face, depthSlice);
}

void Graphics_Internal_SetMRTSimple(ScriptingArrayPtr colorArray, const ScriptingRenderBuffer* depth, int mip, int face,
                                    int depthSlice)
{
    // A null array counts as empty, so both cases reach CheckRenderBuffers with length 0 and a
    // null pointer.
    const int length = colorArray != nullptr ? int(ScriptingArrayLength(colorArray)) : 0;
    // The address of element 0 is asked for only when there is one. The later elements are then
    // read through plain indexing, which needs the managed elements to have this struct's exact
    // size.
    const ScriptingRenderBuffer* colors =
        length > 0 ? static_cast<const ScriptingRenderBuffer*>(
                         ScriptingArrayElementPtr(colorArray, 0, int(sizeof(ScriptingRenderBuffer))))
                   : nullptr;
    if (!CheckRenderBuffers(length, colors, depth))
        return;
    // Only the first 8 colour buffers are checked and bound.
    const int count = length < kMaxRenderTargetColorBuffers ? length : kMaxRenderTargetColorBuffers;
    // Entries from count onward stay unfilled. With 3 colours only bound[0] to bound[2] are
    // written, and the count passed below keeps the rest out of use.
    ScriptRenderBuffer bound[kMaxRenderTargetColorBuffers];
    for (int i = 0; i < count; ++i)
        bound[i] = ToServiceBuffer(colors[i]);
    SetRenderTargetSimple(count, bound, ToServiceBuffer(*depth), mip, face, depthSlice);
}

// The single list of bound methods. It is expanded once for names and once for functions, so both
// tables keep the same order. A new entry needs a function named class_method above.
#define SORVI_GRAPHICS_SCRIPT_BINDINGS(X)                                                                              \
    X(GL, LoadOrtho)                                                                                                   \
    X(GL, LoadPixelMatrix)                                                                                             \
    X(GL, LoadPixelMatrixArgs)                                                                                         \
    X(GL, INTERNAL_CALL_Internal_Clear)                                                                                \
    X(Graphics, DrawProcedural)                                                                                        \
    X(Graphics, Internal_SetRTSimple)                                                                                  \
    X(Graphics, Internal_SetMRTSimple)

// X(GL, LoadOrtho) becomes the string "SorviEngine.GL::LoadOrtho" here and the address of
// GL_LoadOrtho in the macro below.
#define SORVI_GRAPHICS_BINDING_NAME(klass, method) "SorviEngine." #klass "::" #method,
// The cast drops the signature, so the compiler cannot check that a function's parameters match
// its script declaration.
#define SORVI_GRAPHICS_BINDING_FUNCTION(klass, method) reinterpret_cast<const void*>(&klass##_##method),
// The trailing nullptr marks the end, as no count is passed along with the tables.
const char* const kBindingNames[] = {SORVI_GRAPHICS_SCRIPT_BINDINGS(SORVI_GRAPHICS_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_GRAPHICS_SCRIPT_BINDINGS(SORVI_GRAPHICS_BINDING_FUNCTION) nullptr};
#undef SORVI_GRAPHICS_BINDING_FUNCTION
#undef SORVI_GRAPHICS_BINDING_NAME
} // namespace

void ProvideGraphicsScriptBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

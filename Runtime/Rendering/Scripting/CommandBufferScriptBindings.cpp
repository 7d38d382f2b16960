// The native side of the CommandBuffer script class (its lifetime, name and
// the commands it records), of the cameras' and lights' command-buffer
// events, and of Graphics.ExecuteCommandBuffer.
#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Renderers/RenderEventCommandBuffers.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Rendering/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/Renderers/RenderingCommandTypes.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"
#include "Runtime/Rendering/Shaders/ComputeShader.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ScriptingPropertyName.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Upper limit for one instanced draw. Internal_DrawMeshInstanced combines it with the length of
// the matrix array, so the smaller of the two decides how large a count is accepted.
constexpr int32_t kMaxInstancesPerDraw = 1023;
// Both counts come from RenderEventCommandBuffers, so the range tests in CheckEvent follow that
// class when its number of events changes.
constexpr int kLightEventCount = RenderEventCommandBuffers::kLightEventCount;
constexpr int kCameraEventCount = RenderEventCommandBuffers::kCameraEventCount;

// The script's render-target identifier: kind (20 for a texture object),
// property name id (-1 unused), instance id.
struct ScriptRenderTargetIdentifier
{
    // The script passes this struct by pointer and also as elements of an array, so the order and
    // size of the fields are a contract with the script side: three 32-bit integers, 12 bytes, no
    // padding.
    int32_t kind;
    int32_t nameId;
    int32_t instanceId;
};
// Used where the script hands over a texture object and the identifier has to be built here, as in
// Blit_Texture.
constexpr int32_t kTextureObjectKind = 20;

RenderTargetRef ToTarget(const ScriptRenderTargetIdentifier& id)
{
    // The order changes here: the script struct starts with the kind, RenderTargetRef with the
    // instance id. All three values are integers of the same type, so a swapped pair would compile
    // without complaint and address the wrong target.
    return RenderTargetRef{id.instanceId, id.kind, id.nameId};
}

// The native buffer; a missing record raises "GetRef".
RenderingCommandBuffer* BufferOf(ScriptingObjectPtr self)
{
    // The result can be null once the exception has been raised, so callers test it before they
    // record a command.
    return ManagedRecordOf<RenderingCommandBuffer>(self);
}

// The quiet lookup: a wrapper without a record slot and one whose slot is empty both give null,
// and no exception is raised. It serves commands that pass a null compute buffer on.
ComputeBuffer* PeekComputeBuffer(ScriptingObjectPtr buffer)
{
    void** slot = ManagedRecordSlot(buffer);
    return slot != nullptr ? static_cast<ComputeBuffer*>(*slot) : nullptr;
}

// The strict counterpart of PeekComputeBuffer, for commands that are not recorded without their
// compute buffer. Callers ask for this one first and skip BufferOf when it gives null, so that a
// second exception is not raised on top of the first.
ComputeBuffer* ComputeBufferOrRaise(ScriptingObjectPtr buffer)
{
    return ManagedRecordOf<ComputeBuffer>(buffer);
}

int32_t InstanceIDOf(ScriptingObjectPtr object)
{
    return ScriptingObjectToInstanceID(object);
}

// The property block travels through the script as an integer that holds a native address. It is
// only reinterpreted here, so the value must be the address of a PropertyValueSheet, or 0 for a
// draw without one.
const PropertyValueSheet* SheetOf(intptr_t block)
{
    return reinterpret_cast<const PropertyValueSheet*>(block);
}

// ---- lifetime and name ----

void CommandBuffer_InitBuffer(ScriptingObjectPtr self)
{
    // The slot is looked up before anything is allocated, so no buffer is created when there is
    // nowhere to keep it. The slot is expected to be empty: its content is overwritten, not
    // released. This has to run before the methods that go through BufferOf.
    if (void** slot = ManagedRecordSlot(self))
        *slot = new RenderingCommandBuffer(kMemRenderer);
}

// Gives up the wrapper's own reference to the native buffer. It reads the slot directly instead of
// using BufferOf, so a wrapper that was already released is accepted quietly: the second call
// finds null and returns.
void CommandBuffer_ReleaseBuffer(ScriptingObjectPtr self)
{
    void** slot = ManagedRecordSlot(self);
    RenderingCommandBuffer* buffer = slot != nullptr ? static_cast<RenderingCommandBuffer*>(*slot) : nullptr;
    if (buffer == nullptr)
        return;
    *slot = nullptr;
    // The slot has been emptied by now, so the wrapper no longer points at a buffer that may go
    // away with this reference. Other wrappers made by WrapBuffers have references of their own
    // and are not affected.
    buffer->Release();
}

ScriptingStringPtr CommandBuffer_get_name(ScriptingObjectPtr self)
{
    RenderingCommandBuffer* buffer = BufferOf(self);
    // The stored name is read as UTF-8 and turned into a new script string. Null is returned only
    // after BufferOf has failed.
    return buffer != nullptr ? ScriptingStringNewUTF8(buffer->GetName().CStr()) : nullptr;
}

void CommandBuffer_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The converted string is a temporary that lives until the end of this statement. The pointer
    // from CStr is therefore valid during SetName and not after it.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetName(ScriptingStringToEngineString(name).CStr());
}

void CommandBuffer_Clear(ScriptingObjectPtr self)
{
    // The native buffer stays in the slot and keeps its identity; the wrapper does not get a new
    // one.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->Clear();
}

int32_t CommandBuffer_get_sizeInBytes(ScriptingObjectPtr self)
{
    RenderingCommandBuffer* buffer = BufferOf(self);
    // The native size is narrowed to the script's 32-bit integer. After a failed lookup the result
    // is 0.
    return buffer != nullptr ? int32_t(buffer->GetSizeInBytes()) : 0;
}

// ---- draws ----

void CommandBuffer_INTERNAL_CALL_Internal_DrawMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh,
                                                   const Matrix4x4f* matrix, ScriptingObjectPtr material,
                                                   int32_t submesh, int32_t pass, intptr_t properties)
{
    // The test looks at the native object behind the wrapper, not just at the script reference, so
    // a wrapper that has no native mesh is refused as well. It comes before BufferOf, which means
    // that a bad mesh is the error reported when both are wrong.
    if (ScriptingObjectGetNativeObject(mesh) == nullptr)
    {
        RaiseNullReferenceExceptionFormat("mesh is null");
        // The explicit return keeps the draw from being recorded and BufferOf from raising again.
        return;
    }
    // Mesh and material go into the command as instance ids, whereas the matrix and the property
    // sheet are handed over by address.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->DrawMesh(InstanceIDOf(mesh), *matrix, InstanceIDOf(material), submesh, pass, SheetOf(properties));
}

void CommandBuffer_Internal_DrawRenderer(ScriptingObjectPtr self, ScriptingObjectPtr renderer,
                                         ScriptingObjectPtr material, int32_t submesh, int32_t pass)
{
    // Same order as in DrawMesh: the renderer must have a native object before the command buffer
    // is looked at. There is no matrix or property block among the arguments of this draw.
    if (ScriptingObjectGetNativeObject(renderer) == nullptr)
    {
        RaiseNullReferenceExceptionFormat("renderer is null");
        return;
    }
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->DrawRenderer(InstanceIDOf(renderer), InstanceIDOf(material), submesh, pass);
}

void CommandBuffer_INTERNAL_CALL_Internal_DrawProcedural(ScriptingObjectPtr self, const Matrix4x4f* matrix,
                                                         ScriptingObjectPtr material, int32_t pass, int32_t topology,
                                                         int32_t vertexCount, int32_t instanceCount,
                                                         intptr_t properties)
{
    // There is no mesh to test here; the draw is described by topology and counts alone, and these
    // go on as the script gave them.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->DrawProcedural(*matrix, InstanceIDOf(material), pass, topology, vertexCount, instanceCount,
                               SheetOf(properties));
}

void CommandBuffer_INTERNAL_CALL_Internal_DrawProceduralIndirect(ScriptingObjectPtr self, const Matrix4x4f* matrix,
                                                                 ScriptingObjectPtr material, int32_t pass,
                                                                 int32_t topology, ScriptingObjectPtr arguments,
                                                                 int32_t argumentOffset, intptr_t properties)
{
    // The compute buffer with the draw arguments is required. If it is absent,
    // ComputeBufferOrRaise has already raised, and the conditional on the next line leaves
    // BufferOf alone so that only one exception results.
    ComputeBuffer* argumentsBuffer = ComputeBufferOrRaise(arguments);
    RenderingCommandBuffer* buffer = argumentsBuffer != nullptr ? BufferOf(self) : nullptr;
    if (buffer != nullptr)
        buffer->DrawProceduralIndirect(*matrix, InstanceIDOf(material), pass, topology, argumentsBuffer, argumentOffset,
                                       SheetOf(properties));
}

void CommandBuffer_Internal_DrawMeshInstanced(ScriptingObjectPtr self, ScriptingObjectPtr mesh, int32_t submesh,
                                              ScriptingObjectPtr material, int32_t pass, ScriptingArrayPtr matrices,
                                              int32_t count, intptr_t properties)
{
    // A null array counts as length 0. It is then legal only together with a count of 0, and the
    // range test below refuses anything else.
    const int32_t length = matrices != nullptr ? int32_t(ScriptingArrayLength(matrices)) : 0;
    // The largest count this call accepts. An array of 2000 matrices gives 1023, an array of 10
    // gives 10.
    const int32_t available = std::min(length, kMaxInstancesPerDraw);
    // With 10 matrices and a count of 11 the message reads "Count (11) must be in the range 0 to
    // 10." The reported limit is the one for this array, not the general maximum.
    if (count < 0 || count > available)
    {
        RaiseArgumentException("Count (%d) must be in the range 0 to %d.", count, available);
        return;
    }
    RenderingCommandBuffer* buffer = BufferOf(self);
    // A count of 0 is valid but records nothing. BufferOf has run by then, so a released command
    // buffer is still reported for an empty draw. The early return also keeps a null matrix array,
    // which can only get this far with a count of 0, away from ScriptingArrayElementPtr.
    if (buffer == nullptr || count == 0)
        return;
    // The matrices lie one after another in the script array, so a pointer to element 0 and the
    // count describe them all. The count may be smaller than the array; the rest is ignored.
    buffer->DrawMeshInstanced(InstanceIDOf(mesh), submesh, InstanceIDOf(material), pass,
                              static_cast<const Matrix4x4f*>(ScriptingArrayElementPtr(matrices, 0, sizeof(Matrix4x4f))),
                              count, SheetOf(properties));
}

void CommandBuffer_Internal_DrawMeshInstancedIndirect(ScriptingObjectPtr self, ScriptingObjectPtr mesh, int32_t submesh,
                                                      ScriptingObjectPtr material, int32_t pass,
                                                      ScriptingObjectPtr arguments, int32_t argumentOffset,
                                                      intptr_t properties)
{
    // The instance count of an indirect draw comes from the argument buffer and not from a
    // parameter, so the limit of kMaxInstancesPerDraw is not applied here.
    ComputeBuffer* argumentsBuffer = ComputeBufferOrRaise(arguments);
    RenderingCommandBuffer* buffer = argumentsBuffer != nullptr ? BufferOf(self) : nullptr;
    if (buffer != nullptr)
        buffer->DrawMeshInstancedIndirect(InstanceIDOf(mesh), submesh, InstanceIDOf(material), pass, argumentsBuffer,
                                          argumentOffset, SheetOf(properties));
}

// ---- targets, viewport, clears, copies, blits ----

void CommandBuffer_SetRenderTarget_Single(ScriptingObjectPtr self, const ScriptRenderTargetIdentifier* target,
                                          int32_t mip, int32_t face, int32_t slice)
{
    // The number of identifiers picks the overload: one here, and a separate depth target in the
    // ColDepth variant.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetRenderTarget(ToTarget(*target), mip, face, slice);
}

void CommandBuffer_SetRenderTarget_ColDepth(ScriptingObjectPtr self, const ScriptRenderTargetIdentifier* color,
                                            const ScriptRenderTargetIdentifier* depth, int32_t mip, int32_t face,
                                            int32_t slice)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetRenderTarget(ToTarget(*color), ToTarget(*depth), mip, face, slice);
}

void CommandBuffer_SetRenderTarget_Multiple(ScriptingObjectPtr self, ScriptingArrayPtr colors,
                                            const ScriptRenderTargetIdentifier* depth)
{
    // Null is treated as an empty array, so the single range test below covers both.
    const uintptr_t count = colors != nullptr ? ScriptingArrayLength(colors) : 0;
    // The upper bound of 8 is also the size of the local array below. The two must change
    // together, or the loop would write past its end.
    if (count < 1 || count > 8)
    {
        // This refusal goes through ErrorString and not through an exception as the other argument
        // checks do. The call then returns with no target change recorded.
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    // The array lives on the stack, so SetRenderTargetMulti has to take what it needs from it
    // before this function returns.
    RenderTargetRef targets[8];
    // The elements are structs stored in place, so plain pointer steps reach them: with 12 bytes
    // each, ids[2] starts 24 bytes after the first.
    const ScriptRenderTargetIdentifier* ids = static_cast<const ScriptRenderTargetIdentifier*>(
        ScriptingArrayElementPtr(colors, 0, sizeof(ScriptRenderTargetIdentifier)));
    // Only the first count entries are filled, which is why the count goes along with the array.
    for (uintptr_t i = 0; i < count; ++i)
        targets[i] = ToTarget(ids[i]);
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetRenderTargetMulti(targets, int(count), ToTarget(*depth));
}

void CommandBuffer_INTERNAL_CALL_SetViewport(ScriptingObjectPtr self, const Rectf* rect)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetViewport(*rect);
}

void CommandBuffer_INTERNAL_CALL_ClearRenderTarget(ScriptingObjectPtr self, bool clearDepth, bool clearColor,
                                                   const ColorRGBA* color, float depth)
{
    // ClearRenderTarget takes the colour as four plain floats. They are copied out by name in the
    // order red, green, blue, alpha, so nothing here depends on how ColorRGBA is laid out.
    const float values[4] = {color->r, color->g, color->b, color->a};
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->ClearRenderTarget(clearDepth, clearColor, values, depth);
}

void CommandBuffer_CopyTexture_Internal(ScriptingObjectPtr self, const ScriptRenderTargetIdentifier* source,
                                        const ScriptRenderTargetIdentifier* destination)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->CopyTexture(ToTarget(*source), ToTarget(*destination));
}

void CommandBuffer_Blit_Texture(ScriptingObjectPtr self, ScriptingObjectPtr source,
                                const ScriptRenderTargetIdentifier* destination, ScriptingObjectPtr material,
                                int32_t pass)
{
    // Wraps the texture in an identifier so that both blit bindings end in the same Blit call. A
    // texture with instance id 1234 becomes {20, -1, 1234}, and ToTarget turns that into
    // RenderTargetRef{1234, 20, -1}.
    const ScriptRenderTargetIdentifier from{kTextureObjectKind, -1, InstanceIDOf(source)};
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->Blit(ToTarget(from), ToTarget(*destination), InstanceIDOf(material), pass);
}

void CommandBuffer_Blit_Identifier(ScriptingObjectPtr self, const ScriptRenderTargetIdentifier* source,
                                   const ScriptRenderTargetIdentifier* destination, ScriptingObjectPtr material,
                                   int32_t pass)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->Blit(ToTarget(*source), ToTarget(*destination), InstanceIDOf(material), pass);
}

// The depth bits asked for are reduced to one of three values before the command is recorded: 0
// and negative numbers give 0, 1 to 16 give 16, and anything larger gives 24. A request for 8 is
// thus recorded as 16, and one for 32 as 24.
void CommandBuffer_GetTemporaryRT(ScriptingObjectPtr self, int32_t nameId, int32_t width, int32_t height,
                                  int32_t depthBits, int32_t filter, int32_t format, int32_t readWrite,
                                  int32_t antiAliasing, bool randomWrite)
{
    // No depth, a 16-bit depth buffer, or depth and stencil.
    const int32_t depth = depthBits <= 0 ? 0 : depthBits <= 16 ? 16 : 24;
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->GetTemporaryRT(nameId, width, height, depth, filter, format, readWrite, antiAliasing, randomWrite);
}

void CommandBuffer_ReleaseTemporaryRT(ScriptingObjectPtr self, int32_t nameId)
{
    // The name id is the only link to the texture, so it has to be the same one that was given to
    // GetTemporaryRT.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->ReleaseTemporaryRT(nameId);
}

// ---- global values ----

void CommandBuffer_SetGlobalFloat(ScriptingObjectPtr self, int32_t id, float value)
{
    // This only records the change. The global value itself is set when the buffer is executed, in
    // order with the other commands around it.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetGlobalFloat(id, value);
}

void CommandBuffer_INTERNAL_CALL_SetGlobalVector(ScriptingObjectPtr self, int32_t id, const float* value)
{
    // The pointer leads to four consecutive floats. The binding table also registers this function
    // for INTERNAL_CALL_SetGlobalColor, so a change to how the value is read affects colours too.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetGlobalVector(id, value);
}

void CommandBuffer_INTERNAL_CALL_SetGlobalMatrix(ScriptingObjectPtr self, int32_t id, const Matrix4x4f* value)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetGlobalMatrix(id, *value);
}

void CommandBuffer_SetGlobalTexture_Impl(ScriptingObjectPtr self, int32_t id,
                                         const ScriptRenderTargetIdentifier* texture)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetGlobalTexture(id, ToTarget(*texture));
}

void CommandBuffer_SetGlobalBuffer(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr computeBuffer)
{
    // The quiet lookup is used on purpose of the result alone: a null or released compute buffer
    // is recorded as null and raises nothing.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetGlobalBuffer(id, PeekComputeBuffer(computeBuffer));
}

// The elements of an array value (null and empty refused); count set.
const void* CheckedElements(ScriptingArrayPtr array, size_t elementSize, int* count)
{
    // A null result means that an exception has been raised. On this path the count is not
    // written, so callers set it to 0 beforehand.
    if (array == nullptr)
    {
        RaiseArgumentNullException("values");
        return nullptr;
    }
    *count = int(ScriptingArrayLength(array));
    // An empty array has no element 0 to point at, so it is refused here and a returned pointer
    // stands for at least one element.
    if (*count == 0)
    {
        RaiseArgumentException("Zero-sized array is not allowed.");
        return nullptr;
    }
    // The size only sets the step between elements; the array's own element type is not compared
    // with it. The caller must pass the size that belongs to the array it was given.
    return ScriptingArrayElementPtr(array, 0, int(elementSize));
}

// A list's items as an array value: the same refusals, at most the items' length.
const void* CheckedListElements(ScriptingObjectPtr list, size_t elementSize, int* count)
{
    ScriptingArrayPtr items = nullptr;
    int32_t size = 0;
    // The null test comes first, so GetScriptingListContents is not called without a list. A list
    // whose contents cannot be read is reported in the same way as a null one.
    if (list == nullptr || !GetScriptingListContents(list, &items, &size))
    {
        RaiseArgumentNullException("values");
        return nullptr;
    }
    *count = std::min(int(size), items != nullptr ? int(ScriptingArrayLength(items)) : 0);
    // A list's backing array is often longer than the list. A size of 3 with 4 slots gives a count
    // of 3, and no backing array at all gives 0. The smaller value is used so that reading stays
    // inside both, and a result of zero or less is refused.
    if (*count <= 0)
    {
        RaiseArgumentException("Zero-sized array is not allowed.");
        return nullptr;
    }
    // Slots beyond the count are the list's spare room and hold no values of the list, so the
    // pointer must be used together with the count.
    return ScriptingArrayElementPtr(items, 0, int(elementSize));
}

// Common end of the array and list setters. A null pointer means that the check before it has
// already raised, so BufferOf is skipped and one exception is left standing.
template <int Kind> void RecordGlobalArray(ScriptingObjectPtr self, int32_t id, const void* values, int count)
{
    RenderingCommandBuffer* buffer = values != nullptr ? BufferOf(self) : nullptr;
    if (buffer == nullptr)
        return;
    // These are ordinary branches on a constant, so all three are compiled for each Kind; the
    // untyped pointer and the casts make that possible. Vectors are passed as floats, but the
    // count is still in vectors: a count of 3 stands for 12 floats.
    if (Kind == kShaderPropFloat)
        buffer->SetGlobalFloatArray(id, static_cast<const float*>(values), count);
    else if (Kind == kShaderPropVector)
        buffer->SetGlobalVectorArray(id, static_cast<const float*>(values), count);
    else
        buffer->SetGlobalMatrixArray(id, static_cast<const Matrix4x4f*>(values), count);
}

// Bytes per element for each kind: one float is 4, a vector of four floats 16, a matrix of sixteen
// floats 64. The numbers must agree with the casts in RecordGlobalArray, and a kind other than
// float or vector is taken as a matrix there as well as here.
constexpr size_t ElementBytes(int kind)
{
    return kind == kShaderPropFloat ? 4 : kind == kShaderPropVector ? 16 : 64;
}

// One template serves floats, vectors and matrices; the binding table names the three instances.
// The check supplies pointer and count, and RecordGlobalArray does nothing if the pointer is null.
template <int Kind> void CommandBuffer_SetGlobalArray(ScriptingObjectPtr self, int32_t id, ScriptingArrayPtr values)
{
    int count = 0;
    const void* elements = CheckedElements(values, ElementBytes(Kind), &count);
    RecordGlobalArray<Kind>(self, id, elements, count);
}

// The list counterpart of CommandBuffer_SetGlobalArray. It differs only in the check, which
// unpacks the list into its backing array first.
template <int Kind>
void CommandBuffer_SetGlobalArrayList(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr values)
{
    int count = 0;
    const void* elements = CheckedListElements(values, ElementBytes(Kind), &count);
    RecordGlobalArray<Kind>(self, id, elements, count);
}

void CommandBuffer_EnableShaderKeyword(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The keyword is recorded by name. When the buffer runs through Graphics_ExecuteCommandBuffer,
    // the changed keyword set is copied back to the global state and so outlasts the run.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->EnableShaderKeyword(ScriptingStringToEngineString(name).CStr());
}

void CommandBuffer_DisableShaderKeyword(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->DisableShaderKeyword(ScriptingStringToEngineString(name).CStr());
}

void CommandBuffer_INTERNAL_CALL_SetViewMatrix(ScriptingObjectPtr self, const Matrix4x4f* view)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetViewMatrix(*view);
}

void CommandBuffer_INTERNAL_CALL_SetProjectionMatrix(ScriptingObjectPtr self, const Matrix4x4f* projection)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetProjectionMatrix(*projection);
}

void CommandBuffer_INTERNAL_CALL_SetViewProjectionMatrices(ScriptingObjectPtr self, const Matrix4x4f* view,
                                                           const Matrix4x4f* projection)
{
    // Sets both matrices through one call on the buffer, where the two setters above each handle
    // one.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetViewProjectionMatrices(*view, *projection);
}

void CommandBuffer_SetGlobalDepthBias(ScriptingObjectPtr self, float bias, float slopeBias)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetGlobalDepthBias(bias, slopeBias);
}

void CommandBuffer_SetShadowSamplingMode_Impl(ScriptingObjectPtr self, const ScriptRenderTargetIdentifier* target,
                                              int32_t mode)
{
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetShadowSamplingMode(ToTarget(*target), mode);
}

void CommandBuffer_IssuePluginEventInternal(ScriptingObjectPtr self, intptr_t callback, int32_t eventId)
{
    // The callback arrives as an integer and is reinterpreted as a function pointer, so the
    // compiler cannot check its signature. The function must stay loaded for as long as the buffer
    // can still be executed.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->IssuePluginEvent(reinterpret_cast<PluginRenderCallback>(callback), eventId);
}

// ---- compute ----

// The compute shader's instance id; a missing shader raises "computeShader is null".
bool ComputeShaderID(ScriptingObjectPtr shader, int32_t* id)
{
    // The cast result decides, so an object that does not come out as a ComputeShader is refused
    // with the same message as an absent one.
    ComputeShader* native = ObjectCast<ComputeShader>(ScriptingObjectGetNativeObject(shader));
    if (native == nullptr)
    {
        RaiseNullReferenceExceptionFormat("computeShader is null");
        return false;
    }
    *id = native->GetInstanceID();
    // The id is written only on success; callers leave at once when the result is false.
    return true;
}

// Guards the two dispatch commands. Kernel 0 is valid; a negative index raises, and the false
// result makes the caller return before anything is recorded.
bool CheckKernel(int32_t kernel)
{
    if (kernel >= 0)
        return true;
    RaiseArgumentException("kernelIndex is negative");
    return false;
}

// The compute setters receive property names as strings, whereas the global setters receive ready
// ids. Turning the name into its index here lets the recorded command carry an integer.
int32_t PropertyID(ScriptingStringPtr name)
{
    return ScriptingStringToPropertyName(name).index;
}

void CommandBuffer_SetComputeFloatParam(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr name,
                                        float value)
{
    int32_t id = 0;
    // The shader is checked before the name is converted and before BufferOf. The other compute
    // setters keep this order, so an absent shader is the error that a script sees first.
    if (!ComputeShaderID(shader, &id))
        return;
    const int32_t property = PropertyID(name);
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetComputeFloatParam(id, property, value);
}

void CommandBuffer_SetComputeIntParam(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr name,
                                      int32_t value)
{
    int32_t id = 0;
    // Leaves before the command buffer is looked up, since ComputeShaderID has already raised.
    if (!ComputeShaderID(shader, &id))
        return;
    const int32_t property = PropertyID(name);
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetComputeIntParam(id, property, value);
}

void CommandBuffer_INTERNAL_CALL_SetComputeVectorParam(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                                       ScriptingStringPtr name, const float* value)
{
    int32_t id = 0;
    if (!ComputeShaderID(shader, &id))
        return;
    const int32_t property = PropertyID(name);
    // The vector is passed as a pointer to its floats, in the same form as in SetGlobalVector.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetComputeVectorParam(id, property, value);
}

// Floats and ints alike: 4 bytes an element.
void CommandBuffer_Internal_SetComputeValues(ScriptingObjectPtr self, ScriptingObjectPtr shader,
                                             ScriptingStringPtr name, ScriptingArrayPtr values)
{
    int32_t id = 0;
    if (!ComputeShaderID(shader, &id))
        return;
    const int32_t property = PropertyID(name);
    // Counted in elements. A null array becomes 0 and is then skipped quietly, unlike the global
    // array setters, which raise for null and for empty arrays.
    const uintptr_t count = values != nullptr ? ScriptingArrayLength(values) : 0;
    RenderingCommandBuffer* buffer = BufferOf(self);
    // The size goes on in bytes because the command is not told whether the values are floats or
    // ints: 5 elements are recorded as 20 bytes. An empty array records nothing, but BufferOf has
    // already reported a released command buffer.
    if (buffer != nullptr && count > 0)
        buffer->SetComputeValueParam(id, property, ScriptingArrayElementPtr(values, 0, 4), uint32_t(count * 4));
}

void CommandBuffer_Internal_SetComputeTextureParam(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t kernel,
                                                   ScriptingStringPtr name, const ScriptRenderTargetIdentifier* texture)
{
    int32_t id = 0;
    if (!ComputeShaderID(shader, &id))
        return;
    const int32_t property = PropertyID(name);
    // Textures are bound per kernel, so the kernel index is part of the command, which the number
    // and vector parameters do not need.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->SetComputeTextureParam(id, kernel, property, ToTarget(*texture));
}

void CommandBuffer_SetComputeBufferParam(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t kernel,
                                         ScriptingStringPtr name, ScriptingObjectPtr computeBuffer)
{
    int32_t id = 0;
    if (!ComputeShaderID(shader, &id))
        return;
    const int32_t property = PropertyID(name);
    // The lookups run in a fixed order: shader, name, compute buffer, command buffer. Each failure
    // stops the ones after it, so a call with several bad arguments reports the first.
    ComputeBuffer* native = ComputeBufferOrRaise(computeBuffer);
    RenderingCommandBuffer* buffer = native != nullptr ? BufferOf(self) : nullptr;
    if (buffer != nullptr)
        buffer->SetComputeBufferParam(id, kernel, property, native);
}

void CommandBuffer_Internal_DispatchCompute(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t kernel,
                                            int32_t x, int32_t y, int32_t z)
{
    int32_t id = 0;
    // The second check runs only if the first succeeded, so a call with no shader and a negative
    // kernel raises once, for the shader.
    if (!ComputeShaderID(shader, &id) || !CheckKernel(kernel))
        return;
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->DispatchCompute(id, kernel, x, y, z);
}

void CommandBuffer_Internal_DispatchComputeIndirect(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t kernel,
                                                    ScriptingObjectPtr arguments, uint32_t offset)
{
    int32_t id = 0;
    if (!ComputeShaderID(shader, &id) || !CheckKernel(kernel))
        return;
    // The group counts are read from this buffer when the dispatch runs, so it is required and a
    // null one raises here.
    ComputeBuffer* native = ComputeBufferOrRaise(arguments);
    RenderingCommandBuffer* buffer = native != nullptr ? BufferOf(self) : nullptr;
    if (buffer != nullptr)
        buffer->DispatchComputeIndirect(id, kernel, native, int(offset));
}

void CommandBuffer_CopyCounterValue(ScriptingObjectPtr self, ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                    uint32_t destinationOffset)
{
    // Both compute buffers are looked up without raising, and a null result is passed on in the
    // command.
    if (RenderingCommandBuffer* buffer = BufferOf(self))
        buffer->CopyCounterValue(PeekComputeBuffer(source), PeekComputeBuffer(destination), destinationOffset);
}

// ---- camera and light events ----

ScriptingClassPtr CommandBufferClass()
{
    // Found by assembly, namespace and class name, so the three strings have to match the script
    // class exactly. WrapBuffers asks for it on each call.
    return GetScriptingClassByName("SorviEngine.dll", "SorviEngine.Rendering", "CommandBuffer");
}

// New wrappers of the event's buffers, each holding its own reference.
ScriptingArrayPtr WrapBuffers(const DynamicArray<RenderingCommandBuffer*>* buffers)
{
    ScriptingClassPtr klass = CommandBufferClass();
    // An event without a buffer list is treated as an empty one, so the script gets an array of
    // length 0 and not null.
    const size_t count = buffers != nullptr ? buffers->Size() : 0;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, count);
    for (size_t i = 0; i < count; ++i)
    {
        // The wrapper is given an existing buffer through its slot; InitBuffer is not called for
        // it here. Each query creates new wrappers, so two queries return different script objects
        // for the same native buffer.
        ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
        void** slot = ManagedRecordSlot(wrapper);
        // The array keeps its full length; the entry for a wrapper without a slot simply stays
        // unset.
        if (slot == nullptr)
            continue;
        RenderingCommandBuffer* buffer = (*buffers)[i];
        // The reference is taken before the pointer is stored. ReleaseBuffer on the wrapper gives
        // it back later; without it, that release would use up a reference which belongs to
        // someone else.
        buffer->AddRef();
        *slot = buffer;
        ScriptingArraySetRef(array, i, wrapper);
    }
    return array;
}

bool CheckEvent(int32_t event, int count, const char* what)
{
    if (event >= 0 && event < count)
        return true;
    // The message gives the last valid number, not the count: a count of 5 is shown as the range
    // 0-4.
    RaiseArgumentException("%s event %d is out of range (0-%d)", what, event, count - 1);
    return false;
}

void Camera_AddCommandBuffer(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    // Buffer, event and camera are checked in that order, and each step runs only if the one
    // before it succeeded. At most one exception is raised, and the camera is reached only with a
    // valid event.
    RenderingCommandBuffer* native = BufferOf(buffer);
    Camera* camera = native != nullptr && CheckEvent(event, kCameraEventCount, "Camera")
                         ? NativeObjectOrRaise<Camera>(self)
                         : nullptr;
    if (camera != nullptr)
        camera->GetRenderEvents().Add(event, native, 0xFFFFFFFFu);
}

void Camera_RemoveCommandBuffer(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    // Removal goes by the native pointer, so a wrapper obtained from GetCommandBuffers names the
    // same buffer as the one that was used to add it.
    RenderingCommandBuffer* native = BufferOf(buffer);
    Camera* camera = native != nullptr && CheckEvent(event, kCameraEventCount, "Camera")
                         ? NativeObjectOrRaise<Camera>(self)
                         : nullptr;
    if (camera != nullptr)
        camera->GetRenderEvents().Remove(event, native);
}

ScriptingArrayPtr Camera_GetCommandBuffers(ScriptingObjectPtr self, int32_t event)
{
    // The event is checked before the camera is looked up, so a bad event number is reported even
    // if the camera is gone as well.
    Camera* camera = CheckEvent(event, kCameraEventCount, "Camera") ? NativeObjectOrRaise<Camera>(self) : nullptr;
    // Null is returned only after an exception. A valid event with nothing attached gives an empty
    // array.
    return camera != nullptr ? WrapBuffers(camera->GetRenderEvents().Get(event)) : nullptr;
}

void Light_AddCommandBuffer(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    // The same sequence as for cameras, but tested against the light's own number of events. The
    // command goes through the light's methods and not through an event container fetched from it.
    RenderingCommandBuffer* native = BufferOf(buffer);
    Light* light =
        native != nullptr && CheckEvent(event, kLightEventCount, "Light") ? NativeObjectOrRaise<Light>(self) : nullptr;
    if (light != nullptr)
        light->AddCommandBuffer(event, native, 0xFFFFFFFFu);
}

void Light_RemoveCommandBuffer(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    // As with cameras, the native buffer identifies the entry to remove, whichever wrapper the
    // script holds.
    RenderingCommandBuffer* native = BufferOf(buffer);
    Light* light =
        native != nullptr && CheckEvent(event, kLightEventCount, "Light") ? NativeObjectOrRaise<Light>(self) : nullptr;
    if (light != nullptr)
        light->RemoveCommandBuffer(event, native);
}

ScriptingArrayPtr Light_GetCommandBuffers(ScriptingObjectPtr self, int32_t event)
{
    Light* light = CheckEvent(event, kLightEventCount, "Light") ? NativeObjectOrRaise<Light>(self) : nullptr;
    // WrapBuffers takes a reference for each wrapper, so the returned objects can outlive the
    // buffer's removal from the light.
    return light != nullptr ? WrapBuffers(light->GetCommandBuffers(event)) : nullptr;
}

// Renderers are brought up to date first; the buffer runs with the global
// keywords and properties, which its commands change for good.
void Graphics_ExecuteCommandBuffer(ScriptingObjectPtr buffer)
{
    // This has to come before the run, or draws in the buffer could use renderer data that is out
    // of date. It happens before the buffer is checked, so it takes place even when the call then
    // ends without executing anything.
    if (RendererUpdater* updater = GetRendererUpdater())
        updater->UpdateAll(GetRendererSet());
    RenderingCommandBuffer* native = BufferOf(buffer);
    ShaderGlobalState* global = GetShaderGlobalState();
    // Both are needed: the buffer to run, and the global state to start from and to write back to.
    if (native == nullptr || global == nullptr)
        return;
    ShaderPassContext context;
    // The keywords are copied into the context, while the properties are shared by pointer.
    // Property changes made by the commands therefore reach the global state directly; keyword
    // changes stay in the copy until the end.
    context.keywords = global->keywords;
    context.properties = &global->properties;
    // Runs the commands at once, on the calling thread's path, so the context on the stack can be
    // read again right after.
    ExecuteCommandBufferNow(*native, context);
    // Carries the keyword changes back. Without this line a keyword switched on by the buffer
    // would be lost when the call returns; the properties need no such step.
    global->keywords = context.keywords;
}

// The one list of methods whose script name equals the native name after the CommandBuffer_
// prefix. It is expanded twice, into names and into functions, so those two parts of the tables
// stay in step. Templates and functions with a different script name cannot be written this way
// and are added by hand after it.
#define SORVI_COMMAND_BUFFER_BINDINGS(X)                                                                               \
    X(InitBuffer)                                                                                                      \
    X(ReleaseBuffer)                                                                                                   \
    X(get_name)                                                                                                        \
    X(set_name)                                                                                                        \
    X(Clear)                                                                                                           \
    X(get_sizeInBytes)                                                                                                 \
    X(INTERNAL_CALL_Internal_DrawMesh)                                                                                 \
    X(Internal_DrawRenderer)                                                                                           \
    X(INTERNAL_CALL_Internal_DrawProcedural)                                                                           \
    X(INTERNAL_CALL_Internal_DrawProceduralIndirect)                                                                   \
    X(Internal_DrawMeshInstanced)                                                                                      \
    X(Internal_DrawMeshInstancedIndirect)                                                                              \
    X(SetRenderTarget_Single)                                                                                          \
    X(SetRenderTarget_ColDepth)                                                                                        \
    X(SetRenderTarget_Multiple)                                                                                        \
    X(INTERNAL_CALL_SetViewport)                                                                                       \
    X(INTERNAL_CALL_ClearRenderTarget)                                                                                 \
    X(CopyTexture_Internal)                                                                                            \
    X(Blit_Texture)                                                                                                    \
    X(Blit_Identifier)                                                                                                 \
    X(GetTemporaryRT)                                                                                                  \
    X(ReleaseTemporaryRT)                                                                                              \
    X(SetGlobalFloat)                                                                                                  \
    X(INTERNAL_CALL_SetGlobalVector)                                                                                   \
    X(INTERNAL_CALL_SetGlobalMatrix)                                                                                   \
    X(SetGlobalTexture_Impl)                                                                                           \
    X(SetGlobalBuffer)                                                                                                 \
    X(EnableShaderKeyword)                                                                                             \
    X(DisableShaderKeyword)                                                                                            \
    X(INTERNAL_CALL_SetViewMatrix)                                                                                     \
    X(INTERNAL_CALL_SetProjectionMatrix)                                                                               \
    X(INTERNAL_CALL_SetViewProjectionMatrices)                                                                         \
    X(SetGlobalDepthBias)                                                                                              \
    X(SetShadowSamplingMode_Impl)                                                                                      \
    X(IssuePluginEventInternal)                                                                                        \
    X(SetComputeFloatParam)                                                                                            \
    X(SetComputeIntParam)                                                                                              \
    X(INTERNAL_CALL_SetComputeVectorParam)                                                                             \
    X(Internal_SetComputeTextureParam)                                                                                 \
    X(SetComputeBufferParam)                                                                                           \
    X(Internal_DispatchCompute)                                                                                        \
    X(Internal_DispatchComputeIndirect)                                                                                \
    X(CopyCounterValue)

// Produces the full script name as a string, with the comma included so that the expansions join
// into a list. Clear becomes "SorviEngine.Rendering.CommandBuffer::Clear".
#define SORVI_COMMAND_BUFFER_NAME(method) "SorviEngine.Rendering.CommandBuffer::" #method,
// Produces the matching function address by pasting the name onto the prefix: Clear becomes
// &CommandBuffer_Clear. A list entry without such a function fails to compile.
#define SORVI_COMMAND_BUFFER_FUNCTION(method) reinterpret_cast<const void*>(&CommandBuffer_##method),
// Drops the function's type so that different signatures fit in one table. The compiler can then
// no longer compare them with the script declarations, so a changed parameter list has to be
// changed on both sides by hand.
template <class F> const void* Fn(F function)
{
    return reinterpret_cast<const void*>(function);
}
// The colour setter is the vector setter; the ints of a compute array are
// stored as the floats are.
const char* const kBindingNames[] = {
    SORVI_COMMAND_BUFFER_BINDINGS(
        SORVI_COMMAND_BUFFER_NAME) "SorviEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalColor",
    "SorviEngine.Rendering.CommandBuffer::SetGlobalFloatArray",
    "SorviEngine.Rendering.CommandBuffer::SetGlobalVectorArray",
    "SorviEngine.Rendering.CommandBuffer::SetGlobalMatrixArray",
    "SorviEngine.Rendering.CommandBuffer::SetGlobalFloatArrayListImpl",
    "SorviEngine.Rendering.CommandBuffer::SetGlobalVectorArrayListImpl",
    "SorviEngine.Rendering.CommandBuffer::SetGlobalMatrixArrayListImpl",
    "SorviEngine.Rendering.CommandBuffer::Internal_SetComputeFloats",
    "SorviEngine.Rendering.CommandBuffer::Internal_SetComputeInts",
    "SorviEngine.Camera::AddCommandBuffer",
    "SorviEngine.Camera::RemoveCommandBuffer",
    "SorviEngine.Camera::GetCommandBuffers",
    "SorviEngine.Light::AddCommandBuffer",
    "SorviEngine.Light::RemoveCommandBuffer",
    "SorviEngine.Light::GetCommandBuffers",
    "SorviEngine.Graphics::ExecuteCommandBuffer",
    nullptr};
// Runs parallel to kBindingNames: the function at an index belongs to the name at that index. The
// hand-written tail must follow the same order, because a swapped pair still compiles and binds
// the wrong function. Internal_SetComputeValues appears twice in a row since two script names
// share it. A null closes both tables.
const void* const kBindingFunctions[] = {SORVI_COMMAND_BUFFER_BINDINGS(SORVI_COMMAND_BUFFER_FUNCTION)
                                             Fn(&CommandBuffer_INTERNAL_CALL_SetGlobalVector),
                                         Fn(&CommandBuffer_SetGlobalArray<kShaderPropFloat>),
                                         Fn(&CommandBuffer_SetGlobalArray<kShaderPropVector>),
                                         Fn(&CommandBuffer_SetGlobalArray<kShaderPropMatrix>),
                                         Fn(&CommandBuffer_SetGlobalArrayList<kShaderPropFloat>),
                                         Fn(&CommandBuffer_SetGlobalArrayList<kShaderPropVector>),
                                         Fn(&CommandBuffer_SetGlobalArrayList<kShaderPropMatrix>),
                                         Fn(&CommandBuffer_Internal_SetComputeValues),
                                         Fn(&CommandBuffer_Internal_SetComputeValues),
                                         Fn(&Camera_AddCommandBuffer),
                                         Fn(&Camera_RemoveCommandBuffer),
                                         Fn(&Camera_GetCommandBuffers),
                                         Fn(&Light_AddCommandBuffer),
                                         Fn(&Light_RemoveCommandBuffer),
                                         Fn(&Light_GetCommandBuffers),
                                         Fn(&Graphics_ExecuteCommandBuffer),
                                         nullptr};
#undef SORVI_COMMAND_BUFFER_FUNCTION
#undef SORVI_COMMAND_BUFFER_NAME
} // namespace

void ProvideCommandBufferBindings()
{
    // The tables are passed without a length, so the closing nulls mark their end. They have
    // static storage and remain valid after this call.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

// The native side of the ComputeShader script class: kernels, parameters,
// textures, buffers and dispatches.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"
#include "Runtime/Rendering/Shaders/ComputeShader.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ScriptingPropertyName.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Every binding below that goes through this lookup tests the result for null again before using
// it, so a failed lookup ends without a call on the shader.
ComputeShader* ShaderOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<ComputeShader>(self);
}

// The native compute buffer of a script one; a missing one raises the null-reference exception.
ComputeBuffer* BufferOrRaise(ScriptingObjectPtr buffer)
{
    // The script object keeps its native pointer in a record slot. An object without a slot and a
    // slot holding null both end up as null here, so both raise the same exception.
    void** slot = ManagedRecordSlot(buffer);
    ComputeBuffer* native = slot != nullptr ? static_cast<ComputeBuffer*>(*slot) : nullptr;
    if (native == nullptr)
        RaiseNullReferenceException();
    // This is still null when the code goes on after the raise, so callers must test it before
    // using it.
    return native;
}

// Looks a kernel index up by name. The script gets a negative number in both failing cases: -1
// when there is no shader, and the shader's own negative result after the raise for an unknown
// name.
int32_t ComputeShader_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const FastPropertyName id = ScriptingStringToPropertyName(name);
    ComputeShader* shader = ShaderOf(self);
    if (shader == nullptr)
        return -1;
    const int kernel = shader->FindKernel(id);
    // Any negative index counts as not found, not just -1.
    if (kernel < 0)
        RaiseSorviException("FindKernel failed");
    return kernel;
}

// Asks the same question as FindKernel, but a name the shader doesn't know gives false instead of
// an exception, so a script can probe for a kernel first.
bool ComputeShader_HasKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const FastPropertyName id = ScriptingStringToPropertyName(name);
    ComputeShader* shader = ShaderOf(self);
    return shader != nullptr && shader->HasKernel(id);
}

// The three outputs are zeroed before anything can fail, so both early returns leave 0, 0, 0 in
// the caller's variables.
void ComputeShader_GetKernelThreadGroupSizes(ScriptingObjectPtr self, int32_t kernel, uint32_t* x, uint32_t* y,
                                             uint32_t* z)
{
    *x = *y = *z = 0;
    ComputeShader* shader = ShaderOf(self);
    if (shader == nullptr)
        return;
    // The shader fills this local array and the outputs are written after it reports success, so a
    // refused kernel can't leave them half filled.
    uint32_t sizes[3] = {0, 0, 0};
    if (!shader->GetKernelThreadGroupSizes(kernel, sizes))
    {
        RaiseSorviException("Invalid kernel index passed.");
        return;
    }
    *x = sizes[0];
    *y = sizes[1];
    *z = sizes[2];
}

// The shader takes raw bytes and a byte count, so the scalar setters pass the address of their own
// parameter and its size, 4 bytes here.
void ComputeShader_SetFloat(ScriptingObjectPtr self, int32_t id, float value)
{
    if (ComputeShader* shader = ShaderOf(self))
        shader->SetValue(FastPropertyName{id}, sizeof(value), &value);
}

// The integer's bits are handed over unchanged, with no conversion to float: 1 goes across as the
// integer 1, not as 1.0f.
void ComputeShader_SetInt(ScriptingObjectPtr self, int32_t id, int32_t value)
{
    if (ComputeShader* shader = ShaderOf(self))
        shader->SetValue(FastPropertyName{id}, sizeof(value), &value);
}

void ComputeShader_INTERNAL_CALL_SetVector(ScriptingObjectPtr self, int32_t id, const Vector4f* value)
{
    // The size must be that of the vector, hence the star in sizeof(*value); without it the size
    // of a pointer would be passed.
    if (ComputeShader* shader = ShaderOf(self))
        shader->SetValue(FastPropertyName{id}, sizeof(*value), value);
}

// Floats and ints alike: 4 bytes an element from element 0.
void ComputeShader_Internal_SetValues(ScriptingObjectPtr self, int32_t id, ScriptingArrayPtr values)
{
    ComputeShader* shader = ShaderOf(self);
    // A null array counts as length 0 and, like an empty one, leaves the shader's value as it was.
    const uintptr_t count = values != nullptr ? ScriptingArrayLength(values) : 0;
    // SetValue wants bytes while count is in elements, so an array of 3 floats is passed as 12
    // bytes. The test for count > 0 also keeps the address of element 0 from being asked of an
    // empty array.
    if (shader != nullptr && count > 0)
        shader->SetValue(FastPropertyName{id}, count * 4, ScriptingArrayElementPtr(values, 0, 4));
}

void ComputeShader_SetTexture(ScriptingObjectPtr self, int32_t kernel, int32_t id, ScriptingObjectPtr texture)
{
    // The texture is resolved before the shader, and the shader lookup is skipped when that fails,
    // so one call raises for the texture or for the shader but not for both.
    Texture* native = NativeObjectOrRaise<Texture>(texture);
    ComputeShader* shader = native != nullptr ? ShaderOf(self) : nullptr;
    // A non-null shader implies a non-null texture here, because the shader is looked up only
    // after the texture was found.
    if (shader != nullptr &&
        !shader->SetTexture(kernel, FastPropertyName{id}, native->GetTextureID(), native->GetDimension()))
        RaiseSorviException("SetTexture failed");
}

// Binds a texture already stored in the global property sheet: globalId is the name to look up
// there, and id is the name it gets on this kernel.
void ComputeShader_SetTextureFromGlobal(ScriptingObjectPtr self, int32_t kernel, int32_t id, int32_t globalId)
{
    const PropertyValueSheet& global = GetGlobalProperties();
    const int32_t entry = global.Find(kShaderPropTexture, FastPropertyName{globalId});
    // A negative entry means the sheet has no texture under that name. This must be settled before
    // GetTexture below uses the entry as an index.
    if (entry < 0)
    {
        RaiseSorviException("SetTexture failed");
        return;
    }
    ComputeShader* shader = ShaderOf(self);
    if (shader != nullptr &&
        !shader->SetTexture(kernel, FastPropertyName{id}, DeviceTextureId{global.GetTexture(entry).textureID}, 2))
        RaiseSorviException("SetTexture failed");
}

void ComputeShader_SetBuffer(ScriptingObjectPtr self, int32_t kernel, int32_t id, ScriptingObjectPtr buffer)
{
    // As in SetTexture, the argument is resolved first and a failure there skips the shader
    // lookup.
    ComputeBuffer* native = BufferOrRaise(buffer);
    ComputeShader* shader = native != nullptr ? ShaderOf(self) : nullptr;
    if (shader != nullptr)
        shader->SetBuffer(kernel, FastPropertyName{id}, native);
}

// The three numbers count thread groups, not threads: for a kernel with group size 8, 8, 1, a
// dispatch of 4, 4, 1 covers 32 by 32 threads.
void ComputeShader_Dispatch(ScriptingObjectPtr self, int32_t kernel, int32_t x, int32_t y, int32_t z)
{
    if (ComputeShader* shader = ShaderOf(self))
        shader->Dispatch(kernel, uint32_t(x), uint32_t(y), uint32_t(z));
}

void ComputeShader_Internal_DispatchIndirect(ScriptingObjectPtr self, int32_t kernel, ScriptingObjectPtr arguments,
                                             uint32_t offset)
{
    // The group counts come from this buffer instead of from arguments, so without it there is
    // nothing to dispatch and the shader isn't looked up.
    ComputeBuffer* native = BufferOrRaise(arguments);
    ComputeShader* shader = native != nullptr ? ShaderOf(self) : nullptr;
    if (shader != nullptr)
        shader->DispatchIndirect(kernel, native, offset);
}

// Both tables below are expanded from this list, which keeps a name and its function at the same
// index. An entry needs a function called ComputeShader_ plus the entry's name; the two array
// setters share one function and so are written out by hand.
#define SORVI_COMPUTE_SHADER_BINDINGS(X)                                                                               \
    X(FindKernel)                                                                                                      \
    X(HasKernel)                                                                                                       \
    X(GetKernelThreadGroupSizes)                                                                                       \
    X(SetFloat)                                                                                                        \
    X(SetInt)                                                                                                          \
    X(INTERNAL_CALL_SetVector)                                                                                         \
    X(SetTexture)                                                                                                      \
    X(SetTextureFromGlobal)                                                                                            \
    X(SetBuffer)                                                                                                       \
    X(Dispatch)                                                                                                        \
    X(Internal_DispatchIndirect)

// The trailing comma belongs to the macro so that the entries join into an initialiser list:
// X(FindKernel) becomes "SorviEngine.ComputeShader::FindKernel", with its comma.
#define SORVI_COMPUTE_SHADER_NAME(method) "SorviEngine.ComputeShader::" #method,
// The cast drops the signature, so a changed parameter list still compiles here; it must be kept
// in step with the script declaration by hand.
#define SORVI_COMPUTE_SHADER_FUNCTION(method) reinterpret_cast<const void*>(&ComputeShader_##method),
// The two hand-written names must stay in the same places as the two hand-written functions at the
// end of the next table. A null entry ends both tables.
const char* const kBindingNames[] = {
    SORVI_COMPUTE_SHADER_BINDINGS(SORVI_COMPUTE_SHADER_NAME) "SorviEngine.ComputeShader::Internal_SetFloats",
    "SorviEngine.ComputeShader::Internal_SetInts", nullptr};
const void* const kBindingFunctions[] = {
    SORVI_COMPUTE_SHADER_BINDINGS(SORVI_COMPUTE_SHADER_FUNCTION) reinterpret_cast<const void*>(
        &ComputeShader_Internal_SetValues),
    reinterpret_cast<const void*>(&ComputeShader_Internal_SetValues), nullptr};
#undef SORVI_COMPUTE_SHADER_FUNCTION
#undef SORVI_COMPUTE_SHADER_NAME
} // namespace

void ProvideComputeShaderBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

// The native side of the ComputeBuffer script class (its engine buffer sits
// in the managed object's m_Ptr field) and of the Graphics calls that take
// compute buffers: random-write targets and the indirect procedural draw.
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Mesh/DrawRoutines.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/ScriptBindingTables.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// The engine buffer of a managed one; null for none or a released one.
ComputeBuffer* BufferOf(ScriptingObjectPtr buffer)
{
    // Two levels can be empty: the managed object may yield no slot, and a slot may hold null
    // before InitBuffer or after DestroyBuffer. Both end as null here, so callers need only one
    // test. The static_cast relies on InitBuffer being what fills the slot with a ComputeBuffer
    // pointer.
    void** slot = ManagedRecordSlot(buffer);
    return slot != nullptr ? static_cast<ComputeBuffer*>(*slot) : nullptr;
}

// A managed array's first element and its byte count at the caller's
// element size; false for a null array or a size that is not positive.
bool ArrayBytes(ScriptingArrayPtr data, int32_t elementSize, void*& first, size_t& bytes)
{
    // The size is tested while still signed; a negative value cast to size_t below would become a
    // huge one.
    if (data == nullptr || elementSize <= 0)
        return false;
    const uintptr_t length = ScriptingArrayLength(data);
    // Both factors are widened before multiplying, so on a 64-bit build the product is not cut to
    // 32 bits. Ten elements of 12 bytes give 120.
    bytes = size_t(length) * size_t(elementSize);
    // An empty array has no element 0 to point at, so first stays null and the result is false,
    // just as for a null array.
    first = length != 0 ? ScriptingArrayElementPtr(data, 0, elementSize) : nullptr;
    return first != nullptr;
}

void ComputeBuffer_InitBuffer(ScriptingObjectPtr self, int32_t count, int32_t stride, int32_t type)
{
    void** slot = ManagedRecordSlot(self);
    // Only an empty slot is filled. A second call on a live object would otherwise overwrite the
    // pointer and lose the first buffer.
    if (slot == nullptr || *slot != nullptr)
        return;
    *slot = ::ComputeBuffer_InitBuffer(count, stride, uint32_t(type));
}

void ComputeBuffer_DestroyBuffer(ScriptingObjectPtr self)
{
    void** slot = ManagedRecordSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    // The slot is emptied before the buffer is destroyed, so the managed object never holds a dead
    // pointer. A repeated call then finds null and returns, and InitBuffer can fill the slot
    // again.
    ComputeBuffer* buffer = static_cast<ComputeBuffer*>(*slot);
    *slot = nullptr;
    ::ComputeBuffer_DestroyBuffer(buffer);
}

int32_t ComputeBuffer_get_count(ScriptingObjectPtr self)
{
    // A released buffer reports 0 instead of being dereferenced.
    const ComputeBuffer* buffer = BufferOf(self);
    return buffer != nullptr ? buffer->GetCount() : 0;
}

int32_t ComputeBuffer_get_stride(ScriptingObjectPtr self)
{
    const ComputeBuffer* buffer = BufferOf(self);
    return buffer != nullptr ? buffer->GetStride() : 0;
}

void ComputeBuffer_InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t elementSize)
{
    void* first = nullptr;
    size_t bytes = 0;
    // Null and empty arrays end here without reaching the engine. The buffer itself is not tested,
    // so a released one is passed on as null.
    if (ArrayBytes(data, elementSize, first, bytes))
        ::ComputeBuffer_InternalSetData(BufferOf(self), first, bytes);
}

void ComputeBuffer_InternalGetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t elementSize)
{
    void* first = nullptr;
    size_t bytes = 0;
    // The engine is given the managed array's own storage as the destination, so no copy back is
    // needed afterwards.
    if (ArrayBytes(data, elementSize, first, bytes))
        ::ComputeBuffer_InternalGetData(BufferOf(self), first, bytes);
}

void ComputeBuffer_SetCounterValue(ScriptingObjectPtr self, uint32_t value)
{
    // With no engine buffer there is no object to call the member on, so the value is dropped.
    if (ComputeBuffer* buffer = BufferOf(self))
        buffer->SetCounterValue(value);
}

void ComputeBuffer_CopyCount(ScriptingObjectPtr source, ScriptingObjectPtr destination, int32_t destinationOffset)
{
    ComputeBuffer::CopyCount(BufferOf(source), BufferOf(destination), uint32_t(destinationOffset));
}

void ComputeBuffer_INTERNAL_CALL_GetNativeBufferPtr(ScriptingObjectPtr self, void** pointer)
{
    // The engine is asked even when pointer is null; only the store is skipped.
    void* native = ComputeBuffer_GetNativeBufferPtr(BufferOf(self));
    if (pointer != nullptr)
        *pointer = native;
}

void Graphics_Internal_SetRandomWriteTargetBuffer(int32_t index, ScriptingObjectPtr buffer, bool preserveCounter)
{
    Graphics_SetRandomWriteTargetBuffer(index, BufferOf(buffer), preserveCounter);
}

void Graphics_Internal_SetRandomWriteTargetRT(int32_t index, ScriptingObjectPtr texture)
{
    const Texture* target = NativeObjectOrNull<Texture>(texture);
    // A missing texture does not end the call: the index is still set, with a default-constructed
    // id.
    Graphics_SetRandomWriteTargetRT(index, target != nullptr ? target->GetTextureID() : DeviceTextureId());
}

// The leading :: matters here: without it the name would resolve to this function, which would
// call itself endlessly.
void Graphics_ClearRandomWriteTargets()
{
    ::Graphics_ClearRandomWriteTargets();
}

void Graphics_DrawProceduralIndirect(int32_t topology, ScriptingObjectPtr arguments, int32_t argumentsOffset)
{
    const ComputeBuffer* buffer = BufferOf(arguments);
    // Without an arguments buffer the draw is still issued, carrying a default handle.
    DrawProceduralIndirect(topology, buffer != nullptr ? buffer->GetHandle() : ComputeBufferHandle(),
                           uint32_t(argumentsOffset));
}

// Each entry pairs a script class with a method, and the matching function above is named by
// joining them with an underscore: (Graphics, DrawProceduralIndirect) goes with
// Graphics_DrawProceduralIndirect. A new binding needs both the function and an entry here.
#define SORVI_COMPUTE_BUFFER_BINDINGS(X)                                                                               \
    X(ComputeBuffer, InitBuffer)                                                                                       \
    X(ComputeBuffer, DestroyBuffer)                                                                                    \
    X(ComputeBuffer, get_count)                                                                                        \
    X(ComputeBuffer, get_stride)                                                                                       \
    X(ComputeBuffer, InternalSetData)                                                                                  \
    X(ComputeBuffer, InternalGetData)                                                                                  \
    X(ComputeBuffer, SetCounterValue)                                                                                  \
    X(ComputeBuffer, CopyCount)                                                                                        \
    X(ComputeBuffer, INTERNAL_CALL_GetNativeBufferPtr)                                                                 \
    X(Graphics, Internal_SetRandomWriteTargetBuffer)                                                                   \
    X(Graphics, Internal_SetRandomWriteTargetRT)                                                                       \
    X(Graphics, ClearRandomWriteTargets)                                                                               \
    X(Graphics, DrawProceduralIndirect)

SORVI_DEFINE_BINDING_TABLES(SORVI_COMPUTE_BUFFER_BINDINGS)
} // namespace

void ProvideComputeBufferBindings()
{
    // Both tables come from the one list above, and this function sits outside the unnamed
    // namespace so that other source files can call it.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

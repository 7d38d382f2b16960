/*
 * Wraps a graphics device buffer for scripts and tracks the live wrappers by id. Construction
 * checks the size, takes a buffer id from the real device and creates the resource through the
 * calling thread's device; release undoes this in reverse. A zero buffer id marks an empty or
 * released object, on which data and counter calls do nothing. The free functions at the end are
 * the script entry points, which turn bad arguments into exceptions before they reach the device.
 */
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"

#include <mutex>
#include <unordered_map>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"

namespace
{
// Ids come from and go back to the real device.
GfxDevice* MainDevice()
{
    return GetRealGfxDevice();
}

GfxDevice* ThreadDevice()
{
    return GetGfxDeviceOrMain();
}

// The buffers alive now by their live ids; ids count up and are not reused.
std::mutex s_LiveLock;
// Created on first use and not deleted here, so a buffer destroyed late in shutdown can still
// remove itself.
std::unordered_map<uint32_t, ComputeBuffer*>* s_LiveBuffers = nullptr;
uint32_t s_LastLiveID = 0;

uint32_t EnterLiveBuffer(ComputeBuffer* buffer)
{
    std::lock_guard<std::mutex> lock(s_LiveLock);
    if (s_LiveBuffers == nullptr)
        s_LiveBuffers = new std::unordered_map<uint32_t, ComputeBuffer*>();
    // Skips 0 when the counter wraps, because FindLive treats 0 as no buffer.
    if (++s_LastLiveID == 0)
        ++s_LastLiveID;
    (*s_LiveBuffers)[s_LastLiveID] = buffer;
    return s_LastLiveID;
}

void RemoveLiveBuffer(uint32_t liveID)
{
    std::lock_guard<std::mutex> lock(s_LiveLock);
    if (s_LiveBuffers != nullptr)
        s_LiveBuffers->erase(liveID);
}
} // namespace

// The lock covers the map, not the buffer's lifetime, so the caller must make sure the buffer is
// not deleted while using the result.
ComputeBuffer* ComputeBuffer::FindLive(uint32_t liveID)
{
    std::lock_guard<std::mutex> lock(s_LiveLock);
    if (liveID == 0 || s_LiveBuffers == nullptr)
        return nullptr;
    auto found = s_LiveBuffers->find(liveID);
    return found != s_LiveBuffers->end() ? found->second : nullptr;
}

// Returns an empty string when the values are acceptable. A stride of 6 fails because it is not a
// multiple of 4.
String ComputeBuffer::ParameterError(int32_t count, int32_t stride)
{
    if (count <= 0)
        return FormatString("Invalid count %i for Compute Buffer - must be greater than 0.", count);
    if (stride <= 0 || stride > 2048 || stride % 4 != 0)
        return FormatString(
            "Invalid stride %i for Compute Buffer - must be greater than 0, less or equal to 2048 and a multiple of 4.",
            stride);
    // The product is taken in 64 bits because it can overflow 32: 1048576 elements of stride 2048
    // make 2147483648 bytes, one more than allowed.
    if (int64_t(count) * int64_t(stride) > int64_t(INT32_MAX))
        return FormatString("Invalid size for Compute Buffer - %i elements of stride %i exceed 2147483647 bytes.",
                            count, stride);
    return String();
}

// The live id is assigned before the checks, so even a rejected buffer is listed until its
// destructor runs. It then has zero count, stride and buffer id.
ComputeBuffer::ComputeBuffer(int32_t count, int32_t stride, uint32_t type)
    : m_Count(count), m_Stride(stride), m_Type(type), m_LiveID(EnterLiveBuffer(this))
{
    if (const String error = ParameterError(count, stride); !error.Empty())
    {
        ErrorString(error);
        m_Count = 0;
        m_Stride = 0;
        return;
    }
    // The device reports flag combinations it refuses.
    if (GfxDevice* main = MainDevice())
        m_Id = main->AllocateDeviceBufferId();
    // Without a buffer id there is nothing to name the resource by, so creation is skipped and the
    // object stays empty.
    if (GfxDevice* device = ThreadDevice(); device != nullptr && m_Id.m_ID != 0)
        device->CreateComputeBuffer(GetHandle(), count, stride, type);
}

ComputeBuffer::~ComputeBuffer()
{
    // Leaves the live map first, so FindLive cannot hand out a buffer whose device resource is
    // already gone.
    RemoveLiveBuffer(m_LiveID);
    Release();
}

ComputeBufferHandle ComputeBuffer::GetHandle() const
{
    ComputeBufferHandle handle;
    // The handle carries the id number in its pointer field; it is not an address and must not be
    // dereferenced.
    handle.object = reinterpret_cast<void*>(static_cast<intptr_t>(m_Id.m_ID));
    return handle;
}

void ComputeBuffer::Release()
{
    if (m_Id.m_ID == 0)
        return;
    // The resource goes before its id, since the handle is built from m_Id and the id must stay
    // reserved while the resource exists. Clearing m_Id last makes a second Release, such as the
    // destructor's, do nothing.
    if (GfxDevice* device = ThreadDevice())
        device->DestroyComputeBuffer(GetHandle());
    if (GfxDevice* main = MainDevice())
        main->DestroyComputeBufferId(GetHandle());
    m_Id = DeviceBufferId{};
}

// Limits a byte count to the buffer and rounds it down to whole elements. With 10 elements of
// stride 16, a request for 100 bytes gives 96 and one for 200 gives 160.
size_t ComputeBuffer::ClampBytes(size_t bytes) const
{
    if (m_Stride <= 0 || m_Count <= 0)
        return 0;
    const size_t total = size_t(m_Count) * size_t(m_Stride);
    const size_t wanted = bytes < total ? bytes : total;
    return wanted / size_t(m_Stride) * size_t(m_Stride);
}

void ComputeBuffer::SetData(const void* data, size_t bytes)
{
    if (data == nullptr || bytes == 0 || m_Id.m_ID == 0)
        return;
    if (GfxDevice* device = ThreadDevice())
        device->SetComputeBufferData(GetHandle(), data, ClampBytes(bytes));
}

void ComputeBuffer::GetData(void* destination, size_t bytes)
{
    if (destination == nullptr || bytes == 0 || m_Id.m_ID == 0)
        return;
    if (GfxDevice* device = ThreadDevice())
        device->GetComputeBufferData(GetHandle(), destination, ClampBytes(bytes));
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (m_Id.m_ID == 0 || !HasCounter())
        return;
    if (GfxDevice* device = ThreadDevice())
        device->SetComputeBufferCounterValue(GetHandle(), value);
}

// Only the source needs a counter; the destination just has to hold a device buffer.
void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t offset)
{
    if (source == nullptr || destination == nullptr || source->m_Id.m_ID == 0 || destination->m_Id.m_ID == 0 ||
        !source->HasCounter())
        return;
    if (GfxDevice* device = ThreadDevice())
        device->CopyComputeBufferCount(source->GetHandle(), destination->GetHandle(), offset);
}

ComputeBuffer* ComputeBuffer_InitBuffer(int32_t count, int32_t stride, uint32_t type)
{
    // Checked ahead of the constructor so that scripts get an exception instead of a logged error
    // and an empty object.
    if (const String error = ComputeBuffer::ParameterError(count, stride); !error.Empty())
    {
        RaiseArgumentException("%s", error.CStr());
        return nullptr;
    }
    return new ComputeBuffer(count, stride, type);
}

void ComputeBuffer_DestroyBuffer(ComputeBuffer* buffer)
{
    delete buffer;
}

void ComputeBuffer_InternalSetData(ComputeBuffer* buffer, const void* data, size_t bytes)
{
    if (buffer != nullptr)
        buffer->SetData(data, bytes);
}

void ComputeBuffer_InternalGetData(ComputeBuffer* buffer, void* data, size_t bytes)
{
    if (buffer != nullptr)
        buffer->GetData(data, bytes);
}

void* ComputeBuffer_GetNativeBufferPtr(ComputeBuffer* buffer)
{
    if (buffer == nullptr)
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    GfxDevice* device = ThreadDevice();
    return device != nullptr ? device->GetNativeBufferPointer(buffer->GetHandle()) : nullptr;
}

namespace
{
// The index checks of both random-write bindings; false after raising.
bool CheckRandomWriteIndex(int32_t index)
{
    if (index < 0)
    {
        RaiseOutOfRangeException("index must be positive");
        return false;
    }
    // The limit comes from the current device's capabilities; with 8 targets, indices 0 to 7 pass.
    const int targets = GetGraphicsCaps().maxRandomWriteTargets;
    if (index >= targets)
    {
        RaiseOutOfRangeException("index (%d) must be less than the number of random write targets (%d)", index,
                                 targets);
        return false;
    }
    return true;
}
} // namespace

void Graphics_SetRandomWriteTargetBuffer(int32_t index, ComputeBuffer* buffer, bool preserveCounter)
{
    if (!CheckRandomWriteIndex(index))
        return;
    if (buffer == nullptr || buffer->GetBufferId().m_ID == 0)
    {
        RaiseNullReferenceException();
        return;
    }
    // The counter is reset before the buffer is bound; for a buffer without a counter the call has
    // no effect.
    if (!preserveCounter)
        buffer->SetCounterValue(0);
    if (GfxDevice* device = ThreadDevice())
        device->SetRandomWriteTargetBuffer(index, buffer->GetHandle());
}

void Graphics_SetRandomWriteTargetRT(int32_t index, DeviceTextureId texture)
{
    if (!CheckRandomWriteIndex(index))
        return;
    if (GfxDevice* device = ThreadDevice())
        device->SetRandomWriteTargetTexture(index, texture);
}

void Graphics_ClearRandomWriteTargets()
{
    if (GfxDevice* device = ThreadDevice())
        device->ClearRandomWriteTargets();
}

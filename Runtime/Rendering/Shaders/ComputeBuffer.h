#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

// The engine side of a script compute buffer: count elements of stride bytes
// on the device. Every operation checks the handle, which is 0 once released.
class ComputeBuffer
{
public:
    // Buffer kinds that carry a hidden counter.
    static constexpr uint32_t kCounterTypes = 2 | 4;

    // Count and stride that make no buffer (see ParameterError) are logged:
    // the buffer then holds nothing.
    ComputeBuffer(int32_t count, int32_t stride, uint32_t type);
    // Why a buffer of count elements of stride bytes cannot be made; empty
    // when it can (count above 0, stride 4 to 2048 in steps of 4, at most
    // 2,147,483,647 bytes in all).
    static String ParameterError(int32_t count, int32_t stride);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    int32_t GetCount() const { return m_Count; }
    int32_t GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    DeviceBufferId GetBufferId() const { return m_Id; }
    ComputeBufferHandle GetHandle() const;
    bool HasCounter() const { return (m_Type & kCounterTypes) != 0; }
    // An id of this buffer object that is never given to another one (0 is
    // none); records that outlive the buffer find nothing by it.
    uint32_t GetLiveID() const { return m_LiveID; }
    // The live buffer of the id; null once it was destroyed.
    static ComputeBuffer* FindLive(uint32_t liveID);

    // Destroys the device buffer and frees its id; the handle becomes 0.
    void Release();
    // The bytes that move for a request: whole elements of the buffer only.
    size_t ClampBytes(size_t bytes) const;
    void SetData(const void* data, size_t bytes);
    void GetData(void* destination, size_t bytes);
    void SetCounterValue(uint32_t value);
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t offset);

private:
    int32_t m_Count;
    int32_t m_Stride;
    uint32_t m_Type;
    DeviceBufferId m_Id;
    uint32_t m_LiveID;
};

// The script bindings of SorviEngine.ComputeBuffer and the random-write
// bindings of SorviEngine.Graphics.
ComputeBuffer* ComputeBuffer_InitBuffer(int32_t count, int32_t stride, uint32_t type);
void ComputeBuffer_DestroyBuffer(ComputeBuffer* buffer);
void ComputeBuffer_InternalSetData(ComputeBuffer* buffer, const void* data, size_t bytes);
void ComputeBuffer_InternalGetData(ComputeBuffer* buffer, void* data, size_t bytes);
void* ComputeBuffer_GetNativeBufferPtr(ComputeBuffer* buffer);
void Graphics_SetRandomWriteTargetBuffer(int32_t index, ComputeBuffer* buffer, bool preserveCounter);
void Graphics_SetRandomWriteTargetRT(int32_t index, DeviceTextureId texture);
void Graphics_ClearRandomWriteTargets();

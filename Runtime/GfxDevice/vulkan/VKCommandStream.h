#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Memory/GrowableBuffer.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

// The kinds of the records a recorder defers to the submission side.
enum VKStreamRecordKind : uint32_t
{
    kVKRecordExecuteSecondary = 0,
    kVKRecordBeginRenderPass = 1,
    kVKRecordEndRenderPass = 2,
#define VK_HANDLE(value)
#define VK_U32(value)
#define VK_VALUE(value, alignment)
#define VK_ARRAY(values, count, alignment)
#define VK_RECORDER_COMMAND(Name, Parameters, Call, Members) kVKRecord##Name,
#include "Runtime/GfxDevice/vulkan/VKRecorderCommands.def"
    kVKRecordKindCount,
};

// A growable byte stream of records: a 32-bit kind at a 4-byte boundary, then
// its members, each at its own alignment (4 for 32-bit values, 8 for handles,
// pointers and structures holding them). Vulkan structures are copied byte
// for byte.
class VKCommandStream
{
public:
    VKCommandStream();
    ~VKCommandStream();
    VKCommandStream(const VKCommandStream&) = delete;
    VKCommandStream& operator=(const VKCommandStream&) = delete;

    // Storage is kept; only the position goes back.
    void Rewind() { m_Buffer.size = 0; }
    size_t Size() const { return m_Buffer.size; }
    const char* Data() const { return m_Buffer.data; }
    size_t Capacity() const { return m_Buffer.capacity; }

    void WriteKind(VKStreamRecordKind kind) { WriteValue(static_cast<uint32_t>(kind), 4); }
    void WriteU32(uint32_t value) { WriteValue(value, 4); }
    void WriteU64(uint64_t value) { WriteValue(value, 8); }
    template <typename T> void WriteValue(const T& value, size_t alignment)
    {
        WriteBytes(&value, sizeof(T), alignment);
    }
    // count elements; the size is rounded up to the alignment.
    template <typename T> void WriteArray(const T* values, uint32_t count, size_t alignment)
    {
        WriteBytes(values, sizeof(T) * count, alignment);
    }

private:
    void WriteBytes(const void* data, size_t size, size_t alignment);

    GrowableBuffer m_Buffer;
};

// Reads the records of a stream in place, with the writer's alignment rules.
// A read past the end answers null and leaves the reader at the end.
class VKCommandStreamReader
{
public:
    VKCommandStreamReader(const char* data, size_t size) : m_Data(data), m_Size(size) {}

    bool AtEnd() const { return m_Position >= m_Size; }
    const void* Read(size_t size, size_t alignment);
    bool ReadU32(uint32_t& value) { return ReadValue(value, 4); }
    bool ReadU64(uint64_t& value) { return ReadValue(value, 8); }
    template <typename T> bool ReadValue(T& value, size_t alignment)
    {
        const void* p = Read(sizeof(T), alignment);
        if (p == nullptr)
            return false;
        memcpy(&value, p, sizeof(T));
        return true;
    }
    template <typename T> const T* ReadArray(uint32_t count, size_t alignment)
    {
        return static_cast<const T*>(Read(sizeof(T) * count, alignment));
    }

private:
    const char* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Persistence/Serialize/OffsetPtr.h"
#include "Runtime/Foundation/Serialize/SwapEndianBytes.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// Lays a structure and everything its offset pointers reach into one
// growing byte buffer: the root at offset 0, then each pointed-to part after
// the parts written before it, at the buffer's end rounded up to the part's
// alignment (the gap is zero bytes). Values are written one after another
// within a part, so the structures it is used with have no padding of
// their own. With option 0x200 every value and offset is byte-reversed.
class BlobWrite : public TransferBase
{
public:
    // What WriteOffsetPtr reports: where the pointer was written, where its
    // target will start and the buffer length at that moment.
    struct OffsetPtrRecord
    {
        size_t pointerPosition;
        size_t targetOffset;
        size_t bufferLength;
    };
    static constexpr size_t kNoTarget = 0xFFFFF;

    // Target platform -2 lays out 4-byte offsets; 19, 24 and 25 lay out
    // 8-byte offsets, the width OffsetPtr has in memory.
    BlobWrite(DynamicArray<uint8_t>& buffer, uint32_t flags, int targetPlatform);

    static constexpr bool IsBlobWrite() { return true; }
    // 8-byte offset pointers for the target platforms 19, 24 and 25.
    size_t GetOffsetPtrSize() const { return m_Use64BitOffsetPtr ? 8 : 4; }

    // Opens a part of size bytes at the buffer's end rounded up to alignment.
    void Push(size_t size, const void* source, size_t alignment);
    void Pop();
    size_t CurrentPosition() const;
    // Writes an offset pointer at the current position; the next structure
    // transferred starts a new part when it has a target.
    void WriteOffsetPtr(bool hasTarget, OffsetPtrRecord* out, size_t alignment);

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        const bool opensPart = m_NewPart;
        if (opensPart)
            Push(sizeof(T), &data, alignof(T));
        SerializeTraits<T>::Transfer(data, *this);
        if (opensPart)
            Pop();
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)typeName;
        Transfer(data, name, metaFlags);
    }
    template <class T> void TransferBasicData(T& data)
    {
        T value = data;
        if (m_Swap)
            SwapEndianBytes(value);
        WriteBytes(&value, sizeof(T));
    }
    template <class T> void TransferOffsetPtr(OffsetPtr<T>& pointer)
    {
        WriteOffsetPtr(!pointer.IsNull(), nullptr, alignof(T));
        if (!pointer.IsNull())
            Transfer(*pointer.Get(), "data");
    }
    // An offset pointer to count consecutive values (the count is a field of its own).
    template <class T> void TransferOffsetPtrArray(OffsetPtr<T>& pointer, size_t count, size_t alignment = alignof(T))
    {
        const bool hasTarget = count != 0 && !pointer.IsNull();
        WriteOffsetPtr(hasTarget, nullptr, alignment);
        if (!hasTarget)
            return;
        Push(count * sizeof(T), pointer.Get(), alignment);
        for (size_t i = 0; i < count; ++i)
        {
            if constexpr (SerializeTraits<T>::kIsBasicType)
                TransferBasicData(pointer.Get()[i]);
            else
                SerializeTraits<T>::Transfer(pointer.Get()[i], *this);
        }
        Pop();
    }
    // Values are packed as they are written.
    void Align() {}

private:
    struct Part
    {
        size_t offset;
        size_t cursor;
        const void* source;
        size_t size;
    };

    void WriteBytes(const void* bytes, size_t size);

    DynamicArray<uint8_t>& m_Buffer;
    int m_TargetPlatform;
    bool m_NewPart = true;
    bool m_Swap;
    bool m_Use64BitOffsetPtr;
    DynamicArray<Part> m_Parts{kMemTempAlloc};
};

// The target platform whose image matches OffsetPtr's layout in memory.
constexpr int kBlobImageTargetPlatform = 19;

// Deep-copies a structure of offset pointers into one block of the label's
// allocator (16-byte aligned); size receives the block's length. Null when
// the block cannot be had.
template <class T> T* CopyBlob(T& root, MemoryLabel label, size_t& size)
{
    DynamicArray<uint8_t> buffer(kMemDynamicArray);
    BlobWrite blob(buffer, 0, kBlobImageTargetPlatform);
    blob.Transfer(root, "Base");
    size = buffer.Size();
    void* block =
        LabelAlloc(size != 0 ? size : 1, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block != nullptr && size != 0)
        std::memcpy(block, buffer.Data(), size);
    return static_cast<T*>(block);
}

#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/BlobTransfer.h"
#include "Runtime/AnimationData/ControllerBlob.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

// A copy of a blob root and everything it reaches, made in allocator's
// blocks through its stored form (so the copy is laid out as a loaded one).
// size receives the reserved byte size. Null when the copy fails.
template <class Root> Root* CopyBlobRoot(const Root& source, ChainedBlockAllocator& allocator, uint32_t& size)
{
    HeapBlobAllocator scratch(kMemTempAlloc);
    BlobTransferContext writeContext;
    writeContext.allocator = &scratch;
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer write(bytes, 0);
        SetBlobTransferContext(write, &writeContext);
        SerializeTraits<Root>::Transfer(const_cast<Root&>(source), write);
    }
    size = uint32_t(bytes.Size() * kMaxBlobBytesPerStoredByte + kBlobSizeSlack);
    if (!allocator.Reserve(size))
        return nullptr;
    void* memory = allocator.Allocate(sizeof(Root), alignof(Root));
    if (memory == nullptr)
        return nullptr;
    Root* root = new (memory) Root();
    BlobTransferContext readContext;
    readContext.allocator = &allocator;
    BinaryReadTransfer read(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
    SetBlobTransferContext(read, &readContext);
    SerializeTraits<Root>::Transfer(*root, read);
    return !readContext.failed && read.GetPosition() == bytes.Size() ? root : nullptr;
}

#pragma once

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"

// Writes one settings object in the binary form and reads the bytes into
// another. True when the read took exactly what was written.
template <class T> bool BinaryRoundTrip(T& source, T& target)
{
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        source.TransferBinaryWrite(writer);
    }
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
    target.TransferBinaryRead(reader);
    return reader.GetPosition() == bytes.Size();
}

#include "Runtime/Persistence/Serialize/BinaryReadTransfer.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

MemoryReadCursor::MemoryReadCursor(const uint8_t* data, size_t size, const char* sourceName)
    : m_Data(data), m_Size(data != nullptr ? size : 0), m_SourceName(sourceName != nullptr ? sourceName : "none")
{
}

bool MemoryReadCursor::CheckBounds(size_t size)
{
    if (size <= m_Size - m_Position)
        return true;
    if (!m_OutOfBounds)
    {
        m_OutOfBounds = true;
        String message("The file '");
        message += m_SourceName;
        message += "' is corrupted! Remove it and launch sorvi again!\n[Position out of bounds!]";
        ErrorString(message);
    }
    return false;
}

void MemoryReadCursor::Read(void* destination, size_t size)
{
    if (size == 0)
        return;
    if (!CheckBounds(size))
    {
        std::memset(destination, 0, size);
        return;
    }
    std::memcpy(destination, m_Data + m_Position, size);
    m_Position += size;
}

void MemoryReadCursor::Skip(size_t count)
{
    if (CheckBounds(count))
        m_Position += count;
}

void MemoryReadCursor::Align()
{
    Skip((4 - (m_Position & 3)) & 3);
}

namespace
{
template <class Transfer> void ReadPPtr(Transfer& transfer, int32_t& instanceID)
{
    if (transfer.HasOption(kTransferOptionSerializedFile))
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        transfer.TransferBasicData(fileID);
        transfer.TransferBasicData(pathID);
        GetSerializedFileRegistry().InstanceIDFromFileAndLocalID(SerializedObjectIdentifier{fileID, pathID},
                                                                 instanceID);
        return;
    }
    transfer.TransferBasicData(instanceID);
    transfer.GetCursor().Skip(8);
}
} // namespace

template <class Derived, bool kSwap>
void BinaryReadTransferImpl<Derived, kSwap>::TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    ReadPPtr(*this, instanceID);
}

template class BinaryReadTransferImpl<BinaryReadTransfer, false>;
template class BinaryReadTransferImpl<SwappedBinaryReadTransfer, true>;

#include "Runtime/Persistence/Serialize/BinaryWriteTransfer.h"

#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

BinaryWriteTransfer::BinaryWriteTransfer(DynamicArray<uint8_t>& buffer, uint32_t flags)
    : TransferBase(flags), m_Buffer(buffer), m_Start(buffer.Size())
{
    (void)m_Reserved;
}

void BinaryWriteTransfer::Write(const void* source, size_t size)
{
    if (size == 0)
        return;
    const size_t at = m_Buffer.Size();
    m_Buffer.ResizeUninitialized(at + size);
    if (m_Buffer.Size() != at + size)
        return; // out of memory: the buffer keeps what it had
    std::memcpy(m_Buffer.Data() + at, source, size);
}

void BinaryWriteTransfer::Align()
{
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    const size_t padding = (4 - (GetPosition() & 3)) & 3;
    Write(kZeros, padding);
}

void BinaryWriteTransfer::WriteAlignedBytes(size_t size, const void* source)
{
    Write(source, size);
    Align();
}

void BinaryWriteTransfer::WriteCountedBytes(const char* bytes, size_t count)
{
    WriteInt(static_cast<int32_t>(count));
    Write(bytes, count);
}

void BinaryWriteTransfer::TransferString(InternedString& text)
{
    const char* characters = text.CStr() != nullptr ? text.CStr() : "";
    WriteCountedBytes(characters, std::strlen(characters));
}

void BinaryWriteTransfer::TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    if (HasOption(kTransferOptionSerializedFile))
    {
        SerializedObjectIdentifier reference;
        int32_t fileID = 0;
        int64_t pathID = 0;
        if (instanceID != 0 &&
            GetSerializedFileRegistry().InstanceIDToSerializedObjectIdentifier(instanceID, reference))
        {
            fileID = reference.serializedFileIndex;
            pathID = reference.localIdentifierInFile;
        }
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        return;
    }
    int64_t zero = 0;
    TransferBasicData(instanceID);
    TransferBasicData(zero);
}

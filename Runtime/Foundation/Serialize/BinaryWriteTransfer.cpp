#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"

#include "Runtime/Foundation/Serialize/PersistentReference.h"

BinaryWriteTransfer::BinaryWriteTransfer(DynamicArray<uint8_t>& buffer, uint32_t flags) : TransferBase(flags)
{
    (void)m_Reserved;
    m_OwnedCache.emplace(buffer);
    m_Cache.Init(*m_OwnedCache);
}

BinaryWriteTransfer::~BinaryWriteTransfer()
{
    if (m_OwnedCache && m_Cache.IsActive())
        m_Cache.Complete();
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
        int32_t fileID = 0;
        int64_t pathID = 0;
        StoredReferenceFromInstanceID(instanceID, fileID, pathID);
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        return;
    }
    int64_t zero = 0;
    TransferBasicData(instanceID);
    TransferBasicData(zero);
}

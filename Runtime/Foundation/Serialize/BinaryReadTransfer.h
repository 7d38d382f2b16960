#pragma once

#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Serialize/BlockCacheReader.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/PersistentReference.h"
#include "Runtime/Foundation/Serialize/SwapEndianBytes.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// Reads an object's fields in declaration order from a stream laid out as
// BinaryWriteTransfer writes it: no names, types or versions. The swapped
// form (SwappedBinaryReadTransfer, reached through the object's
// TransferBinaryReadSwapped) reverses every multi-byte value of a big-endian
// stream. The caller starts the cursor (GetCachedReader().InitRead) and
// compares its end position with the data size afterwards. Every count read
// from the stream is checked against the bytes that remain before anything
// is sized from it: a count that cannot fit reads as 0 with the corruption
// message.
template <class Derived, bool kSwap> class BinaryReadTransferImpl : public TransferBase
{
public:
    explicit BinaryReadTransferImpl(uint32_t flags = 0, MemoryLabel label = kMemSerialization)
        : TransferBase(flags | (kSwap ? kTransferOptionSwapEndian : 0u)), m_Label(label)
    {
    }
    // Reads bytes in memory from their start (a source named "none").
    BinaryReadTransferImpl(const uint8_t* data, size_t size, uint32_t flags, MemoryLabel label)
        : BinaryReadTransferImpl(flags, label)
    {
        m_MemorySource.SetSingleBlock(data, size);
        m_Cache.InitRead(m_MemorySource, 0, m_MemorySource.GetDataLength());
    }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsSwapped() { return kSwap; }
    // Label for what reading allocates.
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    void SetMemoryLabel(MemoryLabel label) { m_Label = label; }
    BlockCacheReader& GetCachedReader() { return m_Cache; }
    uint64_t GetPosition() const { return m_Cache.GetPosition(); }

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        SerializeTraits<T>::Transfer(data, Self());
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)typeName;
        Transfer(data, name, metaFlags);
    }

    template <class T> void TransferBasicData(T& data) { m_Cache.ReadStoredValue(data, kSwap); }
    int32_t ReadInt()
    {
        int32_t value = 0;
        TransferBasicData(value);
        return value;
    }

    template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        using Element = typename Container::value_type;
        constexpr bool kPlain = SerializeTraits<Element>::kIsBasicType;
        const size_t count = ReadCount(kPlain ? sizeof(Element) : 1);
        if (!data.Resize(count))
        {
            data.Clear();
            return;
        }
        if constexpr (kPlain)
        {
            ReadBytes(data.Data(), count * sizeof(Element));
            if constexpr (kSwap && sizeof(Element) > 1)
                for (Element& element : data)
                    SwapEndianBytes(element);
            if constexpr (std::is_same_v<Element, bool>)
                NormalizeBools(data.Data(), count);
        }
        else
        {
            for (Element& element : data)
                SerializeTraits<Element>::Transfer(element, Self());
        }
    }

    // The length, then the characters; the traits align after.
    void TransferString(String& text)
    {
        const size_t length = ReadCount(1);
        if (!text.Resize(length))
            text.Clear();
        else if (length != 0)
            m_Cache.ReadDirect(text.GetMutableData(), length);
    }
    // Straight from the block when the characters lie in it; the text ends
    // at a NUL among them, as it would read through a string.
    void TransferString(InternedString& text)
    {
        const size_t length = ReadCount(1);
        const char* bytes = length == 0 ? "" : reinterpret_cast<const char*>(m_Cache.TakeInBlock(length));
        if (bytes == nullptr)
        {
            String read(m_Label);
            if (!read.Resize(length))
                read.Clear();
            else
                m_Cache.ReadDirect(read.GetMutableData(), length);
            if (text.CStr() == nullptr || std::strcmp(text.CStr(), read.CStr()) != 0)
                text.Assign(read.CStr(), m_Label);
            return;
        }
        const void* nul = std::memchr(bytes, 0, length);
        const size_t used = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : length;
        if (!text.Equals(bytes, used))
            text.Assign(bytes, used, m_Label);
    }

    // With option 1 the (file id, path id) pair is mapped through the
    // serialized-file registry; otherwise the instance id as it stands,
    // followed by 8 bytes that are skipped.
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)metaFlags;
        if (HasOption(kTransferOptionSerializedFile))
        {
            int32_t fileID = 0;
            int64_t pathID = 0;
            TransferBasicData(fileID);
            TransferBasicData(pathID);
            instanceID = InstanceIDFromStoredReference(fileID, pathID);
            return;
        }
        TransferBasicData(instanceID);
        m_Cache.Skip(8);
    }

    // The byte count of a raw block (checked against what remains).
    void TransferTypelessData(uint32_t& size, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        size = static_cast<uint32_t>(ReadCount(1));
    }
    void TransferTypelessDataBytes(uint32_t size, void* data) { ReadTypelessData(size, data); }
    // The bytes of a raw block, or skips them without a destination; then aligns.
    void ReadTypelessData(size_t size, void* destination)
    {
        if (size == 0)
            return;
        if (destination != nullptr)
            m_Cache.ReadDirect(destination, size);
        else
            m_Cache.Skip(size);
        Align();
    }

    void ReadBytes(void* destination, size_t size)
    {
        if (destination != nullptr && size != 0)
            m_Cache.ReadDirect(destination, size);
    }
    void Align() { m_Cache.Align(); }

    // True when count elements of at least elementSize bytes can still follow;
    // otherwise logs the corruption message.
    bool CheckCount(uint64_t count, size_t elementSize)
    {
        const uint64_t remaining = m_Cache.GetRemaining();
        if (elementSize != 0 && count > remaining / elementSize)
        {
            m_Cache.CheckBounds(m_Cache.GetPosition(), remaining + 1);
            return false;
        }
        return true;
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    // A 32-bit element count; negative or more than the rest can hold is 0.
    size_t ReadCount(size_t minimumElementSize)
    {
        const int32_t stored = ReadInt();
        if (stored <= 0)
        {
            if (stored < 0)
                CheckCount(uint64_t(-1), 1);
            return 0;
        }
        return CheckCount(uint64_t(stored), minimumElementSize) ? static_cast<size_t>(stored) : 0;
    }

    BlockArrayCacheReader m_MemorySource;
    MemoryLabel m_Label;
    BlockCacheReader m_Cache;
};

class BinaryReadTransfer : public BinaryReadTransferImpl<BinaryReadTransfer, false>
{
public:
    using BinaryReadTransferImpl::BinaryReadTransferImpl;
};

class SwappedBinaryReadTransfer : public BinaryReadTransferImpl<SwappedBinaryReadTransfer, true>
{
public:
    using BinaryReadTransferImpl::BinaryReadTransferImpl;
};

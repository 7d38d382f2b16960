#pragma once

#include <cstring>
#include <optional>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Serialize/BlockCacheWriter.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// Writes an object's fields in declaration order: no names, types or
// versions, little-endian, the running program's layout. The caller starts
// the cursor on a block sink (GetCachedWriter().Init) and completes it.
class BinaryWriteTransfer : public TransferBase
{
public:
    explicit BinaryWriteTransfer(uint32_t flags = 0) : TransferBase(flags) {}
    // Writes the array from its start through a memory cache writer that is
    // completed when the transfer is destroyed (or by Complete).
    BinaryWriteTransfer(DynamicArray<uint8_t>& buffer, uint32_t flags);
    ~BinaryWriteTransfer();
    BinaryWriteTransfer(const BinaryWriteTransfer&) = delete;
    BinaryWriteTransfer& operator=(const BinaryWriteTransfer&) = delete;

    static constexpr bool IsWriting() { return true; }
    BlockCacheWriter& GetCachedWriter() { return m_Cache; }
    // Completes the writer at the position reached.
    bool Complete() { return m_Cache.Complete(); }

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)typeName;
        Transfer(data, name, metaFlags);
    }

    template <class T> void TransferBasicData(T& data) { m_Cache.WriteValue(data); }
    void WriteInt(int32_t value) { m_Cache.WriteValue(value); }

    template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        using Element = typename Container::value_type;
        WriteInt(static_cast<int32_t>(data.Size()));
        if constexpr (SerializeTraits<Element>::kIsBasicType)
            Write(data.Data(), data.Size() * sizeof(Element));
        else
            for (Element& element : data)
                SerializeTraits<Element>::Transfer(element, *this);
    }
    // Each string as its length and bytes, aligned after each one.
    template <class StringContainer> void WriteStringVector(const StringContainer& strings)
    {
        WriteInt(static_cast<int32_t>(strings.size()));
        for (const String& text : strings)
        {
            WriteInt(static_cast<int32_t>(text.Length()));
            Write(text.CStr(), text.Length());
            Align();
        }
    }
    // 32-bit values one after another, no padding.
    void WriteIntVector(const DynamicArray<int32_t>& values)
    {
        WriteInt(static_cast<int32_t>(values.Size()));
        Write(values.Data(), values.Size() * sizeof(int32_t));
    }

    // The length, then the characters; the traits align after.
    void TransferString(String& text) { WriteCountedBytes(text.CStr(), text.Length()); }
    void TransferString(InternedString& text);
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    void TransferTypelessData(uint32_t& size, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        WriteInt(static_cast<int32_t>(size));
    }
    void TransferTypelessDataBytes(uint32_t size, const void* data) { WriteAlignedBytes(size, data); }

    // The bytes, then zero padding to the next multiple of 4.
    void WriteAlignedBytes(size_t size, const void* source)
    {
        Write(source, size);
        Align();
    }
    void Write(const void* source, size_t size)
    {
        if (size != 0)
            m_Cache.Write(source, size);
    }
    void Align() { m_Cache.Align(); }

    size_t GetPosition() const { return m_Cache.Position(); }

private:
    void WriteCountedBytes(const char* bytes, size_t count)
    {
        WriteInt(static_cast<int32_t>(count));
        Write(bytes, count);
    }

    std::optional<MemoryCacheWriter> m_OwnedCache;
    BlockCacheWriter m_Cache;
    int m_TargetPlatform = -2;
    int m_Reserved = 0;
};

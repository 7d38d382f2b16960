#pragma once

#include <cstring>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Persistence/Serialize/TransferProtocol.h"

// Bounds-checked read cursor over bytes in memory. A read that would leave the
// data logs the corruption message once, yields zeros and leaves the cursor
// where it was; later reads past the data stay quiet and read zeros.
class MemoryReadCursor
{
public:
    MemoryReadCursor(const uint8_t* data, size_t size, const char* sourceName);

    void Read(void* destination, size_t size);
    void Skip(size_t count);
    void Align();
    size_t GetPosition() const { return m_Position; }
    size_t GetSize() const { return m_Size; }
    size_t Remaining() const { return m_Size - m_Position; }
    bool IsOutOfBounds() const { return m_OutOfBounds; }

private:
    bool CheckBounds(size_t size);

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    const char* m_SourceName;
    bool m_OutOfBounds = false;
};

// Reads an object's fields in declaration order from bytes written by
// BinaryWriteTransfer. The swapped form (SwappedBinaryReadTransfer) reverses the
// bytes of every multi-byte value and is reached through the object's
// TransferBinaryReadSwapped.
template <class Derived, bool kSwap> class BinaryReadTransferImpl : public TransferBase
{
public:
    BinaryReadTransferImpl(const uint8_t* data, size_t size, uint32_t flags, MemoryLabel label,
                           const char* sourceName = "none")
        : TransferBase(flags | (kSwap ? kTransferOptionSwapEndian : 0u)), m_Label(label),
          m_Cursor(data, size, sourceName)
    {
    }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsSwapped() { return kSwap; }
    // Label for what reading allocates.
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    MemoryReadCursor& GetCursor() { return m_Cursor; }
    size_t GetPosition() const { return m_Cursor.GetPosition(); }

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

    template <class T> void TransferBasicData(T& data)
    {
        m_Cursor.Read(&data, sizeof(T));
        if constexpr (kSwap && sizeof(T) > 1)
            SwapBytes(&data, sizeof(T));
    }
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
        const size_t count = ReadCount(SerializeTraits<Element>::kIsBasicType ? sizeof(Element) : 1);
        if (!data.Resize(count))
            return;
        if constexpr (SerializeTraits<Element>::kIsBasicType)
        {
            m_Cursor.Read(data.Data(), count * sizeof(Element));
            if constexpr (kSwap && sizeof(Element) > 1)
                for (Element& element : data)
                    SwapBytes(&element, sizeof(Element));
        }
        else
        {
            for (Element& element : data)
                SerializeTraits<Element>::Transfer(element, Self());
        }
    }

    void TransferString(String& text)
    {
        const size_t length = ReadCount(1);
        text.Resize(length);
        if (length != 0)
            m_Cursor.Read(text.GetMutableData(), length);
    }
    void TransferString(InternedString& text)
    {
        String temporary(m_Label);
        TransferString(temporary);
        if (text.CStr() == nullptr || std::strcmp(text.CStr(), temporary.CStr()) != 0)
            text.Assign(temporary.CStr(), m_Label);
    }

    // Persistent pointer: (file id, path id) mapped through the serialized-file
    // registry for file data, else the raw instance id and 8 skipped bytes.
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    void ReadBytes(void* destination, size_t size)
    {
        if (destination != nullptr && size != 0)
            m_Cursor.Read(destination, size);
    }
    void Align() { m_Cursor.Align(); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    static void SwapBytes(void* value, size_t size)
    {
        uint8_t* bytes = static_cast<uint8_t*>(value);
        for (size_t i = 0; i < size / 2; ++i)
        {
            const uint8_t t = bytes[i];
            bytes[i] = bytes[size - 1 - i];
            bytes[size - 1 - i] = t;
        }
    }
    // An element count; a count the remaining data cannot hold (at the given
    // minimum bytes per element) is corrupt and reads as 0.
    size_t ReadCount(size_t minimumElementSize)
    {
        const int32_t stored = ReadInt();
        if (stored <= 0)
            return 0;
        const size_t count = static_cast<size_t>(stored);
        if (count > m_Cursor.Remaining() / minimumElementSize)
        {
            m_Cursor.Skip(m_Cursor.Remaining() + 1); // reports the corruption once
            return 0;
        }
        return count;
    }

    MemoryLabel m_Label;
    MemoryReadCursor m_Cursor;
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

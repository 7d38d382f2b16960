#pragma once

#include <cstring>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Persistence/Serialize/TransferProtocol.h"

// Writes an object's fields in declaration order into a byte array: no names,
// types or versions, little-endian, the running program's layout.
class BinaryWriteTransfer : public TransferBase
{
public:
    // Appends to the array from its current end.
    BinaryWriteTransfer(DynamicArray<uint8_t>& buffer, uint32_t flags);

    static constexpr bool IsWriting() { return true; }
    // Callers in this program pass -2.
    int GetTargetPlatform() const { return m_TargetPlatform; }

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

    template <class T> void TransferBasicData(T& data) { Write(&data, sizeof(T)); }
    void WriteInt(int32_t value) { Write(&value, sizeof(value)); }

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

    void TransferString(String& text) { WriteCountedBytes(text.CStr(), text.Length()); }
    void TransferString(InternedString& text);
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    // The bytes, then zero padding to the next multiple of 4.
    void WriteAlignedBytes(size_t size, const void* source);
    void Write(const void* source, size_t size);
    void Align();

    // Bytes written since construction.
    size_t GetPosition() const { return m_Buffer.Size() - m_Start; }

private:
    void WriteCountedBytes(const char* bytes, size_t count);

    DynamicArray<uint8_t>& m_Buffer;
    size_t m_Start;
    int m_TargetPlatform = -2;
    int m_Reserved = 0;
};

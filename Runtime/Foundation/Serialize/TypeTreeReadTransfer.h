#pragma once

#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Serialize/BlockCacheReader.h"
#include "Runtime/Foundation/Serialize/SwapEndianBytes.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeConversions.h"

class OldFieldNameTable;

// Reads an object whose stored layout (the old tree the file stores with it)
// differs from the running class's layout. The class asks for its fields by
// name and type; each is found among the stored fields (through the tables
// of old field names when it was renamed), its data located without reading
// what lies before it, and then read directly, converted from its stored
// type, or reported absent so that the field keeps its value. Positions
// outside the object's data make the object corrupt: its remaining fields
// are reported absent.
class TypeTreeReadTransfer : public TransferBase
{
public:
    // BeginTransfer results.
    enum
    {
        kNotFound = 0,
        kMatchesType = 1,
        // Same type, fixed size without alignment: readable in one piece.
        kFastPathMatchesType = 2,
        kNeedsConversion = -1,
    };

    TypeTreeReadTransfer();

    // The stored tree and where the object's data lies; the caller then starts
    // the cursor: GetCachedReader().InitRead (cache, basePosition, dataSize).
    void SetupReadTypeTree(const TypeTreeCursor& oldRoot, uint64_t basePosition, uint64_t dataSize, uint32_t flags,
                           MemoryLabel label);
    BlockCacheReader& GetCachedReader() { return m_Cache; }
    // A per-transfer table of old field names, searched before the global one.
    void SetOldFieldNameTable(const OldFieldNameTable* table) { m_OldFieldNames = table; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsTypeTreeRead() { return true; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    // Set when a position left the object's data or a stored count could not fit.
    bool IsCorrupt() const { return m_Corrupt || m_Cache.IsOutOfBounds(); }
    // The last field looked up was read to its end.
    bool DidReadLastField() const { return m_DidReadLastField; }

    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, bool compound);
    void EndTransfer();
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)metaFlags;
        ConversionFunction converter = nullptr;
        const int result = BeginTransfer(name, typeName, &converter, SerializeTraits<T>::kIsCompound);
        if (result == kNotFound)
            return;
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }

    // A value at the current field's position (byte-reversed for big-endian data).
    template <class T> void ReadStoredValue(T& data)
    {
        if (m_Stack.Empty())
            return;
        m_Cache.Seek(m_Stack.Back().position);
        m_Cache.ReadStoredValue(data, HasOption(kTransferOptionSwapEndian));
    }
    template <class T> void TransferBasicData(T& data) { ReadStoredValue(data); }

    template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        int32_t size = 0;
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        if (!data.Resize(static_cast<size_t>(size)))
        {
            data.Clear();
            EndArrayTransfer();
            return;
        }
        if (size != 0)
            ReadElements(data.Data(), static_cast<size_t>(size));
        EndArrayTransfer();
    }

    void TransferString(String& text);
    void TransferString(InternedString& text);
    // Reads m_FileID and m_PathID; with option 1 the pair is mapped through
    // the serialized-file registry, otherwise the file id is the instance id.
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    void TransferTypelessData(uint32_t& size, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)metaFlags;
        ReadTypelessDataSize(size, name);
    }
    // Reads the bytes at the cursor, which the size left just after the count.
    void TransferTypelessDataBytes(uint32_t size, void* data)
    {
        if (size != 0 && data != nullptr)
            m_Cache.ReadDirect(data, size);
    }
    // The byte count of a raw block (0 when absent); the bytes follow at the cursor.
    void ReadTypelessDataSize(uint32_t& size, const char* name);

    // Positions come from the stored tree: there is nothing to align.
    void Align() {}

    // Versions, on the current field.
    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsVersion(int version) const;
    bool IsVersionAtMost(int version) const;
    // Replaces the requested type name of the current field (old-field-name
    // lookups below it use the new name).
    void SetCurrentTypeName(const char* typeName);

    // Places the innermost array being read at element index, so that the
    // next "data" looked up is that element.
    void SetArrayElementIndex(int32_t index)
    {
        if (!m_Arrays.Empty())
            m_Arrays.Back().elementCounter = index;
    }

    const TypeTreeCursor* GetCurrentNode() const { return m_Stack.Empty() ? nullptr : &m_Stack.Back().node; }
    uint64_t GetCurrentPosition() const { return m_Stack.Empty() ? 0 : m_Stack.Back().position; }

private:
    struct StackEntry
    {
        TypeTreeCursor node;
        const char* requestedType;
        uint64_t position;
        int32_t version;
        TypeTreeCursor child;
        uint64_t childPosition;
    };
    struct ArrayState
    {
        int32_t elementCounter;
        uint64_t cachedPosition;
        int32_t cachedIndex;
    };

    template <class Element> void ReadElements(Element* elements, size_t count)
    {
        constexpr bool kPlain = SerializeTraits<Element>::kIsBasicType;
        // Plain values probe with the compound flag clear, so that a changed
        // element type is converted element by element.
        const int probe = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), nullptr, !kPlain);
        m_Arrays.Back().elementCounter = 0;
        if (probe == kFastPathMatchesType)
        {
            const uint64_t first = m_Stack.Back().position;
            const uint64_t stride = static_cast<uint64_t>(m_Stack.Back().node.GetNode().byteSize);
            bool done = false;
            if constexpr (kPlain)
            {
                if (stride == sizeof(Element))
                {
                    ReadPlainElements(elements, count, first);
                    done = true;
                }
            }
            for (size_t i = 0; !done && i < count && !IsCorrupt(); ++i)
            {
                PlaceAtElement(first + i * stride);
                SerializeTraits<Element>::Transfer(elements[i], *this);
                ++m_Arrays.Back().elementCounter;
            }
            EndTransfer();
            return;
        }
        if (probe != kNotFound)
            EndTransfer();
        if (probe == kNotFound)
            return;
        for (size_t i = 0; i < count && !IsCorrupt(); ++i)
            Transfer(elements[i], "data");
    }
    template <class Element> void ReadPlainElements(Element* elements, size_t count, uint64_t first)
    {
        m_Cache.Seek(first);
        m_Cache.ReadDirect(elements, count * sizeof(Element));
        if (HasOption(kTransferOptionSwapEndian))
            for (size_t i = 0; i < count; ++i)
                SwapEndianBytes(elements[i]);
        if constexpr (std::is_same_v<Element, bool>)
            NormalizeBools(elements, count);
    }
    void PlaceAtElement(uint64_t position);

    bool MatchesName(const char* storedName, const char* requestedName, const char* parentType) const;
    // Advances position past the node's data; false (corrupt) when it leaves the data.
    bool SkipNode(const TypeTreeCursor& node, uint64_t& position);
    bool ReadStoredCount(uint64_t position, int32_t& count);
    void MarkCorrupt(uint64_t position);
    uint64_t DataEnd() const { return m_BasePosition + m_DataSize; }
    void Push(const TypeTreeCursor& node, uint64_t position, const char* requestedType);

    MemoryLabel m_Label = kMemSerialization;
    BlockCacheReader m_Cache;
    uint64_t m_BasePosition = 0;
    uint64_t m_DataSize = 0;
    TypeTreeCursor m_OldRoot;
    DynamicArray<StackEntry> m_Stack;
    DynamicArray<ArrayState> m_Arrays;
    bool m_DidReadLastField = false;
    bool m_Corrupt = false;
    const OldFieldNameTable* m_OldFieldNames = nullptr;
};

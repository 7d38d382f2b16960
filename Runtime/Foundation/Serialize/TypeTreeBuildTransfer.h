#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"

class String;
class InternedString;

// Describes an object's fields in a type tree without moving any data: one
// node per field visited, in visit order, with its type name, field name,
// byte size, version and meta flags, and where known the field's offset in
// the object's memory (or, with bit 31, in its attached script data).
class TypeTreeBuildTransfer : public TransferBase
{
public:
    // objectData/objectSize: the object's memory, for the byte offsets.
    TypeTreeBuildTransfer(TypeTree& tree, uint32_t flags, const void* objectData = nullptr, size_t objectSize = 0);
    // The attached script instance's data range, for offsets of script fields.
    void SetScriptData(const void* data, size_t size);

    static constexpr bool IsTypeTreeBuild() { return true; }

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    // A leaf: its byte size is the value's size.
    template <class T> void TransferBasicData(T& data)
    {
        (void)data;
        SetCurrentByteSize(static_cast<int32_t>(sizeof(T)));
        m_ByteCount += sizeof(T);
    }

    template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        (void)data;
        using Element = typename Container::value_type;
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    void TransferString(String& text);
    void TransferString(InternedString& text);
    // "PPtr<...>" holding m_FileID ("int") and m_PathID ("SInt64"), both meta flag 1.
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    // A "TypelessData" array of "UInt8", aligned after.
    void TransferTypelessData(uint32_t& size, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void TransferTypelessDataBytes(uint32_t size, const void* data)
    {
        (void)size;
        (void)data;
    }

    // Adds a node under the current one (the root when there is none) and makes it current.
    void BeginTransfer(const char* name, const char* typeName, const void* fieldAddress, TransferMetaFlags metaFlags);
    // Closes the current node and adds its size to its parent's.
    void EndTransfer();
    // A node marked as an array with its "size" child; the caller transfers
    // the element as "data" and then calls EndArrayTransfer.
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, TransferMetaFlags metaFlags);
    void EndArrayTransfer();
    // Marks the last child of the current node to align after it.
    void Align();
    void SetVersion(int version);
    void SetCurrentByteSize(int32_t size);

    TypeTree& GetTree() { return m_Tree; }
    const TypeTreeCursor& GetCurrentNode() const { return m_Current; }

private:
    TypeTreeNode* CurrentNode();

    TypeTree& m_Tree;
    TypeTreeCursor m_Current;
    const uint8_t* m_ObjectData;
    size_t m_ObjectSize;
    const uint8_t* m_ScriptData = nullptr;
    size_t m_ScriptDataSize = 0;
    int32_t m_NextIndex = 0;
    size_t m_ByteCount = 0;
    // Set once the root was given, so a second top-level node is refused.
    bool m_RootDone = false;
};

#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Persistence/Serialize/TransferProtocol.h"
#include "Runtime/Persistence/Serialize/TypeTree.h"

class String;
class InternedString;

// Describes an object's fields in a type tree: one node per field visited, in
// visit order, with its type name, field name, byte size, version and flags.
class TypeTreeBuildTransfer : public TransferBase
{
public:
    // objectData/objectSize: the object's memory, for the byte offsets.
    TypeTreeBuildTransfer(TypeTree& tree, uint32_t flags, const void* objectData = nullptr, size_t objectSize = 0);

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

    template <class T> void TransferBasicData(T& data)
    {
        (void)data;
        SetCurrentByteSize(static_cast<int32_t>(sizeof(T)));
    }

    template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        using Element = typename Container::value_type;
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
        (void)data;
    }

    void TransferString(String& text);
    void TransferString(InternedString& text);
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    // Adds a node under the current one and makes it current.
    void BeginTransfer(const char* name, const char* typeName, const void* fieldAddress, TransferMetaFlags metaFlags);
    // Closes the current node: its byte size is the sum of its children's, -1
    // when any child varies in size.
    void EndTransfer();
    // An "Array" node (is-array) with its "size" child; the caller transfers
    // the element as "data".
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, TransferMetaFlags metaFlags);
    void EndArrayTransfer();
    // Marks the last child of the current node to align after it.
    void Align();
    void SetVersion(int version);

    TypeTree& GetTree() { return m_Tree; }

private:
    void SetCurrentByteSize(int32_t size);

    TypeTree& m_Tree;
    // Node indices of the open nodes, innermost last.
    DynamicArray<int32_t> m_Stack{kMemTypeTree};
    int32_t m_NextIndex = 0;
    const uint8_t* m_ObjectData;
    size_t m_ObjectSize;
    bool m_RootOpened = false;
};

#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

// One node of a type tree (24 bytes, the same in memory and in stored blobs).
struct TypeTreeNode
{
    int16_t version = 1;
    uint8_t depth = 0;
    uint8_t isArray = 0;
    uint32_t typeNameRef = 0;
    uint32_t fieldNameRef = 0;
    int32_t byteSize = -1;
    int32_t index = -1;
    uint32_t metaFlags = 0;
};
static_assert(sizeof(TypeTreeNode) == 24, "type tree nodes are stored as 24 bytes");

class TypeTree;

// A (tree, node index) pair; a cursor without a tree is empty.
class TypeTreeCursor
{
public:
    TypeTreeCursor() = default;
    TypeTreeCursor(const TypeTree* tree, int32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsEmpty() const { return m_Tree == nullptr; }
    int32_t GetIndex() const { return m_Index; }
    const TypeTree* GetTree() const { return m_Tree; }
    const TypeTreeNode& GetNode() const;
    const char* TypeName() const;
    const char* FieldName() const;

    TypeTreeCursor FirstChild() const;
    TypeTreeCursor NextSibling() const;
    TypeTreeCursor Parent() const;
    TypeTreeCursor LastSibling() const;
    int ChildCount() const;

    bool operator==(const TypeTreeCursor& other) const { return m_Tree == other.m_Tree && m_Index == other.m_Index; }

private:
    const TypeTree* m_Tree = nullptr;
    int32_t m_Index = 0;
};

// The serialized layout of one class: nodes in depth-first pre-order, the
// tree's own names, and the in-object byte offset of each node.
class TypeTree
{
public:
    // Bit 31 of a name reference: an offset into the common-string block.
    static constexpr uint32_t kCommonStringBit = 0x80000000u;
    // Limits of the recursive stored form.
    static constexpr int kMaxRecursiveNesting = 50;
    static constexpr uint32_t kMaxRecursiveChildren = 5000;
    // Bytes in front of the nodes of a blob: node count and string size.
    static constexpr size_t kBlobHeaderSize = 8;

    explicit TypeTree(MemoryLabel label = kMemTypeTree);

    // The root node; empty for a tree without nodes (an empty stored blob).
    TypeTreeCursor Root() const { return m_Nodes.Empty() ? TypeTreeCursor() : TypeTreeCursor(this, 0); }
    TypeTreeCursor AddChild(const TypeTreeCursor& parent);
    void SetTypeName(const TypeTreeCursor& cursor, const char* text);
    void SetFieldName(const TypeTreeCursor& cursor, const char* text);
    uint32_t InternName(const char* text);
    // The referenced text; "" for a reference outside both string stores.
    const char* GetName(uint32_t reference) const;

    void SetByteOffset(int32_t nodeIndex, int32_t value);
    int32_t GetByteOffset(int32_t nodeIndex) const;

    TypeTreeNode& GetNode(int32_t index) { return m_Nodes[static_cast<size_t>(index)]; }
    const TypeTreeNode& GetNode(int32_t index) const { return m_Nodes[static_cast<size_t>(index)]; }
    size_t GetNodeCount() const { return m_Nodes.Size(); }

    // Empty when any part of the dotted path is missing.
    static TypeTreeCursor FindByPath(const TypeTreeCursor& cursor, const char* path);
    static bool Equal(const TypeTreeCursor& a, const TypeTreeCursor& b);

    // Back to a fresh tree holding only the root node.
    void Reset();
    void Swap(TypeTree& other);

    // Stored forms. Serialized files of format version 10 and of versions
    // above 11 store blobs; the others store the recursive form.
    static bool IsBlobFormat(int formatVersion) { return formatVersion == 10 || formatVersion > 11; }
    // Both advance position past what they read and never read at or beyond
    // end; swap means the data is big-endian. On failure the tree is left as
    // it was.
    bool ReadBlob(const uint8_t*& position, const uint8_t* end, bool swap);
    bool Read(const uint8_t*& position, const uint8_t* end, int formatVersion, bool swap);
    // Appends the stored form to out (our writer of test data uses these).
    void WriteBlob(DynamicArray<uint8_t>& out, bool swap) const;
    void Write(DynamicArray<uint8_t>& out, int formatVersion, bool swap) const;

private:
    DynamicArray<TypeTreeNode> m_Nodes;
    DynamicArray<char> m_Strings;
    DynamicArray<int32_t> m_ByteOffsets;
    // The own names' offsets by hash (open addressing, a power of two of
    // slots), over the first m_IndexedBytes bytes of m_Strings: interning a
    // tree's names stays linear in their count.
    DynamicArray<uint32_t> m_NameSlots;
    size_t m_IndexedBytes = 0;
    size_t m_IndexedNames = 0;

    uint32_t FindOwnName(const char* text, uint32_t hash) const;
    bool AddOwnName(uint32_t offset, uint32_t hash);
    bool IndexOwnNames();
};

/*
 * Builds a type tree by walking an object's transfer calls without storing any field values.
 * BeginTransfer opens a node and pushes its index, nested transfers add children below the top of
 * the stack, and EndTransfer pops it and totals the children's sizes. Begin and end calls must
 * therefore pair up. Arrays and strings are described by one sample element, whatever they hold.
 */
#include "Runtime/Persistence/Serialize/TypeTreeBuildTransfer.h"

#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Foundation/Strings/String.h"

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, uint32_t flags, const void* objectData, size_t objectSize)
    : TransferBase(flags), m_Tree(tree), m_ObjectData(static_cast<const uint8_t*>(objectData)), m_ObjectSize(objectSize)
{
}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, const void* fieldAddress,
                                          TransferMetaFlags metaFlags)
{
    TypeTreeCursor cursor;
    if (!m_RootOpened)
    {
        // The tree already has its root node, so the first transfer fills that one instead of
        // adding a child.
        m_RootOpened = true;
        cursor = m_Tree.Root();
    }
    else if (m_Stack.Empty())
    {
        // Nothing is pushed here, so the nested and closing calls that follow also find an empty
        // stack and do nothing.
        return; // a second top-level node has no place in a tree
    }
    else
    {
        cursor = m_Tree.AddChild(TypeTreeCursor(&m_Tree, m_Stack.Back()));
    }
    m_Tree.SetTypeName(cursor, typeName);
    m_Tree.SetFieldName(cursor, name);
    TypeTreeNode& node = m_Tree.GetNode(cursor.GetIndex());
    node.metaFlags = metaFlags;
    node.byteSize = 0;
    const bool filtered = HasOption(kTransferOptionFilterIndices) && (metaFlags & kTransferMetaNoIndexWhenFiltered);
    // Filtered nodes get -1 and use up no number, so an index can be lower than the node's
    // position in the tree.
    node.index = filtered ? -1 : m_NextIndex++;

    const uint8_t* address = static_cast<const uint8_t*>(fieldAddress);
    // Fields outside the object's memory, such as the temporaries used for array sizes and
    // elements, get no offset. For an object at 0x1000, a field at 0x1010 gets 16.
    if (node.index >= 0 && m_ObjectData != nullptr && address >= m_ObjectData && address < m_ObjectData + m_ObjectSize)
        m_Tree.SetByteOffset(node.index, static_cast<int32_t>(address - m_ObjectData));
    m_Stack.PushBack(cursor.GetIndex());
}

void TypeTreeBuildTransfer::EndTransfer()
{
    if (m_Stack.Empty())
        return;
    const int32_t index = m_Stack.Back();
    m_Stack.ResizeUninitialized(m_Stack.Size() - 1);
    TypeTreeCursor cursor(&m_Tree, index);
    TypeTreeCursor child = cursor.FirstChild();
    // A leaf keeps the size that SetCurrentByteSize gave it; summing no children would reset it to
    // 0.
    if (child.IsEmpty())
        return;
    int32_t size = 0;
    bool childAligns = false;
    for (; !child.IsEmpty(); child = child.NextSibling())
    {
        const TypeTreeNode& c = child.GetNode();
        // Once -1, the size stays -1. Children of 4 and 8 bytes give 12, but one of varying size
        // makes the whole node vary.
        size = (size == -1 || c.byteSize == -1) ? -1 : size + c.byteSize;
        childAligns |= (c.metaFlags & (kTransferMetaAlignBytes | kTransferMetaAnyChildAligns)) != 0;
    }
    TypeTreeNode& node = m_Tree.GetNode(index);
    node.byteSize = size;
    if (childAligns)
        node.metaFlags |= kTransferMetaAnyChildAligns;
}

void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size,
                                               TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    if (!m_Stack.Empty())
        m_Tree.GetNode(m_Stack.Back()).isArray = 1;
    // This opens and closes the "size" child, leaving the array node current for the element.
    Transfer(size, "size");
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    if (m_Stack.Empty())
        return;
    // The index is saved because EndTransfer pops it. The sum EndTransfer stores covers just one
    // element, so it is replaced by -1, which then spreads to the enclosing nodes as they close.
    const int32_t index = m_Stack.Back();
    EndTransfer();
    m_Tree.GetNode(index).byteSize = -1;
}

void TypeTreeBuildTransfer::Align()
{
    if (m_Stack.Empty())
        return;
    TypeTreeCursor child = TypeTreeCursor(&m_Tree, m_Stack.Back()).FirstChild();
    if (child.IsEmpty())
        return;
    m_Tree.GetNode(child.LastSibling().GetIndex()).metaFlags |= kTransferMetaAlignBytes;
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    if (!m_Stack.Empty())
        m_Tree.GetNode(m_Stack.Back()).version = static_cast<int16_t>(version);
}

void TypeTreeBuildTransfer::SetCurrentByteSize(int32_t size)
{
    if (!m_Stack.Empty())
        m_Tree.GetNode(m_Stack.Back()).byteSize = size;
}

namespace
{
void DescribeCharArray(TypeTreeBuildTransfer& transfer)
{
    int32_t size = 0;
    char element = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferMetaFlags);
    transfer.Transfer(element, "data");
    transfer.EndArrayTransfer();
}
} // namespace

void TypeTreeBuildTransfer::TransferString(String& text)
{
    (void)text;
    DescribeCharArray(*this);
}

void TypeTreeBuildTransfer::TransferString(InternedString& text)
{
    (void)text;
    DescribeCharArray(*this);
}

void TypeTreeBuildTransfer::TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags)
{
    (void)instanceID;
    (void)metaFlags;
    // The node describes the two-part file and path form, not the single instance id held in
    // memory.
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID");
    Transfer(pathID, "m_PathID");
}

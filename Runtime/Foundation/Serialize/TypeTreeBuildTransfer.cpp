/*
 * Builds a type tree by walking an object's fields and recording one node for each, without
 * reading field values. BeginTransfer opens a node under m_Current and makes it current, nested
 * transfers add its children, and EndTransfer folds its size and alignment flag into the parent
 * and steps back up. Begin and end calls must therefore pair up. Strings, references and raw data
 * are described through the same calls, using local placeholder values.
 */
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"

#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Foundation/Strings/String.h"

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, uint32_t flags, const void* objectData, size_t objectSize)
    : TransferBase(flags), m_Tree(tree), m_ObjectData(static_cast<const uint8_t*>(objectData)), m_ObjectSize(objectSize)
{
}

// Offsets are worked out as each field begins, so this range must be set before the script's
// fields are transferred.
void TypeTreeBuildTransfer::SetScriptData(const void* data, size_t size)
{
    m_ScriptData = static_cast<const uint8_t*>(data);
    m_ScriptDataSize = size;
}

// The pointer leads into the tree's node array, so don't hold it across BeginTransfer, which may
// grow that array.
TypeTreeNode* TypeTreeBuildTransfer::CurrentNode()
{
    return m_Current.IsEmpty() ? nullptr : &m_Tree.GetNode(m_Current.GetIndex());
}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, const void* fieldAddress,
                                          TransferMetaFlags metaFlags)
{
    TypeTreeCursor cursor;
    TransferMetaFlags flags = metaFlags;
    if (m_Current.IsEmpty())
    {
        if (m_RootDone || m_Tree.GetNodeCount() == 0)
            return; // a second top-level node has no place in the tree
        m_RootDone = true;
        cursor = m_Tree.Root();
    }
    else
    {
        // Children inherit the parent's flags, except the mark that something below aligns, which
        // must only travel upwards.
        flags = (metaFlags | CurrentNode()->metaFlags) & ~kTransferMetaAnyChildAligns;
        cursor = m_Tree.AddChild(m_Current);
        if (cursor.IsEmpty())
            return; // out of memory: the field is left out
    }
    m_Tree.SetTypeName(cursor, typeName);
    m_Tree.SetFieldName(cursor, name);
    TypeTreeNode& node = m_Tree.GetNode(cursor.GetIndex());
    node.metaFlags = flags;
    // Starts at 0 rather than the default -1, so that EndTransfer can add up the children's sizes.
    node.byteSize = 0;
    const bool unindexed = HasOption(kTransferOptionFilterIndices) && (flags & kTransferMetaNoIndexWhenFiltered) != 0;
    // A filtered node gets -1 and uses up no number, so the other nodes stay numbered
    // consecutively in visit order.
    node.index = unindexed ? -1 : m_NextIndex++;

    const uint8_t* address = static_cast<const uint8_t*>(fieldAddress);
    if (m_ObjectData != nullptr && address != nullptr)
    {
        // Bit 31 tells the two ranges apart: a field 16 bytes into the script data is stored as
        // 0x80000010. An address in neither range, such as a local's, records no offset.
        if (address >= m_ObjectData && address < m_ObjectData + m_ObjectSize)
            m_Tree.SetByteOffset(cursor.GetIndex(), static_cast<int32_t>(address - m_ObjectData));
        else if (m_ScriptData != nullptr && address >= m_ScriptData && address < m_ScriptData + m_ScriptDataSize)
            m_Tree.SetByteOffset(cursor.GetIndex(), static_cast<int32_t>((address - m_ScriptData) | 0x80000000u));
    }
    m_Current = cursor;
}

void TypeTreeBuildTransfer::EndTransfer()
{
    if (m_Current.IsEmpty())
        return;
    const TypeTreeNode closed = *CurrentNode();
    m_Current = m_Current.Parent();
    TypeTreeNode* parent = CurrentNode();
    if (parent == nullptr)
        return;
    // An unknown size (-1) is sticky: one variable-length child makes each enclosing node -1 too.
    parent->byteSize = (parent->byteSize == -1 || closed.byteSize == -1) ? -1 : parent->byteSize + closed.byteSize;
    if ((closed.metaFlags & kTransferMetaAnyChildAligns) != 0)
        parent->metaFlags |= kTransferMetaAnyChildAligns;
}

void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size,
                                               TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    if (TypeTreeNode* node = CurrentNode())
        node->isArray = 1;
    BeginTransfer("size", "int", &size, kNoTransferMetaFlags);
    SetCurrentByteSize(4);
    EndTransfer();
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    // Replaces the sum of the count and one element, for example 4 + 1 = 5 for chars, because the
    // real length varies. It must come before EndTransfer, which passes the size on.
    SetCurrentByteSize(-1);
    EndTransfer();
}

void TypeTreeBuildTransfer::Align()
{
    // Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
    m_ByteCount = (m_ByteCount + 3) & ~size_t(3);
    if (m_Current.IsEmpty())
        return;
    const TypeTreeCursor child = m_Current.FirstChild();
    if (child.IsEmpty())
        return;
    m_Tree.GetNode(child.LastSibling().GetIndex()).metaFlags |= kTransferMetaAlignBytes;
    CurrentNode()->metaFlags |= kTransferMetaAnyChildAligns;
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    if (TypeTreeNode* node = CurrentNode())
        node->version = static_cast<int16_t>(version);
}

void TypeTreeBuildTransfer::SetCurrentByteSize(int32_t size)
{
    if (TypeTreeNode* node = CurrentNode())
        node->byteSize = size;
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
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID", 1);
    Transfer(pathID, "m_PathID", 1);
}

void TypeTreeBuildTransfer::TransferTypelessData(uint32_t& size, const char* name, TransferMetaFlags metaFlags)
{
    (void)size;
    int32_t count = 0;
    uint8_t element = 0;
    BeginArrayTransfer(name, "TypelessData", count, metaFlags);
    Transfer(element, "data", metaFlags);
    EndArrayTransfer();
    // The array is closed by now, so it is the current node's last child and receives the align
    // flag.
    Align();
}

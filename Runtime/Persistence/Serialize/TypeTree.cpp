/*
 * Keeps a type description as a flat, depth-first list of nodes, where a node's depth alone tells
 * its place and no parent or child links are stored. Cursors pair a tree with a node index and
 * find relatives by scanning depths. Names are references either into the shared common-string
 * block or into the tree's own string buffer, told apart by one bit.
 */
#include "Runtime/Persistence/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Foundation/Strings/CommonStrings.h"

namespace
{
// Offset of the text in the common-string block, or -1.
int32_t FindInCommonBlock(const char* text)
{
    if (IsCommonString(text))
        return static_cast<int32_t>(text - kCommonStringBlock);
    // The block's last byte is its final empty string, which is not a name.
    for (size_t at = 0; at + 1 < kCommonStringBlockSize;)
    {
        const char* candidate = kCommonStringBlock + at;
        const size_t length = std::strlen(candidate);
        if (length == 0)
            break;
        if (std::strcmp(candidate, text) == 0)
            return static_cast<int32_t>(at);
        at += length + 1;
    }
    return -1;
}
} // namespace

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_Strings(label), m_ByteOffsets(label)
{
    // Node 0 is the root and exists from construction on, so it can be filled in without an
    // append.
    m_Nodes.PushBack(TypeTreeNode());
}

void TypeTree::Reset()
{
    m_Nodes.Clear();
    m_Strings.Clear();
    m_ByteOffsets.Clear();
    m_Nodes.PushBack(TypeTreeNode());
}

// The new node goes at the end of the list, so the parent must be the last node or one of its
// ancestors. Otherwise the depth scans would place the child under a different parent.
TypeTreeCursor TypeTree::AddChild(const TypeTreeCursor& parent)
{
    TypeTreeNode node;
    node.depth = static_cast<uint8_t>(GetNode(parent.GetIndex()).depth + 1);
    m_Nodes.PushBack(node);
    return TypeTreeCursor(this, static_cast<int32_t>(m_Nodes.Size() - 1));
}

// Equal text gets the same reference within one tree. With "ab" and "cde" stored, "cde" is found
// at 3 and the next new name starts at 7, as each keeps its terminator.
uint32_t TypeTree::InternName(const char* text)
{
    const int32_t common = FindInCommonBlock(text);
    if (common >= 0)
        return static_cast<uint32_t>(common) | kCommonStringBit;
    for (size_t at = 0; at < m_Strings.Size();)
    {
        const char* candidate = m_Strings.Data() + at;
        if (std::strcmp(candidate, text) == 0)
            return static_cast<uint32_t>(at);
        at += std::strlen(candidate) + 1;
    }
    const size_t at = m_Strings.Size();
    const size_t length = std::strlen(text) + 1;
    m_Strings.ResizeUninitialized(at + length);
    // When the buffer did not grow, the name falls back to the block's final empty string, so the
    // reference still resolves.
    if (m_Strings.Size() != at + length)
        return kCommonStringBit | static_cast<uint32_t>(kCommonStringBlockSize - 1); // the empty string
    std::memcpy(m_Strings.Data() + at, text, length);
    return static_cast<uint32_t>(at);
}

const char* TypeTree::GetName(uint32_t reference) const
{
    if ((reference & kCommonStringBit) != 0)
    {
        const uint32_t offset = reference & ~kCommonStringBit;
        return offset < kCommonStringBlockSize ? kCommonStringBlock + offset : "";
    }
    return reference < m_Strings.Size() ? m_Strings.Data() + reference : "";
}

void TypeTree::SetTypeName(const TypeTreeCursor& cursor, const char* text)
{
    GetNode(cursor.GetIndex()).typeNameRef = InternName(text);
}

void TypeTree::SetFieldName(const TypeTreeCursor& cursor, const char* text)
{
    GetNode(cursor.GetIndex()).fieldNameRef = InternName(text);
}

void TypeTree::SetByteOffset(int32_t nodeIndex, int32_t value)
{
    if (nodeIndex < 0)
        return;
    const size_t index = static_cast<size_t>(nodeIndex);
    // The gap is filled with -1, which GetByteOffset also returns for numbers out of range.
    // Setting 3 on an empty list leaves 0 to 2 at -1.
    if (index >= m_ByteOffsets.Size())
        m_ByteOffsets.Resize(index + 1, -1);
    if (index < m_ByteOffsets.Size())
        m_ByteOffsets[index] = value;
}

int32_t TypeTree::GetByteOffset(int32_t nodeIndex) const
{
    if (nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= m_ByteOffsets.Size())
        return -1;
    return m_ByteOffsets[static_cast<size_t>(nodeIndex)];
}

const TypeTreeNode& TypeTreeCursor::GetNode() const
{
    return m_Tree->GetNode(m_Index);
}

const char* TypeTreeCursor::TypeName() const
{
    return m_Tree->GetName(GetNode().typeNameRef);
}

const char* TypeTreeCursor::FieldName() const
{
    return m_Tree->GetName(GetNode().fieldNameRef);
}

TypeTreeCursor TypeTreeCursor::FirstChild() const
{
    if (IsEmpty())
        return TypeTreeCursor();
    const size_t next = static_cast<size_t>(m_Index) + 1;
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(static_cast<int32_t>(next)).depth == GetNode().depth + 1)
        return TypeTreeCursor(m_Tree, static_cast<int32_t>(next));
    return TypeTreeCursor();
}

TypeTreeCursor TypeTreeCursor::NextSibling() const
{
    if (IsEmpty())
        return TypeTreeCursor();
    // Deeper nodes are descendants and are skipped; a shallower one ends the parent's children.
    // With depths 0, 1, 2, 2, 1, node 1 passes nodes 2 and 3 and finds its sibling at node 4.
    const uint8_t depth = GetNode().depth;
    for (size_t i = static_cast<size_t>(m_Index) + 1; i < m_Tree->GetNodeCount(); ++i)
    {
        const uint8_t d = m_Tree->GetNode(static_cast<int32_t>(i)).depth;
        if (d <= depth)
            return d == depth ? TypeTreeCursor(m_Tree, static_cast<int32_t>(i)) : TypeTreeCursor();
    }
    return TypeTreeCursor();
}

TypeTreeCursor TypeTreeCursor::Parent() const
{
    if (IsEmpty() || GetNode().depth == 0)
        return TypeTreeCursor();
    const int depth = GetNode().depth - 1;
    // In depth-first order the nearest earlier node one level up is the parent; going forward
    // would reach other branches.
    for (int32_t i = m_Index - 1; i >= 0; --i)
        if (m_Tree->GetNode(i).depth == depth)
            return TypeTreeCursor(m_Tree, i);
    return TypeTreeCursor();
}

TypeTreeCursor TypeTreeCursor::LastSibling() const
{
    TypeTreeCursor last = *this;
    for (TypeTreeCursor c = NextSibling(); !c.IsEmpty(); c = c.NextSibling())
        last = c;
    return last;
}

int TypeTreeCursor::ChildCount() const
{
    int count = 0;
    for (TypeTreeCursor c = FirstChild(); !c.IsEmpty(); c = c.NextSibling())
        ++count;
    return count;
}

TypeTreeCursor TypeTree::FindByPath(const TypeTreeCursor& cursor, const char* path)
{
    TypeTreeCursor current = cursor;
    const char* part = path;
    while (!current.IsEmpty())
    {
        const char* dot = std::strchr(part, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - part) : std::strlen(part);
        TypeTreeCursor child = current.FirstChild();
        while (!child.IsEmpty())
        {
            const char* name = child.FieldName();
            // The terminator check rejects names that merely start with the part: "size" must not
            // match a field called "sizes".
            if (std::strncmp(name, part, length) == 0 && name[length] == '\0')
                break;
            child = child.NextSibling();
        }
        if (child.IsEmpty() || dot == nullptr)
            return child;
        current = child;
        part = dot + 1;
    }
    return TypeTreeCursor();
}

// Names are compared as text because references are offsets into each tree's own buffer. Of the
// meta flags one bit counts, and node indices and byte offsets are ignored. Children are compared
// in order, and both lists must end together.
bool TypeTree::Equal(const TypeTreeCursor& a, const TypeTreeCursor& b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.byteSize != nb.byteSize || na.version != nb.version || std::strcmp(a.FieldName(), b.FieldName()) != 0 ||
        std::strcmp(a.TypeName(), b.TypeName()) != 0 || ((na.metaFlags ^ nb.metaFlags) & 0x4000u) != 0)
        return false;
    TypeTreeCursor ca = a.FirstChild();
    TypeTreeCursor cb = b.FirstChild();
    while (!ca.IsEmpty() && !cb.IsEmpty())
    {
        if (!Equal(ca, cb))
            return false;
        ca = ca.NextSibling();
        cb = cb.NextSibling();
    }
    return ca.IsEmpty() && cb.IsEmpty();
}

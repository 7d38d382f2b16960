/*
 * Keeps a tree of named nodes as one flat array in depth-first order, where a node's depth and
 * position give its place, and converts it to and from two stored forms. Cursors find relatives by
 * comparing the depths of nearby nodes. Names are references: offsets into the shared common
 * block, marked by kCommonStringBit, or offsets into the tree's own string store, which a hash
 * index helps to search. Both readers fill a temporary tree and swap it in on success, so a failed
 * read leaves the tree and the caller's position as they were.
 */
#include "Runtime/Foundation/Serialize/TypeTree.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/CommonStrings.h"
#include "Runtime/Foundation/Serialize/SwapEndianBytes.h"

namespace
{
// Offset of the text in the common-string block, or -1. The block's final
// empty string is not a name.
int32_t FindInCommonBlock(const char* text)
{
    // Text that already points into the block needs no search; its distance from the start is the
    // offset.
    if (IsCommonString(text))
        return static_cast<int32_t>(text - kCommonStringBlock);
    if (*text == '\0')
        return -1;
    // With no table to ask, the block itself is scanned below, with the same result for a name it
    // holds.
    if (GetCommonStringTable() != nullptr)
    {
        const char* common = FindCommonString(text);
        return common != nullptr ? static_cast<int32_t>(common - kCommonStringBlock) : -1;
    }
    for (size_t at = 0; at + 1 < kCommonStringBlockSize;)
    {
        const char* candidate = kCommonStringBlock + at;
        const size_t length = std::strlen(candidate);
        if (length == 0)
            break;
        if (std::strcmp(candidate, text) == 0)
            return static_cast<int32_t>(at);
        // Steps over the name and its zero: from a one-letter name at 0 the next candidate starts
        // at 2.
        at += length + 1;
    }
    return -1;
}

// Marks a free slot in m_NameSlots and also reports a failed lookup.
constexpr uint32_t kNoName = 0xFFFFFFFFu;
} // namespace

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_Strings(label), m_ByteOffsets(label), m_NameSlots(label)
{
    // A new tree already holds its root, which the recursive reader fills in instead of adding
    // one.
    m_Nodes.PushBack(TypeTreeNode());
}

// Returns to the state after construction. The name index goes together with the strings, since
// its slots are offsets into them.
void TypeTree::Reset()
{
    m_Nodes.Clear();
    m_Strings.Clear();
    m_ByteOffsets.Clear();
    m_NameSlots.Clear();
    m_IndexedBytes = 0;
    m_IndexedNames = 0;
    m_Nodes.PushBack(TypeTreeNode());
}

// Nodes, strings and name index must move together: references and slots mean something only
// beside the store they were made for.
void TypeTree::Swap(TypeTree& other)
{
    m_Nodes.Swap(other.m_Nodes);
    m_Strings.Swap(other.m_Strings);
    m_ByteOffsets.Swap(other.m_ByteOffsets);
    m_NameSlots.Swap(other.m_NameSlots);
    std::swap(m_IndexedBytes, other.m_IndexedBytes);
    std::swap(m_IndexedNames, other.m_IndexedNames);
}

// Appends at the end of the node array, so the parent must be the last node or one of its
// ancestors. With depths 0, 1, 1, a child added to node 1 would get depth 2 behind node 2 and
// become node 2's child.
TypeTreeCursor TypeTree::AddChild(const TypeTreeCursor& parent)
{
    TypeTreeNode node;
    node.depth = static_cast<uint8_t>(GetNode(parent.GetIndex()).depth + 1);
    if (m_Nodes.PushBack(node) == nullptr)
        return TypeTreeCursor(); // out of memory
    return TypeTreeCursor(this, static_cast<int32_t>(m_Nodes.Size() - 1));
}

// Linear probing from the hashed slot. The loop ends because AddOwnName keeps at least half of the
// slots free, and the mask works because the slot count is a power of two.
uint32_t TypeTree::FindOwnName(const char* text, uint32_t hash) const
{
    if (m_NameSlots.Empty())
        return kNoName;
    const size_t mask = m_NameSlots.Size() - 1;
    for (size_t slot = hash & mask; m_NameSlots[slot] != kNoName; slot = (slot + 1) & mask)
        if (std::strcmp(m_Strings.Data() + m_NameSlots[slot], text) == 0)
            return m_NameSlots[slot];
    return kNoName;
}

// Records a name that FindOwnName did not find; duplicates are not checked here. False means the
// table could not grow, and the old one is then still intact.
bool TypeTree::AddOwnName(uint32_t offset, uint32_t hash)
{
    // Grows before the table is more than half full: 64 slots take 32 names, and the 33rd (66 >
    // 64) makes it 128.
    if ((m_IndexedNames + 1) * 2 > m_NameSlots.Size())
    {
        DynamicArray<uint32_t> grown(m_NameSlots.GetLabel());
        grown.Resize(std::max<size_t>(64, m_NameSlots.Size() * 2), kNoName);
        if (grown.Empty())
            return false;
        // After the swap, grown holds the old slots. They are entered anew because the mask has
        // changed; the nested calls cannot grow the table again, as it now has twice the room.
        grown.Swap(m_NameSlots);
        m_IndexedNames = 0;
        for (const uint32_t name : grown)
            if (name != kNoName)
                AddOwnName(name, HashCommonString(m_Strings.Data() + name));
    }
    const size_t mask = m_NameSlots.Size() - 1;
    size_t slot = hash & mask;
    while (m_NameSlots[slot] != kNoName)
        slot = (slot + 1) & mask;
    m_NameSlots[slot] = offset;
    ++m_IndexedNames;
    return true;
}

// Brings the index of the tree's own names up to its string store: the names
// read or added since, each at its first offset. False when the index could
// not grow.
bool TypeTree::IndexOwnNames()
{
    // A store that shrank or was moved away starts its index again.
    if (m_NameSlots.Empty() || m_IndexedBytes > m_Strings.Size())
    {
        // Slots may point past the end of the present store, so none of them is kept.
        m_NameSlots.Clear();
        m_IndexedBytes = 0;
        m_IndexedNames = 0;
    }
    // Continues where the last call stopped. For a store of "m_A" and "m_B" with their zeros,
    // names are entered at 0 and 4 and m_IndexedBytes ends at 8.
    while (m_IndexedBytes < m_Strings.Size())
    {
        const char* name = m_Strings.Data() + m_IndexedBytes;
        const void* zero = std::memchr(name, 0, m_Strings.Size() - m_IndexedBytes);
        if (zero == nullptr)
            return true; // a name without its zero is never equal to one
        const uint32_t hash = HashCommonString(name);
        // A repeated name is skipped, so lookups keep giving its first offset.
        if (FindOwnName(name, hash) == kNoName && !AddOwnName(static_cast<uint32_t>(m_IndexedBytes), hash))
            return false;
        m_IndexedBytes = static_cast<size_t>(static_cast<const char*>(zero) - m_Strings.Data()) + 1;
    }
    return true;
}

// Gives the reference for a name, preferring the common block, then a name the tree already owns,
// and appending it otherwise. An appended name enters the index on the next call, through
// IndexOwnNames.
uint32_t TypeTree::InternName(const char* text)
{
    const int32_t common = FindInCommonBlock(text);
    if (common >= 0)
        return static_cast<uint32_t>(common) | kCommonStringBit;
    if (IndexOwnNames())
    {
        const uint32_t own = FindOwnName(text, HashCommonString(text));
        if (own != kNoName)
            return own;
    }
    else
    {
        // Without a usable index the store is searched name by name, which finds the same first
        // offset more slowly.
        for (size_t at = 0; at < m_Strings.Size();)
        {
            const char* candidate = m_Strings.Data() + at;
            const void* zero = std::memchr(candidate, 0, m_Strings.Size() - at);
            if (zero == nullptr)
                break;
            if (std::strcmp(candidate, text) == 0)
                return static_cast<uint32_t>(at);
            at = static_cast<size_t>(static_cast<const char*>(zero) - m_Strings.Data()) + 1;
        }
    }
    const size_t at = m_Strings.Size();
    const size_t length = std::strlen(text) + 1;
    m_Strings.ResizeUninitialized(at + length);
    // When the store cannot grow, the name is lost but the reference stays valid: it points at the
    // block's last byte, a zero.
    if (m_Strings.Size() != at + length)
        return kCommonStringBit | static_cast<uint32_t>(kCommonStringBlockSize - 1); // the empty string
    std::memcpy(m_Strings.Data() + at, text, length);
    return static_cast<uint32_t>(at);
}

// Resolves either kind of reference. An offset outside its store, which nodes copied from a blob
// may carry, gives an empty name instead of a read out of bounds.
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

// Offsets live in an array beside the nodes that grows on demand. Setting node 5 first makes six
// entries, with 0 to 4 at -1, the value GetByteOffset also gives for nodes beyond the array.
void TypeTree::SetByteOffset(int32_t nodeIndex, int32_t value)
{
    if (nodeIndex < 0)
        return;
    const size_t index = static_cast<size_t>(nodeIndex);
    if (index >= m_ByteOffsets.Size())
        m_ByteOffsets.Resize(index + 1, -1);
    // Checked again because the resize may have failed; the value is then dropped.
    if (index < m_ByteOffsets.Size())
        m_ByteOffsets[index] = value;
}

int32_t TypeTree::GetByteOffset(int32_t nodeIndex) const
{
    if (nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= m_ByteOffsets.Size())
        return -1;
    return m_ByteOffsets[static_cast<size_t>(nodeIndex)];
}

// The cursor must not be empty here or in the two name getters; the walking methods test IsEmpty
// first.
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
    // In depth-first order a first child directly follows its parent, so one look at the next node
    // decides.
    const size_t next = static_cast<size_t>(m_Index) + 1;
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(static_cast<int32_t>(next)).depth == GetNode().depth + 1)
        return TypeTreeCursor(m_Tree, static_cast<int32_t>(next));
    return TypeTreeCursor();
}

TypeTreeCursor TypeTreeCursor::NextSibling() const
{
    if (IsEmpty())
        return TypeTreeCursor();
    const uint8_t depth = GetNode().depth;
    // Deeper nodes belong to this node's subtree and are passed over. With depths 0, 1, 2, 2, 1,
    // node 1 leads to node 4, while node 3 meets the shallower node 4 and has no next sibling.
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
    // The nearest earlier node one level up is the parent, since any other node of that level in
    // between would have started a new subtree.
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
    // Each step scans past a child's whole subtree, so the cost grows with all descendants, not
    // just the children.
    for (TypeTreeCursor c = FirstChild(); !c.IsEmpty(); c = c.NextSibling())
        ++count;
    return count;
}

// Follows field names separated by dots, one level for each part. For "m_A.m_B" it finds child
// m_A, then m_B below it; a part without a match gives an empty cursor.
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
            // The zero test demands a whole-name match, so the part "m_Size" does not accept a
            // field "m_SizeX".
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

// Compares two subtrees in step, child by child in order. Names are compared as text because equal
// names can have different references in two trees. Of the meta flags just the align bit counts,
// as it changes the stream layout; node indices are ignored.
bool TypeTree::Equal(const TypeTreeCursor& a, const TypeTreeCursor& b)
{
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() && b.IsEmpty();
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
    // Both lists must end together; a leftover child on one side makes the trees differ.
    return ca.IsEmpty() && cb.IsEmpty();
}

// ---------------------------------------------------------------------------
// Stored forms

namespace
{
void AppendBytes(DynamicArray<uint8_t>& out, const void* data, size_t size)
{
    const size_t at = out.Size();
    out.ResizeUninitialized(at + size);
    // Nothing is copied when the buffer could not grow. The size test also keeps an empty source,
    // whose pointer may be null, away from memcpy.
    if (size != 0 && out.Size() == at + size)
        std::memcpy(out.Data() + at, data, size);
}

template <class T> void AppendStoredValue(DynamicArray<uint8_t>& out, T value, bool swap)
{
    if (swap)
        SwapEndianBytes(value);
    AppendBytes(out, &value, sizeof(value));
}

// Reverses field by field, as reversing the node as one block would also exchange the places of
// its fields.
void SwapNode(TypeTreeNode& node)
{
    SwapEndianBytes(node.version);
    SwapEndianBytes(node.typeNameRef);
    SwapEndianBytes(node.fieldNameRef);
    SwapEndianBytes(node.byteSize);
    SwapEndianBytes(node.index);
    SwapEndianBytes(node.metaFlags);
}

void LogInvalidHeader()
{
    ErrorString("Fatal error while reading file. Header is invalid!");
}

// Reader of the recursive form: one node, then its children, depth first.
class RecursiveTreeReader
{
public:
    // The position is held by reference and moves as bytes are consumed, even when a read fails
    // later, so Read passes in a copy.
    RecursiveTreeReader(TypeTree& tree, const uint8_t*& position, const uint8_t* end, int formatVersion, bool swap)
        : m_Tree(tree), m_Position(position), m_End(end), m_FormatVersion(formatVersion), m_Swap(swap)
    {
    }

    // Wraps the real reader so that its many early returns all restore the nesting count. The root
    // is read at nesting 1.
    bool ReadNode(const TypeTreeCursor& cursor)
    {
        ++m_Nesting;
        const bool result = ReadNodeAtNesting(cursor);
        --m_Nesting;
        return result;
    }

private:
    // The fewest bytes one node can take: two empty names and the words.
    size_t MinimumNodeSize() const
    {
        // Format 3 gives 2 + 4 * 4 = 18 bytes, format 2 gives 30 and the others 26. With 100 bytes
        // left, a format 3 node may thus claim at most 5 children.
        size_t words = 3; // byte size, is-array, version
        if (m_FormatVersion == 2)
            ++words;
        if (m_FormatVersion != 3)
            words += 2;             // index, meta flags
        return 2 + (words + 1) * 4; // + child count
    }
    size_t Remaining() const { return static_cast<size_t>(m_End - m_Position); }

    bool ReadName(const char*& name)
    {
        const void* zero = std::memchr(m_Position, 0, Remaining());
        if (zero == nullptr)
            return false;
        // The name points into the input buffer and is not copied; SetTypeName and SetFieldName
        // intern it later.
        name = reinterpret_cast<const char*>(m_Position);
        m_Position = static_cast<const uint8_t*>(zero) + 1;
        return true;
    }
    bool ReadWord(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        value = LoadStoredValue<uint32_t>(m_Position, m_Swap);
        m_Position += 4;
        return true;
    }

    bool ReadNodeAtNesting(const TypeTreeCursor& cursor)
    {
        if (m_Nesting > TypeTree::kMaxRecursiveNesting)
        {
            LogInvalidHeader();
            return false;
        }
        const char* typeName = nullptr;
        const char* fieldName = nullptr;
        if (!ReadName(typeName) || !ReadName(fieldName))
            return false;
        // These spellings are mapped to the ones SerializeTraits gives for the same types, so that
        // comparisons by type name succeed.
        if (std::strcmp(typeName, "SInt32") == 0)
            typeName = "int";
        else if (std::strcmp(typeName, "UInt32") == 0)
            typeName = "unsigned int";

        // The starting values stand for words a format does not store: a format 3 node keeps index
        // -1 and no meta flags.
        uint32_t byteSize = 0, skipped = 0, index = 0xFFFFFFFFu, isArray = 0, version = 0, metaFlags = 0;
        // The words are consumed in this exact order, and the first one missing stops the chain.
        // WriteRecursiveNode must write the same sequence.
        if (!ReadWord(byteSize) || (m_FormatVersion == 2 && !ReadWord(skipped)) ||
            (m_FormatVersion != 3 && !ReadWord(index)) || !ReadWord(isArray) || !ReadWord(version) ||
            (m_FormatVersion != 3 && !ReadWord(metaFlags)))
            return false;
        uint32_t childCount = 0;
        if (!ReadWord(childCount))
            return false;
        if (childCount > TypeTree::kMaxRecursiveChildren)
        {
            LogInvalidHeader();
            return false;
        }
        // Children that cannot fit in what is left are refused before any is added.
        if (static_cast<uint64_t>(childCount) * MinimumNodeSize() > Remaining())
            return false;

        m_Tree.SetTypeName(cursor, typeName);
        m_Tree.SetFieldName(cursor, fieldName);
        // This reference must not be used after the first AddChild below, which may move the node
        // array.
        TypeTreeNode& node = m_Tree.GetNode(cursor.GetIndex());
        node.byteSize = static_cast<int32_t>(byteSize);
        node.index = static_cast<int32_t>(index);
        node.isArray = static_cast<uint8_t>(isArray & 0xFF);
        node.version = static_cast<int16_t>(version & 0xFFFF);
        node.metaFlags = metaFlags;
        for (uint32_t i = 0; i < childCount; ++i)
        {
            // Each child is added just before its own subtree is read, which gives AddChild the
            // order it needs.
            const TypeTreeCursor child = m_Tree.AddChild(cursor);
            if (child.IsEmpty() || !ReadNode(child))
                return false;
        }
        return true;
    }

    TypeTree& m_Tree;
    const uint8_t*& m_Position;
    const uint8_t* m_End;
    int m_FormatVersion;
    bool m_Swap;
    int m_Nesting = 0;
};

// Writes names as text, so this form does not depend on the string store. The words must match
// ReadNodeAtNesting, including the zero that format 2 readers skip.
void WriteRecursiveNode(const TypeTreeCursor& cursor, DynamicArray<uint8_t>& out, int formatVersion, bool swap)
{
    const TypeTreeNode& node = cursor.GetNode();
    AppendBytes(out, cursor.TypeName(), std::strlen(cursor.TypeName()) + 1);
    AppendBytes(out, cursor.FieldName(), std::strlen(cursor.FieldName()) + 1);
    AppendStoredValue(out, node.byteSize, swap);
    if (formatVersion == 2)
        AppendStoredValue(out, int32_t(0), swap);
    if (formatVersion != 3)
        AppendStoredValue(out, node.index, swap);
    AppendStoredValue(out, int32_t(node.isArray), swap);
    AppendStoredValue(out, int32_t(node.version), swap);
    if (formatVersion != 3)
        AppendStoredValue(out, node.metaFlags, swap);
    // The count comes before the children because the reader has no other sign of where the list
    // ends.
    AppendStoredValue(out, static_cast<uint32_t>(cursor.ChildCount()), swap);
    for (TypeTreeCursor child = cursor.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
        WriteRecursiveNode(child, out, formatVersion, swap);
}
} // namespace

bool TypeTree::ReadBlob(const uint8_t*& position, const uint8_t* end, bool swap)
{
    const size_t remaining = position < end ? static_cast<size_t>(end - position) : 0;
    if (remaining < kBlobHeaderSize)
        return false;
    const uint32_t nodeCount = LoadStoredValue<uint32_t>(position, swap);
    const uint32_t stringSize = LoadStoredValue<uint32_t>(position + 4, swap);
    // Computed in 64 bits, so large stored counts cannot wrap round to a small total and pass the
    // test below.
    const uint64_t total = kBlobHeaderSize + uint64_t(nodeCount) * sizeof(TypeTreeNode) + stringSize;
    if (total > remaining)
        return false;
    const uint8_t* nodes = position + kBlobHeaderSize;
    const char* strings = reinterpret_cast<const char*>(nodes + size_t(nodeCount) * sizeof(TypeTreeNode));
    // Names are read up to their zero: a buffer that does not end in one is corrupt.
    if (stringSize != 0 && strings[stringSize - 1] != '\0')
        return false;

    TypeTree read(m_Nodes.GetLabel());
    // Drops the default root, as the blob brings its own nodes.
    read.m_Nodes.Clear();
    read.m_Nodes.ResizeUninitialized(nodeCount);
    read.m_Strings.ResizeUninitialized(stringSize);
    if (read.m_Nodes.Size() != nodeCount || read.m_Strings.Size() != stringSize)
        return false;
    if (nodeCount != 0)
        std::memcpy(read.m_Nodes.Data(), nodes, size_t(nodeCount) * sizeof(TypeTreeNode));
    if (stringSize != 0)
        std::memcpy(read.m_Strings.Data(), strings, stringSize);
    // The nodes are swapped in the copy, since the input is read-only; the strings are single
    // bytes and need no swap.
    if (swap)
        for (TypeTreeNode& node : read.m_Nodes)
            SwapNode(node);
    Swap(read);
    position += total;
    return true;
}

// Picks the form by version. An empty range fails in either form.
bool TypeTree::Read(const uint8_t*& position, const uint8_t* end, int formatVersion, bool swap)
{
    if (IsBlobFormat(formatVersion))
        return ReadBlob(position, end, swap);
    if (position >= end)
        return false;
    TypeTree read(m_Nodes.GetLabel());
    const uint8_t* at = position;
    RecursiveTreeReader reader(read, at, end, formatVersion, swap);
    if (!reader.ReadNode(read.Root()))
        return false;
    Swap(read);
    position = at;
    return true;
}

void TypeTree::WriteBlob(DynamicArray<uint8_t>& out, bool swap) const
{
    AppendStoredValue(out, static_cast<uint32_t>(m_Nodes.Size()), swap);
    AppendStoredValue(out, static_cast<uint32_t>(m_Strings.Size()), swap);
    // The loop takes each node by value, so swapping changes the copy and leaves the tree in
    // native order.
    for (TypeTreeNode node : m_Nodes)
    {
        if (swap)
            SwapNode(node);
        AppendBytes(out, &node, sizeof(node));
    }
    AppendBytes(out, m_Strings.Data(), m_Strings.Size());
}

void TypeTree::Write(DynamicArray<uint8_t>& out, int formatVersion, bool swap) const
{
    // A tree without nodes still gets a blob header with a node count of 0, but writes nothing in
    // the recursive form, which starts from a root.
    if (IsBlobFormat(formatVersion))
        WriteBlob(out, swap);
    else if (!m_Nodes.Empty())
        WriteRecursiveNode(Root(), out, formatVersion, swap);
}

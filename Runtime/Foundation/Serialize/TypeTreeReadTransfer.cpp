/*
 * Finds fields by name in a stored type tree and works out where their bytes lie by adding up the
 * sizes of the siblings passed on the way. BeginTransfer pushes a stack entry for a field it
 * finds, nested lookups search that entry's children, and EndTransfer pops it. An array being read
 * also has an ArrayState, whose counter picks the element the next "data" lookup lands on.
 * SetupReadTypeTree must run first and the cached reader must be started on the same range. Once a
 * position or count does not fit, the corrupt state makes later lookups answer kNotFound.
 */
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/PersistentReference.h"

namespace
{
constexpr uint32_t kUnalignedOrVariable = kTransferMetaAlignBytes | kTransferMetaAnyChildAligns;
// Marks an ArrayState that has no remembered element position yet.
constexpr int32_t kNoCachedIndex = 0x7FFFFFFF;

// Data of a fixed size that can be located by multiplication.
bool HasFixedStride(const TypeTreeNode& node)
{
    return node.byteSize >= 0 && (node.metaFlags & kUnalignedOrVariable) == 0;
}

// Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8. The position is the absolute one,
// not an offset from the start of the object.
uint64_t AlignTo4(uint64_t position)
{
    return (position + 3) & ~uint64_t(3);
}
} // namespace

TypeTreeReadTransfer::TypeTreeReadTransfer() : m_Stack(kMemTempAlloc), m_Arrays(kMemTempAlloc)
{
    // Room for 64 nested levels is set aside here; Push and BeginArrayTransfer still check the
    // result of each append.
    m_Stack.Reserve(64);
    m_Arrays.Reserve(64);
}

void TypeTreeReadTransfer::SetupReadTypeTree(const TypeTreeCursor& oldRoot, uint64_t basePosition, uint64_t dataSize,
                                             uint32_t flags, MemoryLabel label)
{
    m_OldRoot = oldRoot;
    m_BasePosition = basePosition;
    m_DataSize = dataSize;
    m_Flags = flags;
    m_Label = label;
    // Entries left from an earlier object would make the next lookup search a field of that object
    // instead of matching the root.
    m_Stack.Clear();
    m_Arrays.Clear();
    m_Corrupt = false;
    m_DidReadLastField = false;
}

// Asks the cursor for one byte more than is left, so the check has to fail: with the end at 100
// and position 96 it asks for 5 bytes. Past the end, one byte is enough.
void TypeTreeReadTransfer::MarkCorrupt(uint64_t position)
{
    // The cursor reports the first position that leaves the data.
    if (!m_Corrupt && !m_Cache.IsOutOfBounds())
        m_Cache.CheckBounds(position, DataEnd() >= position ? DataEnd() - position + 1 : 1);
    m_Corrupt = true;
}

bool TypeTreeReadTransfer::ReadStoredCount(uint64_t position, int32_t& count)
{
    count = 0;
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (position > DataEnd() || DataEnd() - position < 4)
    {
        MarkCorrupt(position);
        return false;
    }
    m_Cache.Seek(position);
    m_Cache.ReadStoredValue(count, HasOption(kTransferOptionSwapEndian));
    return !m_Cache.IsOutOfBounds();
}

// Moves position past one stored node, reading from the data only the array counts it needs. A
// fixed-size node adds its byteSize, an array adds its count and elements, and another node adds
// its children in turn. For example, an array at 100 with count 3 and 12-byte elements ends at 104
// + 36 = 140. Trailing alignment comes last, because it depends on where the data ended.
bool TypeTreeReadTransfer::SkipNode(const TypeTreeCursor& cursor, uint64_t& position)
{
    const TypeTreeNode& node = cursor.GetNode();
    if (node.byteSize >= 0 && (node.metaFlags & kTransferMetaAnyChildAligns) == 0)
    {
        position += static_cast<uint64_t>(node.byteSize);
    }
    else if (node.byteSize < -1)
    {
        MarkCorrupt(position);
        return false;
    }
    else if (node.isArray != 0)
    {
        int32_t count = 0;
        if (!ReadStoredCount(position, count))
            return false;
        position += 4;
        const TypeTreeCursor size = cursor.FirstChild();
        const TypeTreeCursor element = size.IsEmpty() ? size : size.NextSibling();
        const uint64_t left = DataEnd() >= position ? DataEnd() - position : 0;
        if (count < 0 || (count != 0 && element.IsEmpty()))
        {
            MarkCorrupt(position);
            return false;
        }
        if (count != 0 && HasFixedStride(element.GetNode()))
        {
            const uint64_t bytes = uint64_t(count) * static_cast<uint64_t>(element.GetNode().byteSize);
            if (bytes > left)
            {
                MarkCorrupt(position);
                return false;
            }
            position += bytes;
        }
        else if (count != 0)
        {
            // Every element takes at least one byte, which bounds the walk.
            if (uint64_t(count) > left)
            {
                MarkCorrupt(position);
                return false;
            }
            for (int32_t i = 0; i < count; ++i)
                if (!SkipNode(element, position))
                    return false;
        }
    }
    else
    {
        for (TypeTreeCursor child = cursor.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
            if (!SkipNode(child, position))
                return false;
    }
    if ((node.metaFlags & kTransferMetaAlignBytes) != 0)
        position = AlignTo4(position);
    if (position > DataEnd())
    {
        MarkCorrupt(position);
        return false;
    }
    return true;
}

// Tries the exact name, then the per-transfer table, then the global one. The parent's requested
// type is part of the key, so an old name counts only within that type.
bool TypeTreeReadTransfer::MatchesName(const char* storedName, const char* requestedName, const char* parentType) const
{
    if (std::strcmp(storedName, requestedName) == 0)
        return true;
    OldFieldNameTable::NameSet storage;
    if (const OldFieldNameTable::NameSet* names =
            FindOldFieldNames(m_OldFieldNames, parentType, requestedName, storage))
        if (names->Contains(storedName))
            return true;
    if (const OldFieldNameTable::NameSet* names =
            FindOldFieldNames(GetOldFieldNameTable(), parentType, requestedName, storage))
        if (names->Contains(storedName))
            return true;
    return false;
}

// The child cursor starts at the node's first child, which shares the node's position. Only the
// requestedType pointer is stored, so the string must outlive the entry.
void TypeTreeReadTransfer::Push(const TypeTreeCursor& node, uint64_t position, const char* requestedType)
{
    StackEntry entry{node, requestedType, position, 1, node.FirstChild(), position};
    if (m_Stack.PushBack(entry) == nullptr)
        m_Corrupt = true; // out of memory: nothing more is read
}

int TypeTreeReadTransfer::BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter,
                                        bool compound)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastField = false;
    if (IsCorrupt() || m_OldRoot.IsEmpty())
        return kNotFound;

    if (m_Stack.Empty())
    {
        // A root name mismatch is only logged; the stored root is used all the same, without
        // comparing types.
        if (std::strcmp(name, m_OldRoot.FieldName()) != 0)
            ErrorString("name != m_OldBaseType.Name ()");
        Push(m_OldRoot, m_BasePosition, typeName);
        return m_Stack.Empty() ? kNotFound : kMatchesType;
    }

    const size_t parentIndex = m_Stack.Size() - 1;
    const StackEntry parent = m_Stack[parentIndex];
    // Forward from the last match: fields read in stored order cost one comparison each.
    TypeTreeCursor match;
    uint64_t position = parent.childPosition;
    // The scan starts at the last match itself, not after it, so repeated "data" lookups in an
    // array hit on the first comparison.
    for (TypeTreeCursor child = parent.child; !child.IsEmpty(); child = child.NextSibling())
    {
        if (std::strcmp(child.FieldName(), name) == 0)
        {
            match = child;
            break;
        }
        if (!SkipNode(child, position))
            return kNotFound;
    }
    // Then from the first field, also under the field's old names.
    if (match.IsEmpty())
    {
        // The position goes back with the child. With a, b and c stored and c matched last, a
        // request for a finds nothing ahead and is met here.
        position = parent.position;
        for (TypeTreeCursor child = parent.node.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
        {
            if (MatchesName(child.FieldName(), name, parent.requestedType))
            {
                match = child;
                break;
            }
            if (!SkipNode(child, position))
                return kNotFound;
        }
        if (match.IsEmpty())
            return kNotFound;
    }
    // Saved before any element offset is added, so in an array childPosition remains the start of
    // element 0 and each index is counted from there.
    m_Stack[parentIndex].child = match;
    m_Stack[parentIndex].childPosition = position;

    // An element of an array: element c of the innermost array being read.
    if (parent.node.GetNode().isArray != 0 && !(match == parent.node.FirstChild()) && !m_Arrays.Empty())
    {
        ArrayState& array = m_Arrays.Back();
        const int32_t index = array.elementCounter;
        const TypeTreeNode& element = match.GetNode();
        if (HasFixedStride(element))
        {
            // Element 5 of 12-byte elements lies 60 bytes after element 0.
            position += uint64_t(index) * static_cast<uint64_t>(element.byteSize);
        }
        else
        {
            int32_t at = 0;
            // Variable-sized elements must be walked. Going forward resumes at the remembered
            // element, so index 5 after index 4 skips one element; a lower index walks again from
            // element 0.
            if (index >= array.cachedIndex && array.cachedIndex != kNoCachedIndex)
            {
                at = array.cachedIndex;
                position = array.cachedPosition;
            }
            for (; at < index; ++at)
                if (!SkipNode(match, position))
                    return kNotFound;
            array.cachedPosition = position;
            array.cachedIndex = index;
        }
        // The next "data" lookup gets the following element unless the counter is set in between.
        ++array.elementCounter;
        if (position > DataEnd())
        {
            MarkCorrupt(position);
            return kNotFound;
        }
    }

    Push(match, position, typeName);
    if (m_Stack.Size() == parentIndex + 1)
        return kNotFound;
    // A compound value matches whatever its stored type name is, since its own fields are then
    // looked up by name.
    if (compound || std::strcmp(match.TypeName(), typeName) == 0)
        return HasFixedStride(match.GetNode()) ? kFastPathMatchesType : kMatchesType;
    if (converter != nullptr)
        *converter = FindTypeConversion(match.TypeName(), typeName);
    // Returned even when no converter exists. The entry is on the stack either way, so the caller
    // must still call EndTransfer.
    return kNeedsConversion;
}

// Call once for each BeginTransfer that did not return kNotFound. Closing a parent sets the flag
// to true again, even if its last child was absent.
void TypeTreeReadTransfer::EndTransfer()
{
    if (!m_Stack.Empty())
        m_Stack.PopBack();
    m_DidReadLastField = true;
}

// Returns false only when the field is not found. A count that does not fit gives true with size
// 0, so EndArrayTransfer is still due.
bool TypeTreeReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    size = 0;
    if (BeginTransfer(name, typeName, nullptr, false) == kNotFound)
        return false;
    int32_t count = 0;
    // This pushes and pops the size field, which leaves the array itself on top of the stack
    // again.
    Transfer(count, "size");
    // The count must fit in what is left of the data, at the element's
    // size when it is fixed and at one byte otherwise.
    const StackEntry& array = m_Stack.Back();
    const TypeTreeCursor sizeNode = array.node.FirstChild();
    const TypeTreeCursor element = sizeNode.IsEmpty() ? sizeNode : sizeNode.NextSibling();
    uint64_t stride = 1;
    if (!element.IsEmpty() && HasFixedStride(element.GetNode()) && element.GetNode().byteSize > 0)
        stride = static_cast<uint64_t>(element.GetNode().byteSize);
    const uint64_t first = array.position + 4;
    const uint64_t left = DataEnd() >= first ? DataEnd() - first : 0;
    // With 40 bytes left and 12-byte elements, a count of 3 passes and 4 is corrupt.
    if (count < 0 || uint64_t(count) > left / stride)
    {
        MarkCorrupt(first);
        count = 0;
    }
    ArrayState state{0, ~uint64_t(0), kNoCachedIndex};
    if (m_Arrays.PushBack(state) == nullptr)
    {
        m_Corrupt = true;
        count = 0;
    }
    size = count;
    return true;
}

void TypeTreeReadTransfer::EndArrayTransfer()
{
    if (!m_Arrays.Empty())
        m_Arrays.PopBack();
    EndTransfer();
}

// Moves the current entry to another element without a new push. The child cursor must restart
// too, or the fields would be searched from where the previous element stopped.
void TypeTreeReadTransfer::PlaceAtElement(uint64_t position)
{
    StackEntry& entry = m_Stack.Back();
    entry.position = position;
    entry.childPosition = position;
    entry.child = entry.node.FirstChild();
}

// Expects the string field to be current, with its characters in a child named Array. Without that
// child the text keeps its value; if Resize fails it becomes empty.
void TypeTreeReadTransfer::TransferString(String& text)
{
    int32_t size = 0;
    if (!BeginArrayTransfer("Array", "Array", size))
        return;
    if (!text.Resize(static_cast<size_t>(size)))
        text.Clear();
    else if (size != 0)
    {
        // The element counter is still 0, so this lands on the first character and the rest can be
        // read in one piece.
        const int probe = BeginTransfer("data", "char", nullptr, false);
        if (probe == kFastPathMatchesType && m_Stack.Back().node.GetNode().byteSize == 1)
        {
            m_Cache.Seek(m_Stack.Back().position);
            m_Cache.ReadDirect(text.GetMutableData(), static_cast<size_t>(size));
        }
        if (probe != kNotFound)
            EndTransfer();
    }
    EndArrayTransfer();
}

void TypeTreeReadTransfer::TransferString(InternedString& text)
{
    String read(m_Label);
    // Starting from the present text means that an absent array compares equal below and causes no
    // new assignment.
    if (text.CStr() != nullptr)
        read.Assign(text.CStr());
    TransferString(read);
    if (text.CStr() == nullptr || std::strcmp(text.CStr(), read.CStr()) != 0)
        text.Assign(read.CStr(), m_Label);
}

void TypeTreeReadTransfer::TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    // Outside serialized files the present id is the default, so a stored m_PathID alone leaves
    // the pointer unchanged.
    int32_t fileID = HasOption(kTransferOptionSerializedFile) ? 0 : instanceID;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID");
    // Saved now because the next lookup overwrites the flag.
    const bool haveFile = m_DidReadLastField;
    Transfer(pathID, "m_PathID");
    if (!haveFile && !m_DidReadLastField)
        return; // neither stored: the pointer keeps its value
    instanceID = HasOption(kTransferOptionSerializedFile) ? InstanceIDFromStoredReference(fileID, pathID) : fileID;
}

void TypeTreeReadTransfer::ReadTypelessDataSize(uint32_t& size, const char* name)
{
    size = 0;
    int32_t count = 0;
    if (!BeginArrayTransfer(name, "TypelessData", count))
        return;
    // The cursor now stands just after the count, where the bytes begin.
    const uint64_t bytes = m_Stack.Back().position + 4;
    EndArrayTransfer();
    if (count > 0)
    {
        // The bytes must be fetched before another field is read, since that would move the
        // cursor.
        m_Cache.Seek(bytes);
        size = static_cast<uint32_t>(count);
    }
}

void TypeTreeReadTransfer::SetVersion(int version)
{
    if (!m_Stack.Empty())
        m_Stack.Back().version = version;
}

// Compares the stored version with the one given to SetVersion, which is 1 until set. If the class
// sets 3 and the data holds 2, this is false and IsVersionAtMost(2) is true. With no current
// field, only this query answers true.
bool TypeTreeReadTransfer::IsCurrentVersion() const
{
    return m_Stack.Empty() || m_Stack.Back().node.GetNode().version == m_Stack.Back().version;
}

bool TypeTreeReadTransfer::IsVersion(int version) const
{
    return !m_Stack.Empty() && m_Stack.Back().node.GetNode().version == version;
}

bool TypeTreeReadTransfer::IsVersionAtMost(int version) const
{
    return !m_Stack.Empty() && m_Stack.Back().node.GetNode().version <= version;
}

void TypeTreeReadTransfer::SetCurrentTypeName(const char* typeName)
{
    if (!m_Stack.Empty())
        m_Stack.Back().requestedType = typeName;
}

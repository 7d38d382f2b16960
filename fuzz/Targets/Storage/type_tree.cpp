// Type trees in both stored forms: the first byte picks the form (a file
// format version) and the byte order, the rest is the stored tree. A tree
// that reads is walked, searched, compared and written back; what it writes
// must read again into an equal tree.

#include "Runtime/Foundation/Serialize/TypeTree.h"

namespace
{
// File format versions: the recursive form (2 and 3 have fewer fields) and blobs.
constexpr int kFormatVersions[] = {2, 3, 9, 10, 11, 12, 17, 22};

// Visits at most a fixed number of nodes through the cursors.
void Walk(const TypeTreeCursor& cursor, int& budget)
{
    for (TypeTreeCursor child = cursor.FirstChild(); !child.IsEmpty() && budget > 0; child = child.NextSibling())
    {
        --budget;
        (void)child.TypeName();
        (void)child.FieldName();
        (void)child.ChildCount();
        (void)child.Parent();
        (void)child.LastSibling();
        Walk(child, budget);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int formatVersion = kFormatVersions[data[0] & 7];
    const bool swap = (data[0] & 8) != 0;
    const uint8_t* position = data + 1;
    const uint8_t* end = data + size;

    TypeTree tree;
    if (!tree.Read(position, end, formatVersion, swap))
        return 0;
    if (position < data + 1 || position > end)
        __builtin_trap();

    const TypeTreeCursor root = tree.Root();
    if (!root.IsEmpty())
    {
        (void)root.TypeName();
        (void)root.FieldName();
        int budget = 10000;
        Walk(root, budget);
        // Paths made of the first node names.
        TypeTreeCursor first = root.FirstChild();
        if (!first.IsEmpty())
            (void)TypeTree::FindByPath(root, first.FieldName());
        (void)TypeTree::FindByPath(root, "m_Name/Array/data");
        if (!TypeTree::Equal(root, root))
            __builtin_trap();
    }
    for (size_t i = 0; i < tree.GetNodeCount() && i < 64; ++i)
        (void)tree.GetByteOffset(int32_t(i));

    DynamicArray<uint8_t> written(kMemTypeTree);
    tree.Write(written, formatVersion, swap);
    TypeTree again;
    const uint8_t* readBack = written.Data();
    if (!again.Read(readBack, written.Data() + written.Size(), formatVersion, swap))
        __builtin_trap();
    if (!root.IsEmpty() && !TypeTree::Equal(root, again.Root()))
        __builtin_trap();
    return 0;
}

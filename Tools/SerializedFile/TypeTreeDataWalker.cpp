/*
 * Follows a type tree and the object's bytes in step, reporting positions to optional visitors,
 * and builds the in-place byte swap on top of that. WalkNode and WalkArray recurse into each other
 * and share m_Position, which advances only after a bounds check and so never passes the end of
 * the data. The first failure stops the whole walk.
 */
#include "Tools/SerializedFile/TypeTreeDataWalker.h"

#include <cstring>

#include "Runtime/Foundation/Serialize/SwapEndianBytes.h"

bool TypeTreeDataWalker::Walk()
{
    m_Position = 0;
    const TypeTreeCursor root = m_Tree.Root();
    return root.IsEmpty() || WalkNode(root);
}

bool TypeTreeDataWalker::WalkNode(const TypeTreeCursor& node)
{
    const TypeTreeNode& n = node.GetNode();
    if (n.isArray != 0)
    {
        if (!WalkArray(node))
            return false;
    }
    else
    {
        TypeTreeCursor child = node.FirstChild();
        if (child.IsEmpty())
        {
            // The sign is tested first, since a negative size would turn into a huge one in the
            // cast.
            if (n.byteSize < 0 || static_cast<size_t>(n.byteSize) > m_Data.size() - m_Position)
                return false;
            if (m_Leaf)
                m_Leaf(node, m_Position);
            m_Position += static_cast<size_t>(n.byteSize);
        }
        else
        {
            if (m_Pointer && std::strncmp(node.TypeName(), "PPtr<", 5) == 0)
            {
                // 12 is the 4-byte file id plus the 8-byte path id, so the visitor can access
                // both.
                if (m_Data.size() - m_Position < 12)
                    return false;
                m_Pointer(node, m_Position);
            }
            for (; !child.IsEmpty(); child = child.NextSibling())
                if (!WalkNode(child))
                    return false;
        }
    }
    if ((n.metaFlags & 0x4000u) != 0)
    {
        // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
        const size_t aligned = (m_Position + 3) & ~size_t(3);
        if (aligned > m_Data.size())
            return false;
        m_Position = aligned;
    }
    return true;
}

bool TypeTreeDataWalker::WalkArray(const TypeTreeCursor& node)
{
    const TypeTreeCursor sizeNode = node.FirstChild();
    const TypeTreeCursor element = sizeNode.IsEmpty() ? TypeTreeCursor() : sizeNode.NextSibling();
    if (element.IsEmpty() || m_Data.size() - m_Position < 4)
        return false;
    int32_t count;
    // The count must be read before its node is walked, because the leaf visitor may swap it in
    // place: a count of 3 would then read as 50331648.
    std::memcpy(&count, m_Data.data() + m_Position, 4);
    if (!WalkNode(sizeNode))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!WalkNode(element))
            return false;
    return true;
}

bool SwapObjectDataToBigEndian(std::vector<uint8_t>& data, const TypeTree& tree)
{
    TypeTreeDataWalker walker(data, tree);
    walker.SetLeafVisitor(
        [&](const TypeTreeCursor& node, size_t position)
        {
            const int32_t size = node.GetNode().byteSize;
            if (size > 1)
                SwapEndianBytes(data.data() + position, static_cast<size_t>(size));
        });
    // Bytes left over also count as a mismatch. On false, the values visited before the failure
    // have already been swapped in the caller's buffer.
    return walker.Walk() && walker.GetEndPosition() == data.size();
}

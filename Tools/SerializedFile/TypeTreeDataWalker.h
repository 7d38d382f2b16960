#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Runtime/Foundation/Serialize/TypeTree.h"

// Walks the stream bytes of one object along the type tree they were written
// with: leaves are values of their byte size, array nodes hold a 32-bit count
// (in the "size" child) and that many elements (the second child), other
// nodes their children in order, and a node carrying 0x4000 is followed by
// alignment to 4. The bytes are read in little-endian order (as our writer
// produces them, before any byte swapping).
class TypeTreeDataWalker
{
public:
    // A leaf value at a stream position.
    using LeafVisitor = std::function<void(const TypeTreeCursor& node, size_t position)>;
    // A persistent pointer ("PPtr<...>") whose m_FileID starts at the position;
    // called before its two leaves are visited.
    using PointerVisitor = std::function<void(const TypeTreeCursor& node, size_t position)>;

    TypeTreeDataWalker(std::vector<uint8_t>& data, const TypeTree& tree) : m_Data(data), m_Tree(tree) {}

    void SetLeafVisitor(LeafVisitor visitor) { m_Leaf = std::move(visitor); }
    void SetPointerVisitor(PointerVisitor visitor) { m_Pointer = std::move(visitor); }

    // Walks the whole tree from position 0; false when the walk would leave
    // the data. The end position reached is kept.
    bool Walk();
    size_t GetEndPosition() const { return m_Position; }

private:
    bool WalkNode(const TypeTreeCursor& node);
    bool WalkArray(const TypeTreeCursor& node);

    std::vector<uint8_t>& m_Data;
    const TypeTree& m_Tree;
    LeafVisitor m_Leaf;
    PointerVisitor m_Pointer;
    size_t m_Position = 0;
};

// Reverses the bytes of every multi-byte value of little-endian object data
// along its type tree, giving the data of a big-endian file. False when the
// tree does not describe the data.
bool SwapObjectDataToBigEndian(std::vector<uint8_t>& data, const TypeTree& tree);

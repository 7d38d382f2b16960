/*
 * Reads packed visibility data in place: a node's tile, the cell that contains a point, and the
 * state of a portal's gates. TreeWalker goes through a compact tree with a fixed stack, where
 * Start places the root and PushChildren replaces the top entry with the children to visit.
 * Nothing is unpacked; positions come from offsets and bit fields in the data.
 */
#include "Runtime/Rendering/Occlusion/TileAccess.h"

#include <cstring>

#include "Runtime/Rendering/Occlusion/QueryRecords.h"
#include "Runtime/Rendering/Occlusion/VisibilityData.h"

namespace
{
float& Axis(Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
} // namespace

void TreeWalker::Clear()
{
    tree = CompactTree();
    top = -1;
    for (Entry& entry : entries)
        entry.node = -1;
}

int TreeWalker::Start(const CompactTree& view, const Vec3& rootMin, const Vec3& rootMax)
{
    tree = view;
    top = -1;
    if (view.nodeCount == 0)
        return -1;
    Entry& root = entries[0];
    // All six face bits are set because the root's box still touches each side of the root bounds.
    root = {rootMin, 0, rootMax, 0, uint8_t(GetNodeCode(view, 0)), 0x3f, 0, 0};
    top = 0;
    return root.code;
}

// Bit 0 of which selects the lower child and bit 1 the upper. One child takes over the parent's
// slot; two need one more, and the child to visit first goes on top.
bool TreeWalker::PushChildren(int which, float split, bool lowerFirst, uint32_t lowerPayload, uint32_t upperPayload)
{
    const bool both = which == 3;
    if (top < 0 || (both && top + 1 >= kCapacity))
        return false;
    // A copy, since a child may overwrite the parent's slot before the other child is built from
    // it.
    const Entry parent = entries[top];
    // Children are found by rank, not by stored links: with r = 1 the lower child is node 1 and
    // the upper node 2.
    const uint32_t r = CountInternalNodes(tree, uint32_t(parent.node));
    const int axis = parent.code;
    auto child = [&](int slot, uint32_t node, bool upper, uint32_t payload)
    {
        Entry& e = entries[slot];
        e = parent;
        e.node = int32_t(node);
        if (upper)
            Axis(e.min, axis) = split;
        else
            Axis(e.max, axis) = split;
        e.side = upper ? 2 : 1;
        e.value = payload;
        // The face made by the split no longer lies on the root bounds. On axis 1 the upper child
        // loses bit 2 and the lower child bit 3.
        e.faceMask = uint16_t(parent.faceMask & ~(1u << (2 * axis + (upper ? 0 : 1))));
        e.depth = uint8_t(parent.depth + 1);
        e.code = uint8_t(GetNodeCode(tree, node));
    };
    if (which & 2)
        child(both && !lowerFirst ? top + 1 : top, 2 * r, true, upperPayload);
    if (which & 1)
        child(both && lowerFirst ? top + 1 : top, 2 * r - 1, false, lowerPayload);
    if (both)
        ++top;
    return true;
}

TileView GetTile(QueryWorkspace& workspace, uint32_t nodeIndex)
{
    TileView view = {workspace.data, nullptr, nullptr, 0, -1};
    const TableView* offsets = workspace.tileOffsets;
    if (offsets == nullptr || offsets->first == nullptr || nodeIndex >= offsets->header)
        return view;
    const uint32_t offset = ReadWord(offsets->first, nodeIndex * 4);
    workspace.currentData = workspace.data;
    // Offset 0 marks a node without a tile; the view keeps a null tile and node -1.
    if (offset == 0)
        return view;
    view.tile = reinterpret_cast<const uint8_t*>(workspace.data) + offset;
    view.node = int32_t(nodeIndex);
    view.bindingIndex = 0;
    return view;
}

int TileCellAt(const uint8_t* tile, uint32_t leaf, const Vec3& point)
{
    const int32_t entry = ReadLeafEntry(ResolveTree(tile, VisibilityTile::kCellTree), leaf);
    // Values from -1 up are the answer itself, -1 meaning no cell. Lower ones carry a plane node
    // in the low 31 bits: 0x80000005 starts at node 5.
    if (entry >= -1)
        return entry;
    const uint8_t* nodes = ResolveOffset(tile, VisibilityTile::kPlaneNodes);
    const uint8_t* planes = ResolveOffset(tile, VisibilityTile::kPlanes);
    uint32_t node = uint32_t(entry) & 0x7fffffff;
    for (;;)
    {
        // Bits 30 and 31 tell whether the low and high side end in a cell; the low 28 bits pick
        // the plane. A point on the plane takes the high side, whose child is in the upper 16
        // bits.
        const uint32_t flags = ReadWord(nodes, node * 8);
        const uint32_t children = ReadWord(nodes, node * 8 + 4);
        const uint32_t plane = (flags & 0x0fffffff) * 16;
        const float value = ReadFloat(planes, plane) * point.x + ReadFloat(planes, plane + 4) * point.y +
                            ReadFloat(planes, plane + 8) * point.z + ReadFloat(planes, plane + 12);
        const bool high = value >= 0.0f;
        const uint32_t next = high ? children >> 16 : children & 0xffff;
        const bool isCell = (flags & (high ? 1u << 31 : 1u << 30)) != 0;
        if (isCell)
            return next == 0xffff ? -1 : int(next);
        node = next;
    }
}

bool GatesOpen(const uint8_t* tile, const uint8_t* portal, const uint32_t* portalStates)
{
    const uint32_t word = ReadWord(portal, 8);
    // The low 12 bits are the gate count and the rest the first list entry: 0x5003 reads entries
    // 5, 6 and 7. One closed gate closes the portal; negative entries are passed over.
    const uint32_t count = word & 0xfff;
    if (count == 0 || portalStates == nullptr)
        return true;
    const uint8_t* gates = ResolveOffset(tile, VisibilityTile::kGateLists);
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t gate = int32_t(ReadWord(gates, ((word >> 12) + i) * 4));
        if (gate >= 0 && !PortalStateBits::IsOpen(portalStates, uint32_t(gate)))
            return false;
    }
    return true;
}

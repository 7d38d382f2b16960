#pragma once

#include <cstdint>
#include <vector>

// Writes baked visibility blocks for tests and for the composer's occlusion
// data assets: the tile tree, tiles with their cell trees, cells with
// quantised boxes, object and cell-group runs, portals and gates.

// A compact tree: node codes in level order (0, 1, 2 split on x, y, z; 3 a
// leaf), one entry per leaf (a cell, -1 for none, or a plane-tree root with
// bit 31 set) and explicit split values (the first nodes; the rest split at
// their middle).
struct VisibilityTreeDescription
{
    std::vector<uint8_t> codes;
    std::vector<int32_t> leafEntries;
    uint32_t leafWidth = 8;
    std::vector<float> splits;
};

struct VisibilityPortalDescription
{
    uint32_t targetTile = 0;
    uint32_t targetCell = 0;
    uint32_t face = 0; // axis * 2 + side
    float plane = 0.0f;
    float rectangle[4] = {}; // minimum and maximum on the two other axes, in axis order
    bool outside = false;
    // A portal with gates (or a shape) is a shaped portal.
    std::vector<uint32_t> gates;
    std::vector<float> shape; // float triples
};

struct VisibilityCellDescription
{
    float bounds[6] = {};
    std::vector<uint32_t> objects;    // static object indices, any order
    std::vector<uint32_t> cellGroups; // one group is stored in the record itself
    std::vector<VisibilityPortalDescription> portals;
};

struct VisibilityPlaneNodeDescription
{
    uint32_t plane = 0;
    uint16_t low = 0xffff, high = 0xffff;
    bool lowIsCell = true, highIsCell = true;
};

struct VisibilityTileDescription
{
    float bounds[6] = {};
    float margin = 0.0f;
    VisibilityTreeDescription cellTree;
    std::vector<VisibilityCellDescription> cells;
    std::vector<VisibilityPlaneNodeDescription> planeNodes;
    std::vector<float> planes; // a, b, c, d each
};

struct VisibilityDataDescription
{
    uint16_t version = 18;
    bool otherByteOrder = false;
    float lodFactor = 1.0f;
    float worldBounds[6] = {};
    VisibilityTreeDescription tileTree; // its leaf entries are unused
    std::vector<int32_t> nodeTiles;     // per tile-tree node: the tile index, or -1
    std::vector<float> objectBounds;    // six floats per static object
    std::vector<uint32_t> staticObjectIds;
    std::vector<uint32_t> gateIds;
    uint32_t cellGroupCount = 0;
    std::vector<VisibilityTileDescription> tiles;
};

std::vector<uint8_t> WriteVisibilityData(const VisibilityDataDescription& description);

// A stand-alone tree: its 20-byte tree block at byte 0 with the codes, rank
// directory, leaf table and splits behind it (as words, so 4-byte aligned).
std::vector<uint32_t> WriteVisibilityTree(const VisibilityTreeDescription& tree);

// A world of one tile holding a row of cells along x, each the next one's
// neighbour through a rectangle portal, objects spread over the cells, the
// given gates on the first cell's portal and one cell group per cell.
VisibilityDataDescription DescribeCellRow(uint32_t cellCount, uint32_t objectCount, uint32_t gateCount);

// Two rooms of one tile either side of a wall at x = 4 with a doorway and a
// gated opening; five static objects (see the definition).
VisibilityDataDescription DescribeWallWithOpenings();

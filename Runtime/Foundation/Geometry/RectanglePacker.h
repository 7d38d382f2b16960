#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector2.h"

// A node of a guillotine packing tree: a free rectangle, split in two as
// rectangles are placed in it.
struct PackerNode
{
    // Which page edges the node touches.
    enum EdgeFlags
    {
        kEdgeMinX = 1,
        kEdgeMaxX = 2,
        kEdgeMinY = 4,
        kEdgeMaxY = 8,
        kEdgeAll = 15,
    };

    PackerNode* children[2] = {nullptr, nullptr};
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool used = false;
    int edgeFlags = 0;

    PackerNode() = default;
    PackerNode(float inX, float inY, float inWidth, float inHeight, int flags)
        : x(inX), y(inY), width(inWidth), height(inHeight), edgeFlags(flags)
    {
    }
    ~PackerNode();
    PackerNode(const PackerNode&) = delete;
    PackerNode& operator=(const PackerNode&) = delete;

    // Places a rectangle of (w, h) with the given padding; returns the leaf that
    // holds it (its x and y are the position) or null. With scaling allowed a
    // rectangle wider or taller than a node spanning the page shrinks to fit,
    // and the new size is written back.
    PackerNode* Insert(float& w, float& h, float paddingX, float paddingY, bool alignTo4, bool allowScaling);
};

// Packs rectangles into as many pages as needed; each gets its position and
// page index. Fails on negative padding or page sizes, on a rectangle larger
// than a page without scaling (with scaling it shrinks, and its size is
// updated), and when the cancel flag becomes set.
bool PackRectanglesIntoPages(DynamicArray<Vector2f>& sizes, float pageWidth, float pageHeight, float padding,
                             DynamicArray<Vector2f>& outPositions, DynamicArray<int>& outPageIndices, int& outPageCount,
                             bool allowScaling, const volatile uint8_t* cancel);
bool PackRectanglesIntoPagesScaled(DynamicArray<Vector2f>& sizes, float pageWidth, float pageHeight, float padding,
                                   DynamicArray<Vector2f>& outPositions, DynamicArray<int>& outPageIndices,
                                   int& outPageCount, const volatile uint8_t* cancel);

/*
 * Packs rectangles into pages, each page being a tree of free areas that is cut in two wherever a
 * rectangle is placed. Rectangles are taken in the given order and offered to the pages from the
 * first on; a new page is opened only when the existing ones refuse. The trees live only during
 * one packing call, which copies positions and page indices out before freeing them. With scaling
 * allowed, the caller's sizes are changed in place.
 */
#include "Runtime/Foundation/Geometry/RectanglePacker.h"

#include <algorithm>
#include <cmath>

// Each node owns its children, so deleting a page's root frees the whole tree.
PackerNode::~PackerNode()
{
    delete children[0];
    delete children[1];
}

namespace
{
float CutPosition(float size, float padding, bool alignTo4)
{
    const float cut = size + padding;
    if (!alignTo4)
        return cut;
    const int whole = static_cast<int>(cut);
    // Rounds up to a multiple of 4: a cut at 15 becomes 16.
    return static_cast<float>((whole + 3) & ~3);
}
} // namespace

PackerNode* PackerNode::Insert(float& w, float& h, float paddingX, float paddingY, bool alignTo4, bool allowScaling)
{
    PackerNode* node = this;
    for (;;)
    {
        // Children are created in pairs, so a null first child marks a leaf. The first subtree is
        // searched by recursion, the second by continuing the loop.
        if (node->children[0] != nullptr)
        {
            if (PackerNode* placed = node->children[0]->Insert(w, h, paddingX, paddingY, alignTo4, allowScaling))
                return placed;
            node = node->children[1];
            continue;
        }
        if (node->used)
            return nullptr;

        if (allowScaling)
        {
            const bool spansX = (node->edgeFlags & (kEdgeMinX | kEdgeMaxX)) == (kEdgeMinX | kEdgeMaxX);
            const bool spansY = (node->edgeFlags & (kEdgeMinY | kEdgeMaxY)) == (kEdgeMinY | kEdgeMaxY);
            // Only an axis on which the node still reaches both page edges can shrink the
            // rectangle, and the smaller factor is used for both sides to keep the proportions. In
            // a 100 × 100 page, 200 × 50 gets factor 0.5 and becomes 100 × 25.
            const float sx = spansX && node->width < w ? node->width / w : 1.0f;
            const float sy = spansY && node->height < h ? node->height / h : 1.0f;
            const float s = std::min(sx, sy);
            w *= s;
            h *= s;
        }

        // Half a unit of overlap is tolerated: width 10 with padding 2 still takes a rectangle 8.4
        // wide.
        bool tooWide = (node->width - paddingX) + 0.5f < w;
        bool tooTall = (node->height - paddingY) + 0.5f < h;
        // At the page's far edges no padding is needed beyond what is left.
        if (tooWide && (node->edgeFlags & kEdgeMaxX) != 0 && w <= node->width)
        {
            paddingX = node->width - w;
            tooWide = false;
        }
        if (tooTall && (node->edgeFlags & kEdgeMaxY) != 0 && h <= node->height)
        {
            paddingY = node->height - h;
            tooTall = false;
        }
        if (tooWide || tooTall)
            return nullptr;

        const float dw = node->width - w;
        const float dh = node->height - h;
        const float slackX = std::max(2.0f * paddingX, 0.00001f);
        const float slackY = std::max(2.0f * paddingY, 0.00001f);
        // Leftovers of at most twice the padding on both axes are not worth a cut, so the whole
        // node is taken. The tiny minimum slack absorbs rounding when the padding is zero.
        if ((dw <= slackX && dh <= slackY) || (alignTo4 && dw < 4.0f && dh < 4.0f))
        {
            node->used = true;
            return node;
        }

        const float x0 = node->x, y0 = node->y;
        const float x1 = node->x + node->width, y1 = node->y + node->height;
        const int flags = node->edgeFlags;
        // The axis with more space left is cut first. Placing 30 × 60 without padding in 100 × 100
        // leaves 70 and 40, so the node is cut at x = 30; the 30 × 100 part is then cut at y = 60.
        if (dw > dh)
        {
            const float cut = x0 + CutPosition(w, paddingX, alignTo4);
            // The cut lies inside the node, so the first part loses the far edge flag and the
            // second part the near one.
            node->children[0] =
                new PackerNode(x0, y0, cut - x0, node->height, flags & (kEdgeMinX | kEdgeMinY | kEdgeMaxY));
            node->children[1] =
                new PackerNode(cut, y0, x1 - cut, node->height, flags & (kEdgeMaxX | kEdgeMinY | kEdgeMaxY));
        }
        else
        {
            const float cut = y0 + CutPosition(h, paddingY, alignTo4);
            node->children[0] =
                new PackerNode(x0, y0, node->width, cut - y0, flags & (kEdgeMinX | kEdgeMaxX | kEdgeMinY));
            node->children[1] =
                new PackerNode(x0, cut, node->width, y1 - cut, flags & (kEdgeMinX | kEdgeMaxX | kEdgeMaxY));
        }
        // The first part was cut to fit the rectangle; the second stays free for later ones.
        node = node->children[0];
    }
}

namespace
{
void FreePages(DynamicArray<PackerNode*>& pages)
{
    for (PackerNode* page : pages)
        delete page;
    pages.Clear();
}
} // namespace

bool PackRectanglesIntoPages(DynamicArray<Vector2f>& sizes, float pageWidth, float pageHeight, float padding,
                             DynamicArray<Vector2f>& outPositions, DynamicArray<int>& outPageIndices, int& outPageCount,
                             bool allowScaling, const volatile uint8_t* cancel)
{
    // Set before any return, so a failed call reports zero pages.
    outPageCount = 0;
    if (padding < 0.0f || pageWidth < 0.0f || pageHeight < 0.0f)
        return false;
    if (sizes.Empty())
        return true;
    outPositions.Resize(sizes.Size());
    outPageIndices.Resize(sizes.Size());

    DynamicArray<PackerNode*> pages(kMemDynamicArray);
    for (size_t i = 0; i < sizes.Size(); ++i)
    {
        // Has no end condition: the loop is left by placing the rectangle or by failing. The
        // cancel flag is read again before each page is tried.
        for (size_t page = 0;; ++page)
        {
            if (cancel != nullptr && *cancel != 0)
            {
                FreePages(pages);
                return false;
            }
            Vector2f& size = sizes[i];
            // Padding is left out of this test because Insert needs none at the far page edges.
            if (!allowScaling && (size.x > pageWidth || size.y > pageHeight))
            {
                FreePages(pages);
                return false;
            }
            const bool fresh = page == pages.Size();
            if (fresh)
                pages.PushBack(new PackerNode(0.0f, 0.0f, pageWidth, pageHeight, PackerNode::kEdgeAll));
            if (const PackerNode* leaf = pages[page]->Insert(size.x, size.y, padding, padding, false, allowScaling))
            {
                // The leaf belongs to its page, so its position is copied while the pages still
                // exist.
                outPositions[i] = Vector2f(leaf->x, leaf->y);
                outPageIndices[i] = static_cast<int>(page);
                break;
            }
            // A rectangle that a fresh page cannot take (a NaN size) would need pages without end.
            if (fresh)
            {
                FreePages(pages);
                return false;
            }
        }
    }
    outPageCount = static_cast<int>(pages.Size());
    FreePages(pages);
    return true;
}

bool PackRectanglesIntoPagesScaled(DynamicArray<Vector2f>& sizes, float pageWidth, float pageHeight, float padding,
                                   DynamicArray<Vector2f>& outPositions, DynamicArray<int>& outPageIndices,
                                   int& outPageCount, const volatile uint8_t* cancel)
{
    return PackRectanglesIntoPages(sizes, pageWidth, pageHeight, padding, outPositions, outPageIndices, outPageCount,
                                   true, cancel);
}

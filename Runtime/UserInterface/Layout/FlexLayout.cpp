// The flexbox layout engine: node bookkeeping, the style accessors and the
// layout pass.
#include "Runtime/UserInterface/Layout/FlexLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <unordered_set>
#include <vector>

// The style inputs as the setters store them. NaN means unset, which is why the edge arrays are
// filled with it: a zero would count as a set edge and end the fallback chain in EdgeValue.
struct CSSStyle
{
    int32_t Direction = kCSSDirectionInherit;
    int32_t FlexDirection = kCSSFlexDirectionColumn;
    int32_t JustifyContent = kCSSJustifyFlexStart;
    int32_t AlignContent = kCSSAlignFlexStart;
    int32_t AlignItems = kCSSAlignStretch;
    int32_t AlignSelf = kCSSAlignAuto;
    int32_t PositionType = kCSSPositionTypeRelative;
    int32_t FlexWrap = kCSSWrapNoWrap;
    int32_t Overflow = kCSSOverflowVisible;
    // With both factors at 0 an item keeps its clamped basis however much room its line has.
    float FlexGrow = 0.0f;
    float FlexShrink = 0.0f;
    float FlexBasis = CSSUndefined();
    float Width = CSSUndefined();
    float Height = CSSUndefined();
    float MinWidth = CSSUndefined();
    float MinHeight = CSSUndefined();
    float MaxWidth = CSSUndefined();
    float MaxHeight = CSSUndefined();
    float AspectRatio = CSSUndefined();
    float Position[kCSSEdgeCount];
    float Margin[kCSSEdgeCount];
    float Padding[kCSSEdgeCount];
    float Border[kCSSEdgeCount];

    CSSStyle()
    {
        std::fill(std::begin(Position), std::end(Position), CSSUndefined());
        std::fill(std::begin(Margin), std::end(Margin), CSSUndefined());
        std::fill(std::begin(Padding), std::end(Padding), CSSUndefined());
        std::fill(std::begin(Border), std::end(Border), CSSUndefined());
    }
};

// A tree node with its style, links and the results of the last layout. It does not own its
// children: freeing it leaves them alive. A child's parent pointer and the parent's children list
// have to change together, as they do in Detach, DetachChildren and CSSNodeInsertChild.
struct CSSNode
{
    CSSStyle style;
    // The computed box: left, top, right, bottom and the two sizes.
    float position[4] = {0, 0, 0, 0};
    // Undefined until the first layout, so the size getters can tell a node that was never laid
    // out from an empty one.
    float dimensions[2] = {CSSUndefined(), CSSUndefined()};
    int32_t direction = kCSSDirectionInherit;
    CSSNode* parent = nullptr;
    std::vector<CSSNode*> children;
    // The caller's pointer, stored and handed back but never followed or freed here.
    void* context = nullptr;
    // Information for callers: CSSNodeCalculateLayout does not consult it and lays out the whole
    // subtree each time.
    bool isDirty = false;
    bool hasNewLayout = true;
};

namespace
{
// The registry of existing nodes, built on first use, so a node can be created even during static
// initialisation.
std::unordered_set<CSSNode*>& LiveNodes()
{
    static std::unordered_set<CSSNode*> nodes;
    return nodes;
}

bool g_ExperimentalFeatures[kCSSExperimentalFeatureCount] = {};

// Turns a handle into a node only while it is registered. A null or freed handle gives null
// without being dereferenced, and the public functions then do nothing or return a default.
CSSNode* Live(CSSNodeRef node)
{
    return node != nullptr && LiveNodes().count(node) != 0 ? node : nullptr;
}

// NaN is not equal to itself; without the second test, setting undefined over undefined would mark
// the tree dirty.
bool SameValue(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Stops at the first node that is already dirty, relying on its ancestors having been marked along
// with it. A null node ends the loop at once, which CSSNodeMarkDirty uses for dead handles.
void MarkDirtyUp(CSSNode* node)
{
    for (; node != nullptr && !node->isDirty; node = node->parent)
        node->isDirty = true;
}

// The setters' common path: storing the value already held returns early and leaves the dirty
// flags alone.
template <class T> void SetStyleValue(CSSNode* node, T& slot, T value)
{
    if constexpr (std::is_same_v<T, float>)
    {
        if (SameValue(slot, value))
            return;
    }
    else if (slot == value)
        return;
    slot = value;
    MarkDirtyUp(node);
}

// Cuts the link on both sides and marks the former parent, whose flow has lost an item. A root is
// left as it is.
void Detach(CSSNode* child)
{
    if (CSSNode* parent = child->parent)
    {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
        child->parent = nullptr;
        MarkDirtyUp(parent);
    }
}

// The children live on as roots of their own trees.
void DetachChildren(CSSNode* node)
{
    for (CSSNode* child : node->children)
        child->parent = nullptr;
    node->children.clear();
}

// ---- The layout pass ----

float Defined(float value, float fallback)
{
    return std::isnan(value) ? fallback : value;
}

// The minimum is applied last and so beats a smaller maximum: 50 with minimum 80 and maximum 60
// gives 80. Undefined bounds are ignored, and an undefined value passes through because its
// comparisons are false.
float Clamp(float value, float minValue, float maxValue)
{
    if (!std::isnan(maxValue) && value > maxValue)
        value = maxValue;
    if (!std::isnan(minValue) && value < minValue)
        value = minValue;
    return value;
}

// Physical edges: 0 left, 1 top, 2 right, 3 bottom. An edge's value is the
// start or end value that names it in the direction, else its own, else the
// value of its axis, else the value of all edges, else fallback.
float EdgeValue(const float* edges, int physical, int32_t direction, float fallback)
{
    bool horizontal = physical == kCSSEdgeLeft || physical == kCSSEdgeRight;
    if (horizontal)
    {
        bool leftSide = physical == kCSSEdgeLeft;
        // Start is left unless the direction is RTL. For the left edge in RTL the two sides of the
        // comparison differ, so the end value is read.
        int logical = (leftSide == (direction != kCSSDirectionRTL)) ? kCSSEdgeStart : kCSSEdgeEnd;
        if (!std::isnan(edges[logical]))
            return edges[logical];
    }
    if (!std::isnan(edges[physical]))
        return edges[physical];
    if (!std::isnan(edges[horizontal ? kCSSEdgeHorizontal : kCSSEdgeVertical]))
        return edges[horizontal ? kCSSEdgeHorizontal : kCSSEdgeVertical];
    if (!std::isnan(edges[kCSSEdgeAll]))
        return edges[kCSSEdgeAll];
    // Callers pass 0 for amounts such as margins, but undefined for positions, where unset must
    // stay distinct from 0.
    return fallback;
}

// The leading (left, top) and trailing (right, bottom) amounts per axis.
struct AxisEdges
{
    // Index 0 is horizontal and 1 vertical, the same numbering as in position, dimensions and the
    // size arrays of the layout pass.
    float lead[2];
    float trail[2];
    float Sum(int axis) const { return lead[axis] + trail[axis]; }
};

AxisEdges Edges(const float* edges, int32_t direction)
{
    AxisEdges e;
    for (int axis = 0; axis < 2; ++axis)
    {
        e.lead[axis] = EdgeValue(edges, axis == 0 ? kCSSEdgeLeft : kCSSEdgeTop, direction, 0.0f);
        e.trail[axis] = EdgeValue(edges, axis == 0 ? kCSSEdgeRight : kCSSEdgeBottom, direction, 0.0f);
    }
    return e;
}

// The distance from the outer box to the area where children flow: padding 10 and border 2 on all
// edges give 12 per side and 24 per axis.
AxisEdges PaddingAndBorder(const CSSStyle& style, int32_t direction)
{
    AxisEdges padding = Edges(style.Padding, direction);
    AxisEdges border = Edges(style.Border, direction);
    for (int axis = 0; axis < 2; ++axis)
    {
        padding.lead[axis] += border.lead[axis];
        padding.trail[axis] += border.trail[axis];
    }
    return padding;
}

float StyleDimension(const CSSStyle& style, int axis)
{
    return axis == 0 ? style.Width : style.Height;
}
float MinDimension(const CSSStyle& style, int axis)
{
    return axis == 0 ? style.MinWidth : style.MinHeight;
}
float MaxDimension(const CSSStyle& style, int axis)
{
    return axis == 0 ? style.MaxWidth : style.MaxHeight;
}
float ClampAxis(const CSSStyle& style, int axis, float value)
{
    return Clamp(value, MinDimension(style, axis), MaxDimension(style, axis));
}

// The node's own direction wins, then the parent's, then LTR, so the result is never
// kCSSDirectionInherit.
int32_t ResolveDirection(const CSSNode* node, int32_t parentDirection)
{
    if (node->style.Direction != kCSSDirectionInherit)
        return node->style.Direction;
    return parentDirection != kCSSDirectionInherit ? parentDirection : kCSSDirectionLTR;
}

// An in-flow child while its parent is laid out. basis is the clamped starting size, main and
// cross are the sizes after flexing; margins are in none of the three.
struct Item
{
    CSSNode* node;
    AxisEdges margin;
    float basis;
    float main;
    float cross;
};

// Covers the items from first up to, but not including, end. While lines are being filled, used
// adds up bases; after flexing it is rebuilt from the final main sizes.
struct Line
{
    size_t first;
    size_t end;
    float used;  // the items' main sizes with their margins
    float cross; // the tallest item with its margins
};

// Declared ahead because it and the two helpers below call each other.
void LayoutNode(CSSNode* node, float width, float height, int32_t parentDirection);

// The outer size a child asks for on an axis: its style size, else what its
// own content needs when laid out without a size there.
float ContentSize(CSSNode* child, int axis, float otherSize, int32_t direction)
{
    // The child is really laid out here, so its subtree holds provisional sizes and positions
    // until the placement loop of LayoutNode lays it out again.
    float size[2];
    size[axis] = CSSUndefined();
    size[1 - axis] = otherSize;
    LayoutNode(child, size[0], size[1], direction);
    return child->dimensions[axis];
}

// Needs the node's final dimensions, since right and bottom offsets and stretched sizes are
// measured from them. Offsets count from inside the border; a child without any starts inside the
// padding as well.
void PlaceAbsoluteChild(CSSNode* node, CSSNode* child, const AxisEdges& pb, int32_t direction)
{
    const CSSStyle& style = child->style;
    AxisEdges margin = Edges(style.Margin, direction);
    float lead[2] = {EdgeValue(style.Position, kCSSEdgeLeft, direction, CSSUndefined()),
                     EdgeValue(style.Position, kCSSEdgeTop, direction, CSSUndefined())};
    float trail[2] = {EdgeValue(style.Position, kCSSEdgeRight, direction, CSSUndefined()),
                      EdgeValue(style.Position, kCSSEdgeBottom, direction, CSSUndefined())};
    float border[2][2];
    AxisEdges borders = Edges(node->style.Border, direction);
    float size[2];
    for (int axis = 0; axis < 2; ++axis)
    {
        border[axis][0] = borders.lead[axis];
        border[axis][1] = borders.trail[axis];
        size[axis] = StyleDimension(style, axis);
        // Two opposite offsets without a style size stretch the child between them: in a node 200
        // wide with borders of 5, left 10 and right 20 leave 160, less the margins.
        if (std::isnan(size[axis]) && !std::isnan(lead[axis]) && !std::isnan(trail[axis]))
            size[axis] = node->dimensions[axis] - border[axis][0] - border[axis][1] - lead[axis] - trail[axis] -
                         margin.Sum(axis);
    }
    LayoutNode(child, size[0], size[1], direction);
    for (int axis = 0; axis < 2; ++axis)
    {
        // The leading offset wins when both are set. With only right 20, a child 50 wide without
        // margins in that same node lands at 200 - 5 - 20 - 50 = 125.
        float at = pb.lead[axis] + margin.lead[axis];
        if (!std::isnan(lead[axis]))
            at = border[axis][0] + lead[axis] + margin.lead[axis];
        else if (!std::isnan(trail[axis]))
            at = node->dimensions[axis] - border[axis][1] - trail[axis] - margin.trail[axis] - child->dimensions[axis];
        child->position[axis] = at;
    }
}

// Lays the node out at an outer size (undefined: from its content), then
// places its children inside it.
void LayoutNode(CSSNode* node, float width, float height, int32_t parentDirection)
{
    // May run several times for a node in one pass: for its basis, for its cross size and with its
    // final sizes. Each run overwrites its dimensions and its children's boxes, so the last one
    // counts. The node's own position is left to the caller.
    const CSSStyle& style = node->style;
    int32_t direction = ResolveDirection(node, parentDirection);
    node->direction = direction;
    // A size passed in beats the style's. Where both are undefined the axis stays NaN and the
    // content decides it further down.
    float size[2] = {Defined(width, style.Width), Defined(height, style.Height)};
    // The ratio is width over height and fills in just the missing axis: width 200 at ratio 2
    // gives height 100. With both sizes known it has no effect.
    if (!std::isnan(style.AspectRatio) && style.AspectRatio > 0.0f)
    {
        if (!std::isnan(size[0]) && std::isnan(size[1]))
            size[1] = size[0] / style.AspectRatio;
        else if (std::isnan(size[0]) && !std::isnan(size[1]))
            size[0] = size[1] * style.AspectRatio;
    }
    // Comes after the ratio so that a derived size respects the limits too. Undefined axes are
    // clamped later, once the content has given them a size.
    for (int axis = 0; axis < 2; ++axis)
        if (!std::isnan(size[axis]))
            size[axis] = ClampAxis(style, axis, size[axis]);

    const bool row = style.FlexDirection == kCSSFlexDirectionRow || style.FlexDirection == kCSSFlexDirectionRowReverse;
    bool reverse =
        style.FlexDirection == kCSSFlexDirectionRowReverse || style.FlexDirection == kCSSFlexDirectionColumnReverse;
    // In RTL a row starts at the right and a reversed row at the left again; columns are not
    // affected.
    if (row && direction == kCSSDirectionRTL)
        reverse = !reverse;
    const int mainAxis = row ? 0 : 1;
    const int crossAxis = 1 - mainAxis;
    const AxisEdges pb = PaddingAndBorder(style, direction);
    // The space inside padding and border, or NaN for unlimited while the outer size is unknown.
    auto inner = [&](int axis) { return std::isnan(size[axis]) ? CSSUndefined() : size[axis] - pb.Sum(axis); };
    const float innerMain = inner(mainAxis);
    const float innerCross = inner(crossAxis);

    // Flex bases and the hypothetical main sizes.
    std::vector<Item> items;
    for (CSSNode* child : node->children)
    {
        // Absolute children take no room in the flow; they are placed at the end.
        if (child->style.PositionType == kCSSPositionTypeAbsolute)
            continue;
        Item item{child, Edges(child->style.Margin, direction), 0.0f, 0.0f, 0.0f};
        int32_t align = child->style.AlignSelf != kCSSAlignAuto ? child->style.AlignSelf : style.AlignItems;
        float crossHint = StyleDimension(child->style, crossAxis);
        // A stretched child is measured at the cross size it is offered, since its content's
        // extent can depend on it: a column 300 wide inside and margins of 10 on both sides give a
        // hint of 280.
        if (std::isnan(crossHint) && align == kCSSAlignStretch && !std::isnan(innerCross))
            crossHint = innerCross - item.margin.Sum(crossAxis);
        float basis = child->style.FlexBasis;
        // The order is flex basis, style size, then content. A basis of 0 counts as set, so such
        // an item starts from nothing and gets its size by growing. Measuring the content lays out
        // the subtree, hence it comes last.
        if (std::isnan(basis) || basis < 0.0f)
            basis = StyleDimension(child->style, mainAxis);
        if (std::isnan(basis))
            basis = ContentSize(child, mainAxis, crossHint, direction);
        item.basis = ClampAxis(child->style, mainAxis, basis);
        items.push_back(item);
    }

    // Lines.
    std::vector<Line> lines;
    // With an unknown main size there is no limit to overflow, so all items share one line.
    const bool wrap = style.FlexWrap == kCSSWrapWrap && !std::isnan(innerMain);
    for (size_t i = 0; i < items.size(); ++i)
    {
        float outer = items[i].basis + items[i].margin.Sum(mainAxis);
        // The item that opens a line is added whatever its size, so one larger than the container
        // still gets a line. With 100 inside and items of 60, 30 and 20, the first two share a
        // line of 90 and the third, which would make 110, opens the next.
        if (lines.empty() || (wrap && lines.back().end > lines.back().first && lines.back().used + outer > innerMain))
            lines.push_back(Line{i, i, 0.0f, 0.0f});
        lines.back().end = i + 1;
        lines.back().used += outer;
    }

    // Grow or shrink each line into the main size, then measure the crosses.
    for (Line& line : lines)
    {
        // Negative when the items overflow. It is 0 when the content decides the size, so nothing
        // flexes then.
        float free = std::isnan(innerMain) ? 0.0f : innerMain - line.used;
        float totalGrow = 0.0f, totalShrink = 0.0f;
        for (size_t i = line.first; i < line.end; ++i)
        {
            totalGrow += items[i].node->style.FlexGrow;
            // Shrinking is weighted by the basis, so larger items give up more: bases of 100 and
            // 300 with factor 1 and 40 too much lose 10 and 30.
            totalShrink += items[i].node->style.FlexShrink * items[i].basis;
        }
        line.used = 0.0f;
        for (size_t i = line.first; i < line.end; ++i)
        {
            Item& item = items[i];
            const CSSStyle& cs = item.node->style;
            float main = item.basis;
            // Growth is shared by factor alone: 90 spare with factors 1 and 2 adds 30 and 60. The
            // tests on the totals also keep the divisions away from zero.
            if (free > 0.0f && totalGrow > 0.0f)
                main += free * cs.FlexGrow / totalGrow;
            else if (free < 0.0f && totalShrink > 0.0f)
                main += free * cs.FlexShrink * item.basis / totalShrink;
            // The limits apply after flexing, so the line may end up shorter or longer than the
            // inner size. For that reason used is added up again, and the justification below
            // works from the new sum.
            item.main = ClampAxis(cs, mainAxis, std::max(main, 0.0f));
            line.used += item.main + item.margin.Sum(mainAxis);
            item.cross = StyleDimension(cs, crossAxis);
            // Measured only now because the cross size can depend on the flexed main size, as when
            // a narrower row item wraps its own children into more lines.
            if (std::isnan(item.cross))
            {
                float sizes[2];
                sizes[mainAxis] = item.main;
                sizes[crossAxis] = CSSUndefined();
                LayoutNode(item.node, sizes[0], sizes[1], direction);
                item.cross = item.node->dimensions[crossAxis];
            }
            item.cross = ClampAxis(cs, crossAxis, item.cross);
            line.cross = std::max(line.cross, item.cross + item.margin.Sum(crossAxis));
        }
    }
    // A lone line takes the container's whole inner cross size, so that centring and stretching
    // work against the container and not against the tallest item.
    if (lines.size() == 1 && !std::isnan(innerCross))
        lines[0].cross = innerCross;

    // The node's own size where its content decides it.
    if (std::isnan(size[mainAxis]))
    {
        // The longest line sets the main size. Without items only padding and border remain,
        // subject to the limits.
        float used = 0.0f;
        for (const Line& line : lines)
            used = std::max(used, line.used);
        size[mainAxis] = ClampAxis(style, mainAxis, used + pb.Sum(mainAxis));
    }
    // Lines stack on this axis, so here their sizes are added.
    if (std::isnan(size[crossAxis]))
    {
        float crosses = 0.0f;
        for (const Line& line : lines)
            crosses += line.cross;
        size[crossAxis] = ClampAxis(style, crossAxis, crosses + pb.Sum(crossAxis));
    }
    // Both sizes are defined from here on, and PlaceAbsoluteChild reads them from the node.
    node->dimensions[0] = size[0];
    node->dimensions[1] = size[1];
    // Computed again because the earlier inner sizes are NaN on axes that the content decided.
    const float finalInnerMain = size[mainAxis] - pb.Sum(mainAxis);
    const float finalInnerCross = size[crossAxis] - pb.Sum(crossAxis);

    // Lines along the cross axis.
    float crossOffset = pb.lead[crossAxis];
    float crossTotal = 0.0f;
    for (const Line& line : lines)
        crossTotal += line.cross;
    float crossExtra = finalInnerCross - crossTotal;
    float lineStretch = 0.0f;
    if (lines.size() > 1)
    {
        if (style.AlignContent == kCSSAlignCenter)
            crossOffset += crossExtra / 2.0f;
        else if (style.AlignContent == kCSSAlignFlexEnd)
            crossOffset += crossExtra;
        else if (style.AlignContent == kCSSAlignStretch && crossExtra > 0.0f)
            lineStretch = crossExtra / float(lines.size());
    }

    for (Line& line : lines)
    {
        line.cross += lineStretch;
        // What is left after flexing: positive if items could not or may not grow further,
        // negative if they overflow.
        float free = finalInnerMain - line.used;
        size_t count = line.end - line.first;
        float offset = 0.0f, between = 0.0f;
        // Centre and flex end accept negative space, so overflowing items stick out on both sides
        // or at the start, while the two spacing modes treat it as 0. For three items and 60 free,
        // space between makes gaps of 30; space around makes gaps of 20 with 10 before the first.
        // A line holds at least one item, so count is not 0.
        switch (style.JustifyContent)
        {
        case kCSSJustifyCenter:
            offset = free / 2.0f;
            break;
        case kCSSJustifyFlexEnd:
            offset = free;
            break;
        case kCSSJustifySpaceBetween:
            between = count > 1 ? std::max(free, 0.0f) / float(count - 1) : 0.0f;
            break;
        case kCSSJustifySpaceAround:
            between = std::max(free, 0.0f) / float(count);
            offset = between / 2.0f;
            break;
        default:
            break;
        }
        // The running distance from the edge where the main axis starts. When reversed that is the
        // trailing edge, and mainPos mirrors it: in 300 without padding, two items of 50 land at
        // 250 and 200.
        float at = (reverse ? pb.trail[mainAxis] : pb.lead[mainAxis]) + offset;
        for (size_t i = line.first; i < line.end; ++i)
        {
            Item& item = items[i];
            const CSSStyle& cs = item.node->style;
            at += reverse ? item.margin.trail[mainAxis] : item.margin.lead[mainAxis];
            float mainPos = reverse ? size[mainAxis] - at - item.main : at;
            at += item.main + (reverse ? item.margin.lead[mainAxis] : item.margin.trail[mainAxis]) + between;

            int32_t align = cs.AlignSelf != kCSSAlignAuto ? cs.AlignSelf : style.AlignItems;
            float crossMargins = item.margin.Sum(crossAxis);
            // Stretch replaces the measured cross size unless the style sets one. The limits still
            // hold, so some room can remain.
            if (align == kCSSAlignStretch && std::isnan(StyleDimension(cs, crossAxis)))
                item.cross = ClampAxis(cs, crossAxis, std::max(line.cross - crossMargins, 0.0f));
            float crossPos = crossOffset + item.margin.lead[crossAxis];
            float room = line.cross - item.cross - crossMargins;
            if (align == kCSSAlignCenter)
                crossPos += room / 2.0f;
            else if (align == kCSSAlignFlexEnd)
                crossPos += room;

            float sizes[2];
            sizes[mainAxis] = item.main;
            sizes[crossAxis] = item.cross;
            // The last layout of the item in this run, with both sizes given, so the child takes
            // them instead of its style sizes. Its provisional results are overwritten here.
            LayoutNode(item.node, sizes[0], sizes[1], direction);
            item.node->position[mainAxis] = mainPos;
            item.node->position[crossAxis] = crossPos;
            // A relative position shifts the box from where the flow put it.
            for (int axis = 0; axis < 2; ++axis)
            {
                // Left or top wins over right or bottom, and a trailing offset pushes the other
                // way: right 10 moves the box 10 to the left. The siblings stay put, because at
                // has already advanced by the unshifted size.
                float lead = EdgeValue(cs.Position, axis == 0 ? kCSSEdgeLeft : kCSSEdgeTop, direction, CSSUndefined());
                float trail =
                    EdgeValue(cs.Position, axis == 0 ? kCSSEdgeRight : kCSSEdgeBottom, direction, CSSUndefined());
                item.node->position[axis] += !std::isnan(lead) ? lead : (!std::isnan(trail) ? -trail : 0.0f);
            }
        }
        crossOffset += line.cross;
    }

    for (CSSNode* child : node->children)
        if (child->style.PositionType == kCSSPositionTypeAbsolute)
            PlaceAbsoluteChild(node, child, pb, direction);
    for (CSSNode* child : node->children)
    {
        // Right and bottom are distances from the parent's far edges, not coordinates: a child 50
        // wide at left 20 in a node of 200 gets right 130.
        child->position[2] = size[0] - child->position[0] - child->dimensions[0];
        child->position[3] = size[1] - child->position[1] - child->dimensions[1];
    }
}

// Kept apart from LayoutNode, which also makes trial runs. The whole tree is flagged whether or
// not a box changed, and hasNewLayout stays set until a caller clears it.
void MarkLaidOut(CSSNode* node)
{
    node->isDirty = false;
    node->hasNewLayout = true;
    for (CSSNode* child : node->children)
        MarkLaidOut(child);
}

void PrintNode(const CSSNode* node, int depth)
{
    // The %*s with an empty string prints only padding, two spaces per level.
    std::printf("%*s{left: %g, top: %g, width: %g, height: %g, children: %zu}\n", depth * 2, "", node->position[0],
                node->position[1], node->dimensions[0], node->dimensions[1], node->children.size());
    for (const CSSNode* child : node->children)
        PrintNode(child, depth + 1);
}
} // namespace

float CSSUndefined()
{
    return std::numeric_limits<float>::quiet_NaN();
}

// The test callers need, since comparing a value with CSSUndefined() by == is false even for
// undefined ones.
bool CSSValueIsUndefined(float value)
{
    return std::isnan(value);
}

// The caller owns the node and ends it with CSSNodeFree. Entering it in the registry is what makes
// its handle pass Live.
CSSNodeRef CSSNodeNew()
{
    CSSNode* node = new CSSNode();
    LiveNodes().insert(node);
    return node;
}

// Puts style, context, flags and results back to their defaults while the node keeps its place in
// the tree. The links are set aside first because the assignment would wipe them.
void CSSNodeInit(CSSNodeRef node)
{
    if (CSSNode* n = Live(node))
    {
        CSSNode* parent = n->parent;
        std::vector<CSSNode*> children = std::move(n->children);
        *n = CSSNode();
        n->parent = parent;
        n->children = std::move(children);
    }
}

// Frees this node alone. It is unlinked first so that neither parent nor children keep a pointer
// to it, and leaving the registry turns a second free of the handle into a no-op.
void CSSNodeFree(CSSNodeRef node)
{
    if (CSSNode* n = Live(node))
    {
        Detach(n);
        DetachChildren(n);
        LiveNodes().erase(n);
        delete n;
    }
}

// Unlike CSSNodeInit this also leaves the tree; the handle itself stays valid.
void CSSNodeReset(CSSNodeRef node)
{
    if (CSSNode* n = Live(node))
    {
        Detach(n);
        DetachChildren(n);
        *n = CSSNode();
    }
}

int32_t CSSNodeGetInstanceCount()
{
    return int32_t(LiveNodes().size());
}

void CSSLayoutSetExperimentalFeatureEnabled(int32_t feature, bool enabled)
{
    if (feature >= 0 && feature < kCSSExperimentalFeatureCount)
        g_ExperimentalFeatures[feature] = enabled;
}

bool CSSLayoutIsExperimentalFeatureEnabled(int32_t feature)
{
    return feature >= 0 && feature < kCSSExperimentalFeatureCount && g_ExperimentalFeatures[feature];
}

// Links or moves a child. The index is clamped: a negative one puts the child first, one past the
// end puts it last. A dead handle or a node inserted into itself changes nothing.
void CSSNodeInsertChild(CSSNodeRef node, CSSNodeRef child, int32_t index)
{
    CSSNode* n = Live(node);
    CSSNode* c = Live(child);
    if (n == nullptr || c == nullptr || n == c)
        return;
    // A node cannot hold one of its ancestors.
    for (CSSNode* up = n->parent; up != nullptr; up = up->parent)
        if (up == c)
            return;
    // Detaching comes before the index is clamped because the list may be this same one and gets
    // shorter: moving A to index 2 in A, B, C gives B, C, A.
    Detach(c);
    size_t at = std::min(size_t(std::max(index, 0)), n->children.size());
    n->children.insert(n->children.begin() + std::ptrdiff_t(at), c);
    c->parent = n;
    MarkDirtyUp(n);
}

// Acts only if node really is the child's parent. The child is unlinked, not freed.
void CSSNodeRemoveChild(CSSNodeRef node, CSSNodeRef child)
{
    CSSNode* n = Live(node);
    CSSNode* c = Live(child);
    if (n != nullptr && c != nullptr && c->parent == n)
        Detach(c);
}

CSSNodeRef CSSNodeGetChild(CSSNodeRef node, int32_t index)
{
    CSSNode* n = Live(node);
    if (n == nullptr || index < 0 || size_t(index) >= n->children.size())
        return nullptr;
    return n->children[size_t(index)];
}

int32_t CSSNodeChildCount(CSSNodeRef node)
{
    CSSNode* n = Live(node);
    return n != nullptr ? int32_t(n->children.size()) : 0;
}

void CSSNodeCalculateLayout(CSSNodeRef node, float availableWidth, float availableHeight, int32_t parentDirection)
{
    CSSNode* n = Live(node);
    if (n == nullptr)
        return;
    // Resolved here as well as in LayoutNode, because start and end margins already depend on it.
    int32_t direction = ResolveDirection(n, parentDirection);
    AxisEdges margin = Edges(n->style.Margin, direction);
    float available[2] = {availableWidth, availableHeight};
    float size[2];
    for (int axis = 0; axis < 2; ++axis)
    {
        // The root's size is its style size, else the available space less its margins, else
        // undefined, which lets the content decide. With 400 available and margins of 10 that is
        // 380.
        size[axis] = StyleDimension(n->style, axis);
        if (std::isnan(size[axis]) && !std::isnan(available[axis]))
            size[axis] = available[axis] - margin.Sum(axis);
    }
    LayoutNode(n, size[0], size[1], parentDirection);
    for (int axis = 0; axis < 2; ++axis)
    {
        // No parent places the root, so its margins do. In 400 with margins of 10, a node 300 wide
        // gets left 10 and right 90; with unlimited space, right is just the margin.
        n->position[axis] = margin.lead[axis];
        n->position[axis + 2] = std::isnan(available[axis]) ? margin.trail[axis]
                                                            : available[axis] - margin.lead[axis] - n->dimensions[axis];
    }
    MarkLaidOut(n);
}

void CSSNodeMarkDirty(CSSNodeRef node)
{
    MarkDirtyUp(Live(node));
}

bool CSSNodeIsDirty(CSSNodeRef node)
{
    CSSNode* n = Live(node);
    return n != nullptr && n->isDirty;
}

void CSSNodePrint(CSSNodeRef node, int32_t)
{
    if (CSSNode* n = Live(node))
        PrintNode(n, 0);
}

// Copies the style alone, not the children, context or results, and marks the destination dirty
// even if the styles were equal.
void CSSNodeCopyStyle(CSSNodeRef destination, CSSNodeRef source)
{
    CSSNode* d = Live(destination);
    CSSNode* s = Live(source);
    if (d == nullptr || s == nullptr || d == s)
        return;
    d->style = s->style;
    MarkDirtyUp(d);
}

void CSSNodeSetContext(CSSNodeRef node, void* context)
{
    if (CSSNode* n = Live(node))
        n->context = context;
}

void* CSSNodeGetContext(CSSNodeRef node)
{
    CSSNode* n = Live(node);
    return n != nullptr ? n->context : nullptr;
}

void CSSNodeSetHasNewLayout(CSSNodeRef node, bool value)
{
    if (CSSNode* n = Live(node))
        n->hasNewLayout = value;
}

bool CSSNodeGetHasNewLayout(CSSNodeRef node)
{
    CSSNode* n = Live(node);
    return n != nullptr && n->hasNewLayout;
}

namespace
{
// What a style getter returns for a dead handle: undefined for floats and zero for integers, which
// need not be the property's default.
template <class T> T Missing()
{
    if constexpr (std::is_same_v<T, float>)
        return CSSUndefined();
    else
        return T();
}
} // namespace

// Makes a setter and a getter for each entry of SORVI_CSS_STYLE_VALUES. A new entry needs a
// CSSStyle member of the same name and exactly the same type, as SetStyleValue deduces T from
// both; it then gets the handle check and dirty marking with no further code.
#define SORVI_CSS_DEFINE_VALUE(Name, Type)                                                                             \
    void CSSNodeStyleSet##Name(CSSNodeRef node, Type value)                                                            \
    {                                                                                                                  \
        if (CSSNode* n = Live(node))                                                                                   \
            SetStyleValue(n, n->style.Name, value);                                                                    \
    }                                                                                                                  \
    Type CSSNodeStyleGet##Name(CSSNodeRef node)                                                                        \
    {                                                                                                                  \
        CSSNode* n = Live(node);                                                                                       \
        return n != nullptr ? n->style.Name : Missing<Type>();                                                         \
    }
SORVI_CSS_STYLE_VALUES(SORVI_CSS_DEFINE_VALUE)
#undef SORVI_CSS_DEFINE_VALUE

#define SORVI_CSS_DEFINE_EDGE(Name)                                                                                    \
    void CSSNodeStyleSet##Name(CSSNodeRef node, int32_t edge, float value)                                             \
    {                                                                                                                  \
        CSSNode* n = Live(node);                                                                                       \
        if (n != nullptr && edge >= 0 && edge < kCSSEdgeCount)                                                         \
            SetStyleValue(n, n->style.Name[edge], value);                                                              \
    }                                                                                                                  \
    float CSSNodeStyleGet##Name(CSSNodeRef node, int32_t edge)                                                         \
    {                                                                                                                  \
        CSSNode* n = Live(node);                                                                                       \
        return n != nullptr && edge >= 0 && edge < kCSSEdgeCount ? n->style.Name[edge] : CSSUndefined();               \
    }
SORVI_CSS_STYLE_EDGES(SORVI_CSS_DEFINE_EDGE)
#undef SORVI_CSS_DEFINE_EDGE

void CSSNodeStyleSetFlex(CSSNodeRef node, float flex)
{
    // A shorthand that overwrites grow, shrink and basis together, so a separate setter has to be
    // called after it to keep its value.
    CSSNode* n = Live(node);
    if (n == nullptr)
        return;
    if (std::isnan(flex) || flex == 0.0f)
    {
        // The node becomes rigid at its style or content size.
        SetStyleValue(n, n->style.FlexGrow, 0.0f);
        SetStyleValue(n, n->style.FlexShrink, 0.0f);
        SetStyleValue(n, n->style.FlexBasis, CSSUndefined());
    }
    else if (flex > 0.0f)
    {
        // A basis of 0 leaves the size to the share of free space: flex 1 and flex 2 in 300 come
        // to 100 and 200, without margins or limits.
        SetStyleValue(n, n->style.FlexGrow, flex);
        SetStyleValue(n, n->style.FlexShrink, 0.0f);
        SetStyleValue(n, n->style.FlexBasis, 0.0f);
    }
    else
    {
        // A negative value shrinks only: -3 stores a shrink factor of 3 and keeps the node's own
        // size as the starting point.
        SetStyleValue(n, n->style.FlexGrow, 0.0f);
        SetStyleValue(n, n->style.FlexShrink, -flex);
        SetStyleValue(n, n->style.FlexBasis, CSSUndefined());
    }
}

namespace
{
// Indices 0 to 3 are left, top, right and bottom, 4 and 5 width and height. The values date from
// the last layout; changing a style does not clear them.
float LayoutValue(CSSNodeRef node, int index)
{
    CSSNode* n = Live(node);
    return n != nullptr ? (index < 4 ? n->position[index] : n->dimensions[index - 4]) : CSSUndefined();
}
} // namespace

float CSSNodeLayoutGetLeft(CSSNodeRef node)
{
    return LayoutValue(node, 0);
}
float CSSNodeLayoutGetTop(CSSNodeRef node)
{
    return LayoutValue(node, 1);
}
float CSSNodeLayoutGetRight(CSSNodeRef node)
{
    return LayoutValue(node, 2);
}
float CSSNodeLayoutGetBottom(CSSNodeRef node)
{
    return LayoutValue(node, 3);
}
float CSSNodeLayoutGetWidth(CSSNodeRef node)
{
    return LayoutValue(node, 4);
}
float CSSNodeLayoutGetHeight(CSSNodeRef node)
{
    return LayoutValue(node, 5);
}
// The direction resolved by the last layout, not the style's; it is kCSSDirectionInherit before
// the first one.
int32_t CSSNodeLayoutGetDirection(CSSNodeRef node)
{
    CSSNode* n = Live(node);
    return n != nullptr ? n->direction : kCSSDirectionInherit;
}

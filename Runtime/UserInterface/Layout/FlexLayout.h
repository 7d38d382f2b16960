/*
 * Declares a C-style interface to a tree of layout nodes, held through opaque handles, with enums
 * and sizes passed as plain numbers. A caller makes nodes, links them with insert calls, sets
 * styles, runs the layout pass on the root and then reads positions and sizes from the layout
 * getters. Style and layout are separate: the setters change the input, and the results follow at
 * the next pass. Two macro lists name the style values, and expanding them declares a matching
 * setter and getter for each entry.
 */
#pragma once

// A small flexbox layout engine: nodes with children, a style, dirty flags
// and a caller's context, and the layout pass that places rows and columns,
// wraps lines, grows and shrinks items, honours margins, padding and borders
// and places absolutely positioned children.
//
// The functions keep the names scripts call them by. A handle that is not a
// live node (never made, or freed) is ignored: setters do nothing and getters
// answer 0, the undefined value or null.
#include <cstdint>

// Left incomplete here, so code that includes this header can hold and pass the pointer but can't
// reach into the node.
struct CSSNode;
using CSSNodeRef = CSSNode*;

// Enum numbers as they cross to scripts.
enum CSSDirection : int32_t
{
    // Takes the direction from the parent, or from parentDirection at the root. If that is also
    // Inherit, the layout resolves to LTR.
    kCSSDirectionInherit = 0,
    kCSSDirectionLTR = 1,
    kCSSDirectionRTL = 2
};
enum CSSFlexDirection : int32_t
{
    // Zero is a real value here and also what the getter answers for a dead handle, so a result of
    // 0 doesn't show that the node is live.
    kCSSFlexDirectionColumn = 0,
    kCSSFlexDirectionColumnReverse = 1,
    kCSSFlexDirectionRow = 2,
    kCSSFlexDirectionRowReverse = 3
};
enum CSSJustify : int32_t
{
    kCSSJustifyFlexStart = 0,
    kCSSJustifyCenter = 1,
    kCSSJustifyFlexEnd = 2,
    kCSSJustifySpaceBetween = 3,
    kCSSJustifySpaceAround = 4
};
enum CSSAlign : int32_t
{
    // As AlignSelf, this leaves the choice to the parent's AlignItems.
    kCSSAlignAuto = 0,
    kCSSAlignFlexStart = 1,
    kCSSAlignCenter = 2,
    kCSSAlignFlexEnd = 3,
    kCSSAlignStretch = 4
};
enum CSSPositionType : int32_t
{
    kCSSPositionTypeRelative = 0,
    kCSSPositionTypeAbsolute = 1
};
enum CSSWrap : int32_t
{
    kCSSWrapNoWrap = 0,
    kCSSWrapWrap = 1
};
enum CSSOverflow : int32_t
{
    kCSSOverflowVisible = 0,
    kCSSOverflowHidden = 1,
    kCSSOverflowScroll = 2
};
enum CSSEdge : int32_t
{
    kCSSEdgeLeft = 0,
    kCSSEdgeTop = 1,
    kCSSEdgeRight = 2,
    kCSSEdgeBottom = 3,
    // Start and End follow the direction instead of naming a fixed side: in an RTL row, Start is
    // the right edge.
    kCSSEdgeStart = 4,
    kCSSEdgeEnd = 5,
    kCSSEdgeHorizontal = 6,
    kCSSEdgeVertical = 7,
    kCSSEdgeAll = 8,
    // The number of edge values, not an edge itself.
    kCSSEdgeCount = 9
};
constexpr int32_t kCSSExperimentalFeatureCount = 8;

// The undefined value: a quiet NaN.
float CSSUndefined();
// NaN compares unequal even to itself, so a test with == can't find the undefined value; use this
// function.
bool CSSValueIsUndefined(float value);

CSSNodeRef CSSNodeNew();
void CSSNodeInit(CSSNodeRef node);
// Frees this one node. Its children stay live without a parent, so each needs its own call.
void CSSNodeFree(CSSNodeRef node);
void CSSNodeReset(CSSNodeRef node);
int32_t CSSNodeGetInstanceCount();
void CSSLayoutSetExperimentalFeatureEnabled(int32_t feature, bool enabled);
bool CSSLayoutIsExperimentalFeatureEnabled(int32_t feature);

// Inserting at an index that is taken moves the later children back by one. A child that is an
// ancestor of node is refused, since it would close a loop in the tree.
void CSSNodeInsertChild(CSSNodeRef node, CSSNodeRef child, int32_t index);
// Unlinks the child without freeing it.
void CSSNodeRemoveChild(CSSNodeRef node, CSSNodeRef child);
// An index past the last child gives null.
CSSNodeRef CSSNodeGetChild(CSSNodeRef node, int32_t index);
int32_t CSSNodeChildCount(CSSNodeRef node);

// Pass the undefined value for a size that the root's style or content should decide.
// parentDirection matters when the root's own direction is Inherit.
void CSSNodeCalculateLayout(CSSNodeRef node, float availableWidth, float availableHeight, int32_t parentDirection);
void CSSNodeMarkDirty(CSSNodeRef node);
// A style setter that changes a value dirties the node and its ancestors; setting the value it
// already has leaves them clean.
bool CSSNodeIsDirty(CSSNodeRef node);
void CSSNodePrint(CSSNodeRef node, int32_t options);
void CSSNodeCopyStyle(CSSNodeRef destination, CSSNodeRef source);
void CSSNodeSetContext(CSSNodeRef node, void* context);
void* CSSNodeGetContext(CSSNodeRef node);
void CSSNodeSetHasNewLayout(CSSNodeRef node, bool value);
bool CSSNodeGetHasNewLayout(CSSNodeRef node);

// The style setters and getters of one value each: name, type.
#define SORVI_CSS_STYLE_VALUES(X)                                                                                      \
    X(Direction, int32_t)                                                                                              \
    X(FlexDirection, int32_t)                                                                                          \
    X(JustifyContent, int32_t)                                                                                         \
    X(AlignContent, int32_t)                                                                                           \
    X(AlignItems, int32_t)                                                                                             \
    X(AlignSelf, int32_t)                                                                                              \
    X(PositionType, int32_t)                                                                                           \
    X(FlexWrap, int32_t)                                                                                               \
    X(Overflow, int32_t)                                                                                               \
    X(FlexGrow, float)                                                                                                 \
    X(FlexShrink, float)                                                                                               \
    X(FlexBasis, float)                                                                                                \
    X(Width, float)                                                                                                    \
    X(Height, float)                                                                                                   \
    X(MinWidth, float)                                                                                                 \
    X(MinHeight, float)                                                                                                \
    X(MaxWidth, float)                                                                                                 \
    X(MaxHeight, float)                                                                                                \
    X(AspectRatio, float)

// The style values kept per edge.
#define SORVI_CSS_STYLE_EDGES(X)                                                                                       \
    X(Position)                                                                                                        \
    X(Margin)                                                                                                          \
    X(Padding)                                                                                                         \
    X(Border)

// Enum values are typed int32_t in the list, so they cross as plain numbers. X(Width, float)
// becomes CSSNodeStyleSetWidth and CSSNodeStyleGetWidth.
#define SORVI_CSS_DECLARE_VALUE(Name, Type)                                                                            \
    void CSSNodeStyleSet##Name(CSSNodeRef node, Type value);                                                           \
    Type CSSNodeStyleGet##Name(CSSNodeRef node);
SORVI_CSS_STYLE_VALUES(SORVI_CSS_DECLARE_VALUE)
#undef SORVI_CSS_DECLARE_VALUE

#define SORVI_CSS_DECLARE_EDGE(Name)                                                                                   \
    void CSSNodeStyleSet##Name(CSSNodeRef node, int32_t edge, float value);                                            \
    float CSSNodeStyleGet##Name(CSSNodeRef node, int32_t edge);
SORVI_CSS_STYLE_EDGES(SORVI_CSS_DECLARE_EDGE)
#undef SORVI_CSS_DECLARE_EDGE

// flex > 0: grow by it from a basis of 0; flex < 0: shrink by -flex.
void CSSNodeStyleSetFlex(CSSNodeRef node, float flex);

float CSSNodeLayoutGetLeft(CSSNodeRef node);
float CSSNodeLayoutGetTop(CSSNodeRef node);
// Right and bottom are distances from the parent's far edges, not coordinates: a 30 wide child at
// left 0 in a 100 wide parent has right 70.
float CSSNodeLayoutGetRight(CSSNodeRef node);
float CSSNodeLayoutGetBottom(CSSNodeRef node);
float CSSNodeLayoutGetWidth(CSSNodeRef node);
float CSSNodeLayoutGetHeight(CSSNodeRef node);
// The direction the pass resolved, which can differ from the Inherit still held in the style.
int32_t CSSNodeLayoutGetDirection(CSSNodeRef node);

// The flexbox layout pass over a table of trees: each case builds a root and
// its children and names the boxes they must get.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/UserInterface/Layout/FlexLayout.h"

namespace
{
// An expected result. The table fills it by position, so reordering the fields would change the
// meaning of the rows and still compile.
struct Box
{
    float left, top, width, height;
};

// One row of the table: how to style a tree, the space offered to it and the boxes it must
// produce.
struct LayoutCase
{
    const char* name;
    // Styles the root and its children (made as many as boxes has entries).
    std::function<void(CSSNodeRef root, const std::vector<CSSNodeRef>& children)> build;
    // When undefined, the root's size must come from its own style or from its content.
    float availableWidth;
    float availableHeight;
    Box root;
    // Its length also sets how many children are made, so build may index only as many children as
    // there are boxes here.
    std::vector<Box> children;
};

// Short name for the undefined value, to keep the rows readable.
const float kU = CSSUndefined();

// Builds the whole table on each call. The rows hold only styling functions and numbers; nodes are
// made later by the test that walks them.
std::vector<LayoutCase> Cases()
{
    return {
        {"row of two growing children shares the width",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             CSSNodeStyleSetFlexDirection(root, kCSSFlexDirectionRow);
             CSSNodeStyleSetWidth(root, 200);
             CSSNodeStyleSetHeight(root, 50);
             // No width is set on either child, so both start from 0 and split the 200 evenly.
             // Their height of 50 comes from stretching across the row.
             CSSNodeStyleSetFlexGrow(c[0], 1);
             CSSNodeStyleSetFlexGrow(c[1], 1);
         },
         kU,
         kU,
         {0, 0, 200, 50},
         {{0, 0, 100, 50}, {100, 0, 100, 50}}},
        {"column child with a top margin sits below it",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             CSSNodeStyleSetWidth(root, 100);
             CSSNodeStyleSetHeight(root, 100);
             // The margin moves the child down to 10 without changing its height of 20. With no
             // width set, it stretches to the column's 100.
             CSSNodeStyleSetMargin(c[0], kCSSEdgeTop, 10);
             CSSNodeStyleSetHeight(c[0], 20);
         },
         kU,
         kU,
         {0, 0, 100, 100},
         {{0, 10, 100, 20}}},
        {"grow in proportion to the factors after the bases",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             CSSNodeStyleSetFlexDirection(root, kCSSFlexDirectionRow);
             CSSNodeStyleSetWidth(root, 300);
             CSSNodeStyleSetHeight(root, 10);
             // The fixed 60 comes off first, leaving 240 for a total factor of 4. One part is 60
             // and three parts are 180, so the last child starts at 60 + 60 = 120.
             CSSNodeStyleSetWidth(c[0], 60);
             CSSNodeStyleSetFlexGrow(c[1], 1);
             CSSNodeStyleSetFlexGrow(c[2], 3);
         },
         kU,
         kU,
         {0, 0, 300, 10},
         {{0, 0, 60, 10}, {60, 0, 60, 10}, {120, 0, 180, 10}}},
        {"shrink by factor times basis",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             CSSNodeStyleSetFlexDirection(root, kCSSFlexDirectionRow);
             CSSNodeStyleSetWidth(root, 100);
             CSSNodeStyleSetHeight(root, 10);
             // The bases add up to 150, 50 too many. The shrink weights are 1 * 100 and 1 * 50, so
             // the first child gives up 33.33 and the second 16.67, leaving 66.67 and 33.33.
             CSSNodeStyleSetWidth(c[0], 100);
             CSSNodeStyleSetFlexShrink(c[0], 1);
             CSSNodeStyleSetWidth(c[1], 50);
             CSSNodeStyleSetFlexShrink(c[1], 1);
         },
         kU,
         kU,
         {0, 0, 100, 10},
         {{0, 0, 100.0f * 2 / 3, 10}, {100.0f * 2 / 3, 0, 100.0f / 3, 10}}},
        {"wrap starts a new line when the next child does not fit",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             CSSNodeStyleSetFlexDirection(root, kCSSFlexDirectionRow);
             CSSNodeStyleSetFlexWrap(root, kCSSWrapWrap);
             CSSNodeStyleSetWidth(root, 100);
             CSSNodeStyleSetAlignItems(root, kCSSAlignFlexStart);
             // Two children use 80 of the 100, and a third would need 120, so it opens a second
             // line at top 20. The root has no height of its own and takes the two lines, 20 + 20
             // = 40.
             for (CSSNodeRef child : c)
             {
                 CSSNodeStyleSetWidth(child, 40);
                 CSSNodeStyleSetHeight(child, 20);
             }
         },
         kU,
         kU,
         {0, 0, 100, 40},
         {{0, 0, 40, 20}, {40, 0, 40, 20}, {0, 20, 40, 20}}},
        {"padding and border move children in and content sizes the root",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             // The left side takes 5 + 2 = 7 and the other sides 5 each. The child therefore sits
             // at (7, 5), and the root becomes 7 + 30 + 5 = 42 wide and 5 + 30 + 5 = 40 high.
             CSSNodeStyleSetPadding(root, kCSSEdgeAll, 5);
             CSSNodeStyleSetBorder(root, kCSSEdgeLeft, 2);
             CSSNodeStyleSetWidth(c[0], 30);
             CSSNodeStyleSetHeight(c[0], 30);
             CSSNodeStyleSetAlignSelf(c[0], kCSSAlignFlexStart);
         },
         kU,
         kU,
         {0, 0, 42, 40},
         {{7, 5, 30, 30}}},
        {"row reverse places from the right",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             // The first child ends at the right edge, at 100 - 10 = 90, and the second goes to
             // its left at 90 - 20 = 70.
             CSSNodeStyleSetFlexDirection(root, kCSSFlexDirectionRowReverse);
             CSSNodeStyleSetWidth(root, 100);
             CSSNodeStyleSetHeight(root, 10);
             CSSNodeStyleSetWidth(c[0], 10);
             CSSNodeStyleSetWidth(c[1], 20);
         },
         kU,
         kU,
         {0, 0, 100, 10},
         {{90, 0, 10, 10}, {70, 0, 20, 10}}},
        {"justify space between and align center",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             CSSNodeStyleSetFlexDirection(root, kCSSFlexDirectionRow);
             // The children use 20 of the 100, so the whole 80 goes between them and the second
             // starts at 90. Centring gives tops of (50 - 10) / 2 = 20 and (50 - 30) / 2 = 10.
             CSSNodeStyleSetJustifyContent(root, kCSSJustifySpaceBetween);
             CSSNodeStyleSetAlignItems(root, kCSSAlignCenter);
             CSSNodeStyleSetWidth(root, 100);
             CSSNodeStyleSetHeight(root, 50);
             CSSNodeStyleSetWidth(c[0], 10);
             CSSNodeStyleSetHeight(c[0], 10);
             CSSNodeStyleSetWidth(c[1], 10);
             CSSNodeStyleSetHeight(c[1], 30);
         },
         kU,
         kU,
         {0, 0, 100, 50},
         {{0, 20, 10, 10}, {90, 10, 10, 30}}},
        {"absolute child from right and bottom is out of the flow",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             CSSNodeStyleSetWidth(root, 100);
             CSSNodeStyleSetHeight(root, 100);
             // Placed from the far edges, the child gets left 100 - 10 - 20 = 70 and top 100 - 5 -
             // 20 = 75. The second child still starts at top 0, which shows that the first takes
             // no room in the column.
             CSSNodeStyleSetPositionType(c[0], kCSSPositionTypeAbsolute);
             CSSNodeStyleSetPosition(c[0], kCSSEdgeRight, 10);
             CSSNodeStyleSetPosition(c[0], kCSSEdgeBottom, 5);
             CSSNodeStyleSetWidth(c[0], 20);
             CSSNodeStyleSetHeight(c[0], 20);
             CSSNodeStyleSetHeight(c[1], 30);
         },
         kU,
         kU,
         {0, 0, 100, 100},
         {{70, 75, 20, 20}, {0, 0, 100, 30}}},
        {"absolute child between left and right takes the space",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             CSSNodeStyleSetWidth(root, 100);
             CSSNodeStyleSetHeight(root, 100);
             CSSNodeStyleSetPositionType(c[0], kCSSPositionTypeAbsolute);
             // With both side offsets set and no width, the width is what remains: 100 - 10 - 30 =
             // 60.
             CSSNodeStyleSetPosition(c[0], kCSSEdgeLeft, 10);
             CSSNodeStyleSetPosition(c[0], kCSSEdgeRight, 30);
             CSSNodeStyleSetPosition(c[0], kCSSEdgeTop, 4);
             CSSNodeStyleSetHeight(c[0], 8);
         },
         kU,
         kU,
         {0, 0, 100, 100},
         {{10, 4, 60, 8}}},
        {"available size sizes the root and max width caps a grower",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             // The root has no size of its own and takes the 120 by 40 on offer. Growth alone
             // would make the child 120 wide; the maximum stops it at 50 and the remaining 70
             // stays empty.
             CSSNodeStyleSetFlexDirection(root, kCSSFlexDirectionRow);
             CSSNodeStyleSetFlexGrow(c[0], 1);
             CSSNodeStyleSetMaxWidth(c[0], 50);
         },
         120,
         40,
         {0, 0, 120, 40},
         {{0, 0, 50, 40}}},
        {"right to left rows start at the right edge",
         [](CSSNodeRef root, const std::vector<CSSNodeRef>& c)
         {
             // In this direction the start margin lies on the right, so left is 100 - 5 - 20 = 75.
             CSSNodeStyleSetDirection(root, kCSSDirectionRTL);
             CSSNodeStyleSetFlexDirection(root, kCSSFlexDirectionRow);
             CSSNodeStyleSetWidth(root, 100);
             CSSNodeStyleSetHeight(root, 10);
             CSSNodeStyleSetMargin(c[0], kCSSEdgeStart, 5);
             CSSNodeStyleSetWidth(c[0], 20);
         },
         kU,
         kU,
         {0, 0, 100, 10},
         {{75, 0, 20, 10}}},
    };
}

// Checks one node against its box. The trace adds the case name and node index to a failure, which
// would otherwise point at the same lines for each row; index 0 is the root and children count
// from 1.
void ExpectBox(CSSNodeRef node, const Box& box, const char* name, size_t index)
{
    SCOPED_TRACE(testing::Message() << name << ", node " << index);
    // A tolerance is needed because sizes such as a third of 100 have no exact float. An undefined
    // result fails as well, since a comparison with NaN is false.
    EXPECT_NEAR(CSSNodeLayoutGetLeft(node), box.left, 1e-4f);
    EXPECT_NEAR(CSSNodeLayoutGetTop(node), box.top, 1e-4f);
    EXPECT_NEAR(CSSNodeLayoutGetWidth(node), box.width, 1e-4f);
    EXPECT_NEAR(CSSNodeLayoutGetHeight(node), box.height, 1e-4f);
}

// Runs each row on a fresh tree, so no style or layout carries over from one case to the next.
TEST(FlexLayout, LaysOutTheTableOfTrees)
{
    for (const LayoutCase& layoutCase : Cases())
    {
        CSSNodeRef root = CSSNodeNew();
        std::vector<CSSNodeRef> children;
        for (size_t i = 0; i < layoutCase.children.size(); ++i)
        {
            children.push_back(CSSNodeNew());
            // Appending at index i keeps the children in the order of the expected boxes.
            CSSNodeInsertChild(root, children.back(), int32_t(i));
        }
        // Styles must be in place before the pass, which reads them to work out the boxes.
        layoutCase.build(root, children);
        CSSNodeCalculateLayout(root, layoutCase.availableWidth, layoutCase.availableHeight, kCSSDirectionLTR);
        ExpectBox(root, layoutCase.root, layoutCase.name, 0);
        for (size_t i = 0; i < children.size(); ++i)
            ExpectBox(children[i], layoutCase.children[i], layoutCase.name, i + 1);
        // Freeing the root wouldn't free the children, so each is freed here to keep the live node
        // count level.
        for (CSSNodeRef child : children)
            CSSNodeFree(child);
        CSSNodeFree(root);
    }
}

// The child sits at the top left, so right is 100 - 30 = 70 and bottom is 80 - 20 = 60. It also
// checks that Inherit with nothing to inherit from resolves to LTR.
TEST(FlexLayout, RightAndBottomAreTheRoomLeftInTheParent)
{
    CSSNodeRef root = CSSNodeNew();
    CSSNodeRef child = CSSNodeNew();
    CSSNodeInsertChild(root, child, 0);
    CSSNodeStyleSetWidth(root, 100);
    CSSNodeStyleSetHeight(root, 80);
    CSSNodeStyleSetWidth(child, 30);
    CSSNodeStyleSetHeight(child, 20);
    CSSNodeStyleSetAlignSelf(child, kCSSAlignFlexStart);
    CSSNodeCalculateLayout(root, kU, kU, kCSSDirectionInherit);
    EXPECT_FLOAT_EQ(CSSNodeLayoutGetRight(child), 70);
    EXPECT_FLOAT_EQ(CSSNodeLayoutGetBottom(child), 60);
    EXPECT_EQ(CSSNodeLayoutGetDirection(root), kCSSDirectionLTR);
    CSSNodeFree(child);
    CSSNodeFree(root);
}

// Walks one small tree through its life. The steps build on each other, so moving one changes what
// the later checks see.
TEST(FlexLayout, TreeEditsAndDirtyFlags)
{
    // Later counts are compared with this one, so nodes that are already live elsewhere don't
    // matter.
    int32_t before = CSSNodeGetInstanceCount();
    CSSNodeRef root = CSSNodeNew();
    CSSNodeRef a = CSSNodeNew();
    CSSNodeRef b = CSSNodeNew();
    EXPECT_EQ(CSSNodeGetInstanceCount(), before + 3);
    CSSNodeInsertChild(root, a, 0);
    // Goes in front of a, which moves to index 1.
    CSSNodeInsertChild(root, b, 0);
    EXPECT_EQ(CSSNodeChildCount(root), 2);
    EXPECT_EQ(CSSNodeGetChild(root, 0), b);
    EXPECT_EQ(CSSNodeGetChild(root, 2), nullptr);
    CSSNodeInsertChild(a, root, 0); // an ancestor is refused
    EXPECT_EQ(CSSNodeChildCount(a), 0);

    CSSNodeCalculateLayout(root, 10, 10, kCSSDirectionLTR);
    EXPECT_FALSE(CSSNodeIsDirty(root));
    EXPECT_TRUE(CSSNodeGetHasNewLayout(a));
    // Only the child is touched, yet the root must turn dirty too, so that a pass started there
    // knows it has work to do.
    CSSNodeStyleSetWidth(a, 5);
    EXPECT_TRUE(CSSNodeIsDirty(a));
    EXPECT_TRUE(CSSNodeIsDirty(root));
    // Clears the flags again; without this pass the root would still be dirty from the previous
    // change and the next check would prove nothing.
    CSSNodeCalculateLayout(root, 10, 10, kCSSDirectionLTR);
    CSSNodeStyleSetWidth(a, 5); // unchanged: stays clean
    EXPECT_FALSE(CSSNodeIsDirty(root));

    CSSNodeStyleSetFlex(b, 2);
    EXPECT_FLOAT_EQ(CSSNodeStyleGetFlexGrow(b), 2);
    EXPECT_FLOAT_EQ(CSSNodeStyleGetFlexBasis(b), 0);
    // Must also undo the basis of 0 left by the positive flex above, so the basis is undefined
    // again.
    CSSNodeStyleSetFlex(b, -1);
    EXPECT_FLOAT_EQ(CSSNodeStyleGetFlexShrink(b), 1);
    EXPECT_TRUE(CSSValueIsUndefined(CSSNodeStyleGetFlexBasis(b)));

    // The destination comes first: b takes over a's width of 5.
    CSSNodeCopyStyle(b, a);
    EXPECT_FLOAT_EQ(CSSNodeStyleGetWidth(b), 5);
    CSSNodeRemoveChild(root, a);
    EXPECT_EQ(CSSNodeChildCount(root), 1);
    CSSNodeFree(a);
    EXPECT_EQ(CSSNodeGetInstanceCount(), before + 2);
    CSSNodeFree(root); // b is left without a parent, still live
    EXPECT_EQ(CSSNodeGetInstanceCount(), before + 1);
    // The orphaned b now serves as a root. Its copied width of 5 wins over the 10 on offer.
    CSSNodeCalculateLayout(b, 10, 10, kCSSDirectionLTR);
    EXPECT_FLOAT_EQ(CSSNodeLayoutGetWidth(b), 5);
    CSSNodeFree(b);
    EXPECT_EQ(CSSNodeGetInstanceCount(), before);
}

// Tries three kinds of bad handle: a freed node, an address that never was a node, and null. No
// node is made after the free, so the freed address can't have become a live one again.
TEST(FlexLayout, AHandleThatIsNoLiveNodeIsIgnored)
{
    CSSNodeRef node = CSSNodeNew();
    CSSNodeFree(node);
    CSSNodeRef foreign = reinterpret_cast<CSSNodeRef>(&node);
    for (CSSNodeRef handle : {node, foreign, static_cast<CSSNodeRef>(nullptr)})
    {
        CSSNodeStyleSetWidth(handle, 3);
        // The handle stands for both parent and child here, so neither argument is live.
        CSSNodeInsertChild(handle, handle, 0);
        CSSNodeCalculateLayout(handle, 1, 1, 0);
        // For the first handle this is a second free, which must do nothing.
        CSSNodeFree(handle);
        // What a getter answers depends on its type: undefined for floats, 0 for numbers, null for
        // pointers and false for flags.
        EXPECT_TRUE(CSSValueIsUndefined(CSSNodeStyleGetWidth(handle)));
        EXPECT_TRUE(CSSValueIsUndefined(CSSNodeLayoutGetLeft(handle)));
        EXPECT_EQ(CSSNodeStyleGetFlexDirection(handle), 0);
        EXPECT_EQ(CSSNodeGetContext(handle), nullptr);
        EXPECT_EQ(CSSNodeChildCount(handle), 0);
        EXPECT_FALSE(CSSNodeIsDirty(handle));
    }
}
} // namespace

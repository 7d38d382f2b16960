// The script side of the flexbox layout engine: node handles and their
// style and layout, one native call each.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine.CSSLayout
{
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr CSSNodeNew();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeInit(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeFree(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeReset(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeGetInstanceCount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSLayoutSetExperimentalFeatureEnabled(int feature, bool enabled);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CSSLayoutIsExperimentalFeatureEnabled(int feature);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeInsertChild(IntPtr node, IntPtr child, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeRemoveChild(IntPtr node, IntPtr child);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr CSSNodeGetChild(IntPtr node, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeChildCount(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeCalculateLayout(IntPtr node, float availableWidth, float availableHeight, int parentDirection);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeMarkDirty(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CSSNodeIsDirty(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodePrint(IntPtr node, int options);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CSSValueIsUndefined(float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeCopyStyle(IntPtr destination, IntPtr source);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeSetContext(IntPtr node, IntPtr context);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr CSSNodeGetContext(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeSetHasNewLayout(IntPtr node, bool hasNewLayout);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CSSNodeGetHasNewLayout(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetDirection(IntPtr node, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeStyleGetDirection(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetFlexDirection(IntPtr node, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeStyleGetFlexDirection(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetJustifyContent(IntPtr node, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeStyleGetJustifyContent(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetAlignContent(IntPtr node, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeStyleGetAlignContent(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetAlignItems(IntPtr node, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeStyleGetAlignItems(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetAlignSelf(IntPtr node, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeStyleGetAlignSelf(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetPositionType(IntPtr node, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeStyleGetPositionType(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetFlexWrap(IntPtr node, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeStyleGetFlexWrap(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetOverflow(IntPtr node, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeStyleGetOverflow(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetFlex(IntPtr node, float flex);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetFlexGrow(IntPtr node, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetFlexGrow(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetFlexShrink(IntPtr node, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetFlexShrink(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetFlexBasis(IntPtr node, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetFlexBasis(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetWidth(IntPtr node, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetWidth(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetHeight(IntPtr node, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetHeight(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetMinWidth(IntPtr node, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetMinWidth(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetMinHeight(IntPtr node, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetMinHeight(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetMaxWidth(IntPtr node, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetMaxWidth(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetMaxHeight(IntPtr node, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetMaxHeight(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetAspectRatio(IntPtr node, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetAspectRatio(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetPosition(IntPtr node, int edge, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetPosition(IntPtr node, int edge);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetMargin(IntPtr node, int edge, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetMargin(IntPtr node, int edge);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetPadding(IntPtr node, int edge, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetPadding(IntPtr node, int edge);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CSSNodeStyleSetBorder(IntPtr node, int edge, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeStyleGetBorder(IntPtr node, int edge);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeLayoutGetLeft(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeLayoutGetTop(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeLayoutGetRight(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeLayoutGetBottom(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeLayoutGetWidth(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CSSNodeLayoutGetHeight(IntPtr node);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CSSNodeLayoutGetDirection(IntPtr node);
    }
}

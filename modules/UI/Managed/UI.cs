// The script side of canvases and canvas renderers.
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum RenderMode
    {
        ScreenSpaceOverlay = 0,
        ScreenSpaceCamera = 1,
        WorldSpace = 2,
    }

    public sealed partial class Canvas : Behaviour
    {
        public delegate void WillRenderCanvases();
        // Raised once per frame before the canvases rebuild their batches.
        public static event WillRenderCanvases willRenderCanvases;
        static void SendWillRenderCanvases()
        {
            if (willRenderCanvases != null)
                willRenderCanvases();
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Material GetDefaultCanvasMaterial();
        public extern RenderMode renderMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float scaleFactor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float referencePixelsPerUnit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int targetDisplay { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int sortingGridNormalizedSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float normalizedSortingGridSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool pixelPerfect { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool overridePixelPerfect { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isRootCanvas { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int sortingLayerID { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int sortingOrder { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float planeDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int cachedSortingLayerValue { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool overrideSorting { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Camera worldCamera { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Canvas rootCanvas { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int renderOrder { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string sortingLayerName { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Rect pixelRect { get { Rect value; INTERNAL_get_pixelRect(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_pixelRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Material GetDefaultCanvasTextMaterial();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Material GetETC1SupportedCanvasMaterial();
    }

    public sealed partial class CanvasGroup : Behaviour
    {
        public extern float alpha { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool interactable { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool blocksRaycasts { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool ignoreParentGroups { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed partial class RectTransformUtility
    {
        public static bool RectangleContainsScreenPoint(RectTransform rect, Vector2 screenPoint, Camera cam)
        {
            return INTERNAL_CALL_RectangleContainsScreenPoint(rect, ref screenPoint, cam);
        }
        public static Vector2 PixelAdjustPoint(Vector2 point, Transform elementTransform, Canvas canvas)
        {
            Vector2 value;
            INTERNAL_CALL_PixelAdjustPoint(ref point, elementTransform, canvas, out value);
            return value;
        }
        public static Rect PixelAdjustRect(RectTransform rectTransform, Canvas canvas)
        {
            Rect value;
            INTERNAL_CALL_PixelAdjustRect(rectTransform, canvas, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform rect, ref Vector2 screenPoint, Camera cam);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_PixelAdjustPoint(ref Vector2 point, Transform elementTransform, Canvas canvas, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_PixelAdjustRect(RectTransform rectTransform, Canvas canvas, out Rect value);
    }

    public sealed partial class CanvasRenderer : Component
    {
        public void SetColor(Color color) { INTERNAL_CALL_SetColor(this, ref color); }
        public Color GetColor() { Color c; INTERNAL_CALL_GetColor(this, out c); return c; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetColor(CanvasRenderer self, ref Color color);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetColor(CanvasRenderer self, out Color color);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetAlpha();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetAlpha(float alpha);
        public void EnableRectClipping(Rect rect) { INTERNAL_CALL_EnableRectClipping(this, ref rect); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_EnableRectClipping(CanvasRenderer self, ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DisableRectClipping();
        public extern bool hasRectClipping { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool hasPopInstruction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int materialCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetMaterial(Material material, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Material GetMaterial(int index);
        public extern int popMaterialCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetPopMaterial(Material material, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Material GetPopMaterial(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTexture(Texture texture);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetAlphaTexture(Texture texture);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetMesh(Mesh mesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Clear();
        public extern bool cull { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int relativeDepth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int absoluteDepth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool hasMoved { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public static void SplitUIVertexStreams(List<UIVertex> verts, List<Vector3> positions, List<Color32> colors, List<Vector2> uv0S, List<Vector2> uv1S, List<Vector3> normals, List<Vector4> tangents, List<int> indicies)
        {
            SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, normals, tangents);
            SplitIndiciesStreamsInternal(verts, indicies);
        }
        public static void CreateUIVertexStream(List<UIVertex> verts, List<Vector3> positions, List<Color32> colors, List<Vector2> uv0S, List<Vector2> uv1S, List<Vector3> normals, List<Vector4> tangents, List<int> indicies)
        {
            CreateUIVertexStreamInternal(verts, positions, colors, uv0S, uv1S, normals, tangents, indicies);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SplitUIVertexStreamsInternal(object verts, object positions, object colors, object uv0S, object uv1S, object normals, object tangents);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SplitIndiciesStreamsInternal(object verts, object indicies);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void CreateUIVertexStreamInternal(object verts, object positions, object colors, object uv0S, object uv1S, object normals, object tangents, object indicies);
    }
}

// The script side of sprite renderers and of the sprite queries of the UI
// layer.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum SpriteDrawMode { Simple = 0, Sliced = 1, Tiled = 2 }
    public enum SpriteTileMode { Continuous = 0, Adaptive = 1 }

    public enum SpriteMeshType { FullRect = 0, Tight = 1 }
    public enum SpritePackingMode { Tight = 0, Rectangle = 1 }
    public enum SpritePackingRotation { None = 0, Any = 15 }

    public sealed partial class Sprite : Object
    {
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit = 100.0f, uint extrude = 0,
                                    SpriteMeshType meshType = SpriteMeshType.Tight, Vector4 border = new Vector4())
        {
            return INTERNAL_CALL_Create(texture, ref rect, ref pivot, pixelsPerUnit, extrude, meshType, ref border);
        }
        public Bounds bounds { get { Bounds b; INTERNAL_get_bounds(out b); return b; } }
        public Rect rect { get { Rect r; INTERNAL_get_rect(out r); return r; } }
        public extern float pixelsPerUnit { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Texture2D texture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Texture2D associatedAlphaSplitTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool packed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern SpritePackingMode packingMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern SpritePackingRotation packingRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Rect textureRect { get { Rect r; INTERNAL_get_textureRect(out r); return r; } }
        public Vector2 textureRectOffset { get { Vector2 v; Internal_GetTextureRectOffset(this, out v); return v; } }
        public Vector2 pivot { get { Vector2 v; Internal_GetPivot(this, out v); return v; } }
        public Vector4 border { get { Vector4 v; INTERNAL_get_border(out v); return v; } }
        public extern Vector2[] vertices { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Vector2[] uv { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ushort[] triangles { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void OverrideGeometry(Vector2[] vertices, ushort[] triangles);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Sprite INTERNAL_CALL_Create(Texture2D texture, ref Rect rect, ref Vector2 pivot, float pixelsPerUnit, uint extrude,
                                                  SpriteMeshType meshType, ref Vector4 border);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_bounds(out Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_textureRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetTextureRectOffset(Sprite sprite, out Vector2 output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetPivot(Sprite sprite, out Vector2 output);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_border(out Vector4 value);
    }

    public sealed partial class SpriteRenderer : Renderer
    {
        public Sprite sprite { get { return GetSprite_INTERNAL(); } set { SetSprite_INTERNAL(value); } }
        public Color color { get { Color c; INTERNAL_get_color(out c); return c; } set { INTERNAL_set_color(ref value); } }
        public extern bool flipX { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool flipY { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern SpriteDrawMode drawMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal extern bool shouldSupportTiling { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Vector2 size { get { Vector2 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
        public extern float adaptiveModeThreshold { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern SpriteTileMode tileMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal Bounds GetSpriteBounds() { Bounds b; INTERNAL_CALL_GetSpriteBounds(this, out b); return b; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern Sprite GetSprite_INTERNAL();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetSprite_INTERNAL(Sprite sprite);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_color(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_size(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_size(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetSpriteBounds(SpriteRenderer self, out Bounds value);
    }
}

namespace SorviEngine.Sprites
{
    public sealed partial class DataUtility
    {
        public static Vector4 GetInnerUV(Sprite sprite) { Vector4 v; INTERNAL_CALL_GetInnerUV(sprite, out v); return v; }
        public static Vector4 GetOuterUV(Sprite sprite) { Vector4 v; INTERNAL_CALL_GetOuterUV(sprite, out v); return v; }
        public static Vector4 GetPadding(Sprite sprite) { Vector4 v; INTERNAL_CALL_GetPadding(sprite, out v); return v; }
        public static Vector2 GetMinSize(Sprite sprite) { Vector2 v; Internal_GetMinSize(sprite, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetInnerUV(Sprite sprite, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetOuterUV(Sprite sprite, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetPadding(Sprite sprite, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetMinSize(Sprite sprite, out Vector2 value);
    }
}

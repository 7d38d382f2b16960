// The script side of the legacy text components and fonts.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public enum TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight }
    public enum TextAlignment { Left, Center, Right }
    public enum FontStyle { Normal, Bold, Italic, BoldAndItalic }

    [StructLayout(LayoutKind.Sequential)]
    public struct CharacterInfo
    {
        public int index;
        public Rect uv;
        public Rect vert;
        public float advance;
        public int size;
        public FontStyle style;
        public bool flipped;
    }
    [StructLayout(LayoutKind.Sequential)] public struct UICharInfo { public Vector2 cursorPos; public float charWidth; }
    [StructLayout(LayoutKind.Sequential)] public struct UILineInfo { public int startCharIdx; public int height; public float topY; public float leading; }
    [StructLayout(LayoutKind.Sequential)]
    public struct UIVertex
    {
        public Vector3 position;
        public Vector3 normal;
        public Color32 color;
        public Vector2 uv0;
        public Vector2 uv1;
        public Vector4 tangent;
    }

    public sealed partial class Font : Object
    {
        public Font() { Internal_CreateFont(this, null); }
        public Font(string name) { Internal_CreateFont(this, name); }
        Font(string[] names, int size) { Internal_CreateDynamicFont(this, names, size); }
        public static Font CreateDynamicFontFromOSFont(string fontname, int size) { return new Font(new string[] { fontname }, size); }
        public static Font CreateDynamicFontFromOSFont(string[] fontnames, int size) { return new Font(fontnames, size); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateFont(Font self, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateDynamicFont(Font self, string[] fontNames, int size);
        public extern int fontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int ascent { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int lineHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool dynamic { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string[] fontNames { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CharacterInfo[] characterInfo { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool HasCharacter(char c);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RequestCharactersInTexture(string characters, int size, FontStyle style);
        public void RequestCharactersInTexture(string characters) { RequestCharactersInTexture(characters, 0, FontStyle.Normal); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool GetCharacterInfo(char ch, out CharacterInfo info, int size, FontStyle style);
        public bool GetCharacterInfo(char ch, out CharacterInfo info) { return GetCharacterInfo(ch, out info, 0, FontStyle.Normal); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] GetOSInstalledFontNames();
        public static event System.Action<Font> textureRebuilt;
        static void InvokeTextureRebuilt_Internal(Font font)
        {
            if (textureRebuilt != null)
                textureRebuilt(font);
        }
    }

    public enum VerticalWrapMode { Truncate = 0, Overflow = 1 }
    public enum HorizontalWrapMode { Wrap = 0, Overflow = 1 }

    public struct TextGenerationSettings
    {
        public Font font;
        public Color color;
        public int fontSize;
        public float lineSpacing;
        public bool richText;
        public float scaleFactor;
        public FontStyle fontStyle;
        public TextAnchor textAnchor;
        public bool alignByGeometry;
        public bool resizeTextForBestFit;
        public int resizeTextMinSize;
        public int resizeTextMaxSize;
        public bool updateBounds;
        public VerticalWrapMode verticalOverflow;
        public HorizontalWrapMode horizontalOverflow;
        public Vector2 generationExtents;
        public Vector2 pivot;
        public bool generateOutOfBounds;
    }

    // A handle of a native text generator.
    public sealed class TextGenerator : System.IDisposable
    {
        internal IntPtr m_Ptr;
        public TextGenerator() { Init(); }
        ~TextGenerator() { Dispose_cpp(); }
        public void Dispose() { Dispose_cpp(); System.GC.SuppressFinalize(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Dispose_cpp();
        public bool Populate(string str, TextGenerationSettings s)
        {
            int error;
            Color color = s.color;
            return INTERNAL_CALL_Populate_Internal_cpp(this, str, s.font, ref color, s.fontSize, s.scaleFactor, s.lineSpacing,
                (int)s.fontStyle, s.richText, s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize,
                (int)s.verticalOverflow, (int)s.horizontalOverflow, s.updateBounds, (int)s.textAnchor,
                s.generationExtents.x, s.generationExtents.y, s.pivot.x, s.pivot.y, s.generateOutOfBounds, s.alignByGeometry, out error);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Populate_Internal_cpp(TextGenerator self, string str, Font font, ref Color color,
            int fontSize, float scaleFactor, float lineSpacing, int style, bool richText, bool resizeTextForBestFit, int resizeTextMinSize, int resizeTextMaxSize,
            int verticalOverFlow, int horizontalOverflow, bool updateBounds, int anchor, float extentsX, float extentsY, float pivotX, float pivotY,
            bool generateOutOfBounds, bool alignByGeometry, out int error);
        public Rect rectExtents { get { Rect r; INTERNAL_get_rectExtents(out r); return r; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rectExtents(out Rect value);
        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int characterCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int lineCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int fontSizeUsedForBestFit { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void GetVerticesInternal(object vertices);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void GetCharactersInternal(object characters);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void GetLinesInternal(object lines);
        public void GetVertices(System.Collections.Generic.List<UIVertex> vertices) { GetVerticesInternal(vertices); }
        public void GetCharacters(System.Collections.Generic.List<UICharInfo> characters) { GetCharactersInternal(characters); }
        public void GetLines(System.Collections.Generic.List<UILineInfo> lines) { GetLinesInternal(lines); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern UIVertex[] GetVerticesArray();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern UICharInfo[] GetCharactersArray();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern UILineInfo[] GetLinesArray();
    }

    public sealed partial class TextMesh : Component
    {
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Font font { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int fontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern FontStyle fontStyle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextAlignment alignment { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextAnchor anchor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float offsetZ { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float characterSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float lineSpacing { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float tabSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool richText { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Color color
        {
            get { Color value; INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_color(ref Color value);
    }

    public sealed partial class GUIText : GUIElement
    {
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Font font { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int fontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern FontStyle fontStyle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextAlignment alignment { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextAnchor anchor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float lineSpacing { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float tabSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool richText { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Color color
        {
            get { Color value; INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }
        public Vector2 pixelOffset
        {
            get { Vector2 value; Internal_GetPixelOffset(out value); return value; }
            set { INTERNAL_CALL_Internal_SetPixelOffset(this, ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_color(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetPixelOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_SetPixelOffset(GUIText self, ref Vector2 value);
    }
}

// The script side of the texture base class (size, sampling settings, native
// handles, the global limits) and of 2D textures (creation, pixels, raw data,
// image files, resizing, packing and read-back).
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum TextureWrapMode { Repeat = 0, Clamp = 1 }

    public partial class Texture
    {
        public static extern int masterTextureLimit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern AnisotropicFiltering anisotropicFiltering { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalAnisotropicFilteringLimits(int forcedMin, int globalMax);
        public virtual int width { get { return Internal_GetWidth(this); } set { throw new Exception("not implemented"); } }
        public virtual int height { get { return Internal_GetHeight(this); } set { throw new Exception("not implemented"); } }
        public virtual Rendering.TextureDimension dimension
        {
            get { return (Rendering.TextureDimension)Internal_GetDimension(this); }
            set { throw new Exception("not implemented"); }
        }
        public extern FilterMode filterMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int anisoLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextureWrapMode wrapMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float mipMapBias { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 texelSize { get { Vector2 v; INTERNAL_get_texelSize(out v); return v; } }
        public IntPtr GetNativeTexturePtr() { IntPtr p; INTERNAL_CALL_GetNativeTexturePtr(this, out p); return p; }
        [Obsolete("Use GetNativeTexturePtr instead.")]
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetNativeTextureID();

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int Internal_GetWidth(Texture t);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int Internal_GetHeight(Texture t);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int Internal_GetDimension(Texture t);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_texelSize(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetNativeTexturePtr(Texture self, out IntPtr value);
    }

    public partial class Texture2D
    {
        public Texture2D(int width, int height) { Internal_Create(this, width, height, TextureFormat.RGBA32, true, false, IntPtr.Zero); }
        public Texture2D(int width, int height, TextureFormat format, bool mipmap) { Internal_Create(this, width, height, format, mipmap, false, IntPtr.Zero); }
        public Texture2D(int width, int height, TextureFormat format, bool mipmap, bool linear) { Internal_Create(this, width, height, format, mipmap, linear, IntPtr.Zero); }
        internal Texture2D(int width, int height, TextureFormat format, bool mipmap, bool linear, IntPtr nativeTex)
        {
            Internal_Create(this, width, height, format, mipmap, linear, nativeTex);
        }
        public static Texture2D CreateExternalTexture(int width, int height, TextureFormat format, bool mipmap, bool linear, IntPtr nativeTex)
        {
            return new Texture2D(width, height, format, mipmap, linear, nativeTex);
        }
        public static extern Texture2D whiteTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Texture2D blackTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int mipmapCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void UpdateExternalTexture(IntPtr nativeTex);
        public void SetPixel(int x, int y, Color color) { INTERNAL_CALL_SetPixel(this, x, y, ref color); }
        public Color GetPixel(int x, int y) { Color c; INTERNAL_CALL_GetPixel(this, x, y, out c); return c; }
        public Color GetPixelBilinear(float u, float v) { Color c; INTERNAL_CALL_GetPixelBilinear(this, u, v, out c); return c; }
        public void SetPixels(Color[] colors) { SetPixels(colors, 0); }
        public void SetPixels(Color[] colors, int miplevel)
        {
            int w = Math.Max(width >> miplevel, 1), h = Math.Max(height >> miplevel, 1);
            SetPixels(0, 0, w, h, colors, miplevel);
        }
        public void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors) { SetPixels(x, y, blockWidth, blockHeight, colors, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors, int miplevel);
        public void SetPixels32(Color32[] colors) { SetAllPixels32(colors, 0); }
        public void SetPixels32(Color32[] colors, int miplevel) { SetAllPixels32(colors, miplevel); }
        public void SetPixels32(int x, int y, int blockWidth, int blockHeight, Color32[] colors, int miplevel = 0)
        {
            SetBlockOfPixels32(x, y, blockWidth, blockHeight, colors, miplevel);
        }
        public Color[] GetPixels() { return GetPixels(0); }
        public Color[] GetPixels(int miplevel)
        {
            int w = Math.Max(width >> miplevel, 1), h = Math.Max(height >> miplevel, 1);
            return GetPixels(0, 0, w, h, miplevel);
        }
        public Color[] GetPixels(int x, int y, int blockWidth, int blockHeight) { return GetPixels(x, y, blockWidth, blockHeight, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Color[] GetPixels(int x, int y, int blockWidth, int blockHeight, int miplevel);
        public Color32[] GetPixels32() { return GetPixels32(0); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Color32[] GetPixels32(int miplevel);
        public bool LoadImage(byte[] data) { return LoadImage(data, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool LoadImage(byte[] data, bool markNonReadable);
        public void LoadRawTextureData(byte[] data) { LoadRawTextureData_ImplArray(data); }
        public void LoadRawTextureData(IntPtr data, int size) { LoadRawTextureData_ImplPointer(data, size); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern byte[] GetRawTextureData();
        public void Apply() { Apply(true, false); }
        public void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool Resize(int width, int height, TextureFormat format, bool hasMipMap);
        public bool Resize(int width, int height) { return Internal_ResizeWH(width, height); }
        public void Compress(bool highQuality) { INTERNAL_CALL_Compress(this, highQuality); }
        public Rect[] PackTextures(Texture2D[] textures, int padding) { return PackTextures(textures, padding, 2048, false); }
        public Rect[] PackTextures(Texture2D[] textures, int padding, int maximumAtlasSize) { return PackTextures(textures, padding, maximumAtlasSize, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Rect[] PackTextures(Texture2D[] textures, int padding, int maximumAtlasSize, bool makeNoLongerReadable);
        public void ReadPixels(Rect source, int destX, int destY) { ReadPixels(source, destX, destY, true); }
        public void ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps) { INTERNAL_CALL_ReadPixels(this, ref source, destX, destY, recalculateMipMaps); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern byte[] EncodeToPNG();
        public byte[] EncodeToJPG() { return EncodeToJPG(75); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern byte[] EncodeToJPG(int quality);
        public byte[] EncodeToEXR() { return EncodeToEXR(0); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern byte[] EncodeToEXR(int flags);

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(Texture2D mono, int width, int height, TextureFormat format, bool mipmap, bool linear, IntPtr nativeTex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetPixel(Texture2D self, int x, int y, ref Color color);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetPixel(Texture2D self, int x, int y, out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetPixelBilinear(Texture2D self, float u, float v, out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetAllPixels32(Color32[] colors, int miplevel);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBlockOfPixels32(int x, int y, int blockWidth, int blockHeight, Color32[] colors, int miplevel);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void LoadRawTextureData_ImplArray(byte[] data);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void LoadRawTextureData_ImplPointer(IntPtr data, int size);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool Internal_ResizeWH(int width, int height);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Compress(Texture2D self, bool highQuality);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ReadPixels(Texture2D self, ref Rect source, int destX, int destY, bool recalculateMipMaps);
    }
}

namespace SorviEngine.Rendering
{
    public enum TextureDimension { Unknown = -1, None = 0, Any = 1, Tex2D = 2, Tex3D = 3, Cube = 4, Tex2DArray = 5, CubeArray = 6 }
}

// The script side of the cubemap, cube-array, volume, 2D-array and sparse
// textures; the native side creates, fills and uploads them.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public partial class Texture2D
    {
        // One rectangle per size in a square atlas; false (the list kept)
        // when they do not all fit into one.
        public static bool GenerateAtlas(Vector2[] sizes, int padding, int atlasMaximumSize, System.Collections.Generic.List<Rect> results)
        {
            if (sizes == null)
                throw new ArgumentException("sizes array can not be null");
            if (results == null)
                throw new ArgumentException("results list cannot be null");
            return GenerateAtlasInternal(sizes, padding, atlasMaximumSize, results);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GenerateAtlasInternal(Vector2[] sizes, int padding, int atlasMaximumSize, object results);
    }

    public enum TextureFormat
    {
        Alpha8 = 1,
        ARGB4444 = 2,
        RGB24 = 3,
        RGBA32 = 4,
        ARGB32 = 5,
        RGB565 = 7,
        R16 = 9,
        DXT1 = 10,
        DXT5 = 12,
        RGBA4444 = 13,
        BGRA32 = 14,
        RHalf = 15,
        RGHalf = 16,
        RGBAHalf = 17,
        RFloat = 18,
        RGFloat = 19,
        RGBAFloat = 20,
        DXT1Crunched = 28,
        DXT5Crunched = 29,
    }

    public enum CubemapFace
    {
        Unknown = -1,
        PositiveX = 0,
        NegativeX = 1,
        PositiveY = 2,
        NegativeY = 3,
        PositiveZ = 4,
        NegativeZ = 5,
    }

    public sealed partial class Cubemap : Texture
    {
        public Cubemap(int size, TextureFormat format, bool mipmap) { Internal_Create(this, size, format, mipmap); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Create(Cubemap mono, int size, TextureFormat format, bool mipmap);

        public void SetPixel(CubemapFace face, int x, int y, Color color) { INTERNAL_CALL_SetPixel(this, face, x, y, ref color); }
        public Color GetPixel(CubemapFace face, int x, int y)
        {
            Color color;
            INTERNAL_CALL_GetPixel(this, face, x, y, out color);
            return color;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetPixel(Cubemap self, CubemapFace face, int x, int y, ref Color color);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetPixel(Cubemap self, CubemapFace face, int x, int y, out Color color);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(CubemapFace face, int miplevel);
        public Color[] GetPixels(CubemapFace face) { return GetPixels(face, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(Color[] colors, CubemapFace face, int miplevel);
        public void SetPixels(Color[] colors, CubemapFace face) { SetPixels(colors, face, 0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);
        public void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
        public void Apply() { Apply(true, false); }

        public extern int mipmapCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SmoothEdges(int smoothRegionWidthInPixels);
        public void SmoothEdges() { SmoothEdges(1); }
    }

    public sealed partial class CubemapArray : Texture
    {
        public CubemapArray(int faceSize, int cubemapCount, TextureFormat format, bool mipmap)
            : this(faceSize, cubemapCount, format, mipmap, false) {}
        public CubemapArray(int faceSize, int cubemapCount, TextureFormat format, bool mipmap, bool linear)
        {
            Internal_Create(this, faceSize, cubemapCount, format, mipmap, linear);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Create(CubemapArray mono, int faceSize, int cubemapCount, TextureFormat format,
                                           bool mipmap, bool linear);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(Color[] colors, CubemapFace face, int arrayElement, int miplevel);
        public void SetPixels(Color[] colors, CubemapFace face, int arrayElement) { SetPixels(colors, face, arrayElement, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels32(Color32[] colors, CubemapFace face, int arrayElement, int miplevel);
        public void SetPixels32(Color32[] colors, CubemapFace face, int arrayElement) { SetPixels32(colors, face, arrayElement, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(CubemapFace face, int arrayElement, int miplevel);
        public Color[] GetPixels(CubemapFace face, int arrayElement) { return GetPixels(face, arrayElement, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color32[] GetPixels32(CubemapFace face, int arrayElement, int miplevel);
        public Color32[] GetPixels32(CubemapFace face, int arrayElement) { return GetPixels32(face, arrayElement, 0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);
        public void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
        public void Apply() { Apply(true, false); }

        public extern int cubemapCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed partial class Texture3D : Texture
    {
        public Texture3D(int width, int height, int depth, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, width, height, depth, format, mipmap);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Create(Texture3D mono, int width, int height, int depth, TextureFormat format,
                                           bool mipmap);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(Color[] colors, int miplevel);
        public void SetPixels(Color[] colors) { SetPixels(colors, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels32(Color32[] colors, int miplevel);
        public void SetPixels32(Color32[] colors) { SetPixels32(colors, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int miplevel);
        public Color[] GetPixels() { return GetPixels(0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color32[] GetPixels32(int miplevel);
        public Color32[] GetPixels32() { return GetPixels32(0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);
        public void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
        public void Apply() { Apply(true, false); }

        public extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed partial class Texture2DArray : Texture
    {
        public Texture2DArray(int width, int height, int depth, TextureFormat format, bool mipmap)
            : this(width, height, depth, format, mipmap, false) {}
        public Texture2DArray(int width, int height, int depth, TextureFormat format, bool mipmap, bool linear)
        {
            Internal_Create(this, width, height, depth, format, mipmap, linear);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Create(Texture2DArray mono, int width, int height, int depth, TextureFormat format,
                                           bool mipmap, bool linear);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(Color[] colors, int arrayElement, int miplevel);
        public void SetPixels(Color[] colors, int arrayElement) { SetPixels(colors, arrayElement, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels32(Color32[] colors, int arrayElement, int miplevel);
        public void SetPixels32(Color32[] colors, int arrayElement) { SetPixels32(colors, arrayElement, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int arrayElement, int miplevel);
        public Color[] GetPixels(int arrayElement) { return GetPixels(arrayElement, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color32[] GetPixels32(int arrayElement, int miplevel);
        public Color32[] GetPixels32(int arrayElement) { return GetPixels32(arrayElement, 0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);
        public void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
        public void Apply() { Apply(true, false); }

        public extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed partial class SparseTexture : Texture
    {
        public SparseTexture(int width, int height, TextureFormat format, int mipCount)
            : this(width, height, format, mipCount, false) {}
        public SparseTexture(int width, int height, TextureFormat format, int mipCount, bool linear)
        {
            Internal_Create(this, width, height, format, mipCount, linear);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Create(SparseTexture mono, int width, int height, TextureFormat format,
                                           int mipCount, bool linear);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UpdateTile(int tileX, int tileY, int miplevel, Color32[] data);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UpdateTileRaw(int tileX, int tileY, int miplevel, byte[] data);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UnloadTile(int tileX, int tileY, int miplevel);

        public extern int tileWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int tileHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isCreated { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

namespace SorviEngine
{
    public enum CustomRenderTextureUpdateMode { OnLoad = 0, Realtime = 1, OnDemand = 2 }
    public enum CustomRenderTextureUpdateZoneSpace { Normalized = 0, Pixel = 1 }

    // One rectangle (a box for volumes) a custom render texture redraws; a
    // pass of -1 is the texture's shader pass.
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
    public struct CustomRenderTextureUpdateZone
    {
        public Vector3 updateZoneCenter;
        public Vector3 updateZoneSize;
        public float rotation;
        public int passIndex;
        public bool needSwap;
    }

    public partial class CustomRenderTexture
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Update(int count);
        public void Update() { Update(1); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Initialize();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ClearUpdateZones();

        public void GetUpdateZones(System.Collections.Generic.List<CustomRenderTextureUpdateZone> updateZones)
        {
            GetUpdateZonesInternal(updateZones);
        }
        public void SetUpdateZones(CustomRenderTextureUpdateZone[] updateZones)
        {
            if (updateZones == null)
                throw new ArgumentNullException("updateZones");
            SetUpdateZonesInternal(updateZones);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetUpdateZonesInternal(object updateZones);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetUpdateZonesInternal(CustomRenderTextureUpdateZone[] updateZones);

        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Material initializationMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Texture initializationTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Color initializationColor
        {
            get { Color color; INTERNAL_get_initializationColor(out color); return color; }
            set { INTERNAL_set_initializationColor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_initializationColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_initializationColor(ref Color value);
        public extern CustomRenderTextureUpdateMode updateMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CustomRenderTextureUpdateMode initializationMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CustomRenderTextureUpdateZoneSpace updateZoneSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int shaderPass { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern uint cubemapFaceMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool doubleBuffered { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool wrapUpdateZones { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}

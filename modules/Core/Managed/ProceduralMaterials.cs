// Procedural materials as scripts see them: their inputs by name, rebuilds,
// loading, the output cache and the generated textures.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum ProceduralProcessorUsage { Unsupported = 0, One = 1, Half = 2, All = 3 }
    public enum ProceduralCacheSize { Tiny = 0, Medium = 1, Heavy = 2, NoLimit = 3, None = 4 }
    public enum ProceduralLoadingBehavior { DoNothing = 0, Generate = 1, BakeAndKeep = 2, BakeAndDiscard = 3, Cache = 4, DoNothingAndCache = 5 }
    public enum ProceduralOutputType { Unknown = 0, Diffuse = 1, Normal = 2, Height = 3, Emission = 4, Specular = 5, Opacity = 6, Smoothness = 7, AmbientOcclusion = 8, DetailMask = 9, Metallic = 10, Roughness = 11 }

    public partial class Material
    {
        // Materials the engine makes and binds (procedural ones) run no script constructor.
        internal Material() {}
    }

    public sealed partial class ProceduralMaterial : Material
    {
        internal ProceduralMaterial() {}

        public static extern bool isSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopRebuilds();
        public static extern ProceduralProcessorUsage substanceProcessorUsage
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool HasProceduralProperty(string inputName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsProceduralPropertyVisible(string inputName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool GetProceduralBoolean(string inputName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetProceduralFloat(string inputName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetProceduralEnum(string inputName);
        public Vector4 GetProceduralVector(string inputName)
        {
            Vector4 value;
            INTERNAL_CALL_GetProceduralVector(this, inputName, out value);
            return value;
        }
        public Color GetProceduralColor(string inputName)
        {
            Color value;
            INTERNAL_CALL_GetProceduralColor(this, inputName, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Texture2D GetProceduralTexture(string inputName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetProceduralBoolean(string inputName, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetProceduralFloat(string inputName, float value);
        public void SetProceduralVector(string inputName, Vector4 value) { INTERNAL_CALL_SetProceduralVector(this, inputName, ref value); }
        public void SetProceduralColor(string inputName, Color value) { INTERNAL_CALL_SetProceduralColor(this, inputName, ref value); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetProceduralEnum(string inputName, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetProceduralTexture(string inputName, Texture2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsProceduralPropertyCached(string inputName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CacheProceduralProperty(string inputName, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ClearCache();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern ProceduralPropertyDescription[] GetProceduralPropertyDescriptions();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetProceduralVector(ProceduralMaterial self, string inputName, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetProceduralColor(ProceduralMaterial self, string inputName, out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetProceduralVector(ProceduralMaterial self, string inputName, ref Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetProceduralColor(ProceduralMaterial self, string inputName, ref Color value);

        public extern ProceduralCacheSize cacheSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int animationUpdateRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RebuildTextures();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RebuildTexturesImmediately();
        public extern bool isProcessing { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isCachedDataAvailable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isLoadTimeGenerated
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern ProceduralLoadingBehavior loadingBehavior { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string preset
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern ProceduralTexture GetGeneratedTexture(string textureName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Texture[] GetGeneratedTextures();
        public extern bool isReadable
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void FreezeAndReleaseSourceData();
        public extern bool isFrozen { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed partial class ProceduralTexture : Texture
    {
        internal ProceduralTexture() {}

        [MethodImpl(MethodImplOptions.InternalCall)] public extern ProceduralOutputType GetProceduralOutputType();
        public extern bool hasAlpha { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool HasBeenGenerated();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern ProceduralMaterial GetProceduralMaterial();
        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Color32[] GetPixels32(int x, int y, int blockWidth, int blockHeight) { return GetPixels32(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Color32[] GetPixels32();
    }
}

// The script side of the project and scene settings: render settings (fog,
// ambient, reflections, halos and flares), quality levels, graphics settings
// and lightmap settings; and the spherical-harmonics probe value.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public enum FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 }
    public enum ShadowQuality { Disable = 0, HardOnly = 1, All = 2 }
    public enum ShadowProjection { CloseFit = 0, StableFit = 1 }
    public enum ShadowResolution { Low = 0, Medium = 1, High = 2, VeryHigh = 3 }
    public enum AnisotropicFiltering { Disable = 0, Enable = 1, ForceEnable = 2 }
    public enum BlendWeights { OneBone = 1, TwoBones = 2, FourBones = 4 }
    public enum ColorSpace { Uninitialized = -1, Gamma = 0, Linear = 1 }
    public enum LightmapsMode { NonDirectional = 0, CombinedDirectional = 1 }
    public enum TransparencySortMode { Default = 0, Perspective = 1, Orthographic = 2, CustomAxis = 3 }

    public sealed partial class RenderSettings : Object
    {
        public static extern bool fog { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern FogMode fogMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static Color fogColor { get { Color v; INTERNAL_get_fogColor(out v); return v; } set { INTERNAL_set_fogColor(ref value); } }
        public static extern float fogDensity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float fogStartDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float fogEndDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern Rendering.AmbientMode ambientMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static Color ambientSkyColor { get { Color v; INTERNAL_get_ambientSkyColor(out v); return v; } set { INTERNAL_set_ambientSkyColor(ref value); } }
        public static Color ambientEquatorColor { get { Color v; INTERNAL_get_ambientEquatorColor(out v); return v; } set { INTERNAL_set_ambientEquatorColor(ref value); } }
        public static Color ambientGroundColor { get { Color v; INTERNAL_get_ambientGroundColor(out v); return v; } set { INTERNAL_set_ambientGroundColor(ref value); } }
        public static Color ambientLight { get { Color v; INTERNAL_get_ambientLight(out v); return v; } set { INTERNAL_set_ambientLight(ref value); } }
        public static extern float ambientIntensity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static Rendering.SphericalHarmonicsL2 ambientProbe
        {
            get { Rendering.SphericalHarmonicsL2 v; INTERNAL_get_ambientProbe(out v); return v; }
            set { INTERNAL_set_ambientProbe(ref value); }
        }
        public static Color subtractiveShadowColor
        {
            get { Color v; INTERNAL_get_subtractiveShadowColor(out v); return v; }
            set { INTERNAL_set_subtractiveShadowColor(ref value); }
        }
        public static extern float reflectionIntensity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int reflectionBounces { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int defaultReflectionResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern Rendering.DefaultReflectionMode defaultReflectionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float haloStrength { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float flareStrength { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float flareFadeSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern Light sun { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern Material skybox { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern Cubemap customReflection { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Object GetRenderSettings();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Reset();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_fogColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_fogColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_ambientSkyColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_ambientSkyColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_ambientEquatorColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_ambientEquatorColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_ambientGroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_ambientGroundColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_ambientLight(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_ambientLight(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_ambientProbe(out Rendering.SphericalHarmonicsL2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_ambientProbe(ref Rendering.SphericalHarmonicsL2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_subtractiveShadowColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_subtractiveShadowColor(ref Color value);
    }

    public sealed partial class QualitySettings : Object
    {
        public static extern string[] names { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetQualityLevel();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetQualityLevel(int index, bool applyExpensiveChanges);
        public static void SetQualityLevel(int index) { SetQualityLevel(index, true); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void IncreaseLevel(bool applyExpensiveChanges);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DecreaseLevel(bool applyExpensiveChanges);
        public static void IncreaseLevel() { IncreaseLevel(false); }
        public static void DecreaseLevel() { DecreaseLevel(false); }
        public static extern ShadowQuality shadows { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern ShadowProjection shadowProjection { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int shadowCascades { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float shadowDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern ShadowResolution shadowResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float shadowNearPlaneOffset { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float shadowCascade2Split { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static Vector3 shadowCascade4Split
        {
            get { Vector3 v; INTERNAL_get_shadowCascade4Split(out v); return v; }
            set { INTERNAL_set_shadowCascade4Split(ref value); }
        }
        public static extern int masterTextureLimit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern AnisotropicFiltering anisotropicFiltering { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float lodBias { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int maximumLODLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int particleRaycastBudget { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool softParticles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool softVegetation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool realtimeReflectionProbes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool billboardsFaceCameraPosition { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int vSyncCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int antiAliasing { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern BlendWeights blendWeights { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int asyncUploadTimeSlice { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int asyncUploadBufferSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int pixelLightCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int maxQueuedFrames { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern ColorSpace activeColorSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern ColorSpace desiredColorSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_shadowCascade4Split(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_shadowCascade4Split(ref Vector3 value);
    }

    public partial class LightmapData
    {
        internal Texture2D m_Light;
        internal Texture2D m_Dir;
        internal Texture2D m_ShadowMask;
        public Texture2D lightmapColor { get { return m_Light; } set { m_Light = value; } }
        public Texture2D lightmapDir { get { return m_Dir; } set { m_Dir = value; } }
        public Texture2D shadowMask { get { return m_ShadowMask; } set { m_ShadowMask = value; } }
    }

    public sealed partial class LightmapSettings : Object
    {
        public static extern LightmapData[] lightmaps { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern LightmapsMode lightmapsMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern LightProbes lightProbes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Reset();
    }
}

namespace SorviEngine.Rendering
{
    public enum AmbientMode { Skybox = 0, Trilight = 1, Flat = 3, Custom = 4 }
    public enum DefaultReflectionMode { Skybox = 0, Custom = 1 }
    public enum BuiltinShaderType
    {
        DeferredShading = 0, DeferredReflections = 1, LegacyDeferredLighting = 2, ScreenSpaceShadows = 3,
        DepthNormals = 4, MotionVectors = 5, LightHalo = 6, LensFlare = 7
    }
    public enum BuiltinShaderMode { Disabled = 0, UseBuiltin = 1, UseCustom = 2 }

    public sealed partial class GraphicsSettings : Object
    {
        public static extern TransparencySortMode transparencySortMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static Vector3 transparencySortAxis
        {
            get { Vector3 v; INTERNAL_get_transparencySortAxis(out v); return v; }
            set { INTERNAL_set_transparencySortAxis(ref value); }
        }
        public static extern bool lightsUseLinearIntensity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool lightsUseCCT { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetShaderMode(BuiltinShaderType type, BuiltinShaderMode mode);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern BuiltinShaderMode GetShaderMode(BuiltinShaderType type);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetCustomShader(BuiltinShaderType type, Shader shader);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Shader GetCustomShader(BuiltinShaderType type);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Object GetGraphicsSettings();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_transparencySortAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_transparencySortAxis(ref Vector3 value);
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct SphericalHarmonicsL2
    {
        // Nine coefficients of red, then of green, then of blue.
        float shr0, shr1, shr2, shr3, shr4, shr5, shr6, shr7, shr8;
        float shg0, shg1, shg2, shg3, shg4, shg5, shg6, shg7, shg8;
        float shb0, shb1, shb2, shb3, shb4, shb5, shb6, shb7, shb8;

        public float this[int rgb, int coefficient]
        {
            get
            {
                unsafe { fixed (float* p = &shr0) return p[Index(rgb, coefficient)]; }
            }
            set
            {
                unsafe { fixed (float* p = &shr0) p[Index(rgb, coefficient)] = value; }
            }
        }
        static int Index(int rgb, int coefficient)
        {
            if (rgb < 0 || rgb > 2 || coefficient < 0 || coefficient > 8)
                throw new IndexOutOfRangeException("Invalid index!");
            return rgb * 9 + coefficient;
        }
        public void Clear() { INTERNAL_CALL_ClearInternal(ref this); }
        public void AddAmbientLight(Color color) { INTERNAL_CALL_AddAmbientLightInternal(ref color, ref this); }
        public void AddDirectionalLight(Vector3 direction, Color color, float intensity)
        {
            Color scaled; scaled.r = color.r * intensity; scaled.g = color.g * intensity; scaled.b = color.b * intensity; scaled.a = color.a;
            INTERNAL_CALL_AddDirectionalLightInternal(ref direction, ref scaled, ref this);
        }
        public void Evaluate(Vector3[] directions, Color[] results) { Evaluate(ref this, directions, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ClearInternal(ref SphericalHarmonicsL2 sh);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddAmbientLightInternal(ref Color color, ref SphericalHarmonicsL2 sh);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddDirectionalLightInternal(ref Vector3 direction, ref Color color, ref SphericalHarmonicsL2 sh);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Evaluate(ref SphericalHarmonicsL2 sh, Vector3[] directions, Color[] results);
    }
}

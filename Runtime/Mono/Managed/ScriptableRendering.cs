// The scriptable render loop: the value types a script pipeline culls and
// records with, read and written in place by the engine (sequential layout,
// native handles as IntPtr).
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine.Experimental.Rendering
{
    // The camera's culling input, kept whole (408 bytes): planes, layer
    // distances, culling matrix and position.
    [StructLayout(LayoutKind.Sequential, Size = 408)]
    public struct CameraCullingRecord
    {
        internal int m_Reserved;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct CullingParameters
    {
        public CameraCullingRecord cameraCulling;
        public float shadowDistance;
        public int cullingFlags;
        internal int cameraInstanceID;
        public int reflectionProbeSortOrder;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct ShadowSplitData
    {
        public int cullingPlaneCount;
        public Plane plane0, plane1, plane2, plane3, plane4, plane5, plane6, plane7, plane8, plane9;
        public Vector4 cullingSphere;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct VisibleLight
    {
        public int lightType;
        public Color finalColor;
        public Rect screenRect;
        public Matrix4x4 localToWorld;
        public float range;
        public float spotAngle;
        internal int instanceID;
        public int flags;
        public Object light { get { return GetLightObject(instanceID); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Object GetLightObject(int instanceID);
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct VisibleReflectionProbe
    {
        public Bounds bounds;
        public Matrix4x4 localToWorld;
        public Vector4 hdr;
        public Vector3 center;
        public float blendDistance;
        public int importance;
        public int boxProjection;
        internal int instanceID;
        internal int textureID;
        public Object probe { get { return GetReflectionProbeObject(instanceID); } }
        public Object texture { get { return GetTextureObject(textureID); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Object GetReflectionProbeObject(int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Object GetTextureObject(int instanceID);
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct CullResults
    {
        public VisibleLight[] visibleLights;
        public VisibleReflectionProbe[] visibleReflectionProbes;
        internal IntPtr cullResults;

        public static bool GetCullingParameters(Camera camera, out CullingParameters cullingParameters)
        {
            return GetCullingParameters_Internal(camera, out cullingParameters);
        }
        public static bool Cull(ref CullingParameters parameters, RenderLoop loop, out CullResults results)
        {
            CullResults local;
            INTERNAL_CALL_Internal_Cull(ref parameters, loop, out local);
            results = local;
            return local.cullResults != IntPtr.Zero;
        }
        public static CullResults Cull(Camera camera, RenderLoop loop)
        {
            CullingParameters parameters;
            CullResults results = new CullResults();
            if (GetCullingParameters(camera, out parameters))
                Cull(ref parameters, loop, out results);
            return results;
        }
        public bool GetShadowCasterBounds(int lightIndex, out Bounds bounds)
        {
            return GetShadowCasterBounds(cullResults, lightIndex, out bounds);
        }
        public int GetLightIndicesCount() { return GetLightIndicesCount(cullResults); }
        public void FillLightIndices(object computeBuffer) { FillLightIndices(cullResults, computeBuffer); }
        public bool ComputeSpotShadowMatricesAndCullingPrimitives(int lightIndex, out Matrix4x4 view,
                                                                 out Matrix4x4 projection, out ShadowSplitData split)
        {
            return ComputeSpotShadowMatricesAndCullingPrimitives(cullResults, lightIndex, out view, out projection,
                                                                 out split);
        }
        public bool ComputePointShadowMatricesAndCullingPrimitives(int lightIndex, int face, float fovBias,
                                                                  out Matrix4x4 view, out Matrix4x4 projection,
                                                                  out ShadowSplitData split)
        {
            return ComputePointShadowMatricesAndCullingPrimitives(cullResults, lightIndex, face, fovBias, out view,
                                                                  out projection, out split);
        }
        public bool ComputeDirectionalShadowMatricesAndCullingPrimitives(int lightIndex, int cascadeIndex,
                                                                        int cascadeCount, Vector3 ratios,
                                                                        int resolution, float nearPlaneOffset,
                                                                        out Matrix4x4 view, out Matrix4x4 projection,
                                                                        out ShadowSplitData split)
        {
            return INTERNAL_CALL_ComputeDirectionalShadowMatricesAndCullingPrimitives(
                cullResults, lightIndex, cascadeIndex, cascadeCount, ref ratios, resolution, nearPlaneOffset, out view,
                out projection, out split);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetCullingParameters_Internal(Camera camera, out CullingParameters cullingParameters);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_Cull(ref CullingParameters parameters, RenderLoop loop,
                                                       out CullResults results);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetShadowCasterBounds(IntPtr handle, int lightIndex, out Bounds bounds);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetLightIndicesCount(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FillLightIndices(IntPtr handle, object computeBuffer);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool ComputeSpotShadowMatricesAndCullingPrimitives(IntPtr handle, int lightIndex,
                                                                         out Matrix4x4 view, out Matrix4x4 projection,
                                                                         out ShadowSplitData split);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool ComputePointShadowMatricesAndCullingPrimitives(IntPtr handle, int lightIndex, int face,
                                                                          float fovBias, out Matrix4x4 view,
                                                                          out Matrix4x4 projection,
                                                                          out ShadowSplitData split);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_ComputeDirectionalShadowMatricesAndCullingPrimitives(
            IntPtr handle, int lightIndex, int cascadeIndex, int cascadeCount, ref Vector3 ratios, int resolution,
            float nearPlaneOffset, out Matrix4x4 view, out Matrix4x4 projection, out ShadowSplitData split);
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct ShaderPassName
    {
        int nameIndex;
        public ShaderPassName(string name) { nameIndex = Init(name); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Init(string name);
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct DrawRendererSortSettings
    {
        public Matrix4x4 worldToCameraMatrix;
        public Vector3 cameraPosition;
        public int flags;
        public int distanceMode;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct DrawRendererSettings
    {
        public DrawRendererSortSettings sorting;
        public ShaderPassName shaderPassName;
        public int lowestRenderQueue;
        public int highestRenderQueue;
        public int layerMask;
        public int rendererConfiguration;
        public int flags;
        internal IntPtr cullResults;

        public DrawRendererSettings(CullResults cull, Camera camera, ShaderPassName pass)
        {
            sorting = new DrawRendererSortSettings();
            InitializeSortSettings(camera, out sorting);
            shaderPassName = pass;
            lowestRenderQueue = 0;
            highestRenderQueue = 5000;
            layerMask = -1;
            rendererConfiguration = 0;
            flags = 1;
            cullResults = cull.cullResults;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void InitializeSortSettings(Camera camera, out DrawRendererSortSettings sortSettings);
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct DrawShadowsSettings
    {
        internal IntPtr cullResults;
        public int lightIndex;
        public ShadowSplitData splitData;
        public DrawShadowsSettings(CullResults cull, int light)
        {
            cullResults = cull.cullResults;
            lightIndex = light;
            splitData = new ShadowSplitData();
        }
    }

    // What a script installs to render the cameras of a frame; it returns
    // true when it rendered them.
    public delegate bool RenderPipeline(Camera[] cameras, RenderLoop loop);

    // The engine's render loop during one hand-off; a value kept past its
    // hand-off refuses every call with a NullReferenceException.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct RenderLoop
    {
        internal IntPtr m_Ptr;

        // The installed pipeline; null renders the cameras the built-in way.
        public static RenderPipeline renderPipeline;

        internal static bool PrepareRenderLoop_Internal(Camera[] cameras, RenderLoop loop)
        {
            RenderPipeline pipeline = renderPipeline;
            return pipeline != null && pipeline(cameras, loop);
        }

        public void Submit() { Submit(m_Ptr); }
        public void DrawRenderers(ref DrawRendererSettings settings) { DrawRenderers(m_Ptr, ref settings); }
        public void DrawShadows(ref DrawShadowsSettings settings) { DrawShadows(m_Ptr, ref settings); }
        public void ExecuteCommandBuffer(SorviEngine.Rendering.CommandBuffer buffer) { ExecuteCommandBuffer(m_Ptr, buffer); }
        public void SetupCameraProperties(Camera camera) { SetupCameraProperties(m_Ptr, camera); }
        public void DrawSkybox(Camera camera) { DrawSkybox(m_Ptr, camera); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Submit(IntPtr loop);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DrawRenderers(IntPtr loop, ref DrawRendererSettings settings);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DrawShadows(IntPtr loop, ref DrawShadowsSettings settings);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ExecuteCommandBuffer(IntPtr loop, SorviEngine.Rendering.CommandBuffer buffer);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetupCameraProperties(IntPtr loop, Camera camera);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DrawSkybox(IntPtr loop, Camera camera);
    }
}

namespace SorviEngine
{
    public sealed partial class GL
    {
        public static void Clear(bool clearDepth, bool clearColor, Color backgroundColor)
        {
            INTERNAL_CALL_Internal_Clear(clearDepth, clearColor, ref backgroundColor, 1.0f);
        }
        public static void Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
        {
            INTERNAL_CALL_Internal_Clear(clearDepth, clearColor, ref backgroundColor, depth);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, ref Color backgroundColor,
                                                        float depth);
        // Clears depth when asked, then draws the camera's skybox.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearWithSkybox(bool clearDepth, Camera camera);
    }
}

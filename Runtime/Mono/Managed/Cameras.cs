// The script side of cameras: settings, matrices, point conversions,
// explicit renders and target buffers, the registry's cameras, command-buffer
// events and the mouse-event raycasts.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum CameraClearFlags { Skybox = 1, Color = 2, SolidColor = 2, Depth = 3, Nothing = 4 }
    public enum RenderingPath { UsePlayerSettings = -1, VertexLit = 0, Forward = 1, DeferredLighting = 2, DeferredShading = 3 }
    [Flags] public enum DepthTextureMode { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 }
    [Flags] public enum StereoTargetEyeMask { None = 0, Left = 1, Right = 2, Both = 3 }
    [Flags] public enum CameraType { Game = 1, SceneView = 2, Preview = 4, VR = 8 }

    public partial class Camera
    {
        public enum StereoscopicEye { Left = 0, Right = 1 }
        public enum MonoOrStereoscopicEye { Left = 0, Right = 1, Mono = 2 }

        public static extern Camera main { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Camera current { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int allCamerasCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Camera[] allCameras { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetAllCameras(Camera[] cameras);
        public static extern int PreviewCullingLayer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern bool IsFiltered(GameObject go);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetupCurrent(Camera cur);

        public extern float fieldOfView { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float nearClipPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float farClipPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderingPath renderingPath { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderingPath actualRenderingPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool allowHDR { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool hdr { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool forceIntoRenderTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool allowMSAA { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float orthographicSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool orthographic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Rendering.OpaqueSortMode opaqueSortMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TransparencySortMode transparencySortMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 transparencySortAxis
        {
            get { Vector3 v; INTERNAL_get_transparencySortAxis(out v); return v; }
            set { INTERNAL_set_transparencySortAxis(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ResetTransparencySortSettings();
        public extern float depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float aspect { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int cullingMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int eventMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CameraClearFlags clearFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Color backgroundColor
        {
            get { Color c; INTERNAL_get_backgroundColor(out c); return c; }
            set { INTERNAL_set_backgroundColor(ref value); }
        }
        public Rect rect { get { Rect r; INTERNAL_get_rect(out r); return r; } set { INTERNAL_set_rect(ref value); } }
        public Rect pixelRect { get { Rect r; INTERNAL_get_pixelRect(out r); return r; } set { INTERNAL_set_pixelRect(ref value); } }
        public extern int pixelWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int pixelHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Vector3 velocity { get { Vector3 v; INTERNAL_get_velocity(out v); return v; } }
        public extern RenderTexture targetTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderTexture activeTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int targetDisplay { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useJitteredProjectionMatrixForTransparentRendering { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool stereoEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float stereoSeparation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float stereoConvergence { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CameraType cameraType { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool stereoMirrorMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern StereoTargetEyeMask stereoTargetEye { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern MonoOrStereoscopicEye stereoActiveEye { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool useOcclusionCulling { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool layerCullSpherical { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern DepthTextureMode depthTextureMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool clearStencilAfterLightingPass { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float[] layerCullDistances { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int commandBufferCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public void ResetAspect() { INTERNAL_CALL_ResetAspect(this); }
        public void ResetFieldOfView() { INTERNAL_CALL_ResetFieldOfView(this); }
        public void ResetCullingMatrix() { INTERNAL_CALL_ResetCullingMatrix(this); }
        public void ResetWorldToCameraMatrix() { INTERNAL_CALL_ResetWorldToCameraMatrix(this); }
        public void ResetProjectionMatrix() { INTERNAL_CALL_ResetProjectionMatrix(this); }
        public void ResetReplacementShader() { INTERNAL_CALL_ResetReplacementShader(this); }

        public Matrix4x4 cameraToWorldMatrix { get { Matrix4x4 m; INTERNAL_get_cameraToWorldMatrix(out m); return m; } }
        public Matrix4x4 worldToCameraMatrix
        {
            get { Matrix4x4 m; INTERNAL_get_worldToCameraMatrix(out m); return m; }
            set { INTERNAL_set_worldToCameraMatrix(ref value); }
        }
        public Matrix4x4 projectionMatrix
        {
            get { Matrix4x4 m; INTERNAL_get_projectionMatrix(out m); return m; }
            set { INTERNAL_set_projectionMatrix(ref value); }
        }
        public Matrix4x4 nonJitteredProjectionMatrix
        {
            get { Matrix4x4 m; INTERNAL_get_nonJitteredProjectionMatrix(out m); return m; }
            set { INTERNAL_set_nonJitteredProjectionMatrix(ref value); }
        }
        public Matrix4x4 cullingMatrix
        {
            get { Matrix4x4 m; INTERNAL_get_cullingMatrix(out m); return m; }
            set { INTERNAL_set_cullingMatrix(ref value); }
        }
        public Matrix4x4 CalculateObliqueMatrix(Vector4 clipPlane)
        {
            Matrix4x4 m; INTERNAL_CALL_CalculateObliqueMatrix(this, ref clipPlane, out m); return m;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Matrix4x4[] GetStereoViewMatrices();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Matrix4x4[] GetStereoProjectionMatrices();
        public Matrix4x4 GetStereoViewMatrix(StereoscopicEye eye) { Matrix4x4 m; INTERNAL_CALL_GetStereoViewMatrix(this, (int)eye, out m); return m; }
        public Matrix4x4 GetStereoProjectionMatrix(StereoscopicEye eye) { Matrix4x4 m; INTERNAL_CALL_GetStereoProjectionMatrix(this, (int)eye, out m); return m; }
        public void SetStereoViewMatrices(Matrix4x4 leftMatrix, Matrix4x4 rightMatrix) { INTERNAL_CALL_SetStereoViewMatrices(this, ref leftMatrix, ref rightMatrix); }
        public void SetStereoProjectionMatrices(Matrix4x4 leftMatrix, Matrix4x4 rightMatrix) { INTERNAL_CALL_SetStereoProjectionMatrices(this, ref leftMatrix, ref rightMatrix); }
        public void SetStereoViewMatrix(StereoscopicEye eye, Matrix4x4 matrix) { INTERNAL_CALL_SetStereoViewMatrix(this, (int)eye, ref matrix); }
        public void SetStereoProjectionMatrix(StereoscopicEye eye, Matrix4x4 matrix) { INTERNAL_CALL_SetStereoProjectionMatrix(this, (int)eye, ref matrix); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ResetStereoViewMatrices();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ResetStereoProjectionMatrices();
        public void CalculateFrustumCorners(Rect viewport, float z, MonoOrStereoscopicEye eye, Vector3[] outCorners)
        {
            if (outCorners == null) throw new ArgumentNullException("outCorners");
            INTERNAL_CALL_CalculateFrustumCornersInternal(this, ref viewport, z, (int)eye, outCorners);
        }

        public Vector3 WorldToScreenPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_WorldToScreenPoint(this, ref position, out v); return v; }
        public Vector3 WorldToViewportPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_WorldToViewportPoint(this, ref position, out v); return v; }
        public Vector3 ViewportToWorldPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_ViewportToWorldPoint(this, ref position, out v); return v; }
        public Vector3 ScreenToWorldPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_ScreenToWorldPoint(this, ref position, out v); return v; }
        public Vector3 ScreenToViewportPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_ScreenToViewportPoint(this, ref position, out v); return v; }
        public Vector3 ViewportToScreenPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_ViewportToScreenPoint(this, ref position, out v); return v; }
        public Ray ViewportPointToRay(Vector3 position) { Ray r; INTERNAL_CALL_ViewportPointToRay(this, ref position, out r); return r; }
        public Ray ScreenPointToRay(Vector3 position) { Ray r; INTERNAL_CALL_ScreenPointToRay(this, ref position, out r); return r; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Render();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RenderDontRestore();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RenderWithShader(Shader shader, string replacementTag);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetReplacementShader(Shader shader, string replacementTag);
        public bool RenderToCubemap(Cubemap cubemap, int faceMask = 63) { return Internal_RenderToCubemapTexture(cubemap, faceMask); }
        public bool RenderToCubemap(RenderTexture cubemap, int faceMask = 63) { return Internal_RenderToCubemapRT(cubemap, faceMask); }
        public void SetTargetBuffers(RenderBuffer colorBuffer, RenderBuffer depthBuffer) { SetTargetBuffersImpl(ref colorBuffer, ref depthBuffer); }
        public void SetTargetBuffers(RenderBuffer[] colorBuffer, RenderBuffer depthBuffer) { SetTargetBuffersMRTImpl(colorBuffer, ref depthBuffer); }
        public void RemoveCommandBuffers(Rendering.CameraEvent evt) { RemoveCommandBuffers((int)evt); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RemoveAllCommandBuffers();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CopyFrom(Camera other);
        internal GameObject RaycastTry(Ray ray, float distance) { return INTERNAL_CALL_RaycastTry(this, ref ray, distance); }
        internal GameObject RaycastTry2D(Ray ray, float distance) { return INTERNAL_CALL_RaycastTry2D(this, ref ray, distance); }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_transparencySortAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_transparencySortAxis(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_backgroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_backgroundColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_rect(ref Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_pixelRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_pixelRect(ref Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_velocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ResetAspect(Camera self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ResetFieldOfView(Camera self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ResetCullingMatrix(Camera self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ResetWorldToCameraMatrix(Camera self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ResetProjectionMatrix(Camera self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ResetReplacementShader(Camera self);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_cameraToWorldMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_worldToCameraMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_worldToCameraMatrix(ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_projectionMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_projectionMatrix(ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_nonJitteredProjectionMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_nonJitteredProjectionMatrix(ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_cullingMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_cullingMatrix(ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_CalculateObliqueMatrix(Camera self, ref Vector4 clipPlane, out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetStereoViewMatrix(Camera self, int eye, out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetStereoProjectionMatrix(Camera self, int eye, out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetStereoViewMatrices(Camera self, ref Matrix4x4 leftMatrix, ref Matrix4x4 rightMatrix);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetStereoProjectionMatrices(Camera self, ref Matrix4x4 leftMatrix, ref Matrix4x4 rightMatrix);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetStereoViewMatrix(Camera self, int eye, ref Matrix4x4 matrix);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetStereoProjectionMatrix(Camera self, int eye, ref Matrix4x4 matrix);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_CalculateFrustumCornersInternal(Camera self, ref Rect viewport, float z, int eye, Vector3[] outCorners);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_WorldToScreenPoint(Camera self, ref Vector3 position, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_WorldToViewportPoint(Camera self, ref Vector3 position, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ViewportToWorldPoint(Camera self, ref Vector3 position, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ScreenToWorldPoint(Camera self, ref Vector3 position, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ScreenToViewportPoint(Camera self, ref Vector3 position, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ViewportToScreenPoint(Camera self, ref Vector3 position, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ViewportPointToRay(Camera self, ref Vector3 position, out Ray value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ScreenPointToRay(Camera self, ref Vector3 position, out Ray value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool Internal_RenderToCubemapRT(RenderTexture cubemap, int faceMask);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool Internal_RenderToCubemapTexture(Cubemap cubemap, int faceMask);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetTargetBuffersImpl(ref RenderBuffer color, ref RenderBuffer depth);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetTargetBuffersMRTImpl(RenderBuffer[] color, ref RenderBuffer depth);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void RemoveCommandBuffers(int evt);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern string[] GetCameraBufferWarnings();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern GameObject INTERNAL_CALL_RaycastTry(Camera self, ref Ray ray, float distance);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern GameObject INTERNAL_CALL_RaycastTry2D(Camera self, ref Ray ray, float distance);
    }
}

namespace SorviEngine.Rendering
{
    public enum OpaqueSortMode { Default = 0, FrontToBack = 1, NoDistanceSort = 2 }
    public enum CameraEvent
    {
        BeforeDepthTexture = 0, AfterDepthTexture, BeforeDepthNormalsTexture, AfterDepthNormalsTexture, BeforeGBuffer, AfterGBuffer,
        BeforeLighting, AfterLighting, BeforeFinalPass, AfterFinalPass, BeforeForwardOpaque, AfterForwardOpaque, BeforeImageEffectsOpaque,
        AfterImageEffectsOpaque, BeforeSkybox, AfterSkybox, BeforeForwardAlpha, AfterForwardAlpha, BeforeImageEffects, AfterImageEffects,
        AfterEverything, BeforeReflections, AfterReflections
    }
}

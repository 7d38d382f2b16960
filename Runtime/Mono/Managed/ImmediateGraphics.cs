// The script side of the immediate-mode GL calls, the Graphics blits, copies,
// mesh draws, random-write targets and active buffers, and the render buffer
// load and store actions.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed partial class GL
    {
        public const int TRIANGLES = 4;
        public const int TRIANGLE_STRIP = 5;
        public const int QUADS = 7;
        public const int LINES = 1;
        public const int LINE_STRIP = 2;

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Vertex3(float x, float y, float z);
        public static void Vertex(Vector3 v) { INTERNAL_CALL_Vertex(ref v); }
        public static void Color(Color c) { INTERNAL_CALL_Color(ref c); }
        public static void TexCoord(Vector3 v) { INTERNAL_CALL_TexCoord(ref v); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void TexCoord2(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void TexCoord3(float x, float y, float z);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void MultiTexCoord2(int unit, float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void MultiTexCoord3(int unit, float x, float y, float z);
        public static void MultiTexCoord(int unit, Vector3 v) { INTERNAL_CALL_MultiTexCoord(unit, ref v); }
        public static void Begin(int mode) { BeginInternal(mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void End();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PushMatrix();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PopMatrix();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void LoadIdentity();
        public static void Viewport(Rect pixelRect) { INTERNAL_CALL_Viewport(ref pixelRect); }
        public static void LoadProjectionMatrix(Matrix4x4 mat) { INTERNAL_CALL_LoadProjectionMatrix(ref mat); }
        public static Matrix4x4 modelview
        {
            get { Matrix4x4 m; INTERNAL_get_modelview(out m); return m; }
            set { INTERNAL_set_modelview(ref value); }
        }
        public static void MultMatrix(Matrix4x4 mat) { INTERNAL_CALL_MultMatrix(ref mat); }
        public static Matrix4x4 GetGPUProjectionMatrix(Matrix4x4 proj, bool renderIntoTexture)
        {
            Matrix4x4 m; INTERNAL_CALL_GetGPUProjectionMatrix(ref proj, renderIntoTexture, out m); return m;
        }
        public static extern bool wireframe { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool sRGBWrite { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool invertCulling { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetRevertBackfacing(bool revertBackFaces);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Flush();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void InvalidateState();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void IssuePluginEvent(int eventID);
        public static void IssuePluginEvent(IntPtr callback, int eventID)
        {
            if (callback == IntPtr.Zero)
                throw new ArgumentException("Null callback specified.");
            IssuePluginEventInternal(callback, eventID);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RenderTargetBarrier();

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Vertex(ref Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Color(ref Color c);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_TexCoord(ref Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MultiTexCoord(int unit, ref Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void BeginInternal(int mode);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Viewport(ref Rect pixelRect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_LoadProjectionMatrix(ref Matrix4x4 mat);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_modelview(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_modelview(ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MultMatrix(ref Matrix4x4 mat);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetGPUProjectionMatrix(ref Matrix4x4 proj, bool renderIntoTexture, out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void IssuePluginEventInternal(IntPtr callback, int eventID);
    }

    public sealed partial class Graphics
    {
        public static RenderBuffer activeColorBuffer { get { RenderBuffer b; GetActiveColorBuffer(out b); return b; } }
        public static RenderBuffer activeDepthBuffer { get { RenderBuffer b; GetActiveDepthBuffer(out b); return b; } }
        public static extern Rendering.GraphicsTier activeTier { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation) { DrawMeshNow(mesh, position, rotation, -1); }
        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation, int materialIndex)
        {
            if (mesh == null) throw new ArgumentNullException("mesh");
            INTERNAL_CALL_Internal_DrawMeshNow1(mesh, materialIndex, ref position, ref rotation);
        }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix) { DrawMeshNow(mesh, matrix, -1); }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix, int materialIndex)
        {
            if (mesh == null) throw new ArgumentNullException("mesh");
            INTERNAL_CALL_Internal_DrawMeshNow2(mesh, materialIndex, ref matrix);
        }
        public static void DrawMeshInstancedIndirect(Mesh mesh, int submeshIndex, Material material, Bounds bounds, ComputeBuffer bufferWithArgs,
                                                     int argsOffset = 0, MaterialPropertyBlock properties = null, bool castShadows = true,
                                                     bool receiveShadows = true, int layer = 0, Camera camera = null)
        {
            INTERNAL_CALL_Internal_DrawMeshInstancedIndirect(mesh, submeshIndex, material, ref bounds, bufferWithArgs, argsOffset,
                                                             properties != null ? properties.m_Ptr : IntPtr.Zero, castShadows ? 1 : 0,
                                                             receiveShadows, layer, camera);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Blit(Texture source, RenderTexture dest);
        public static void Blit(Texture source, RenderTexture dest, Material mat, int pass = -1) { Internal_BlitMaterial(source, dest, mat, pass, true); }
        public static void Blit(Texture source, Material mat, int pass = -1) { Internal_BlitMaterial(source, null, mat, pass, false); }
        public static void BlitMultiTap(Texture source, RenderTexture dest, Material mat, params Vector2[] offsets)
        {
            Internal_BlitMultiTap(source, dest, mat, offsets);
        }
        public static void CopyTexture(Texture src, Texture dst) { CopyTexture_Full(src, dst); }
        public static void CopyTexture(Texture src, int srcElement, Texture dst, int dstElement) { CopyTexture_Slice_AllMips(src, srcElement, dst, dstElement); }
        public static void CopyTexture(Texture src, int srcElement, int srcMip, Texture dst, int dstElement, int dstMip)
        {
            CopyTexture_Slice(src, srcElement, srcMip, dst, dstElement, dstMip);
        }
        public static void CopyTexture(Texture src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth, int srcHeight, Texture dst,
                                       int dstElement, int dstMip, int dstX, int dstY)
        {
            CopyTexture_Region(src, srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, dst, dstElement, dstMip, dstX, dstY);
        }
        public static bool ConvertTexture(Texture src, Texture dst) { return ConvertTexture_Full(src, dst); }
        public static bool ConvertTexture(Texture src, int srcElement, Texture dst, int dstElement) { return ConvertTexture_Slice(src, srcElement, dst, dstElement); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetupVertexLights(Light[] lights);
        internal static int maxDrawMeshInstanceCount { get { return Internal_GetMaxDrawMeshInstanceCount(); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetMaxDrawMeshInstanceCount();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetNullRT();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetActiveColorBuffer(out RenderBuffer res);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetActiveDepthBuffer(out RenderBuffer res);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Array ExtractArrayFromList(object list);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawMeshNow1(Mesh mesh, int subsetIndex, ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawMeshNow2(Mesh mesh, int subsetIndex, ref Matrix4x4 matrix);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_BlitMaterial(Texture source, RenderTexture dest, Material mat, int pass, bool setRT);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_BlitMultiTap(Texture source, RenderTexture dest, Material mat, Vector2[] offsets);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void CopyTexture_Full(Texture src, Texture dst);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void CopyTexture_Slice_AllMips(Texture src, int srcElement, Texture dst, int dstElement);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void CopyTexture_Slice(Texture src, int srcElement, int srcMip, Texture dst, int dstElement, int dstMip);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void CopyTexture_Region(Texture src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth, int srcHeight, Texture dst, int dstElement, int dstMip, int dstX, int dstY);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool ConvertTexture_Full(Texture src, Texture dst);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool ConvertTexture_Slice(Texture src, int srcElement, Texture dst, int dstElement);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_DrawMeshInstancedIndirect(Mesh mesh, int submeshIndex, Material material, ref Bounds bounds,
                                                                            ComputeBuffer bufferWithArgs, int argsOffset, IntPtr properties,
                                                                            int castShadows, bool receiveShadows, int layer, Camera camera);
    }

    public enum RenderBufferLoadAction { Load = 0, Clear = 1, DontCare = 2 }
    public enum RenderBufferStoreAction { Store = 0, DontCare = 1 }

    public partial struct RenderBuffer
    {
        internal RenderBufferLoadAction loadAction
        {
            get { return (RenderBufferLoadAction)RenderBufferHelper.GetLoadAction(ref this); }
            set { RenderBufferHelper.SetLoadAction(ref this, (int)value); }
        }
        internal RenderBufferStoreAction storeAction
        {
            get { return (RenderBufferStoreAction)RenderBufferHelper.GetStoreAction(ref this); }
            set { RenderBufferHelper.SetStoreAction(ref this, (int)value); }
        }
        public IntPtr GetNativeRenderBufferPtr()
        {
            IntPtr value;
            RenderBufferHelper.INTERNAL_CALL_GetNativeRenderBufferPtr(m_BufferPtr, out value);
            return value;
        }
    }

    public static partial class RenderBufferHelper
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetLoadAction(ref RenderBuffer b);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetLoadAction(ref RenderBuffer b, int a);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetStoreAction(ref RenderBuffer b);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetStoreAction(ref RenderBuffer b, int a);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_GetNativeRenderBufferPtr(IntPtr bufferPtr, out IntPtr value);
    }
}

namespace SorviEngine.Rendering
{
    public enum GraphicsTier { Tier1 = 0, Tier2 = 1, Tier3 = 2 }
}

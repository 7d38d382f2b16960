// The script side of the immediate-mode clear and matrices, the procedural
// draws and the render-target calls; the native side checks the buffers.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public enum MeshTopology
    {
        Triangles = 0,
        Quads = 2,
        Lines = 3,
        LineStrip = 4,
        Points = 5
    }

    public sealed partial class GL
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void LoadOrtho();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void LoadPixelMatrix();
        public static void LoadPixelMatrix(float left, float right, float bottom, float top)
        {
            LoadPixelMatrixArgs(left, right, bottom, top);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void LoadPixelMatrixArgs(float left, float right, float bottom, float top);
    }

    public sealed partial class Graphics
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DrawProcedural(MeshTopology topology, int vertexCount, int instanceCount = 1);
        public static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer)
        {
            Internal_SetRTSimple(ref colorBuffer, ref depthBuffer, 0, -1, 0);
        }
        public static void SetRenderTarget(RenderBuffer[] colorBuffers, RenderBuffer depthBuffer)
        {
            Internal_SetMRTSimple(colorBuffers, ref depthBuffer, 0, -1, 0);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetRTSimple(ref RenderBuffer color, ref RenderBuffer depth, int mip, int face, int depthSlice);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetMRTSimple(RenderBuffer[] color, ref RenderBuffer depth, int mip, int face, int depthSlice);
        public static void SetRenderTarget(RenderBuffer[] colorBuffers, RenderBuffer depthBuffer, int mipLevel, CubemapFace face, int depthSlice,
                                           int[] colorLoadActions, int[] colorStoreActions, int depthLoadAction, int depthStoreAction)
        {
            Internal_SetMRTFullSetup(colorBuffers, ref depthBuffer, mipLevel, face, depthSlice, colorLoadActions, colorStoreActions,
                                     depthLoadAction, depthStoreAction);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetMRTFullSetup(RenderBuffer[] color, ref RenderBuffer depth, int mip, CubemapFace face, int depthSlice,
                                                    int[] colorLoadActions, int[] colorStoreActions, int depthLoadAction, int depthStoreAction);

        [StructLayout(LayoutKind.Sequential)]
        struct Internal_DrawTextureArguments
        {
            public Rect screenRect;
            public Rect sourceRect;
            public int leftBorder, rightBorder, topBorder, bottomBorder;
            public Color32 color;
            public int pass;
            public Texture texture;
            public Material mat;
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder, int topBorder,
                                       int bottomBorder, Color32 color, Material mat = null, int pass = -1)
        {
            Internal_DrawTextureArguments arguments = new Internal_DrawTextureArguments();
            arguments.screenRect = screenRect;
            arguments.sourceRect = sourceRect;
            arguments.leftBorder = leftBorder;
            arguments.rightBorder = rightBorder;
            arguments.topBorder = topBorder;
            arguments.bottomBorder = bottomBorder;
            arguments.color = color;
            arguments.pass = pass;
            arguments.texture = texture;
            arguments.mat = mat;
            Internal_DrawTexture(ref arguments);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Material mat = null, int pass = -1)
        {
            Rect whole = new Rect();
            whole.m_Width = 1;
            whole.m_Height = 1;
            Color32 grey = new Color32();
            grey.r = grey.g = grey.b = grey.a = 128;
            DrawTexture(screenRect, texture, whole, 0, 0, 0, 0, grey, mat, pass);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_DrawTexture(ref Internal_DrawTextureArguments arguments);

        [StructLayout(LayoutKind.Sequential)]
        struct Internal_DrawMeshMatrixArguments
        {
            public int layer, submeshIndex;
            public Matrix4x4 matrix;
            public int castShadows, receiveShadows;
            public int reflectionProbeAnchorInstanceID;
            public int useLightProbes;
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera = null, int submeshIndex = 0,
                                    MaterialPropertyBlock properties = null, bool castShadows = true, bool receiveShadows = true,
                                    Transform probeAnchor = null, bool useLightProbes = true)
        {
            Internal_DrawMeshMatrixArguments arguments = new Internal_DrawMeshMatrixArguments();
            arguments.layer = layer;
            arguments.submeshIndex = submeshIndex;
            arguments.matrix = matrix;
            arguments.castShadows = castShadows ? 1 : 0;
            arguments.receiveShadows = receiveShadows ? 1 : 0;
            arguments.reflectionProbeAnchorInstanceID = Object.InstanceIDOrZero(probeAnchor);
            arguments.useLightProbes = useLightProbes ? 1 : 0;
            Internal_DrawMeshMatrix(ref arguments, properties != null ? properties.m_Ptr : IntPtr.Zero, material, mesh, camera);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_DrawMeshMatrix(ref Internal_DrawMeshMatrixArguments arguments, IntPtr properties, Material material,
                                                   Mesh mesh, Camera camera);

        public static void DrawMeshInstanced(Mesh mesh, int submeshIndex, Material material, Matrix4x4[] matrices, int count = -1,
                                             MaterialPropertyBlock properties = null, bool castShadows = true, bool receiveShadows = true,
                                             int layer = 0, Camera camera = null)
        {
            if (matrices == null)
                throw new ArgumentNullException("matrices");
            if (count < 0)
                count = matrices.Length;
            Internal_DrawMeshInstanced(mesh, submeshIndex, material, matrices, count, properties != null ? properties.m_Ptr : IntPtr.Zero,
                                       castShadows ? 1 : 0, receiveShadows, layer, camera);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_DrawMeshInstanced(Mesh mesh, int submeshIndex, Material material, Matrix4x4[] matrices, int count,
                                                      IntPtr properties, int castShadows, bool receiveShadows, int layer, Camera camera);
    }
}

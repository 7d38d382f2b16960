// The script side of the immediate-mode clear and matrices, the procedural
// draws and the render-target calls; the native side checks the buffers.
using System.Runtime.CompilerServices;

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
        public static void Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth = 1.0f)
        {
            INTERNAL_CALL_Internal_Clear(clearDepth, clearColor, ref backgroundColor, depth);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void LoadPixelMatrixArgs(float left, float right, float bottom, float top);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, ref Color backgroundColor, float depth);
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
    }
}

// The script side of canvases and canvas renderers.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed partial class Canvas : Behaviour
    {
        public delegate void WillRenderCanvases();
        // Raised once per frame before the canvases rebuild their batches.
        public static event WillRenderCanvases willRenderCanvases;
        static void SendWillRenderCanvases()
        {
            if (willRenderCanvases != null)
                willRenderCanvases();
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Material GetDefaultCanvasMaterial();
    }

    public sealed partial class CanvasRenderer : Component
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetMesh(Mesh mesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetMaterial(Material material, int index);
        public extern int materialCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public void SetColor(Color color) { INTERNAL_CALL_SetColor(this, ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetColor(CanvasRenderer self, ref Color color);
    }
}

// The script side of render textures: creation, the temporary pool, the
// active target, settings, surfaces and their render buffers.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public partial class RenderTexture
    {
        // For the wrappers the engine makes of its own render textures.
        protected internal RenderTexture() {}
        public RenderTexture(int width, int height, int depth, RenderTextureFormat format, RenderTextureReadWrite readWrite)
        {
            Internal_CreateRenderTexture(this);
            this.width = width;
            this.height = height;
            this.depth = depth;
            this.format = format;
            Internal_SetSRGBReadWrite(readWrite == RenderTextureReadWrite.sRGB);
        }
        public RenderTexture(int width, int height, int depth, RenderTextureFormat format) : this(width, height, depth, format, RenderTextureReadWrite.Default) {}
        public RenderTexture(int width, int height, int depth) : this(width, height, depth, RenderTextureFormat.Default, RenderTextureReadWrite.Default) {}

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern RenderTexture GetTemporary(int width, int height, int depthBuffer = 0, RenderTextureFormat format = RenderTextureFormat.Default,
                                                        RenderTextureReadWrite readWrite = RenderTextureReadWrite.Default, int antiAliasing = 1);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ReleaseTemporary(RenderTexture temp);
        public static extern RenderTexture active { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool SupportsStencil(RenderTexture rt);

        public override int width { get { return Internal_GetWidth(this); } set { Internal_SetWidth(this, value); } }
        public override int height { get { return Internal_GetHeight(this); } set { Internal_SetHeight(this, value); } }
        public override Rendering.TextureDimension dimension
        {
            get { return (Rendering.TextureDimension)Internal_GetDimension(this); }
            set { Internal_SetDimension(this, (int)value); }
        }
        public extern bool sRGB { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderTextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int antiAliasing { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int volumeDepth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useMipMap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool autoGenerateMips { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool enableRandomWrite { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [Obsolete("Use RenderTexture.dimension instead.")]
        public extern bool isCubemap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [Obsolete("Use RenderTexture.dimension instead.")]
        public extern bool isVolume { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isPowerOfTwo { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [Obsolete("RenderTexture.enabled is always true.")]
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public RenderBuffer colorBuffer { get { RenderBuffer b; GetColorBuffer(out b); return b; } }
        public RenderBuffer depthBuffer { get { RenderBuffer b; GetDepthBuffer(out b); return b; } }

        public bool Create() { return INTERNAL_CALL_Create(this); }
        public void Release() { INTERNAL_CALL_Release(this); }
        public bool IsCreated() { return INTERNAL_CALL_IsCreated(this); }
        public void DiscardContents() { INTERNAL_CALL_DiscardContents(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DiscardContents(bool discardColor, bool discardDepth);
        public void MarkRestoreExpected() { INTERNAL_CALL_MarkRestoreExpected(this); }
        public void GenerateMips() { INTERNAL_CALL_GenerateMips(this); }
        public IntPtr GetNativeDepthBufferPtr() { IntPtr p; INTERNAL_CALL_GetNativeDepthBufferPtr(this, out p); return p; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetGlobalShaderProperty(string propertyName);

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateRenderTexture(RenderTexture rt);
        [MethodImpl(MethodImplOptions.InternalCall)] static new extern int Internal_GetWidth(RenderTexture mono);
        [MethodImpl(MethodImplOptions.InternalCall)] static new extern int Internal_GetHeight(RenderTexture mono);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetWidth(RenderTexture mono, int width);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetHeight(RenderTexture mono, int height);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetSRGBReadWrite(bool sRGB);
        [MethodImpl(MethodImplOptions.InternalCall)] static new extern int Internal_GetDimension(RenderTexture rt);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetDimension(RenderTexture rt, int dim);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Create(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Release(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_IsCreated(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DiscardContents(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MarkRestoreExpected(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GenerateMips(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetNativeDepthBufferPtr(RenderTexture self, out IntPtr value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetColorBuffer(out RenderBuffer res);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetDepthBuffer(out RenderBuffer res);
    }

    public sealed partial class Graphics
    {
        public static void SetRenderTarget(RenderTexture rt)
        {
            if (rt == null) { Internal_SetNullRT(); return; }
            RenderBuffer color = rt.colorBuffer, depth = rt.depthBuffer;
            Internal_SetRTSimple(ref color, ref depth, 0, -1, 0);
        }
    }
}

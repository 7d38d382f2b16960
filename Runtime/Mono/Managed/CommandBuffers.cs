// The script side of command buffers: their lifetime and name, the commands
// they record, and their attachment to camera and light events.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine.Rendering
{
    public enum BuiltinRenderTextureType
    {
        PropertyName = -4, BufferPtr = -3, RenderTexture = -2, BindableTexture = -1, None = 0, CurrentActive = 1, CameraTarget = 2,
        Depth = 3, DepthNormals = 4, ResolvedDepth = 5, PrepassNormalsSpec = 7, PrepassLight = 8, PrepassLightSpec = 9,
        GBuffer0 = 10, GBuffer1 = 11, GBuffer2 = 12, GBuffer3 = 13, Reflections = 14, MotionVectors = 15
    }
    public enum ShadowSamplingMode { CompareDepths = 0, RawDepth = 1 }

    // A render target as commands name it: a built-in kind, a temporary by
    // property id, or a texture object (kind 20).
    [StructLayout(LayoutKind.Sequential)]
    public struct RenderTargetIdentifier
    {
        int m_Type;
        int m_NameID;
        int m_InstanceID;
        public RenderTargetIdentifier(BuiltinRenderTextureType type) { m_Type = (int)type; m_NameID = -1; m_InstanceID = 0; }
        public RenderTargetIdentifier(string name) { m_Type = (int)BuiltinRenderTextureType.PropertyName; m_NameID = Shader.PropertyToID(name); m_InstanceID = 0; }
        public RenderTargetIdentifier(int nameID) { m_Type = (int)BuiltinRenderTextureType.PropertyName; m_NameID = nameID; m_InstanceID = 0; }
        public RenderTargetIdentifier(Texture tex)
        {
            m_Type = 20;
            m_NameID = -1;
            m_InstanceID = Object.InstanceIDOrZero(tex);
        }
        public static implicit operator RenderTargetIdentifier(BuiltinRenderTextureType type) { return new RenderTargetIdentifier(type); }
        public static implicit operator RenderTargetIdentifier(string name) { return new RenderTargetIdentifier(name); }
        public static implicit operator RenderTargetIdentifier(int nameID) { return new RenderTargetIdentifier(nameID); }
        public static implicit operator RenderTargetIdentifier(Texture tex) { return new RenderTargetIdentifier(tex); }
    }

    public sealed partial class CommandBuffer : IDisposable
    {
        internal IntPtr m_Ptr;

        public CommandBuffer() { m_Ptr = IntPtr.Zero; InitBuffer(this); }
        ~CommandBuffer() { ReleaseBuffer(); }
        public void Dispose() { ReleaseBuffer(); GC.SuppressFinalize(this); }
        public void Release() { Dispose(); }

        public extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int sizeInBytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Clear();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void BeginSample(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void EndSample(string name);

        public void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int submeshIndex = 0, int shaderPass = -1, MaterialPropertyBlock properties = null)
        {
            INTERNAL_CALL_Internal_DrawMesh(this, mesh, ref matrix, material, submeshIndex, shaderPass, Block(properties));
        }
        public void DrawRenderer(Renderer renderer, Material material, int submeshIndex = 0, int shaderPass = -1)
        {
            Internal_DrawRenderer(renderer, material, submeshIndex, shaderPass);
        }
        public void DrawProcedural(Matrix4x4 matrix, Material material, int shaderPass, MeshTopology topology, int vertexCount, int instanceCount = 1,
                                   MaterialPropertyBlock properties = null)
        {
            INTERNAL_CALL_Internal_DrawProcedural(this, ref matrix, material, shaderPass, topology, vertexCount, instanceCount, Block(properties));
        }
        public void DrawProceduralIndirect(Matrix4x4 matrix, Material material, int shaderPass, MeshTopology topology, ComputeBuffer bufferWithArgs,
                                           int argsOffset = 0, MaterialPropertyBlock properties = null)
        {
            INTERNAL_CALL_Internal_DrawProceduralIndirect(this, ref matrix, material, shaderPass, topology, bufferWithArgs, argsOffset, Block(properties));
        }
        public void DrawMeshInstanced(Mesh mesh, int submeshIndex, Material material, int shaderPass, Matrix4x4[] matrices, int count,
                                      MaterialPropertyBlock properties = null)
        {
            Internal_DrawMeshInstanced(mesh, submeshIndex, material, shaderPass, matrices, count, Block(properties));
        }
        public void DrawMeshInstancedIndirect(Mesh mesh, int submeshIndex, Material material, int shaderPass, ComputeBuffer bufferWithArgs,
                                              int argsOffset = 0, MaterialPropertyBlock properties = null)
        {
            Internal_DrawMeshInstancedIndirect(mesh, submeshIndex, material, shaderPass, bufferWithArgs, argsOffset, Block(properties));
        }
        public void SetRenderTarget(RenderTargetIdentifier rt) { SetRenderTarget_Single(ref rt, 0, CubemapFace.Unknown, 0); }
        public void SetRenderTarget(RenderTargetIdentifier rt, int mipLevel, CubemapFace cubemapFace = CubemapFace.Unknown, int depthSlice = 0)
        {
            SetRenderTarget_Single(ref rt, mipLevel, cubemapFace, depthSlice);
        }
        public void SetRenderTarget(RenderTargetIdentifier color, RenderTargetIdentifier depth, int mipLevel = 0,
                                    CubemapFace cubemapFace = CubemapFace.Unknown, int depthSlice = 0)
        {
            SetRenderTarget_ColDepth(ref color, ref depth, mipLevel, cubemapFace, depthSlice);
        }
        public void SetRenderTarget(RenderTargetIdentifier[] colors, RenderTargetIdentifier depth) { SetRenderTarget_Multiple(colors, ref depth); }
        public void SetViewport(Rect pixelRect) { INTERNAL_CALL_SetViewport(this, ref pixelRect); }
        public void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth = 1.0f)
        {
            INTERNAL_CALL_ClearRenderTarget(this, clearDepth, clearColor, ref backgroundColor, depth);
        }
        public void CopyTexture(RenderTargetIdentifier src, RenderTargetIdentifier dst) { CopyTexture_Internal(ref src, ref dst); }
        public void Blit(Texture source, RenderTargetIdentifier dest, Material mat = null, int pass = -1) { Blit_Texture(source, ref dest, mat, pass); }
        public void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Material mat = null, int pass = -1)
        {
            Blit_Identifier(ref source, ref dest, mat, pass);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetTemporaryRT(int nameID, int width, int height, int depthBuffer, FilterMode filter, RenderTextureFormat format,
                                          RenderTextureReadWrite readWrite, int antiAliasing, bool enableRandomWrite);
        public void GetTemporaryRT(int nameID, int width, int height, int depthBuffer = 0, FilterMode filter = FilterMode.Point,
                                   RenderTextureFormat format = RenderTextureFormat.Default)
        {
            GetTemporaryRT(nameID, width, height, depthBuffer, filter, format, RenderTextureReadWrite.Default, 1, false);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ReleaseTemporaryRT(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetGlobalFloat(int nameID, float value);
        public void SetGlobalFloat(string name, float value) { SetGlobalFloat(Shader.PropertyToID(name), value); }
        public void SetGlobalVector(int nameID, Vector4 value) { INTERNAL_CALL_SetGlobalVector(this, nameID, ref value); }
        public void SetGlobalColor(int nameID, Color value) { INTERNAL_CALL_SetGlobalColor(this, nameID, ref value); }
        public void SetGlobalMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_SetGlobalMatrix(this, nameID, ref value); }
        public void SetGlobalTexture(int nameID, RenderTargetIdentifier value) { SetGlobalTexture_Impl(nameID, ref value); }
        public void SetGlobalTexture(string name, RenderTargetIdentifier value) { SetGlobalTexture_Impl(Shader.PropertyToID(name), ref value); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetGlobalBuffer(int nameID, ComputeBuffer value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetGlobalFloatArray(int nameID, float[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetGlobalVectorArray(int nameID, Vector4[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetGlobalMatrixArray(int nameID, Matrix4x4[] values);
        public void SetGlobalFloatArray(int nameID, List<float> values) { SetGlobalFloatArrayListImpl(nameID, values); }
        public void SetGlobalVectorArray(int nameID, List<Vector4> values) { SetGlobalVectorArrayListImpl(nameID, values); }
        public void SetGlobalMatrixArray(int nameID, List<Matrix4x4> values) { SetGlobalMatrixArrayListImpl(nameID, values); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void EnableShaderKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DisableShaderKeyword(string keyword);
        public void SetViewMatrix(Matrix4x4 view) { INTERNAL_CALL_SetViewMatrix(this, ref view); }
        public void SetProjectionMatrix(Matrix4x4 proj) { INTERNAL_CALL_SetProjectionMatrix(this, ref proj); }
        public void SetViewProjectionMatrices(Matrix4x4 view, Matrix4x4 proj) { INTERNAL_CALL_SetViewProjectionMatrices(this, ref view, ref proj); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetGlobalDepthBias(float bias, float slopeBias);
        public void SetShadowSamplingMode(RenderTargetIdentifier shadowmap, ShadowSamplingMode mode) { SetShadowSamplingMode_Impl(ref shadowmap, mode); }
        public void IssuePluginEvent(IntPtr callback, int eventID)
        {
            if (callback == IntPtr.Zero) throw new ArgumentException("Null callback specified.");
            IssuePluginEventInternal(callback, eventID);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetComputeFloatParam(ComputeShader computeShader, string name, float val);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetComputeIntParam(ComputeShader computeShader, string name, int val);
        public void SetComputeVectorParam(ComputeShader computeShader, string name, Vector4 val) { INTERNAL_CALL_SetComputeVectorParam(this, computeShader, name, ref val); }
        public void SetComputeFloatParams(ComputeShader computeShader, string name, params float[] values) { Internal_SetComputeFloats(computeShader, name, values); }
        public void SetComputeIntParams(ComputeShader computeShader, string name, params int[] values) { Internal_SetComputeInts(computeShader, name, values); }
        public void SetComputeTextureParam(ComputeShader computeShader, int kernelIndex, string name, RenderTargetIdentifier rt)
        {
            Internal_SetComputeTextureParam(computeShader, kernelIndex, name, ref rt);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetComputeBufferParam(ComputeShader computeShader, int kernelIndex, string name, ComputeBuffer buffer);
        public void DispatchCompute(ComputeShader computeShader, int kernelIndex, int threadGroupsX, int threadGroupsY, int threadGroupsZ)
        {
            Internal_DispatchCompute(computeShader, kernelIndex, threadGroupsX, threadGroupsY, threadGroupsZ);
        }
        public void DispatchCompute(ComputeShader computeShader, int kernelIndex, ComputeBuffer indirectBuffer, uint argsOffset)
        {
            Internal_DispatchComputeIndirect(computeShader, kernelIndex, indirectBuffer, argsOffset);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CopyCounterValue(ComputeBuffer src, ComputeBuffer dst, uint dstOffset);

        static IntPtr Block(MaterialPropertyBlock properties) { return properties != null ? properties.m_Ptr : IntPtr.Zero; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitBuffer(CommandBuffer buf);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ReleaseBuffer();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawMesh(CommandBuffer self, Mesh mesh, ref Matrix4x4 matrix, Material material, int submeshIndex, int shaderPass, IntPtr properties);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_DrawRenderer(Renderer renderer, Material material, int submeshIndex, int shaderPass);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawProcedural(CommandBuffer self, ref Matrix4x4 matrix, Material material, int shaderPass, MeshTopology topology, int vertexCount, int instanceCount, IntPtr properties);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawProceduralIndirect(CommandBuffer self, ref Matrix4x4 matrix, Material material, int shaderPass, MeshTopology topology, ComputeBuffer bufferWithArgs, int argsOffset, IntPtr properties);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_DrawMeshInstanced(Mesh mesh, int submeshIndex, Material material, int shaderPass, Matrix4x4[] matrices, int count, IntPtr properties);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_DrawMeshInstancedIndirect(Mesh mesh, int submeshIndex, Material material, int shaderPass, ComputeBuffer bufferWithArgs, int argsOffset, IntPtr properties);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetRenderTarget_Single(ref RenderTargetIdentifier rt, int mipLevel, CubemapFace cubemapFace, int depthSlice);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetRenderTarget_ColDepth(ref RenderTargetIdentifier color, ref RenderTargetIdentifier depth, int mipLevel, CubemapFace cubemapFace, int depthSlice);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetRenderTarget_Multiple(RenderTargetIdentifier[] color, ref RenderTargetIdentifier depth);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetViewport(CommandBuffer self, ref Rect pixelRect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ClearRenderTarget(CommandBuffer self, bool clearDepth, bool clearColor, ref Color backgroundColor, float depth);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void CopyTexture_Internal(ref RenderTargetIdentifier src, ref RenderTargetIdentifier dst);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Blit_Texture(Texture source, ref RenderTargetIdentifier dest, Material mat, int pass);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Blit_Identifier(ref RenderTargetIdentifier source, ref RenderTargetIdentifier dest, Material mat, int pass);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetGlobalVector(CommandBuffer self, int nameID, ref Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetGlobalColor(CommandBuffer self, int nameID, ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetGlobalMatrix(CommandBuffer self, int nameID, ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetGlobalTexture_Impl(int nameID, ref RenderTargetIdentifier rt);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetGlobalFloatArrayListImpl(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetGlobalVectorArrayListImpl(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetGlobalMatrixArrayListImpl(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetViewMatrix(CommandBuffer self, ref Matrix4x4 view);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetProjectionMatrix(CommandBuffer self, ref Matrix4x4 proj);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetViewProjectionMatrices(CommandBuffer self, ref Matrix4x4 view, ref Matrix4x4 proj);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetShadowSamplingMode_Impl(ref RenderTargetIdentifier shadowmap, ShadowSamplingMode mode);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void IssuePluginEventInternal(IntPtr callback, int eventID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetComputeVectorParam(CommandBuffer self, ComputeShader computeShader, string name, ref Vector4 val);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetComputeFloats(ComputeShader computeShader, string name, float[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetComputeInts(ComputeShader computeShader, string name, int[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetComputeTextureParam(ComputeShader computeShader, int kernelIndex, string name, ref RenderTargetIdentifier rt);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_DispatchCompute(ComputeShader computeShader, int kernelIndex, int threadGroupsX, int threadGroupsY, int threadGroupsZ);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_DispatchComputeIndirect(ComputeShader computeShader, int kernelIndex, ComputeBuffer indirectBuffer, uint argsOffset);
    }
}

namespace SorviEngine
{
    public enum FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 }
    public enum RenderTextureReadWrite { Default = 0, Linear = 1, sRGB = 2 }
    public enum RenderTextureFormat
    {
        ARGB32 = 0, Depth = 1, ARGBHalf = 2, Shadowmap = 3, RGB565 = 4, ARGB4444 = 5, ARGB1555 = 6, Default = 7, ARGB2101010 = 8,
        DefaultHDR = 9, ARGB64 = 10, ARGBFloat = 11, RGFloat = 12, RGHalf = 13, RFloat = 14, RHalf = 15, R8 = 16, ARGBInt = 17,
        RGInt = 18, RInt = 19, BGRA32 = 20, RGB111110Float = 22, RG32 = 23, RGBAUShort = 24, RG16 = 25
    }
    // Declared with its bindings; named here for the commands that take one.
    public partial class ComputeShader : Object
    {
    }

    public partial class Camera
    {
        public void AddCommandBuffer(Rendering.CameraEvent evt, Rendering.CommandBuffer buffer) { AddCommandBuffer((int)evt, buffer); }
        public void RemoveCommandBuffer(Rendering.CameraEvent evt, Rendering.CommandBuffer buffer) { RemoveCommandBuffer((int)evt, buffer); }
        public Rendering.CommandBuffer[] GetCommandBuffers(Rendering.CameraEvent evt) { return GetCommandBuffers((int)evt); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void AddCommandBuffer(int evt, Rendering.CommandBuffer buffer);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void RemoveCommandBuffer(int evt, Rendering.CommandBuffer buffer);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Rendering.CommandBuffer[] GetCommandBuffers(int evt);
    }

    public partial class Light
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void AddCommandBuffer(Rendering.LightEvent evt, Rendering.CommandBuffer buffer);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RemoveCommandBuffer(Rendering.LightEvent evt, Rendering.CommandBuffer buffer);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Rendering.CommandBuffer[] GetCommandBuffers(Rendering.LightEvent evt);
    }

    public sealed partial class Graphics
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ExecuteCommandBuffer(Rendering.CommandBuffer buffer);
    }
}

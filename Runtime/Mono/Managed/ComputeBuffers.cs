// The script side of compute buffers (an engine buffer behind m_Ptr, made by
// the constructor and freed by Release or Dispose) and of the Graphics calls
// that take them.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    [Flags]
    public enum ComputeBufferType
    {
        Default = 0,
        Raw = 1,
        Append = 2,
        Counter = 4,
        DrawIndirect = 256,
        IndirectArguments = 256,
        GPUMemory = 512
    }

    public sealed partial class ComputeBuffer : IDisposable
    {
        internal IntPtr m_Ptr;

        public ComputeBuffer(int count, int stride) : this(count, stride, ComputeBufferType.Default) {}
        public ComputeBuffer(int count, int stride, ComputeBufferType type)
        {
            m_Ptr = IntPtr.Zero;
            InitBuffer(this, count, stride, type);
        }

        public void Dispose() { DestroyBuffer(this); }
        public void Release() { Dispose(); }

        public extern int count { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int stride { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Whole elements of the buffer only; a null array moves nothing.
        public void SetData(Array data) { InternalSetData(data, ElementSize(data)); }
        public void GetData(Array data) { InternalGetData(data, ElementSize(data)); }
        static int ElementSize(Array data) { return data != null ? Marshal.SizeOf(data.GetType().GetElementType()) : 0; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetCounterValue(uint counterValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CopyCount(ComputeBuffer src, ComputeBuffer dst, int dstOffset);
        public IntPtr GetNativeBufferPtr() { IntPtr pointer; INTERNAL_CALL_GetNativeBufferPtr(this, out pointer); return pointer; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitBuffer(ComputeBuffer buffer, int count, int stride, ComputeBufferType type);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DestroyBuffer(ComputeBuffer buffer);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalSetData(Array data, int elemSize);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalGetData(Array data, int elemSize);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetNativeBufferPtr(ComputeBuffer self, out IntPtr pointer);
    }

    public sealed partial class Graphics
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer bufferWithArgs, int argsOffset = 0);

        public static void SetRandomWriteTarget(int index, RenderTexture uav) { Internal_SetRandomWriteTargetRT(index, uav); }
        public static void SetRandomWriteTarget(int index, ComputeBuffer uav, bool preserveCounterValue = false)
        {
            Internal_SetRandomWriteTargetBuffer(index, uav, preserveCounterValue);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearRandomWriteTargets();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetRandomWriteTargetRT(int index, RenderTexture uav);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetRandomWriteTargetBuffer(int index, ComputeBuffer uav, bool preserveCounterValue);
    }
}

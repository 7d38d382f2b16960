// Classes that are shells around an engine value (the first field points at
// it), and the JSON conversion of script objects.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public partial class AnimationCurve
    {
        internal IntPtr m_Ptr;
        public AnimationCurve() { m_Ptr = Internal_Create(); }
        ~AnimationCurve() { Internal_Destroy(m_Ptr); m_Ptr = IntPtr.Zero; }
        public int length { get { return Internal_GetLength(m_Ptr); } }
        public int AddKey(float time, float value) { return Internal_AddKey(m_Ptr, time, value); }
        public float GetKeyValue(int index) { return Internal_GetKeyValue(m_Ptr, index); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr Internal_Create();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Destroy(IntPtr curve);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetLength(IntPtr curve);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_AddKey(IntPtr curve, float time, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetKeyValue(IntPtr curve, int index);
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial class Gradient
    {
        internal IntPtr m_Ptr;
        public Gradient() { m_Ptr = Internal_Create(); }
        ~Gradient() { Internal_Destroy(m_Ptr); m_Ptr = IntPtr.Zero; }
        public int mode { get { return Internal_GetMode(m_Ptr); } set { Internal_SetMode(m_Ptr, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr Internal_Create();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Destroy(IntPtr gradient);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetMode(IntPtr gradient);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetMode(IntPtr gradient, int mode);
    }

    public partial class RectOffset
    {
        public RectOffset() { m_Ptr = Internal_Create(); }
        ~RectOffset() { Internal_Destroy(m_Ptr); m_Ptr = IntPtr.Zero; }
        public int left { get { return Internal_GetEdge(m_Ptr, 0); } set { Internal_SetEdge(m_Ptr, 0, value); } }
        public int right { get { return Internal_GetEdge(m_Ptr, 1); } set { Internal_SetEdge(m_Ptr, 1, value); } }
        public int top { get { return Internal_GetEdge(m_Ptr, 2); } set { Internal_SetEdge(m_Ptr, 2, value); } }
        public int bottom { get { return Internal_GetEdge(m_Ptr, 3); } set { Internal_SetEdge(m_Ptr, 3, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr Internal_Create();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Destroy(IntPtr offset);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetEdge(IntPtr offset, int edge);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetEdge(IntPtr offset, int edge, int value);
    }

    public static class JsonUtility
    {
        public static string ToJson(object obj) { return ToJson(obj, false); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string ToJson(object obj, bool prettyPrint);
        public static T FromJson<T>(string json) { return (T)FromJson(json, typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern object FromJson(string json, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FromJsonOverwrite(string json, object objectToOverwrite);
    }
}

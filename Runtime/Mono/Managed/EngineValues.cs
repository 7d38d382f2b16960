// Classes that are shells around an engine value (the first field points at
// it), and the JSON conversion of script objects.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public partial class RectOffset
    {
        public RectOffset() { Init(); }
        ~RectOffset() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        public extern int left { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int right { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int top { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int bottom { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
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

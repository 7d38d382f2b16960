// Shader property names from scripts.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed partial class Shader : Object
    {
        // The id of the shader property of that name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PropertyToID(string name);
    }

    // The property id of a zero-terminated UTF-8 name.
    public static class PropertyNameUtils
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PropertyNameFromString_Injected(IntPtr name, out int result);
    }
}

// Shader property ids of UTF-8 names.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    // The property id of a zero-terminated UTF-8 name.
    public static class PropertyNameUtils
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PropertyNameFromString_Injected(IntPtr name, out int result);
    }
}

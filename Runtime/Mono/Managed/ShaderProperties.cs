// Property name ids: the CRC-32 of a name's UTF-8 text.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public static class PropertyNameUtils
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PropertyNameFromString_Injected(string name, out int result);
    }
}

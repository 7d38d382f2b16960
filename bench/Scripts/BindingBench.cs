// The script side of the binding benchmark: the same loop of a million
// reads and writes of a 12-byte value, through Transform.position and
// through a plain internal call that only copies the bytes.
using System.Runtime.CompilerServices;
using SorviEngine;

namespace BenchCode
{
    public class PlainValue
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_value(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_value(ref Vector3 value);
        public Vector3 value { get { Vector3 v; INTERNAL_get_value(out v); return v; } set { INTERNAL_set_value(ref value); } }
    }

    public static class Loops
    {
        public static float TransformPosition(Transform transform, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
            {
                Vector3 p = transform.position;
                sum += p.x;
                transform.position = p;
            }
            return sum;
        }

        public static float PlainCopy(PlainValue plain, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
            {
                Vector3 p = plain.value;
                sum += p.x;
                plain.value = p;
            }
            return sum;
        }
    }
}

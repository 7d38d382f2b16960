// Key codes, the vector and quaternion helpers scripts use, and a
// component's transform.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum KeyCode
    {
        None = 0,
        Space = 32,
        Escape = 27,
        Return = 13,
        A = 97,
        D = 100,
        S = 115,
        W = 119,
    }

    public partial struct Vector3
    {
        public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
        public static Vector3 operator +(Vector3 a, Vector3 b) { return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
        public static Vector3 operator *(Vector3 a, float d) { return new Vector3(a.x * d, a.y * d, a.z * d); }
        public override string ToString() { return "(" + x.ToString("F1") + ", " + y.ToString("F1") + ", " + z.ToString("F1") + ")"; }
    }

    public partial struct Quaternion
    {
        public Quaternion(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
        public static Quaternion operator *(Quaternion a, Quaternion b)
        {
            return new Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                                  a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
        }
    }

    public partial class Component
    {
        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

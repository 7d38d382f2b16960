// Rotations as scripts use them: the identity, Euler angles in degrees,
// the angle between two rotations and a rotation applied to a vector.
using System;

namespace SorviEngine
{
    public partial struct Quaternion
    {
        public const float kEpsilon = 1e-6f;

        public static Quaternion identity { get { return new Quaternion(0f, 0f, 0f, 1f); } }

        // The rotation about z, then x, then y by the angles in degrees.
        public static Quaternion Euler(float x, float y, float z) { return Euler(new Vector3(x, y, z)); }
        public static Quaternion Euler(Vector3 euler) { return Internal_FromEulerRad(euler * Mathf.Deg2Rad); }

        // The rotation's Euler angles in degrees, each in 0..360.
        public Vector3 eulerAngles
        {
            get
            {
                Vector3 angles = Internal_ToEulerRad(this) * Mathf.Rad2Deg;
                return new Vector3(WrapDegrees(angles.x), WrapDegrees(angles.y), WrapDegrees(angles.z));
            }
            set { this = Euler(value); }
        }

        static float WrapDegrees(float angle)
        {
            angle = angle % 360f;
            if (angle < 0f)
                angle += 360f;
            return angle >= 360f ? 0f : angle;
        }

        public static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

        // The angle in degrees of the turn from a to b.
        public static float Angle(Quaternion a, Quaternion b)
        {
            float dot = Math.Abs(Dot(a, b));
            if (dot > 1f - kEpsilon)
                return 0f;
            return (float)Math.Acos(dot) * 2f * Mathf.Rad2Deg;
        }

        // A step of at most maxDegreesDelta from one rotation towards another.
        public static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
        {
            float angle = Angle(from, to);
            if (angle == 0f)
                return to;
            return SlerpUnclamped(from, to, Math.Min(1f, maxDegreesDelta / angle));
        }

        public static Vector3 operator *(Quaternion rotation, Vector3 point)
        {
            float x = rotation.x * 2f, y = rotation.y * 2f, z = rotation.z * 2f;
            float xx = rotation.x * x, yy = rotation.y * y, zz = rotation.z * z;
            float xy = rotation.x * y, xz = rotation.x * z, yz = rotation.y * z;
            float wx = rotation.w * x, wy = rotation.w * y, wz = rotation.w * z;
            return new Vector3((1f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z,
                               (xy + wz) * point.x + (1f - (xx + zz)) * point.y + (yz - wx) * point.z,
                               (xz - wy) * point.x + (yz + wx) * point.y + (1f - (xx + yy)) * point.z);
        }

        // Equal when the two are the same quaternion up to rounding.
        public static bool operator ==(Quaternion a, Quaternion b) { return Dot(a, b) > 1f - kEpsilon; }
        public static bool operator !=(Quaternion a, Quaternion b) { return !(a == b); }
        public override bool Equals(object other)
        {
            if (!(other is Quaternion))
                return false;
            Quaternion q = (Quaternion)other;
            return x.Equals(q.x) && y.Equals(q.y) && z.Equals(q.z) && w.Equals(q.w);
        }
        public override int GetHashCode() { return x.GetHashCode() ^ (y.GetHashCode() << 2) ^ (z.GetHashCode() >> 2) ^ (w.GetHashCode() >> 1); }
    }
}

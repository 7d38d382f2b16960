// The value types' constructors and texts, and a component's transform.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    // The value types' constructors and texts: components with one decimal,
    // or each formatted by the given format string.
    public partial struct Vector2
    {
        public Vector2(float x, float y) { this.x = x; this.y = y; }
        public override string ToString() { return ToString("F1"); }
        public string ToString(string format) { return "(" + x.ToString(format) + ", " + y.ToString(format) + ")"; }
    }

    public partial struct Vector4
    {
        public Vector4(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
        public Vector4(float x, float y, float z) : this(x, y, z, 0f) {}
        public Vector4(float x, float y) : this(x, y, 0f, 0f) {}
        public override string ToString() { return ToString("F1"); }
        public string ToString(string format)
        {
            return "(" + x.ToString(format) + ", " + y.ToString(format) + ", " + z.ToString(format) + ", " + w.ToString(format) + ")";
        }
    }

    public partial struct Color
    {
        public Color(float r, float g, float b, float a) { this.r = r; this.g = g; this.b = b; this.a = a; }
        public Color(float r, float g, float b) : this(r, g, b, 1f) {}
        public override string ToString() { return ToString("F1"); }
        public string ToString(string format)
        {
            return "RGBA(" + r.ToString(format) + ", " + g.ToString(format) + ", " + b.ToString(format) + ", " + a.ToString(format) + ")";
        }
    }

    public partial struct Rect
    {
        public Rect(float x, float y, float width, float height) { m_XMin = x; m_YMin = y; m_Width = width; m_Height = height; }
        public float x { get { return m_XMin; } set { m_XMin = value; } }
        public float y { get { return m_YMin; } set { m_YMin = value; } }
        public float width { get { return m_Width; } set { m_Width = value; } }
        public float height { get { return m_Height; } set { m_Height = value; } }
        public override string ToString() { return ToString("F1"); }
        public string ToString(string format)
        {
            return "(x:" + x.ToString(format) + ", y:" + y.ToString(format) + ", width:" + width.ToString(format) + ", height:" +
                   height.ToString(format) + ")";
        }
    }

    public partial struct Bounds
    {
        public override string ToString() { return ToString("F1"); }
        public string ToString(string format) { return "Center: " + m_Center.ToString(format) + ", Extents: " + m_Extents.ToString(format); }
    }

    public partial struct Vector3
    {
        public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
        public Vector3(float x, float y) : this(x, y, 0f) {}
        public static Vector3 operator +(Vector3 a, Vector3 b) { return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
        public static Vector3 operator *(Vector3 a, float d) { return new Vector3(a.x * d, a.y * d, a.z * d); }
        public override string ToString() { return ToString("F1"); }
        public string ToString(string format) { return "(" + x.ToString(format) + ", " + y.ToString(format) + ", " + z.ToString(format) + ")"; }
    }

    public partial struct Quaternion
    {
        public Quaternion(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
        public override string ToString() { return ToString("F1"); }
        public string ToString(string format)
        {
            return "(" + x.ToString(format) + ", " + y.ToString(format) + ", " + z.ToString(format) + ", " + w.ToString(format) + ")";
        }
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

// The least of the core script API the sample game uses: logging, the
// clocks, key presses and quitting.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public static partial class Debug
    {
        public static void Log(object message)
        {
            DebugLogHandler.Internal_Log(3, message != null ? message.ToString() : "Null", null);
        }
    }

    public sealed partial class DebugLogHandler
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_Log(int logType, string message, Object context);
    }

    public static partial class Time
    {
        public static extern float deltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int frameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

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

    public static partial class Input
    {
        public static bool GetKeyDown(KeyCode key) { return GetKeyDownInt((int)key); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool GetKeyDownInt(int key);
    }

    public partial class Application
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        public static extern bool isBatchmode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static bool isBatchMode { get { return isBatchmode; } }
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
        // A turn of the angle (degrees) about the y axis.
        public static Quaternion AngleAroundY(float degrees)
        {
            double half = degrees * System.Math.PI / 360.0;
            return new Quaternion(0, (float)System.Math.Sin(half), 0, (float)System.Math.Cos(half));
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

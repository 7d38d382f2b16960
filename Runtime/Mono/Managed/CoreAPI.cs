// The least of the core script API the sample game uses: logging, the
// clocks, key presses and quitting.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public static class Debug
    {
        public static void Log(object message)
        {
            Internal_Log(message != null ? message.ToString() : "Null");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(string message);
    }

    public static class Time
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

    public static class Input
    {
        public static bool GetKeyDown(KeyCode key) { return GetKeyDownInt((int)key); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool GetKeyDownInt(int key);
    }

    public partial class Application
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        public static extern bool isBatchMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

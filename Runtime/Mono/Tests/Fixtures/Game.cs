using System;
using System.Runtime.CompilerServices;

namespace GameCode
{
    [SorviEngine.DisallowMultipleComponent]
    public class Single : SorviEngine.MonoBehaviour {}
    [SorviEngine.RequireComponent(typeof(Single))]
    public class NeedsSingle : Single {}

    public class Constructed
    {
        public int value = 7;
    }
    // A native pointer that is not the first field, and a class that inherits it.
    public class PointerAfterAnotherField
    {
        internal long m_Before = 5;
        internal IntPtr m_Ptr;
        public long Before() { return m_Before; }
        public long Pointer() { return m_Ptr.ToInt64(); }
    }
    public class InheritedPointer : PointerAfterAnotherField {}
    public class ThrowingConstructor
    {
        public ThrowingConstructor() { throw new ArgumentException("no construction"); }
    }

    public class Outer
    {
        public class Inner {}
    }

    public class Probe
    {
        public static int Twice(int value) { return value * 2; }
        public static void Throw(string message) { throw new InvalidOperationException(message); }
        public int Instance() { return 1; }
        // An open generic method before a plain overload of the same name.
        public static int Pick<T>(T value) { return 1; }
        public static int Pick(int value) { return 2; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NativeAdd(int a, int b);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void NativeRaise(int length);

        // A thread whose exception nobody catches; the process lives on.
        public static int ThrowOnThread()
        {
            var thread = new System.Threading.Thread(() => { throw new InvalidOperationException("unhandled"); });
            thread.Start();
            thread.Join();
            return 1;
        }

        public static int CallNativeAdd(int a, int b) { return NativeAdd(a, b); }

        // The exception a binding raised: its class and message length.
        public static string CatchNative(int length)
        {
            try
            {
                NativeRaise(length);
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ":" + e.Message.Length + ":" + e.GetType().Assembly.GetName().Name;
            }
            return "none";
        }

        public static int InitCount()
        {
            var field = typeof(SorviEngine.ClassLibraryInitializer).GetField("initCount",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
            return (int)field.GetValue(null);
        }
    }
}

namespace GameCode
{
    // Calls of the core script API's least bindings.
    public static class ApiProbe
    {
        public static void LogHello() { SorviEngine.Debug.Log("hello " + 42); }
        public static void LogNull() { SorviEngine.Debug.Log(null); }
        public static int FrameCount() { return SorviEngine.Time.frameCount; }
        public static void Quit() { SorviEngine.Application.Quit(); }
        public static int SpaceDown() { return SorviEngine.Input.GetKeyDown(SorviEngine.KeyCode.Space) ? 1 : 0; }
        // Moves the component's transform by (1, 2, 3) and turns it a quarter about y.
        public static void MoveAndTurn(SorviEngine.Component component)
        {
            SorviEngine.Transform transform = component.transform;
            transform.position = transform.position + new SorviEngine.Vector3(1, 2, 3);
            transform.rotation = transform.rotation * SorviEngine.Quaternion.AngleAxis(90, new SorviEngine.Vector3(0, 1, 0));
        }
    }
}

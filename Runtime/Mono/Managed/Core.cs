// The engine's object classes and the helpers the native side calls by name.
using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    // The native side reads and writes m_CachedPtr, the first field, and
    // writes m_InstanceID when it binds the object (kept after the engine
    // object is destroyed); m_HashCode is managed only (see GetHashCode).
    [StructLayout(LayoutKind.Sequential)]
    public partial class Object
    {
        internal IntPtr m_CachedPtr;
        int m_HashCode;
        int m_InstanceID;
    }

    public partial class Component : Object {}
    public partial class Behaviour : Component {}
    public partial class MonoBehaviour : Behaviour {}
    public partial class ScriptableObject : Object {}
    public partial class Texture : Object {}
    public partial class RenderTexture : Texture {}
    public partial class CustomRenderTexture : RenderTexture {}
    public partial class Texture2D : Texture {}
    public partial class Mesh : Object {}
    public partial class Material : Object {}
    public partial class LightProbes : Object {}
    public partial class BillboardAsset : Object {}
    public partial class Renderer : Component {}
    public partial class MeshRenderer : Renderer {}
    public partial class SkinnedMeshRenderer : Renderer {}
    public partial class TrailRenderer : Renderer {}
    public partial class LineRenderer : Renderer {}
    public partial class BillboardRenderer : Renderer {}
    public partial class MeshFilter : Component {}
    public partial class OcclusionArea : Component {}
    public partial class OcclusionPortal : Component {}
    public partial class WindZone : Component {}
    public partial class Projector : Behaviour {}
    public partial class LensFlare : Behaviour {}
    public partial class Skybox : Behaviour {}
    public partial class GUIElement : Behaviour {}
    public partial class GUITexture : GUIElement {}
    public partial class GUILayer : Behaviour {}
    public partial class NetworkView : Behaviour {}
    public partial class RectTransform : Transform
    {
        public delegate void ReapplyDrivenProperties(RectTransform driven);
        // Raised when a rect transform is created, loaded or deactivated, so
        // that what drives its properties sets them again.
        public static event ReapplyDrivenProperties reapplyDrivenProperties;
        internal static void SendReapplyDrivenProperties(RectTransform driven)
        {
            if (reapplyDrivenProperties != null)
                reapplyDrivenProperties(driven);
        }
    }
    public partial class Camera : Behaviour
    {
        internal static void FireOnPreCull(Camera camera) {}
        internal static void FireOnPreRender() {}
        internal static void FireOnPostRender() {}
    }
    public partial class Display
    {
        internal static void FireDisplaysUpdated() {}
        internal static void RecreateDisplayList() {}
    }

    public class SorviException : Exception
    {
        public SorviException() {}
        public SorviException(string message) : base(message) {}
    }

    public static class ClassLibraryInitializer
    {
        internal static int initCount;
        static void Init() { ++initCount; }
        // How often Init ran (read by the engine's tests).
        static int GetInitCount() { return initCount; }
    }

    public static class StackTraceUtility
    {
        static string projectFolder = "";

        static void SetProjectFolder(string folder) { projectFolder = folder ?? ""; }

        internal static string ExtractStackTrace() { return Environment.StackTrace; }

        // The exception's "Type: message" text and its stack trace.
        static void ExtractStringFromExceptionInternal(object exception, out string message, out string stackTrace)
        {
            var e = exception as Exception;
            if (e == null)
            {
                message = "";
                stackTrace = "";
                return;
            }
            message = e.GetType().Name + (string.IsNullOrEmpty(e.Message) ? "" : ": " + e.Message);
            stackTrace = e.StackTrace ?? "";
        }

        // The runtime's frames "  at M (args) [0x0] in file:line" become
        // "M (args) (at file:line)"; the project folder is dropped from file
        // names.
        static string PostprocessStacktrace(string stackTrace, bool stripEngineInternalInformation)
        {
            if (stackTrace == null)
                return "";
            var lines = stackTrace.Split('\n');
            var result = new System.Text.StringBuilder();
            foreach (string raw in lines)
            {
                string line = raw.Trim();
                if (line.Length == 0)
                    continue;
                if (line.StartsWith("at "))
                    line = line.Substring(3);
                int offset = line.IndexOf(" [0x");
                int location = line.LastIndexOf(" in ");
                string file = location >= 0 ? line.Substring(location + 4) : null;
                string frame = offset >= 0 ? line.Substring(0, offset) : (location >= 0 ? line.Substring(0, location) : line);
                if (file != null && projectFolder.Length > 0 && file.StartsWith(projectFolder))
                    file = file.Substring(projectFolder.Length);
                result.Append(frame);
                // "<unknown>:0" and the like name no source file.
                if (file != null && !file.StartsWith("<") && file.IndexOf(':') > 0)
                    result.Append(" (at ").Append(file).Append(")");
                result.Append('\n');
            }
            return result.ToString();
        }
    }

    public class YieldInstruction {}
    public sealed class WaitForEndOfFrame : YieldInstruction {}
    public sealed class WaitForFixedUpdate : YieldInstruction {}
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;
        public WaitForSeconds(float seconds) { m_Seconds = seconds; }
    }
    // A wait of the script's own: the coroutine runs it as a nested one,
    // asking keepWaiting once a frame (after Update) until it answers false.
    public abstract class CustomYieldInstruction : IEnumerator
    {
        public abstract bool keepWaiting { get; }
        public object Current { get { return null; } }
        public bool MoveNext() { return keepWaiting; }
        public void Reset() {}
    }
    // Real seconds, whatever the time scale.
    public class WaitForSecondsRealtime : CustomYieldInstruction
    {
        float m_WaitUntil;
        public WaitForSecondsRealtime(float time) { m_WaitUntil = Time.realtimeSinceStartup + time; }
        public override bool keepWaiting { get { return Time.realtimeSinceStartup < m_WaitUntil; } }
    }
    // Until the predicate answers true (asked first when the coroutine yields).
    public sealed class WaitUntil : CustomYieldInstruction
    {
        readonly Func<bool> m_Predicate;
        public WaitUntil(Func<bool> predicate) { m_Predicate = predicate; }
        public override bool keepWaiting { get { return !m_Predicate(); } }
    }
    // While the predicate answers true.
    public sealed class WaitWhile : CustomYieldInstruction
    {
        readonly Func<bool> m_Predicate;
        public WaitWhile(Func<bool> predicate) { m_Predicate = predicate; }
        public override bool keepWaiting { get { return m_Predicate(); } }
    }
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;
        Coroutine() {}
        ~Coroutine() { ReleaseCoroutine(m_Ptr); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReleaseCoroutine(IntPtr ptr);
    }
    [StructLayout(LayoutKind.Sequential)]
    public partial class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;
    }
    public partial class AssetBundleCreateRequest : AsyncOperation {}
    public partial class AssetBundleRequest : AsyncOperation {}
    // An asynchronous load of the resources at a path; the asset is looked up
    // by path and type once they are in.
    public partial class ResourceRequest : AsyncOperation
    {
        internal string m_Path;
        internal Type m_Type;
        public Object asset { get { return Resources.Load(m_Path, m_Type); } }
    }

    // Runs the callbacks of an event on its listener.
    public partial class WeakListenerBindings
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InvokeCallbacks(object target, IntPtr methodsHandle, object[] parameters);
    }

    // The engine's queue of input and system events, as native plug-ins get it.
    public partial class SorviEventQueueSystem
    {
        public static IntPtr GetGlobalEventQueue()
        {
            IntPtr queue;
            INTERNAL_CALL_GetGlobalEventQueue(out queue);
            return queue;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetGlobalEventQueue(out IntPtr queue);
    }

    // Coroutine steps the engine drives.
    internal static class SetupCoroutine
    {
        static object InvokeMoveNext(IEnumerator enumerator, IntPtr returnValueAddress)
        {
            bool more = enumerator.MoveNext();
            unsafe
            {
                if (returnValueAddress != IntPtr.Zero)
                    *(bool*)returnValueAddress = more;
            }
            return null;
        }

        static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] arguments = variable != null ? new object[] {variable} : null;
            return behaviour.GetType().InvokeMember(name,
                System.Reflection.BindingFlags.InvokeMethod | System.Reflection.BindingFlags.NonPublic |
                System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.Instance,
                null, behaviour, arguments, null, null, null);
        }
    }

    [AttributeUsage(AttributeTargets.Class)]
    public sealed class DisallowMultipleComponent : Attribute {}
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class RequireComponent : Attribute
    {
        public Type m_Type0;
        public RequireComponent(Type requiredComponent) { m_Type0 = requiredComponent; }
    }
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class ExecuteInEditMode : Attribute {}
    [AttributeUsage(AttributeTargets.Class)]
    public class DefaultExecutionOrder : Attribute
    {
        public int order;
        public DefaultExecutionOrder(int order) { this.order = order; }
    }

    // Attribute questions the engine asks about script classes.
    internal static class AttributeHelperEngine
    {
        static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            for (Type t = type; t != null && t != typeof(MonoBehaviour); t = t.BaseType)
                if (Attribute.IsDefined(t, typeof(DisallowMultipleComponent), false))
                    return t;
            return null;
        }

        static Type[] GetRequiredComponents(Type klass)
        {
            var list = new System.Collections.Generic.List<Type>();
            for (Type t = klass; t != null && t != typeof(MonoBehaviour); t = t.BaseType)
                foreach (RequireComponent a in t.GetCustomAttributes(typeof(RequireComponent), false))
                    list.Add(a.m_Type0);
            return list.Count > 0 ? list.ToArray() : null;
        }

        static bool CheckIsEditorScript(Type klass) { return false; }

        static int GetDefaultExecutionOrderFor(Type klass)
        {
            var a = (DefaultExecutionOrder)Attribute.GetCustomAttribute(klass, typeof(DefaultExecutionOrder), true);
            return a != null ? a.order : 0;
        }
    }

    [AttributeUsage(AttributeTargets.Field)]
    public sealed class SerializeField : Attribute {}
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SerializePrivateVariables : Attribute {}
    [AttributeUsage(AttributeTargets.Field)]
    public sealed class HideInInspector : Attribute {}
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class PreferBinarySerialization : Attribute {}
    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }

#if !SORVI_NO_BITSTREAM
    public partial class BitStream {}
#endif

    // Value types whose layout the engine shares.
    [StructLayout(LayoutKind.Sequential)] public partial struct Vector2 { public float x, y; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Vector3 { public float x, y, z; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Vector4 { public float x, y, z, w; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Quaternion { public float x, y, z, w; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Color { public float r, g, b, a; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Color32 { public byte r, g, b, a; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Rect { public float m_XMin, m_YMin, m_Width, m_Height; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Bounds { public Vector3 m_Center, m_Extents; }
    [StructLayout(LayoutKind.Sequential)] public struct Plane { public Vector3 m_Normal; public float m_Distance; }
    [StructLayout(LayoutKind.Sequential)] public partial struct LayerMask { public int m_Mask; }
    [StructLayout(LayoutKind.Sequential)] public struct Resolution { public int m_Width, m_Height, m_RefreshRate; }
    [StructLayout(LayoutKind.Sequential)] public struct Keyframe { public float m_Time, m_Value, m_InTangent, m_OutTangent; }
    [StructLayout(LayoutKind.Sequential)]
    public struct BoneWeight
    {
        public float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
        public int m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;
    }
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Matrix4x4
    {
        public float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    }
    [StructLayout(LayoutKind.Sequential)]
    public partial class RectOffset
    {
        internal IntPtr m_Ptr;
    }
    public struct ExposedReference<T> { public PropertyName exposedName; public Object defaultValue; }
}

namespace SorviEngine.Serialization
{
    [AttributeUsage(AttributeTargets.Field, AllowMultiple = true)]
    public class FormerlySerializedAsAttribute : Attribute
    {
        string m_oldName;
        public FormerlySerializedAsAttribute(string oldName) { m_oldName = oldName; }
        public string oldName { get { return m_oldName; } }
    }
}

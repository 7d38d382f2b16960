// The root object API for scripts: equality and truth, names, hide flags,
// creation of game objects and primitives, tags, layers and activation.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    [Flags]
    public enum HideFlags
    {
        None = 0,
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSaveInEditor = 4,
        NotEditable = 8,
        DontSaveInBuild = 16,
        DontUnloadUnusedAsset = 32,
        DontSave = 52,
        HideAndDontSave = 61,
    }

    public enum PrimitiveType
    {
        Sphere = 0,
        Capsule = 1,
        Cylinder = 2,
        Cube = 3,
        Plane = 4,
        Quad = 5,
    }

    public partial class Object
    {
        // Equality and truth as scripts use them: a reference whose engine
        // object was destroyed, or that never had one, equals null and is
        // false; two live references are equal when they hold the same engine
        // object. Code that must test the reference itself casts to object.
        public static bool operator ==(Object x, Object y) { return CompareBaseObjects(x, y); }
        public static bool operator !=(Object x, Object y) { return !CompareBaseObjects(x, y); }
        public static implicit operator bool(Object exists) { return !CompareBaseObjects(exists, null); }

        public override bool Equals(object other)
        {
            Object otherObject = other as Object;
            if ((object)otherObject == null && other != null)
                return false;
            return CompareBaseObjects(this, otherObject);
        }

        // The engine object's instance id, kept from the first time it is
        // asked so that a destroyed object keeps the hash it had while alive.
        public override int GetHashCode()
        {
            if (m_HashCode == 0)
            {
                int id = InstanceIDOrZero(this);
                m_HashCode = id != 0 ? id : RuntimeHelpers.GetHashCode(this);
            }
            return m_HashCode;
        }

        static bool CompareBaseObjects(Object x, Object y)
        {
            bool xNull = (object)x == null, yNull = (object)y == null;
            if (xNull && yNull)
                return true;
            if (yNull)
                return !IsNativeObjectAlive(x);
            if (xNull)
                return !IsNativeObjectAlive(y);
            return (object)x == (object)y || (x.m_CachedPtr != IntPtr.Zero && x.m_CachedPtr == y.m_CachedPtr);
        }

        // The engine clears the cached pointer when it destroys the object;
        // the instance id must also still name a live (or loadable) object.
        static bool IsNativeObjectAlive(Object o)
        {
            return o.m_CachedPtr != IntPtr.Zero && DoesObjectWithInstanceIDExist(InstanceIDOf(o.m_CachedPtr));
        }

        static int InstanceIDOf(IntPtr engineObject)
        {
            return Marshal.ReadInt32(engineObject, GetOffsetOfInstanceIDInCPlusPlusObject());
        }

        // The instance id of the object's engine object, read from it; 0 for
        // null and for a destroyed or never-bound object.
        internal static int InstanceIDOrZero(Object o)
        {
            return (object)o != null && o.m_CachedPtr != IntPtr.Zero ? InstanceIDOf(o.m_CachedPtr) : 0;
        }

        // The engine object's instance id, also once it is destroyed; 0 for
        // an object that never had one.
        public int GetInstanceID() { return m_InstanceID; }

        public extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern HideFlags hideFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public override string ToString() { return ToString(this); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string ToString(Object obj);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetOffsetOfInstanceIDInCPlusPlusObject();
    }

    public sealed partial class GameObject
    {
        public GameObject() { Internal_CreateGameObject(this, null); }
        public GameObject(string name) { Internal_CreateGameObject(this, name); }
        // Made with the components of the types, added in order.
        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (Type type in components)
                AddComponent(type);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateGameObject(GameObject self, string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject CreatePrimitive(PrimitiveType type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject FindGameObjectWithTag(string tag);
        public static GameObject FindWithTag(string tag) { return FindGameObjectWithTag(tag); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject[] FindGameObjectsWithTag(string tag);

        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int layer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActive(bool value);
        public extern bool active { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool activeSelf { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool activeInHierarchy { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActiveRecursively(bool state);
        public extern bool isStatic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal extern bool isStaticBatchable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

namespace SorviEngine
{
    public partial class Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindSceneObjectsOfType(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void EnsureRunningOnMainThread();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyObject(Object obj, float t);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object Internal_CloneSingleWithParent(Object data, Transform parent, bool worldPositionStays);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 pos, ref Quaternion rot);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object INTERNAL_CALL_Internal_InstantiateSingleWithParent(Object data, Transform parent, ref Vector3 pos, ref Quaternion rot);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool DoesObjectWithInstanceIDExist(int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        public static Object Instantiate(Object original, Transform parent, bool instantiateInWorldSpace) { return Internal_CloneSingleWithParent(original, parent, instantiateInWorldSpace); }
        public static Object Instantiate(Object original, Transform parent) { return Instantiate(original, parent, false); }
        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation) { return INTERNAL_CALL_Internal_InstantiateSingle(original, ref position, ref rotation); }
        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation, Transform parent)
        {
            return parent == null ? Instantiate(original, position, rotation)
                                  : INTERNAL_CALL_Internal_InstantiateSingleWithParent(original, parent, ref position, ref rotation);
        }
        // The same copies typed as their source; a call with an Object keeps
        // the non-generic forms above.
        public static T Instantiate<T>(T original, Vector3 position, Quaternion rotation) where T : Object
        {
            return (T)Instantiate((Object)original, position, rotation);
        }
        public static T Instantiate<T>(T original, Vector3 position, Quaternion rotation, Transform parent) where T : Object
        {
            return (T)Instantiate((Object)original, position, rotation, parent);
        }
        public static T Instantiate<T>(T original, Transform parent) where T : Object
        {
            return (T)Instantiate((Object)original, parent, false);
        }
        public static T Instantiate<T>(T original, Transform parent, bool instantiateInWorldSpace) where T : Object
        {
            return (T)Instantiate((Object)original, parent, instantiateInWorldSpace);
        }
    }

    public sealed partial class GameObject
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject Find(string name);
        public extern string tag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void GetComponentFastPath(Type type, IntPtr oneFurtherThanResultValue);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponentInChildren(Type type, bool includeInactive);
        public Component GetComponentInChildren(Type type) { return GetComponentInChildren(type, false); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponentInParent(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Array GetComponentsInternal(Type type, bool useSearchTypeAsArrayReturnType, bool recursive, bool includeInactive, bool reverse, object resultList);
        public Component[] GetComponents(Type type) { return (Component[])GetComponentsInternal(type, false, false, true, false, null); }
        public Component[] GetComponentsInChildren(Type type, bool includeInactive) { return (Component[])GetComponentsInternal(type, false, true, includeInactive, false, null); }
        public Component[] GetComponentsInParent(Type type, bool includeInactive) { return (Component[])GetComponentsInternal(type, false, true, includeInactive, true, null); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern Component AddComponentInternal(string className);
        public SceneManagement.Scene scene { get { SceneManagement.Scene s; INTERNAL_get_scene(out s); return s; } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_scene(out SceneManagement.Scene scene);
    }

    public partial class Component
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void GetComponentFastPath(Type type, IntPtr oneFurtherThanResultValue);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetComponentsForListInternal(Type searchType, object resultList);
        public void GetComponents(Type type, System.Collections.Generic.List<Component> results) { GetComponentsForListInternal(type, results); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);
    }

    public partial class Behaviour
    {
        public extern bool isActiveAndEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

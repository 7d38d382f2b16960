// The script-facing side of script behaviours: coroutines, delayed calls,
// messages by name, component lookup and enabled state.
using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1,
    }

    public sealed partial class GameObject : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, SendMessageOptions options);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, SendMessageOptions options);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object parameter, SendMessageOptions options);
        public void SendMessage(string methodName) { SendMessage(methodName, null, SendMessageOptions.RequireReceiver); }
        public void SendMessage(string methodName, object value) { SendMessage(methodName, value, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName) { BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver); }
        public void SendMessageUpwards(string methodName) { SendMessageUpwards(methodName, null, SendMessageOptions.RequireReceiver); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern Component GetComponentByName(string type);
        public Component GetComponent(string type) { return GetComponentByName(type); }
        public T GetComponent<T>() where T : class { return GetComponent(typeof(T)) as T; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern Component Internal_AddComponentWithType(Type componentType);
        public Component AddComponent(Type componentType) { return Internal_AddComponentWithType(componentType); }
        public T AddComponent<T>() where T : Component { return AddComponent(typeof(T)) as T; }
    }

    public partial class Transform : Component {}

    public partial class Component
    {
        public extern GameObject gameObject
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, SendMessageOptions options);
        public void SendMessage(string methodName) { gameObject.SendMessage(methodName); }
        public void SendMessage(string methodName, object value) { gameObject.SendMessage(methodName, value); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, SendMessageOptions options);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object parameter, SendMessageOptions options);
        public Component GetComponent(Type type) { return gameObject.GetComponent(type); }
        public T GetComponent<T>() where T : class { return gameObject.GetComponent<T>(); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(string type);
    }

    public partial class Behaviour
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    public partial class MonoBehaviour
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MonoBehaviour();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Invoke(string methodName, float time);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InvokeRepeating(string methodName, float time, float repeatRate);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CancelInvoke(string methodName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_CancelInvokeAll();
        public void CancelInvoke() { Internal_CancelInvokeAll(); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsInvoking(string methodName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_IsInvokingAll();
        public bool IsInvoking() { return Internal_IsInvokingAll(); }

        public Coroutine StartCoroutine(IEnumerator routine) { return StartCoroutine_Auto_Internal(routine); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Coroutine StartCoroutine_Auto_Internal(IEnumerator routine);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Coroutine StartCoroutine(string methodName, object value);
        public Coroutine StartCoroutine(string methodName) { return StartCoroutine(methodName, null); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopCoroutine(string methodName);
        public void StopCoroutine(IEnumerator routine) { StopCoroutineViaEnumerator_Auto(routine); }
        public void StopCoroutine(Coroutine routine) { StopCoroutine_Auto(routine); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void StopCoroutineViaEnumerator_Auto(IEnumerator routine);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void StopCoroutine_Auto(Coroutine routine);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAllCoroutines();

        public extern bool useGUILayout
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}

namespace SorviEngine
{
    public partial class Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);
        public static void Destroy(Object obj) { Destroy(obj, 0.0f); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);
        public static void DestroyImmediate(Object obj) { DestroyImmediate(obj, false); }
        public static Object Instantiate(Object original) { return Internal_CloneSingle(original); }
        public static T Instantiate<T>(T original) where T : Object { return (T)Internal_CloneSingle(original); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object Internal_CloneSingle(Object data);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);
        public static T[] FindObjectsOfType<T>() where T : Object { return (T[])FindObjectsOfType(typeof(T)); }
        // The first live scene object of the type, or null.
        public static Object FindObjectOfType(Type type)
        {
            Object[] found = FindObjectsOfType(type);
            return found != null && found.Length > 0 ? found[0] : null;
        }
        public static T FindObjectOfType<T>() where T : Object { return (T)FindObjectOfType(typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfTypeIncludingAssets(Type type);
    }

    public partial class ScriptableObject
    {
        public ScriptableObject() { Internal_CreateScriptableObject(this); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateScriptableObject(ScriptableObject self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ScriptableObject CreateInstance(string className);
        public static ScriptableObject CreateInstance(Type type) { return CreateInstanceFromType(type, true); }
        public static T CreateInstance<T>() where T : ScriptableObject { return (T)CreateInstance(typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern ScriptableObject CreateInstanceFromType(Type type, bool initialize);
        public void SetDirty() { INTERNAL_CALL_SetDirty(this); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetDirty(ScriptableObject self);
    }

    public sealed partial class Resources
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object Load(string path, Type systemTypeInstance);
        public static Object Load(string path) { return Load(path, typeof(Object)); }
        public static T Load<T>(string path) where T : Object { return (T)Load(path, typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] LoadAll(string path, Type systemTypeInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ResourceRequest LoadAsync(string path, Type type);
        public static ResourceRequest LoadAsync(string path) { return LoadAsync(path, typeof(Object)); }
        public static ResourceRequest LoadAsync<T>(string path) where T : Object { return LoadAsync(path, typeof(T)); }
        public static Object[] LoadAll(string path) { return LoadAll(path, typeof(Object)); }
        public static T[] LoadAll<T>(string path) where T : Object
        {
            Object[] found = LoadAll(path, typeof(T));
            T[] typed = new T[found.Length];
            for (int i = 0; i < found.Length; ++i)
                typed[i] = (T)found[i];
            return typed;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object GetBuiltinResource(Type type, string path);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation UnloadUnusedAssets();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfTypeAll(Type type);
        public static T[] FindObjectsOfTypeAll<T>() where T : Object { return (T[])FindObjectsOfTypeAll(typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnloadAsset(Object assetToUnload);
    }
}

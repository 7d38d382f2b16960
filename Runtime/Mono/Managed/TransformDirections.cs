// What scripts build on the transform, component and debug bindings: a
// transform's axes, Euler angles, moving and turning; typed component
// lookup in the children and the parents; messages with a value to the children; and the
// debug lines, which a player has nowhere to draw.
using System;
using System.Collections;

namespace SorviEngine
{
    // foreach (Transform child in transform) walks the children in order.
    public partial class Transform : IEnumerable
    {
        public IEnumerator GetEnumerator() { return new ChildEnumerator(this); }

        // Reads the child at each step, as GetChild does: a child added or
        // removed during the walk shifts it.
        sealed class ChildEnumerator : IEnumerator
        {
            readonly Transform m_Parent;
            int m_Index = -1;

            internal ChildEnumerator(Transform parent) { m_Parent = parent; }
            public object Current { get { return m_Parent.GetChild(m_Index); } }
            public bool MoveNext() { return ++m_Index < m_Parent.childCount; }
            public void Reset() { m_Index = -1; }
        }

        // The object's blue (z), red (x) and green (y) axes in world space.
        public Vector3 forward { get { return rotation * Vector3.forward; } set { rotation = Quaternion.LookRotation(value); } }
        public Vector3 right { get { return rotation * Vector3.right; } set { rotation = Quaternion.FromToRotation(Vector3.right, value); } }
        public Vector3 up { get { return rotation * Vector3.up; } set { rotation = Quaternion.FromToRotation(Vector3.up, value); } }
        // The world rotation as Euler angles in degrees.
        public Vector3 eulerAngles { get { return rotation.eulerAngles; } set { rotation = Quaternion.Euler(value); } }

        // Moves by the translation along the object's own axes (Self) or the world's.
        public void Translate(Vector3 translation, Space relativeTo)
        {
            position = relativeTo == Space.World ? position + translation : position + TransformDirection(translation);
        }
        public void Translate(Vector3 translation) { Translate(translation, Space.Self); }
        public void Translate(float x, float y, float z, Space relativeTo) { Translate(new Vector3(x, y, z), relativeTo); }
        public void Translate(float x, float y, float z) { Translate(new Vector3(x, y, z), Space.Self); }
        // Moves along the axes of relativeTo, or the world's when it is null.
        public void Translate(Vector3 translation, Transform relativeTo)
        {
            position = relativeTo != null ? position + relativeTo.TransformDirection(translation) : position + translation;
        }

        // Turns by Euler angles in degrees (z, then x, then y) about the object's own axes or the world's.
        public void Rotate(Vector3 eulers, Space relativeTo)
        {
            Quaternion turn = Quaternion.Euler(eulers);
            if (relativeTo == Space.Self)
                localRotation = localRotation * turn;
            else
                rotation = rotation * (Quaternion.Inverse(rotation) * turn * rotation);
        }
        public void Rotate(Vector3 eulers) { Rotate(eulers, Space.Self); }
        public void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo) { Rotate(new Vector3(xAngle, yAngle, zAngle), relativeTo); }
        public void Rotate(float xAngle, float yAngle, float zAngle) { Rotate(new Vector3(xAngle, yAngle, zAngle), Space.Self); }

        public void LookAt(Transform target, Vector3 worldUp)
        {
            if (target != null)
                LookAt(target.position, worldUp);
        }

        // Turns by the angle (degrees) about the world axis through the point:
        // the position swings round the point and the rotation turns with it.
        public void RotateAround(Vector3 point, Vector3 axis, float angle)
        {
            position = point + Quaternion.AngleAxis(angle, axis) * (position - point);
            INTERNAL_CALL_RotateAroundInternal(this, ref axis, angle * kRadiansPerDegree);
        }
    }

    public sealed partial class GameObject
    {
        public T GetComponentInChildren<T>() where T : class { return GetComponentInChildren(typeof(T), false) as T; }
        public T GetComponentInChildren<T>(bool includeInactive) where T : class { return GetComponentInChildren(typeof(T), includeInactive) as T; }
        public T[] GetComponentsInChildren<T>() where T : class { return GetComponentsInChildren<T>(false); }
        public T[] GetComponentsInChildren<T>(bool includeInactive) where T : class
        {
            return Component.Typed<T>(GetComponentsInChildren(typeof(T), includeInactive));
        }
        public Component[] GetComponentsInChildren(Type type) { return GetComponentsInChildren(type, false); }
        public T[] GetComponents<T>() where T : class { return Component.Typed<T>(GetComponents(typeof(T))); }
        public T GetComponentInParent<T>() where T : class { return GetComponentInParent(typeof(T)) as T; }
        public void BroadcastMessage(string methodName, object parameter) { BroadcastMessage(methodName, parameter, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName, SendMessageOptions options) { BroadcastMessage(methodName, null, options); }
        public void SendMessageUpwards(string methodName, object value) { SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver); }
    }

    public partial class Component
    {
        // The game object's tag.
        public string tag { get { return gameObject.tag; } set { gameObject.tag = value; } }
        public void SendMessageUpwards(string methodName) { SendMessageUpwards(methodName, null, SendMessageOptions.RequireReceiver); }
        public void SendMessageUpwards(string methodName, object value) { SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver); }
        public Component GetComponentInChildren(Type type, bool includeInactive) { return gameObject.GetComponentInChildren(type, includeInactive); }
        public Component GetComponentInChildren(Type type) { return gameObject.GetComponentInChildren(type, false); }
        public T GetComponentInChildren<T>() where T : class { return gameObject.GetComponentInChildren<T>(false); }
        public T GetComponentInChildren<T>(bool includeInactive) where T : class { return gameObject.GetComponentInChildren<T>(includeInactive); }
        public Component[] GetComponentsInChildren(Type type, bool includeInactive) { return gameObject.GetComponentsInChildren(type, includeInactive); }
        public Component[] GetComponentsInChildren(Type type) { return gameObject.GetComponentsInChildren(type, false); }
        public T[] GetComponentsInChildren<T>() where T : class { return gameObject.GetComponentsInChildren<T>(false); }
        public T[] GetComponentsInChildren<T>(bool includeInactive) where T : class { return gameObject.GetComponentsInChildren<T>(includeInactive); }
        public Component GetComponentInParent(Type type) { return gameObject.GetComponentInParent(type); }
        public T GetComponentInParent<T>() where T : class { return gameObject.GetComponentInParent<T>(); }
        public Component[] GetComponents(Type type) { return gameObject.GetComponents(type); }
        public T[] GetComponents<T>() where T : class { return gameObject.GetComponents<T>(); }
        public void BroadcastMessage(string methodName) { BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName, object parameter) { BroadcastMessage(methodName, parameter, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName, SendMessageOptions options) { BroadcastMessage(methodName, null, options); }

        internal static T[] Typed<T>(Component[] found) where T : class
        {
            if (found == null)
                return new T[0];
            T[] typed = new T[found.Length];
            for (int i = 0; i < found.Length; ++i)
                typed[i] = found[i] as T;
            return typed;
        }
    }

    public static partial class Debug
    {
        // Log with the text string.Format makes of the format and the values.
        public static void LogFormat(string format, params object[] args) { Log(string.Format(format, args)); }
        public static void LogFormat(Object context, string format, params object[] args) { Log(string.Format(format, args), context); }
        public static void DrawLine(Vector3 start, Vector3 end) { DrawLine(start, end, Color.white, 0f, true); }
        public static void DrawLine(Vector3 start, Vector3 end, Color color) { DrawLine(start, end, color, 0f, true); }
        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration) { DrawLine(start, end, color, duration, true); }
        public static void DrawRay(Vector3 start, Vector3 dir) { DrawLine(start, start + dir, Color.white, 0f, true); }
        public static void DrawRay(Vector3 start, Vector3 dir, Color color) { DrawLine(start, start + dir, color, 0f, true); }
        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration) { DrawLine(start, start + dir, color, duration, true); }
        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest) { DrawLine(start, start + dir, color, duration, depthTest); }
    }
}

// The scene hierarchy for scripts: poses in local and world space, space
// conversions, parenting, sibling order and the hierarchy's storage.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum Space
    {
        World = 0,
        Self = 1,
    }

    public partial class Transform
    {
        // The order of the script API's Euler angles (z, then x, then y).
        const int kEulerOrder = 4;
        const float kRadiansPerDegree = (float)(Math.PI / 180.0);

        public Vector3 position { get { Vector3 v; INTERNAL_get_position(out v); return v; } set { INTERNAL_set_position(ref value); } }
        public Vector3 localPosition { get { Vector3 v; INTERNAL_get_localPosition(out v); return v; } set { INTERNAL_set_localPosition(ref value); } }
        public Quaternion rotation { get { Quaternion v; INTERNAL_get_rotation(out v); return v; } set { INTERNAL_set_rotation(ref value); } }
        public Quaternion localRotation { get { Quaternion v; INTERNAL_get_localRotation(out v); return v; } set { INTERNAL_set_localRotation(ref value); } }
        public Vector3 localScale { get { Vector3 v; INTERNAL_get_localScale(out v); return v; } set { INTERNAL_set_localScale(ref value); } }
        public Vector3 lossyScale { get { Vector3 v; INTERNAL_get_lossyScale(out v); return v; } }
        public Vector3 localEulerAngles
        {
            get { Vector3 v; INTERNAL_CALL_GetLocalEulerAngles(this, kEulerOrder, out v); return v; }
            set { INTERNAL_CALL_SetLocalEulerAngles(this, ref value, kEulerOrder); }
        }
        public Matrix4x4 worldToLocalMatrix { get { Matrix4x4 m; INTERNAL_get_worldToLocalMatrix(out m); return m; } }
        public Matrix4x4 localToWorldMatrix { get { Matrix4x4 m; INTERNAL_get_localToWorldMatrix(out m); return m; } }
        public Transform parent { get { return parentInternal; } set { parentInternal = value; } }
        public extern int childCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public void SetPositionAndRotation(Vector3 position, Quaternion rotation) { INTERNAL_CALL_SetPositionAndRotation(this, ref position, ref rotation); }
        public Vector3 TransformDirection(Vector3 direction) { Vector3 r; INTERNAL_CALL_TransformDirection(this, ref direction, out r); return r; }
        public Vector3 InverseTransformDirection(Vector3 direction) { Vector3 r; INTERNAL_CALL_InverseTransformDirection(this, ref direction, out r); return r; }
        public Vector3 TransformVector(Vector3 vector) { Vector3 r; INTERNAL_CALL_TransformVector(this, ref vector, out r); return r; }
        public Vector3 InverseTransformVector(Vector3 vector) { Vector3 r; INTERNAL_CALL_InverseTransformVector(this, ref vector, out r); return r; }
        public Vector3 TransformPoint(Vector3 position) { Vector3 r; INTERNAL_CALL_TransformPoint(this, ref position, out r); return r; }
        public Vector3 InverseTransformPoint(Vector3 position) { Vector3 r; INTERNAL_CALL_InverseTransformPoint(this, ref position, out r); return r; }
        public void LookAt(Vector3 worldPosition, Vector3 worldUp) { INTERNAL_CALL_LookAt(this, ref worldPosition, ref worldUp); }
        public void LookAt(Vector3 worldPosition) { LookAt(worldPosition, new Vector3(0, 1, 0)); }
        public void LookAt(Transform target) { if (target != null) LookAt(target.position); }

        // Turns by the angles (degrees) about the axis, in local space or in world space.
        public void Rotate(Vector3 axis, float angle, Space relativeTo)
        {
            if (relativeTo == Space.Self)
                INTERNAL_CALL_RotateAroundLocal(this, ref axis, angle * kRadiansPerDegree);
            else
                INTERNAL_CALL_RotateAround(this, ref axis, angle * kRadiansPerDegree);
        }
        public void Rotate(Vector3 axis, float angle) { Rotate(axis, angle, Space.Self); }

        public void SetParent(Transform parent) { SetParent(parent, true); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetParent(Transform parent, bool worldPositionStays);
        public extern Transform root { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DetachChildren();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetChildCount();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Transform GetChild(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Transform Find(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsChildOf(Transform parent);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetSiblingIndex();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetSiblingIndex(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetAsFirstSibling();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetAsLastSibling();
        public extern bool hasChanged { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int hierarchyCapacity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int hierarchyCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        internal extern Transform parentInternal { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_position(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_position(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localPosition(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_rotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localRotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localScale(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_lossyScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetLocalEulerAngles(Transform self, int order, out Vector3 angles);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetLocalEulerAngles(Transform self, ref Vector3 angles, int order);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetPositionAndRotation(Transform self, ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_TransformDirection(Transform self, ref Vector3 direction, out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InverseTransformDirection(Transform self, ref Vector3 direction, out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_TransformVector(Transform self, ref Vector3 vector, out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InverseTransformVector(Transform self, ref Vector3 vector, out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_TransformPoint(Transform self, ref Vector3 position, out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InverseTransformPoint(Transform self, ref Vector3 position, out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_LookAt(Transform self, ref Vector3 worldPosition, ref Vector3 worldUp);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_RotateAround(Transform self, ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_RotateAroundInternal(Transform self, ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_RotateAroundLocal(Transform self, ref Vector3 axis, float angle);
    }

}

namespace SorviEngine
{
    public partial class RectTransform
    {
        public Rect rect { get { Rect r; INTERNAL_get_rect(out r); return r; } }
        public Vector2 anchorMin { get { Vector2 v; INTERNAL_get_anchorMin(out v); return v; } set { INTERNAL_set_anchorMin(ref value); } }
        public Vector2 anchorMax { get { Vector2 v; INTERNAL_get_anchorMax(out v); return v; } set { INTERNAL_set_anchorMax(ref value); } }
        public Vector2 anchoredPosition { get { Vector2 v; INTERNAL_get_anchoredPosition(out v); return v; } set { INTERNAL_set_anchoredPosition(ref value); } }
        public Vector2 sizeDelta { get { Vector2 v; INTERNAL_get_sizeDelta(out v); return v; } set { INTERNAL_set_sizeDelta(ref value); } }
        public Vector2 pivot { get { Vector2 v; INTERNAL_get_pivot(out v); return v; } set { INTERNAL_set_pivot(ref value); } }
        internal extern Object drivenByObject { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal extern int drivenProperties { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_anchorMin(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_anchorMin(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_anchorMax(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_anchorMax(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_anchoredPosition(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_anchoredPosition(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_sizeDelta(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_sizeDelta(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_pivot(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_pivot(ref Vector2 value);
    }

    public partial struct DrivenRectTransformTracker
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool CanRecordModifications();
    }
}

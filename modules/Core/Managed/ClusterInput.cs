// The named inputs a cluster shares: read by name on every node, and the
// custom ones set by scripts. Outside a cluster every read gives its default.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed class ClusterInput
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetAxis(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetButton(string name);
        public static Vector3 GetTrackerPosition(string name) { Vector3 value; INTERNAL_CALL_GetTrackerPosition(name, out value); return value; }
        public static Quaternion GetTrackerRotation(string name) { Quaternion value; INTERNAL_CALL_GetTrackerRotation(name, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetAxis(string name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetButton(string name, bool value);
        public static void SetTrackerPosition(string name, Vector3 value) { INTERNAL_CALL_SetTrackerPosition(name, ref value); }
        public static void SetTrackerRotation(string name, Quaternion value) { INTERNAL_CALL_SetTrackerRotation(name, ref value); }
        // type: 0 button, 1 axis, 2 tracker, 3 custom.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool AddInput(string name, string deviceName, string serverUrl, int index, int type);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool EditInput(string name, string deviceName, string serverUrl, int index, int type);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CheckConnectionToServer(string name);

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetTrackerPosition(string name, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetTrackerRotation(string name, out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTrackerPosition(string name, ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTrackerRotation(string name, ref Quaternion value);
    }
}

// The script side of VR: the loaded device's settings, the device itself, its
// frame statistics and the tracked nodes.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine.VR
{
    public enum VRNode { LeftEye = 0, RightEye = 1, CenterEye = 2, Head = 3, LeftHand = 4, RightHand = 5 }

    public static class VRSettings
    {
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool isDeviceActive { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool showDeviceView { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float renderScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int eyeTextureWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int eyeTextureHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static float renderViewportScale { get { return renderViewportScaleInternal; } set { renderViewportScaleInternal = value; } }
        internal static extern float renderViewportScaleInternal { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern string loadedDeviceName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string[] supportedDevices { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static void LoadDeviceByName(string deviceName) { LoadDeviceByName(new string[] { deviceName }); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadDeviceByName(string[] prioritizedDeviceNameList);
    }

    public static class VRDevice
    {
        public static extern bool isPresent { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string family { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string model { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float refreshRate { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static IntPtr GetNativePtr() { IntPtr value; INTERNAL_CALL_GetNativePtr(out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetNativePtr(out IntPtr value);
    }

    public static class VRStats
    {
        public static extern float gpuTimeLastFrame { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public static class InputTracking
    {
        public static Vector3 GetLocalPosition(VRNode node) { Vector3 value; INTERNAL_CALL_GetLocalPosition(node, out value); return value; }
        public static Quaternion GetLocalRotation(VRNode node) { Quaternion value; INTERNAL_CALL_GetLocalRotation(node, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetLocalPosition(VRNode node, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetLocalRotation(VRNode node, out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Recenter();
        public static extern bool disablePositionalTracking { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}

namespace SorviEngine.Internal.VR
{
    // Controls of a simulated device for test harnesses; the player accepts
    // and ignores them.
    public static class VRTestMock
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Reset();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AddTrackedDevice(int deviceType);
        public static void UpdateTrackedDevice(int deviceType, Vector3 position, Quaternion rotation) { INTERNAL_CALL_UpdateTrackedDevice(deviceType, ref position, ref rotation); }
        public static void UpdateLeftEye(Vector3 position, Quaternion rotation) { INTERNAL_CALL_UpdateLeftEye(ref position, ref rotation); }
        public static void UpdateRightEye(Vector3 position, Quaternion rotation) { INTERNAL_CALL_UpdateRightEye(ref position, ref rotation); }
        public static void UpdateLeftHand(Vector3 position, Quaternion rotation) { INTERNAL_CALL_UpdateLeftHand(ref position, ref rotation); }
        public static void UpdateRightHand(Vector3 position, Quaternion rotation) { INTERNAL_CALL_UpdateRightHand(ref position, ref rotation); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_UpdateTrackedDevice(int deviceType, ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_UpdateLeftEye(ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_UpdateRightEye(ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_UpdateLeftHand(ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_UpdateRightHand(ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AddController(string controllerName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UpdateControllerAxis(string controllerName, int axis, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UpdateControllerButton(string controllerName, int button, bool pressed);
    }
}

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
        public static extern float renderViewportScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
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
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern IntPtr GetNativePtr();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Recenter();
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
        public static extern bool disablePositionalTracking { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}

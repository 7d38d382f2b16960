// Cases of the VR bindings: each answers "" when every check holds, else the
// first failed check.
using System;
using SorviEngine;
using SorviEngine.VR;

namespace GameCode
{
    public static class VRBindingCases
    {
        static string Check(bool ok, string what) { return ok ? "" : what; }

        // Without an installed device every query answers a neutral value and
        // the setters change nothing.
        public static string WithoutDevice()
        {
            VRSettings.enabled = true;
            VRSettings.renderScale = 2f;
            InputTracking.disablePositionalTracking = true;
            InputTracking.Recenter();
            Vector3 position = InputTracking.GetLocalPosition(VRNode.LeftEye);
            Quaternion rotation = InputTracking.GetLocalRotation(VRNode.Head);
            string[,] texts = { { VRSettings.loadedDeviceName, "loadedDeviceName" }, { VRDevice.family, "family" }, { VRDevice.model, "model" } };
            for (int i = 0; i < texts.GetLength(0); ++i)
                if (texts[i, 0] != "")
                    return texts[i, 1] + " " + texts[i, 0];
            bool[] flags = { VRSettings.enabled, VRSettings.isDeviceActive, VRSettings.showDeviceView, VRDevice.isPresent, InputTracking.disablePositionalTracking };
            for (int i = 0; i < flags.Length; ++i)
                if (flags[i])
                    return "flag " + i;
            return Check(VRSettings.renderScale == 0f && VRSettings.renderViewportScale == 0f, "scales")
                 + Check(VRSettings.eyeTextureWidth == 0 && VRSettings.eyeTextureHeight == 0, "eye texture size")
                 + Check(VRDevice.refreshRate == 0f && VRStats.gpuTimeLastFrame == 0f && VRDevice.GetNativePtr() == IntPtr.Zero, "info")
                 + Check(position.x == 0f && position.y == 0f && position.z == 0f, "position")
                 + Check(rotation.x == 0f && rotation.y == 0f && rotation.z == 0f && rotation.w == 1f, "rotation");
        }

        // The test's device "Tracked": its names, its nodes (left eye at
        // x = -0.04, right at 0.04), its info while active and the settings'
        // round trips.
        public static string WithTrackedDevice()
        {
            if (VRSettings.loadedDeviceName != "Tracked" || VRDevice.family != "Tracked")
                return "names " + VRSettings.loadedDeviceName + " " + VRDevice.family;
            if (VRDevice.model != "Tracked HMD")
                return "model " + VRDevice.model;
            string[] supported = VRSettings.supportedDevices;
            if (supported.Length != 1 || supported[0] != "Tracked")
                return "supportedDevices " + string.Join(",", supported);
            float[,] nodes = { { (float)VRNode.LeftEye, -0.04f }, { (float)VRNode.RightEye, 0.04f }, { (float)VRNode.CenterEye, 0f }, { (float)VRNode.Head, 0f } };
            for (int i = 0; i < nodes.GetLength(0); ++i)
            {
                Vector3 p = InputTracking.GetLocalPosition((VRNode)(int)nodes[i, 0]);
                if (Math.Abs(p.x - nodes[i, 1]) > 1e-6f || p.y != 0f || p.z != 0f)
                    return "node " + nodes[i, 0] + " at " + p.x;
            }
            Vector3 hand = InputTracking.GetLocalPosition(VRNode.LeftHand);
            if (hand.x != 0f || InputTracking.GetLocalRotation((VRNode)9).w != 1f)
                return "unreported node";
            InputTracking.disablePositionalTracking = true;
            if (!InputTracking.disablePositionalTracking)
                return "disablePositionalTracking";
            InputTracking.disablePositionalTracking = false;
            // The viewport scale is clamped to 0..1.
            float[,] scales = { { 1.5f, 1f }, { -0.2f, 0f }, { 0.5f, 0.5f } };
            for (int i = 0; i < scales.GetLength(0); ++i)
            {
                VRSettings.renderViewportScale = scales[i, 0];
                if (VRSettings.renderViewportScale != scales[i, 1])
                    return "renderViewportScale " + scales[i, 0] + " gave " + VRSettings.renderViewportScale;
            }
            Vector3 center = InputTracking.GetLocalPosition(VRNode.CenterEye), head = InputTracking.GetLocalPosition(VRNode.Head);
            if (center.x != head.x || center.y != head.y || center.z != head.z)
                return "head is not the centre eye";
            // Initialised enabled, the output waits for the next enable.
            VRSettings.enabled = false;
            if (VRSettings.enabled || VRSettings.isDeviceActive || VRDevice.refreshRate != 0f || VRDevice.GetNativePtr() != IntPtr.Zero)
                return "info before output";
            VRSettings.enabled = true;
            if (!VRSettings.enabled || !VRSettings.isDeviceActive || !VRDevice.isPresent)
                return "enabled";
            if (VRDevice.refreshRate != 90f || VRStats.gpuTimeLastFrame != 0.25f || VRDevice.GetNativePtr() != new IntPtr(0x1234))
                return "info while active";
            InputTracking.Recenter();
            VRSettings.showDeviceView = false;
            if (VRSettings.showDeviceView)
                return "showDeviceView";
            VRSettings.enabled = false;
            return Check(!VRSettings.isDeviceActive && VRDevice.refreshRate == 0f, "disabled");
        }

        // The harness's device controls are accepted and change nothing.
        public static string TestMocks()
        {
            float scale = VRSettings.renderScale;
            bool enabled = VRSettings.enabled;
            Vector3 before = InputTracking.GetLocalPosition(VRNode.LeftEye);
            SorviEngine.Internal.VR.VRTestMock.Reset();
            SorviEngine.Internal.VR.VRTestMock.AddTrackedDevice(1);
            SorviEngine.Internal.VR.VRTestMock.UpdateTrackedDevice(1, new Vector3(1f, 2f, 3f), new Quaternion(0f, 0f, 0f, 1f));
            SorviEngine.Internal.VR.VRTestMock.UpdateLeftEye(new Vector3(5f, 0f, 0f), new Quaternion(0f, 0f, 0f, 1f));
            SorviEngine.Internal.VR.VRTestMock.UpdateRightEye(new Vector3(5f, 0f, 0f), new Quaternion(0f, 0f, 0f, 1f));
            SorviEngine.Internal.VR.VRTestMock.UpdateLeftHand(new Vector3(5f, 0f, 0f), new Quaternion(0f, 0f, 0f, 1f));
            SorviEngine.Internal.VR.VRTestMock.UpdateRightHand(new Vector3(5f, 0f, 0f), new Quaternion(0f, 0f, 0f, 1f));
            SorviEngine.Internal.VR.VRTestMock.AddController("pad");
            SorviEngine.Internal.VR.VRTestMock.UpdateControllerAxis("pad", 0, 1f);
            SorviEngine.Internal.VR.VRTestMock.UpdateControllerButton("pad", 0, true);
            Vector3 after = InputTracking.GetLocalPosition(VRNode.LeftEye);
            return Check(VRSettings.renderScale == scale && VRSettings.enabled == enabled && before.x == after.x, "mock changed state");
        }

        // A script load request names the devices to try next frame.
        public static string LoadRequest()
        {
            VRSettings.LoadDeviceByName("Tracked");
            return "";
        }
    }
}

// A script of the experimental input path: it subscribes to the engine's
// notifications and writes what it received into a log the tests read.
using System;
using System.Runtime.InteropServices;
using SorviEngineInternal.Input;

namespace GameCode
{
    public static class InputProbe
    {
        static string log = "";
        static bool subscribed;

        public static void Subscribe()
        {
            if (subscribed)
                return;
            subscribed = true;
            NativeInputSystem.onUpdate += type => log += "update " + (int)type + ";";
            NativeInputSystem.onEvents += OnEvents;
            NativeInputSystem.onDeviceDiscovered +=
                device => log += "device " + device.deviceId + " " + device.name + " " + device.descriptor + ";";
        }

        // Each record as type:size:first payload byte (or - without payload).
        static void OnEvents(int eventCount, IntPtr eventData)
        {
            log += "events " + eventCount + (eventData == IntPtr.Zero ? " null" : "");
            int offset = 0;
            for (int i = 0; i < eventCount; ++i)
            {
                int type = Marshal.ReadInt32(eventData, offset);
                int size = Marshal.ReadInt32(eventData, offset + 4);
                string payload = size > 8 ? Marshal.ReadByte(eventData, offset + 8).ToString() : "-";
                log += " " + type + ":" + size + ":" + payload;
                offset += size;
            }
            log += ";";
        }

        public static string TakeLog()
        {
            string taken = log;
            log = "";
            return taken;
        }

        public static bool Enabled() { return NativeInputSystem.enabled; }

        // Sends a record of the given size from a buffer of the given length;
        // "ok" or the exception's class.
        public static string Send(int size, int length)
        {
            byte[] buffer = length >= 0 ? new byte[length] : null;
            if (length >= 8)
            {
                BitConverter.GetBytes(5).CopyTo(buffer, 0);
                BitConverter.GetBytes(size).CopyTo(buffer, 4);
            }
            if (length > 8)
                buffer[8] = 42;
            try
            {
                NativeInputSystem.SendInput(buffer);
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().FullName;
            }
        }

        public static string ControlConfiguration(int deviceId, int request)
        {
            return NativeInputSystem.GetControlConfiguration(deviceId, request) ?? "null";
        }

        public static string DeviceConfiguration(int deviceId)
        {
            return NativeInputSystem.GetDeviceConfiguration(deviceId) ?? "null";
        }

        public static string SetPollingFrequency(float frequency)
        {
            try
            {
                NativeInputSystem.SetPollingFrequency(frequency);
                return "ok";
            }
            catch (ArgumentException e)
            {
                return e.GetType().FullName;
            }
        }
    }
}

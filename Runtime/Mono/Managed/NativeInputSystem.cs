// The managed end of the experimental input path: the engine hands over the
// queued event records and the discovered devices at fixed points of the
// player loop; scripts subscribe to the events below and interpret them.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngineInternal.Input
{
    // Where in the player loop a notification comes from.
    public enum NativeInputUpdateType
    {
        EndFixed = 0,
        BeginFixed = 1,
        BeginFrame = 2,
        EndFrame = 3,
    }

    // A device as the engine announces it once: its id, name and JSON
    // descriptor (empty when the device has none).
    public struct NativeInputDeviceInfo
    {
        public int deviceId;
        public string name;
        public string descriptor;
    }

    public delegate void NativeUpdateCallback(NativeInputUpdateType updateType);
    // The records of one flush laid end to end (each starts with its type and
    // its size in bytes); eventData is null when eventCount is 0 and is valid
    // only during the call.
    public delegate void NativeEventCallback(int eventCount, IntPtr eventData);
    public delegate void NativeDeviceDiscoveredCallback(NativeInputDeviceInfo deviceInfo);

    public static class NativeInputSystem
    {
        public static event NativeUpdateCallback onUpdate;
        public static event NativeEventCallback onEvents;
        public static event NativeDeviceDiscoveredCallback onDeviceDiscovered;

        // Called by the engine.
        static void NotifyUpdate(NativeInputUpdateType updateType)
        {
            NativeUpdateCallback callback = onUpdate;
            if (callback != null)
                callback(updateType);
        }

        static void NotifyEvents(int eventCount, IntPtr eventData)
        {
            NativeEventCallback callback = onEvents;
            if (callback != null)
                callback(eventCount, eventData);
        }

        static void NotifyDeviceDiscovered(NativeInputDeviceInfo deviceInfo)
        {
            NativeDeviceDiscoveredCallback callback = onDeviceDiscovered;
            if (callback != null)
                callback(deviceInfo);
        }

        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // The time that event times count from, on the engine's clock.
        public static extern double zeroEventTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Queues one record (its header's second word is its size in bytes,
        // at least 8 and at most the array's length); a wrong size raises an
        // ArgumentException.
        public static unsafe void SendInput(byte[] inputEvent)
        {
            if (inputEvent == null)
                throw new ArgumentNullException("inputEvent");
            fixed (byte* bytes = inputEvent)
                SendInput((IntPtr)bytes, inputEvent.Length);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SendInput(IntPtr inputEvent, int bufferLength);

        // Always null: devices describe themselves when they are announced.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetDeviceConfiguration(int deviceId);

        // The device's answer to a control request, or null when the device
        // has no handler or declines.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetControlConfiguration(int deviceId, int request);

        // How often per second the device reader polls.
        public static void SetPollingFrequency(float frequency)
        {
            if (!(frequency > 0.0f) || float.IsInfinity(frequency))
                throw new ArgumentException("The polling frequency must be a positive number of polls per second");
            SetPollingFrequencyInternal(frequency);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetPollingFrequencyInternal(float frequency);
    }
}

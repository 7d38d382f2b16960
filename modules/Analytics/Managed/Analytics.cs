// The online services as scripts reach them: the analytics session handler,
// custom events and the remote settings' values.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine.Analytics
{
    public enum AnalyticsResult { Ok = 0, NotInitialized = 1, AnalyticsDisabled = 2, TooManyItems = 3, SizeLimitReached = 4, TooManyRequests = 5, InvalidData = 6 }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class SorviAnalyticsHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        public SorviAnalyticsHandler() { InternalCreate(); }
        ~SorviAnalyticsHandler() { InternalDestroy(); }
        public void Dispose()
        {
            InternalDestroy();
            GC.SuppressFinalize(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalCreate();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnalyticsResult FlushEvents();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnalyticsResult SetUserId(string userId);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnalyticsResult SetUserGender(int gender);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnalyticsResult SetUserBirthYear(int birthYear);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnalyticsResult Transaction(string productId, double amount, string currency);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnalyticsResult InternalTransaction(string productId, double amount, string currency, string receiptPurchaseData, string signature, bool usingIAPService);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnalyticsResult SendCustomEventName(string customEventName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnalyticsResult SendCustomEvent(CustomEventData eventData);
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class CustomEventData : IDisposable
    {
        internal IntPtr m_Ptr;

        public CustomEventData(string name) { InternalCreate(name); }
        ~CustomEventData() { InternalDestroy(); }
        public void Dispose()
        {
            InternalDestroy();
            GC.SuppressFinalize(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalCreate(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddString(string key, string value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddBool(string key, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddChar(string key, char value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddByte(string key, byte value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddSByte(string key, sbyte value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddInt16(string key, short value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddUInt16(string key, ushort value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddInt32(string key, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddUInt32(string key, uint value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddInt64(string key, long value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddUInt64(string key, ulong value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool AddDouble(string key, double value);
    }
}

namespace SorviEngine
{
    // The typed values of the remote settings, by key.
    public static partial class RemoteSettings
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetInt(string key, int defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetFloat(string key, float defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetBool(string key, bool defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetString(string key, string defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HasKey(string key);
    }
}

namespace SorviEngine.CrashReportHandler
{
    // Whether the running session's crash reporting captures exceptions
    // (false without one).
    public static class CrashReportHandler
    {
        public static extern bool enableCaptureExceptions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}

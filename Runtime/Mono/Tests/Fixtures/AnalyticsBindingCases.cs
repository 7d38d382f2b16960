// Cases of the analytics bindings: each answers what it read, one line per
// check, for the test to compare.
using System;
using SorviEngine;
using SorviEngine.Analytics;

namespace GameCode
{
    public static class AnalyticsBindingCases
    {
        static string Message(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + " " + e.Message; }
        }

        public static SorviAnalyticsHandler NewHandler() { return new SorviAnalyticsHandler(); }

        // A handler without analytics behind it.
        public static string WithoutAnalytics(SorviAnalyticsHandler handler)
        {
            string o = (int)handler.FlushEvents() + " " + (int)handler.SetUserGender(2) + " " + (int)handler.SetUserBirthYear(1990)
                + " " + (int)handler.Transaction("sword", 1.0, "EUR") + " " + (int)handler.SendCustomEventName("e") + "\n";
            o += Message(() => handler.SetUserId(null)) + "\n";
            CustomEventData gone = new CustomEventData("gone");
            gone.Dispose();
            o += Message(() => handler.SendCustomEvent(gone)) + "\n";
            o += Message(() => gone.AddInt32("a", 1)) + "\n";
            return o;
        }

        public static string WithAnalytics(SorviAnalyticsHandler handler)
        {
            string o = "gender " + (int)handler.SetUserGender(2) + "\n";
            o += "currency " + (int)handler.Transaction("sword", 1.0, "") + "\n";
            o += Message(() => handler.Transaction("sword", 1.0, null)) + "\n";
            CustomEventData data = new CustomEventData("level");
            o += "twice " + data.AddInt32("score", 7) + " " + data.AddInt32("score", 9) + "\n";
            o += "kinds " + data.AddSByte("s", -1) + " " + data.AddByte("b", 255) + " " + data.AddString("t", "x") + "\n";
            o += "sent " + (int)handler.SendCustomEvent(data) + "\n";
            data.Dispose();
            return o;
        }

        // Without a crash report service the switch reads false and a write is dropped.
        public static string CrashCapture()
        {
            SorviEngine.CrashReportHandler.CrashReportHandler.enableCaptureExceptions = true;
            return SorviEngine.CrashReportHandler.CrashReportHandler.enableCaptureExceptions + "\n";
        }

        public static string Remote()
        {
            return RemoteSettings.GetInt("missing", 4) + " " + RemoteSettings.GetString("missing", null).Length + " "
                + RemoteSettings.HasKey("missing") + "\n";
        }
    }
}

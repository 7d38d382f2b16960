// The script of the analytics player run: one exception in its fifth frame;
// in the sixth it switches the crash capture off, and the exception of its
// seventh must not be reported. Then it keeps the player running for a few seconds (so the configuration
// and the event upload can happen) and quits.
using SorviEngine;
using SorviEngine.CrashReportHandler;

public class AnalyticsProbe : MonoBehaviour
{
    const float kRunSeconds = 4.0f;
    int m_Updates;
    bool m_Updated;

    void Start()
    {
        RemoteSettings.Updated += () => { if (!m_Updated) Debug.Log("AnalyticsProbe: remote settings updated"); m_Updated = true; };
    }

    void Update()
    {
        ++m_Updates;
        if (m_Updates == 5)
            throw new System.InvalidOperationException("AnalyticsProbe failure");
        if (m_Updates == 6)
        {
            bool before = CrashReportHandler.enableCaptureExceptions;
            CrashReportHandler.enableCaptureExceptions = false;
            Debug.Log("AnalyticsProbe: capture " + before + " " + CrashReportHandler.enableCaptureExceptions);
        }
        if (m_Updates == 7)
            throw new System.InvalidOperationException("AnalyticsProbe ignored");
        if (Time.realtimeSinceStartup > kRunSeconds)
            Application.Quit();
    }
}

// The script of the analytics player run: one exception in its fifth frame,
// then it keeps the player running for a few seconds (so the configuration
// and the event upload can happen) and quits.
using SorviEngine;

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
        if (++m_Updates == 5)
            throw new System.InvalidOperationException("AnalyticsProbe failure");
        if (Time.realtimeSinceStartup > kRunSeconds)
            Application.Quit();
    }
}

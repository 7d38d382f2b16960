// The script of the online services' player run: reports what the connect
// and ads settings tell scripts, then quits after a few frames.
using SorviEngine;
using SorviEngine.Connect;

public class OnlineProbe : MonoBehaviour
{
    const int kQuitAfterUpdates = 10;
    int m_Updates;

    void Start()
    {
        SorviAdsSettings.SetPlatformEnabled(RuntimePlatform.WindowsPlayer, false);
        Debug.Log("OnlineProbe: test mode " + SorviConnectSettings.testMode + " enabled " + SorviConnectSettings.enabled +
                  " ads on this platform " + SorviAdsSettings.IsPlatformEnabled(RuntimePlatform.WindowsPlayer) +
                  " initialize on start-up " + SorviAdsSettings.initializeOnStartup + " game id [" +
                  SorviAdsSettings.GetGameId(RuntimePlatform.WindowsPlayer) + "]");
    }

    void Update()
    {
        if (++m_Updates == kQuitAfterUpdates)
            Application.Quit();
    }
}

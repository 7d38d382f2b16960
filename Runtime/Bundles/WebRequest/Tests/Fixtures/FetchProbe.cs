// The script of the web request player run: fetches the page the test's
// server serves (its URL in SORVI_FETCH_URL) with a buffer handler and again
// through a script handler, logs what came back, then quits.
using System;
using SorviEngine;
using SorviEngine.Networking;

public class CountingHandler : DownloadHandlerScript
{
    public int received;
    public bool completed;

    protected override bool ReceiveData(byte[] data, int dataLength)
    {
        received += dataLength;
        return true;
    }

    protected override void CompleteContent()
    {
        completed = true;
    }
}

public class FetchProbe : MonoBehaviour
{
    const int kMostUpdates = 20000;
    SorviWebRequest m_Page;
    SorviWebRequest m_Streamed;
    CountingHandler m_Counter;
    int m_Updates;
    bool m_Reported;

    void Start()
    {
        string url = Environment.GetEnvironmentVariable("SORVI_FETCH_URL");
        m_Page = SorviWebRequest.Get(url);
        m_Page.Send();
        m_Streamed = new SorviWebRequest(url, "GET");
        m_Counter = new CountingHandler();
        m_Streamed.downloadHandler = m_Counter;
        m_Streamed.Send();
    }

    void Update()
    {
        ++m_Updates;
        if (m_Reported)
            return;
        if (!(m_Page.isDone && m_Streamed.isDone) && m_Updates < kMostUpdates)
            return;
        if (m_Page.error != null)
            Debug.Log("Fetch failed: " + m_Page.error);
        Debug.Log("Fetched " + m_Page.responseCode + " " + m_Page.downloadHandler.text.Length);
        Debug.Log("Streamed " + m_Streamed.responseCode + " " + m_Counter.received + " bytes, completed " +
                  m_Counter.completed);
        m_Page.Dispose();
        m_Streamed.Dispose();
        m_Reported = true;
        Application.Quit();
    }
}

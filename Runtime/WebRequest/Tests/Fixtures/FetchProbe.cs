// The script of the web request player run: fetches the page the test's
// server serves (its URL in SORVI_FETCH_URL) with a buffer handler and again
// through a script handler, logs what came back, then quits; a request to
// SORVI_HANG_URL, when set, is still waiting for its answer then. Each URL
// of SORVI_POST_URLS (separated by blanks) gets a WWW post of "abc", and
// SORVI_UNCHUNKED_URL an unchunked post of "abc". The page is asked for with
// the headers "Zeta" and "alpha", in that order, and its bytes are read once
// and reported with a hash of them. Each URL of
// SORVI_REDIRECT_URLS is fetched with a redirect limit of 3.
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
    SorviWebRequest m_Hanging;
    SorviWebRequest m_Unchunked;
    WWW[] m_Posts = new WWW[0];
    SorviWebRequest[] m_Redirected = new SorviWebRequest[0];
    CountingHandler m_Counter;
    int m_Updates;
    bool m_Reported;

    void Start()
    {
        string url = Environment.GetEnvironmentVariable("SORVI_FETCH_URL");
        m_Page = SorviWebRequest.Get(url);
        m_Page.SetRequestHeader("Zeta", "z");
        m_Page.SetRequestHeader("alpha", "a");
        m_Page.Send();
        m_Streamed = new SorviWebRequest(url, "GET");
        m_Counter = new CountingHandler();
        m_Streamed.downloadHandler = m_Counter;
        m_Streamed.Send();
        string posts = Environment.GetEnvironmentVariable("SORVI_POST_URLS");
        if (!string.IsNullOrEmpty(posts))
        {
            string[] urls = posts.Split(' ');
            m_Posts = new WWW[urls.Length];
            for (int i = 0; i < urls.Length; ++i)
                m_Posts[i] = new WWW(urls[i], System.Text.Encoding.ASCII.GetBytes("abc"));
        }
        string redirected = Environment.GetEnvironmentVariable("SORVI_REDIRECT_URLS");
        if (!string.IsNullOrEmpty(redirected))
        {
            string[] urls = redirected.Split(' ');
            m_Redirected = new SorviWebRequest[urls.Length];
            for (int i = 0; i < urls.Length; ++i)
            {
                m_Redirected[i] = SorviWebRequest.Get(urls[i]);
                m_Redirected[i].redirectLimit = 3;
                m_Redirected[i].Send();
            }
        }
        string unchunked = Environment.GetEnvironmentVariable("SORVI_UNCHUNKED_URL");
        if (!string.IsNullOrEmpty(unchunked))
        {
            m_Unchunked = new SorviWebRequest(unchunked, "POST");
            m_Unchunked.uploadHandler = new UploadHandlerRaw(System.Text.Encoding.ASCII.GetBytes("abc"));
            m_Unchunked.downloadHandler = new DownloadHandlerBuffer();
            m_Unchunked.chunkedTransfer = false;
            m_Unchunked.Send();
        }
        string hang = Environment.GetEnvironmentVariable("SORVI_HANG_URL");
        if (!string.IsNullOrEmpty(hang))
        {
            m_Hanging = SorviWebRequest.Get(hang);
            m_Hanging.Send();
        }
    }

    void Update()
    {
        ++m_Updates;
        if (m_Reported)
            return;
        bool posted = m_Unchunked == null || m_Unchunked.isDone;
        foreach (WWW post in m_Posts)
            posted &= post.isDone;
        foreach (SorviWebRequest request in m_Redirected)
            posted &= request.isDone;
        if (!(m_Page.isDone && m_Streamed.isDone && posted) && m_Updates < kMostUpdates)
            return;
        foreach (WWW post in m_Posts)
            Debug.Log("Posted " + post.url + ": " + (post.error ?? post.text));
        foreach (SorviWebRequest request in m_Redirected)
            Debug.Log("Redirected " + request.url + ": " + request.responseCode + " " +
                      (request.error ?? request.downloadHandler.text));
        if (m_Unchunked != null)
            Debug.Log("Unchunked " + m_Unchunked.responseCode + ": " + m_Unchunked.downloadHandler.text);
        if (m_Page.error != null)
            Debug.Log("Fetch failed: " + m_Page.error);
        Debug.Log("Fetched " + m_Page.responseCode + " " + m_Page.downloadHandler.text.Length);
        byte[] data = m_Page.downloadHandler.data;
        long hash = 0;
        foreach (byte b in data)
            hash = (hash * 31 + b) & 0x7FFFFFFF;
        Debug.Log("Data " + data.Length + " " + hash);
        Debug.Log("Streamed " + m_Streamed.responseCode + " " + m_Counter.received + " bytes, completed " +
                  m_Counter.completed);
        if (m_Hanging != null)
            Debug.Log("Still waiting: " + !m_Hanging.isDone);
        m_Page.Dispose();
        m_Streamed.Dispose();
        m_Reported = true;
        Application.Quit();
    }
}

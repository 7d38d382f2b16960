// The script of the handler lifetime player run. It downloads from the
// test's server (its address in SORVI_SERVER_URL) with the buffer handler
// Get makes and with a script handler of its own that no field keeps, and
// collects garbage once the body is whole and again while the transfer still
// waits for the second half of its body (the server holds "/held/<name>"
// back until "/release/<name>" is asked for). Each case logs what its
// handler's text reads afterwards, then the player quits.
using System;
using System.Collections;
using System.Text;
using SorviEngine;
using SorviEngine.Networking;

// A script handler that keeps the text it is handed. Without an override of
// CompleteContent it stays with the handlers pumped every frame until the
// player quits.
public class TextHandler : DownloadHandlerScript
{
    StringBuilder m_Text = new StringBuilder();

    protected override bool ReceiveData(byte[] data, int dataLength)
    {
        m_Text.Append(Encoding.ASCII.GetString(data, 0, dataLength));
        return true;
    }

    protected override string GetText() { return m_Text.ToString(); }
}

public class HandlerLifetimeProbe : MonoBehaviour
{
    const int kMostFrames = 20000;
    string m_Server;

    static void Collect()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
        GC.Collect();
    }

    static SorviWebRequest NewRequest(string url, bool ownHandler)
    {
        if (!ownHandler)
            return SorviWebRequest.Get(url);
        SorviWebRequest request = new SorviWebRequest(url, "GET");
        request.downloadHandler = new TextHandler();
        return request;
    }

    IEnumerator Start()
    {
        m_Server = Environment.GetEnvironmentVariable("SORVI_SERVER_URL");
        foreach (bool ownHandler in new[] { false, true })
        {
            foreach (bool inFlight in new[] { false, true })
            {
                string name = (ownHandler ? "own" : "get") + "-" + (inFlight ? "in-flight" : "finished");
                IEnumerator fetch = Fetch(name, ownHandler, inFlight);
                while (fetch.MoveNext())
                    yield return fetch.Current;
            }
        }
        Application.Quit();
    }

    IEnumerator Fetch(string name, bool ownHandler, bool inFlight)
    {
        SorviWebRequest request = NewRequest(m_Server + (inFlight ? "/held/" : "/text/") + name, ownHandler);
        request.Send();
        int frames = 0;
        if (inFlight)
        {
            while (request.downloadedBytes == 0 && !request.isDone && ++frames < kMostFrames)
                yield return null;
            Collect();
            // A frame for the pump after the finalisers ran, then the rest of the body.
            yield return null;
            SorviWebRequest release = SorviWebRequest.Get(m_Server + "/release/" + name);
            release.Send();
            while (!release.isDone && ++frames < kMostFrames)
                yield return null;
            release.Dispose();
        }
        while (!request.isDone && ++frames < kMostFrames)
            yield return null;
        Collect();
        string text;
        try
        {
            text = request.downloadHandler.text;
        }
        catch (Exception e)
        {
            text = e.GetType().Name + ": " + e.Message;
        }
        Debug.Log("Handler text (" + name + "): " + text + (request.error != null ? " [" + request.error + "]" : ""));
        request.Dispose();
    }
}

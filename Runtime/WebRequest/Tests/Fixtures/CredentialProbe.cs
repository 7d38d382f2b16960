// The script of the credentials player run: fetches each path of
// SORVI_CREDENTIAL_PATHS (separated by blanks) from the test's server (its
// address in SORVI_SERVER_URL) with an Authorization and a Cookie header,
// and asks for "/injected" with WWW and a header value that holds a line
// break; logs what came back, then quits.
using System;
using System.Collections;
using System.Collections.Generic;
using SorviEngine;
using SorviEngine.Networking;

public class CredentialProbe : MonoBehaviour
{
    const int kMostFrames = 20000;

    IEnumerator Start()
    {
        string server = Environment.GetEnvironmentVariable("SORVI_SERVER_URL");
        foreach (string path in Environment.GetEnvironmentVariable("SORVI_CREDENTIAL_PATHS").Split(' '))
        {
            SorviWebRequest request = SorviWebRequest.Get(server + path);
            request.SetRequestHeader("Authorization", "Bearer secret-token");
            request.SetRequestHeader("Cookie", "session=secret");
            request.Send();
            for (int frame = 0; !request.isDone && frame < kMostFrames; ++frame)
                yield return null;
            Debug.Log("Fetched " + path + ": " + request.responseCode + " " +
                      (request.error ?? request.downloadHandler.text));
            request.Dispose();
        }
        Dictionary<string, string> headers = new Dictionary<string, string>();
        headers["X-Game"] = "v\r\nX-Injected: 4";
        WWW www = new WWW(server + "/injected", null, headers);
        for (int frame = 0; !www.isDone && frame < kMostFrames; ++frame)
            yield return null;
        Debug.Log("Injected: done " + www.isDone + ", error " + (www.error ?? "none"));
        www.Dispose();
        Application.Quit();
    }
}

// The script of the downloaded sounds' player run: fetches each WAV file the
// test's server serves (its address in SORVI_SERVER_URL, the names in
// SORVI_WAV_NAMES separated by blanks, ".wav" added to a name without an
// extension) with WWW, logs what the audio clip
// made from it holds and the download's error, then quits.
using System;
using System.Collections;
using SorviEngine;

public class WavDownloadProbe : MonoBehaviour
{
    const int kMostFrames = 20000;

    IEnumerator Start()
    {
        string server = Environment.GetEnvironmentVariable("SORVI_SERVER_URL");
        foreach (string name in Environment.GetEnvironmentVariable("SORVI_WAV_NAMES").Split(' '))
        {
            WWW www = new WWW(server + "/" + name + (name.Contains(".") ? "" : ".wav"));
            int frames = 0;
            while (!www.isDone && ++frames < kMostFrames)
                yield return null;
            AudioClip clip = www.GetAudioClip(false);
            Debug.Log("Clip " + name + ": " +
                      (clip == null ? "none" : clip.samples + " samples, ready " + clip.isReadyToPlay) +
                      ", error: " + (www.error == null ? "none" : www.error));
            www.Dispose();
        }
        Application.Quit();
    }
}

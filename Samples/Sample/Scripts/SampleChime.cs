// Fetches the chime from the game's streaming assets with WWW and, once the
// camera's tone has ended, plays it on the camera's source.
using System.Collections;
using SorviEngine;

public class SampleChime : MonoBehaviour
{
    IEnumerator Start()
    {
        WWW www = new WWW("file://" + Application.dataPath + "/StreamingAssets/Chime.wav");
        yield return www;
        if (www.error != null)
        {
            Debug.Log("Sample: chime not fetched: " + www.error);
            yield break;
        }
        AudioClip clip = www.GetAudioClip(false);
        AudioSource source = GameObject.Find("Main Camera").GetComponent<AudioSource>();
        while (source.isPlaying)
            yield return null;
        source.clip = clip;
        source.Play();
        Debug.Log("Sample: chime fetched, " + www.bytesDownloaded + " bytes, playing at " + Time.time + " s");
        www.Dispose();
    }
}

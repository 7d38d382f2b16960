// The script of the refused-URL run: gives its video player URLs whose
// extensions no back end plays by URL, logs each error event with the URL
// the player kept, and quits.
using SorviEngine;
using SorviEngine.Video;

public class VideoUrlProbe : MonoBehaviour
{
    void Start()
    {
        VideoPlayer player = GetComponent<VideoPlayer>();
        player.errorReceived += (source, message) => Debug.Log("VideoUrlProbe: error [" + message + "], url kept '" + source.url + "'");
        player.url = "file://" + Application.dataPath + "/StreamingAssets/ok.ogv";
        player.url = "clip.mov";
        Application.Quit();
    }
}

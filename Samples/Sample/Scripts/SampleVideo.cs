// The screen to the upper right plays a looping clip; each pass is logged.
using SorviEngine;
using SorviEngine.Video;

public class SampleVideo : MonoBehaviour
{
    void Start()
    {
        GetComponent<VideoPlayer>().loopPointReached += OnLoopPoint;
    }

    void OnLoopPoint(VideoPlayer source)
    {
        Debug.Log("Sample: video loop point");
    }
}

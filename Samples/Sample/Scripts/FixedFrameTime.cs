// Not used by the sample itself: its tests add it to play the sample with a
// fixed frame time of 1/30 s, so that reports fall on the same game times
// whatever the machine's speed.
using SorviEngine;

public class FixedFrameTime : MonoBehaviour
{
    void Awake()
    {
        Time.captureFramerate = 30;
    }
}

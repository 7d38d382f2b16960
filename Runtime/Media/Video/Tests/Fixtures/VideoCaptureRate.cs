// Fixes the frame rate game time follows (30 frames a second), so that the
// sample's video clock keeps pace with the captured frames.
using SorviEngine;

public class VideoCaptureRate : MonoBehaviour
{
    void Awake()
    {
        Time.captureFramerate = 30;
    }
}

// The render path tests' camera script: it fixes the frame time at 1/30 s and
// logs, once, the path its camera renders with ("Rendering path: <path>"),
// so that a device which quietly falls back to the forward loop shows it.
using SorviEngine;

public class RenderingPathReport : MonoBehaviour
{
    bool reported;

    void Awake()
    {
        Time.captureFramerate = 30;
    }

    void Update()
    {
        if (reported)
            return;
        reported = true;
        Debug.Log("Rendering path: " + GetComponent<Camera>().actualRenderingPath);
    }
}

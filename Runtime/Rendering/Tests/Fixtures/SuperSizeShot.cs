// The super-sampled screenshot picture's script: in its twelfth frame (the
// window has its size by then) it asks for a screenshot twice the screen's
// size, written to the path the environment names.
using SorviEngine;

public class SuperSizeShot : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        if (++m_Frames != 12)
            return;
        string path = System.Environment.GetEnvironmentVariable("SORVI_SUPER_SIZE_SHOT");
        if (string.IsNullOrEmpty(path))
            return;
        Application.CaptureScreenshot(path, 2);
        Debug.Log("Super-size screenshot requested");
    }
}

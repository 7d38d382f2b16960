// Quits the game once its 30th frame has run, so that a run ends by itself
// after a known number of frames however slow the machine is.
using SorviEngine;

public class QuitAtFrame : MonoBehaviour
{
    const int kLastFrame = 30;

    void Update()
    {
        if (Time.frameCount == kLastFrame)
            Application.Quit();
    }

    void OnApplicationQuit()
    {
        Debug.Log("Quitting at frame " + Time.frameCount);
    }
}

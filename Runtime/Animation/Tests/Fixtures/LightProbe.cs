// The script of the animated light player run: its Animator's clip drives
// the light's intensity; with a fixed frame time it reports the intensity
// after a second, then quits.
using SorviEngine;

public class LightProbe : MonoBehaviour
{
    void Awake()
    {
        Time.captureFramerate = 20;
    }

    void LateUpdate()
    {
        float time = Time.time;
        if (time >= 1.0f - 0.001f)
        {
            Light light = GetComponent<Light>();
            Debug.Log("LightProbe: at " + time.ToString("R") + " intensity " + light.intensity.ToString("R") + " end");
            Application.Quit();
            enabled = false;
        }
    }
}

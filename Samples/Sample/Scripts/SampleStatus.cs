// The sample game's behaviour: a status line every second of game time, a
// reaction to the space key, and, in batch mode, a quit after a few seconds.
using SorviEngine;

public class SampleStatus : MonoBehaviour
{
    const float kBatchRunSeconds = 3.0f;
    float m_NextStatus = 1.0f;

    void Update()
    {
        if (Time.time >= m_NextStatus)
        {
            Debug.Log("Sample: " + Time.frameCount + " frames after " + m_NextStatus + " s");
            m_NextStatus += 1.0f;
        }
        if (Input.GetKeyDown(KeyCode.Space))
            Debug.Log("Sample: space pressed");
        if (Application.isBatchMode && Time.time >= kBatchRunSeconds)
            Application.Quit();
    }

    void OnApplicationQuit()
    {
        Debug.Log("Sample: quitting after " + Time.frameCount + " frames");
    }
}

// The sample game's behaviour: turns the camera a little each frame, a
// status line every second of game time, a reaction to the space key, a
// label and a button on screen, and, in batch mode, a quit after a few
// seconds.
using SorviEngine;

public class SampleStatus : MonoBehaviour
{
    const float kBatchRunSeconds = 3.0f;
    const float kDegreesPerSecond = 30.0f;
    const float kUnitsPerSecond = 0.5f;
    float m_NextStatus = 1.0f;

    void Update()
    {
        transform.Rotate(new Vector3(0, 1, 0), kDegreesPerSecond * Time.deltaTime);
        transform.position = transform.position + new Vector3(0, 0, kUnitsPerSecond * Time.deltaTime);
        if (Time.time >= m_NextStatus)
        {
            Debug.Log("Sample: " + m_NextStatus + " s, frame " + Time.frameCount + ", camera at " + transform.position);
            m_NextStatus += 1.0f;
        }
        if (Input.GetKeyDown(KeyCode.Space))
            Debug.Log("Sample: space pressed");
        if (Application.isBatchMode && Time.time >= kBatchRunSeconds)
            Application.Quit();
    }

    void OnGUI()
    {
        GUI.Label(new Rect(10, 45, 200, 20), "Sorvi Sample");
        if (GUI.Button(new Rect(10, 10, 120, 30), "Press"))
            Debug.Log("Sample: button pressed");
    }

    void OnApplicationQuit()
    {
        Debug.Log("Sample: quitting after " + Time.frameCount + " frames");
    }
}

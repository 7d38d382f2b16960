// The sample game's behaviour: sways the camera over the scene, a status
// line every second of game time, a reaction to the space key, a label and
// a button on screen, and, in batch mode, a quit after a few seconds.
using SorviEngine;

public class SampleStatus : MonoBehaviour
{
    const float kBatchRunSeconds = 3.0f;
    // The camera turns up to 20 degrees to either side and back, right first
    // (every 6.3 s), and moves up to 1.5 units nearer the scene and back, and
    // as far away (every 19 s, starting at 0.5 units a second): its path
    // stays by its start however long the game runs.
    const float kTurnDegrees = 20.0f;
    const float kTurnRate = 1.0f;
    const float kMoveUnits = 1.5f;
    const float kMoveRate = 1.0f / 3.0f;
    Vector3 m_StartPosition;
    Quaternion m_StartRotation;
    float m_NextStatus = 1.0f;

    void Start()
    {
        m_StartPosition = transform.position;
        m_StartRotation = transform.rotation;
    }

    void Update()
    {
        float t = Time.time;
        transform.rotation = m_StartRotation * Quaternion.Euler(0, kTurnDegrees * Mathf.Sin(kTurnRate * t), 0);
        transform.position = m_StartPosition + new Vector3(0, 0, kMoveUnits * Mathf.Sin(kMoveRate * t));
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

// The script of the 3D player run: reports where its game object stands once
// two seconds of play have passed, then quits.
using SorviEngine;

public class BallProbe : MonoBehaviour
{
    const float kReportAfterSeconds = 2.0f;
    float m_StartY;
    bool m_Reported;

    void Start()
    {
        m_StartY = transform.position.y;
    }

    void Update()
    {
        if (m_Reported || Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Vector3 p = transform.position;
        Debug.Log("BallProbe: from " + m_StartY.ToString("F3") + " to " + p.y.ToString("F3"));
        Application.Quit();
    }
}

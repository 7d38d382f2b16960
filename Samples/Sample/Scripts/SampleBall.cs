// The sample's falling ball: tells what it lands on, and where it rests two
// seconds into the game.
using SorviEngine;

public class SampleBall : MonoBehaviour
{
    const float kReportAfterSeconds = 2.0f;
    bool m_Reported;

    void OnCollisionEnter(Collision collision)
    {
        Debug.Log("Sample: Ball landed on " + collision.gameObject.name);
    }

    void Update()
    {
        if (m_Reported || Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Debug.Log("Sample: Ball height after 2 s: " + transform.position.y.ToString("F3"));
    }
}

// The crate of the sample's 2D fall: tells what it landed on and, after two
// seconds of game time, how high it rests.
using SorviEngine;

public class CrateLanding : MonoBehaviour
{
    const float kReportAfterSeconds = 2.0f;
    bool m_Reported;

    void OnCollisionEnter2D(Collision2D collision)
    {
        GameObject other = collision.gameObject;
        Debug.Log("Sample: " + gameObject.name + " landed on " + (other != null ? other.name : "nothing"));
    }

    void Update()
    {
        if (m_Reported || Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Debug.Log("Sample: " + gameObject.name + " rests at height " + transform.position.y.ToString("F3"));
    }
}

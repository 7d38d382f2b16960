// A crate of the sample's 2D falls: tells what it landed on and, a second of
// game time after landing, how high it rests; one that has not landed two
// seconds after it appeared says it is still falling.
using SorviEngine;

public class CrateLanding : MonoBehaviour
{
    const float kSettleSeconds = 1.0f;
    const float kFallSeconds = 2.0f;
    float m_ReportAt;
    bool m_Landed;
    bool m_Reported;

    void Start()
    {
        m_ReportAt = Time.time + kFallSeconds;
    }

    void OnCollisionEnter2D(Collision2D collision)
    {
        GameObject other = collision.gameObject;
        Debug.Log("Sample: " + gameObject.name + " landed on " + (other != null ? other.name : "nothing"));
        if (m_Landed)
            return;
        m_Landed = true;
        m_ReportAt = Time.time + kSettleSeconds;
    }

    void Update()
    {
        if (m_Reported || Time.time < m_ReportAt)
            return;
        m_Reported = true;
        string height = transform.position.y.ToString("F3");
        Debug.Log("Sample: " + gameObject.name + (m_Landed ? " rests at height " : " is still falling at height ") +
                  height);
    }
}

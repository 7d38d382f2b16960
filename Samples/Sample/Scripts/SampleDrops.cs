// The sample's drops: tells once what the first drop to land hit, and two
// seconds into the game how many collisions the drops have had.
using SorviEngine;

public class SampleDrops : MonoBehaviour
{
    const float kReportAfterSeconds = 2.0f;
    int m_Collisions;
    bool m_Reported;

    void OnParticleCollision(GameObject other)
    {
        if (m_Collisions++ == 0)
            Debug.Log("Sample: drops hit " + other.name + " at " + Time.time.ToString("F2") + " s");
    }

    void Update()
    {
        if (m_Reported || Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Debug.Log("Sample: drops collided " + m_Collisions + " times in 2 s");
    }
}

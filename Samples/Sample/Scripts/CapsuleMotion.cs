// The sample's capsule is moved by its legacy Animation: this reports where
// the animation has put it at a few moments of game time.
using SorviEngine;

public class CapsuleMotion : MonoBehaviour
{
    readonly float[] m_ReportTimes = { 0.5f, 1.0f, 2.5f };
    int m_Next;

    void LateUpdate()
    {
        if (m_Next >= m_ReportTimes.Length || Time.time < m_ReportTimes[m_Next])
            return;
        m_Next++;
        Debug.Log("Sample: Capsule at " + Time.time.ToString("F4") + " s: height " +
                  transform.position.y.ToString("F4"));
    }
}

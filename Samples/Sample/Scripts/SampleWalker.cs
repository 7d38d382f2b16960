// The sample's walker: sets out across the ground for its destination at
// start, tells once when it has arrived, with the game time and where it
// stands, then walks back to where it started, tells once that it is back,
// and goes on walking between the two.
using SorviEngine;
using SorviEngine.AI;

public class SampleWalker : MonoBehaviour
{
    static readonly Vector3 kDestination = new Vector3(3, -1, -2);
    NavMeshAgent m_Agent;
    Vector3 m_Start;
    bool m_Outward = true;
    int m_Walks;

    void Start()
    {
        m_Agent = GetComponent<NavMeshAgent>();
        m_Start = transform.position;
        if (m_Agent == null || !m_Agent.SetDestination(kDestination))
            Debug.Log("Sample: Walker has no way to its destination");
    }

    void Update()
    {
        if (m_Agent == null || m_Agent.pathPending || m_Agent.remainingDistance >= 0.1f)
            return;
        Vector3 p = transform.position;
        string where = Time.time.ToString("F3") + " s at " + p.x.ToString("F3") + " " + p.y.ToString("F3") + " " +
                       p.z.ToString("F3");
        if (m_Walks == 0)
            Debug.Log("Sample: Walker arrived at " + where);
        else if (m_Walks == 1)
            Debug.Log("Sample: Walker back at its start at " + where);
        ++m_Walks;
        m_Outward = !m_Outward;
        if (!m_Agent.SetDestination(m_Outward ? kDestination : m_Start))
            Debug.Log("Sample: Walker has no way back");
    }
}

// The sample's walker: sets out across the ground for its destination at
// start and tells once when it has arrived, with the game time and where it
// stands.
using SorviEngine;
using SorviEngine.AI;

public class SampleWalker : MonoBehaviour
{
    static readonly Vector3 kDestination = new Vector3(3, -1, -2);
    NavMeshAgent m_Agent;
    bool m_Arrived;

    void Start()
    {
        m_Agent = GetComponent<NavMeshAgent>();
        if (m_Agent == null || !m_Agent.SetDestination(kDestination))
            Debug.Log("Sample: Walker has no way to its destination");
    }

    void Update()
    {
        if (m_Arrived || m_Agent == null || m_Agent.pathPending || m_Agent.remainingDistance >= 0.1f)
            return;
        m_Arrived = true;
        Vector3 p = transform.position;
        Debug.Log("Sample: Walker arrived at " + Time.time.ToString("F3") + " s at " + p.x.ToString("F3") + " " +
                  p.y.ToString("F3") + " " + p.z.ToString("F3"));
    }
}

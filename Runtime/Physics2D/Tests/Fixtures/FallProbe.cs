// The script of the 2D player runs: reports where its game object stands
// once the frames of play have taken enough fixed steps, then quits.
using SorviEngine;

public class FallProbe : MonoBehaviour
{
    const int kQuitAfterUpdates = 20;
    const int kFixedStepsWanted = 60;
    const int kMostUpdates = 20000;
    int m_Updates;
    int m_FixedSteps;
    float m_StartY;

    void Start()
    {
        m_StartY = transform.position.y;
    }

    void FixedUpdate()
    {
        ++m_FixedSteps;
    }

    void Update()
    {
        ++m_Updates;
        if (m_Updates < kQuitAfterUpdates || (m_FixedSteps < kFixedStepsWanted && m_Updates < kMostUpdates))
            return;
        Vector3 p = transform.position;
        Debug.Log("FallProbe: from " + m_StartY.ToString("F3") + " to " + p.y.ToString("F3") +
                  (p.y < m_StartY ? " fell" : " stayed") + " after " + m_FixedSteps + " steps");
        Application.Quit();
        m_Updates = -1000000;
    }
}

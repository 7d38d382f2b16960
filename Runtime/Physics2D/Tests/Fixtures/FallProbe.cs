// The script of the 2D player run: reports where its game object stands
// after the first frames of play, then quits.
using SorviEngine;

public class FallProbe : MonoBehaviour
{
    const int kQuitAfterUpdates = 20;
    int m_Updates;
    float m_StartY;

    void Start()
    {
        m_StartY = transform.position.y;
    }

    void Update()
    {
        ++m_Updates;
        if (m_Updates != kQuitAfterUpdates)
            return;
        Vector3 p = transform.position;
        Debug.Log("FallProbe: from " + m_StartY.ToString("F3") + " to " + p.y.ToString("F3") +
                  (p.y < m_StartY ? " fell" : " stayed"));
        Application.Quit();
    }
}

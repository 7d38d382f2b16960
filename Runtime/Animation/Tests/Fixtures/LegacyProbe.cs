// The script of the legacy Animation player run: with a fixed frame time it
// reports its object's position, its material's alpha, whether its child is
// active and where its culled twin stands at a few moments, then quits.
using SorviEngine;

public class LegacyProbe : MonoBehaviour
{
    readonly float[] m_ReportTimes = { 0.5f, 1.5f };
    int m_Next;

    void Awake()
    {
        Time.captureFramerate = 20;
    }

    void LateUpdate()
    {
        float time = Time.time;
        if (m_Next < m_ReportTimes.Length && time >= m_ReportTimes[m_Next] - 0.001f)
        {
            m_Next++;
            Transform lamp = transform.Find("Lamp");
            GameObject twin = GameObject.Find("Twin");
            Debug.Log("LegacyProbe: at " + time.ToString("R") + " x " + transform.localPosition.x.ToString("R") +
                      " alpha " + GetComponent<Renderer>().sharedMaterial.color.a.ToString("R") + " lamp " +
                      (lamp != null && lamp.gameObject.activeSelf) + " twin " +
                      twin.transform.localPosition.x.ToString("R") + " end");
            if (m_Next == m_ReportTimes.Length)
                Application.Quit();
        }
    }
}

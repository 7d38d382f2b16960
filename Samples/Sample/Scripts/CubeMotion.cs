// The sample's cube is moved by its Animator: a controller whose one looping
// state plays a clip that bobs and turns it. This reports where the
// animation has put it at a few moments of game time.
using SorviEngine;

public class CubeMotion : MonoBehaviour
{
    readonly float[] m_ReportTimes = { 0.25f, 1.0f, 2.5f };
    int m_Next;

    void LateUpdate()
    {
        if (m_Next >= m_ReportTimes.Length || Time.time < m_ReportTimes[m_Next])
            return;
        m_Next++;
        Vector3 p = transform.localPosition;
        Quaternion q = transform.localRotation;
        Debug.Log("Sample: Cube at " + Time.time.ToString("R") + " s: position " + p.x.ToString("R") + " " +
                  p.y.ToString("R") + " " + p.z.ToString("R") + " rotation " + q.x.ToString("R") + " " +
                  q.y.ToString("R") + " " + q.z.ToString("R") + " " + q.w.ToString("R"));
    }
}

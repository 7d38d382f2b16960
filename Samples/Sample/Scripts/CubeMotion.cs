// The sample's cube is moved by its Animator: a controller whose one looping
// state plays a clip that bobs and turns it. This reports where the
// animation has put it at a few moments of game time.
using SorviEngine;

public class CubeMotion : MonoBehaviour
{
    readonly float[] m_ReportTimes = { 0.25f, 1.0f, 2.5f };
    int m_Next;

    bool m_ClipReported;

    void LateUpdate()
    {
        // Once, the clip the Animator plays and its weight.
        if (!m_ClipReported)
        {
            m_ClipReported = true;
            foreach (AnimatorClipInfo info in GetComponent<Animator>().GetCurrentAnimatorClipInfo(0))
                Debug.Log("Sample: clip " + (info.clip != null ? info.clip.name : "none") + " weight " + info.weight.ToString("R"));
        }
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

// The script of the Animator player run: with a fixed frame time it reports
// its object's local position and rotation at a few moments of game time,
// then sets the trigger that leads to the resting state and reports that
// state once the Animator has taken the transition; then it quits.
using SorviEngine;

public class AnimatorProbe : MonoBehaviour
{
    readonly float[] m_ReportTimes = { 0.25f, 1.0f, 2.5f };
    const float kTriggerTime = 3.0f;
    int m_Next;
    int m_FramesSinceTrigger = -1;

    void Awake()
    {
        Time.captureFramerate = 20;
    }

    string Pose()
    {
        Vector3 p = transform.localPosition;
        Quaternion q = transform.localRotation;
        return "position " + p.x.ToString("R") + " " + p.y.ToString("R") + " " + p.z.ToString("R") +
               " rotation " + q.x.ToString("R") + " " + q.y.ToString("R") + " " + q.z.ToString("R") + " " +
               q.w.ToString("R");
    }

    string State(Animator animator)
    {
        AnimatorStateInfo info = animator.GetCurrentAnimatorStateInfo(0);
        return info.IsName("Bob") ? "Bob" : info.IsName("Rest") ? "Rest" : "none";
    }

    void LateUpdate()
    {
        Animator animator = GetComponent<Animator>();
        float time = Time.time;
        if (m_Next < m_ReportTimes.Length && time >= m_ReportTimes[m_Next] - 0.001f)
        {
            m_Next++;
            Debug.Log("AnimatorProbe: at " + time.ToString("R") + " " + Pose() + " state " + State(animator));
        }
        if (m_FramesSinceTrigger < 0 && time >= kTriggerTime)
        {
            Debug.Log("AnimatorProbe: controller " + animator.runtimeAnimatorController.name);
            Debug.Log("AnimatorProbe: before the trigger state " + State(animator));
            animator.SetTrigger("Rest");
            m_FramesSinceTrigger = 0;
        }
        else if (m_FramesSinceTrigger >= 0 && ++m_FramesSinceTrigger == 2)
        {
            Debug.Log("AnimatorProbe: after the trigger state " + State(animator) + " " + Pose());
            Application.Quit();
        }
    }
}

// The script of the root-motion player run: with a fixed frame time the
// Animator's clip walks the object forward by its root motion; after a
// second a script that handles OnAnimatorMove joins and lifts the object by
// the same motion instead; a second later it reports and quits.
using SorviEngine;

public class RootMotionProbe : MonoBehaviour
{
    const float kTakeOverTime = 1.0f;
    const float kQuitTime = 2.0f;
    bool m_TookOver;

    void Awake()
    {
        Time.captureFramerate = 20;
    }

    void Start()
    {
        GetComponent<Animator>().applyRootMotion = true;
    }

    string Position()
    {
        Vector3 p = transform.position;
        Quaternion q = transform.rotation;
        return "at " + Time.time.ToString("R") + " position " + p.x.ToString("R") + " " + p.y.ToString("R") + " " +
               p.z.ToString("R") + " rotation " + q.x.ToString("R") + " " + q.y.ToString("R") + " " +
               q.z.ToString("R") + " " + q.w.ToString("R");
    }

    void LateUpdate()
    {
        if (!m_TookOver && Time.time >= kTakeOverTime - 0.001f)
        {
            Animator animator = GetComponent<Animator>();
            Debug.Log("RootMotionProbe: built in " + Position() + " delta " + animator.deltaPosition.z.ToString("R"));
            gameObject.AddComponent<RootMotionTakeover>();
            m_TookOver = true;
        }
        else if (m_TookOver && Time.time >= kQuitTime - 0.001f)
        {
            Debug.Log("RootMotionProbe: taken over " + Position());
            Application.Quit();
        }
    }
}

public class RootMotionTakeover : MonoBehaviour
{
    void OnAnimatorMove()
    {
        Animator animator = GetComponent<Animator>();
        transform.position = transform.position + new Vector3(0.0f, animator.deltaPosition.z, 0.0f);
    }
}

// The script of the root-bone player run: the Animator's generic avatar
// names "Hips" as its root-motion bone, whose clip strides it forward; with
// a fixed frame time, after a second and a half it reports where the object
// and the bone stand and quits.
public class RootBoneProbe : MonoBehaviour
{
    const float kReportTime = 1.5f;

    void Awake()
    {
        Time.captureFramerate = 20;
    }

    void Start()
    {
        GetComponent<Animator>().applyRootMotion = true;
    }

    void LateUpdate()
    {
        if (Time.time < kReportTime - 0.001f)
            return;
        Vector3 p = transform.position;
        Quaternion q = transform.rotation;
        Vector3 hips = GameObject.Find("Hips").transform.localPosition;
        Debug.Log("RootBoneProbe: at " + Time.time.ToString("R") + " position " + p.x.ToString("R") + " " +
                  p.y.ToString("R") + " " + p.z.ToString("R") + " rotation " + q.x.ToString("R") + " " +
                  q.y.ToString("R") + " " + q.z.ToString("R") + " " + q.w.ToString("R") + " hips " +
                  hips.x.ToString("R") + " " + hips.y.ToString("R") + " " + hips.z.ToString("R"));
        Application.Quit();
    }
}

// The script of the Animator culling player run: with a fixed frame time it
// culls its Animator completely while the camera looks away, reports where
// the clip has moved its object, turns the camera towards it and reports
// again, then quits.
using SorviEngine;

public class CullingProbe : MonoBehaviour
{
    Transform m_Camera;
    int m_Step;

    void Awake()
    {
        Time.captureFramerate = 20;
    }

    void Start()
    {
        GetComponent<Animator>().cullingMode = AnimatorCullingMode.CullCompletely;
        m_Camera = GameObject.Find("Main Camera").transform;
    }

    void Report(string when, float time)
    {
        Debug.Log("CullingProbe: " + when + " at " + time.ToString("R") + " x " +
                  transform.localPosition.x.ToString("R") + " end");
    }

    void LateUpdate()
    {
        float time = Time.time;
        if (m_Step == 0 && time >= 1.0f - 0.001f)
        {
            Report("away", time);
            m_Camera.rotation = new Quaternion(0, 0, 0, 1);
            m_Step++;
        }
        else if (m_Step == 1 && time >= 2.0f - 0.001f)
        {
            Report("seen", time);
            Application.Quit();
        }
    }
}

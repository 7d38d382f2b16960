// The script of the cluster player runs: one line a frame with the frame's
// random value and time, ten frames, then it quits. With "-probe-die-at <n>"
// the process ends abruptly in frame n (a node that disappears).
using SorviEngine;

public class ClusterProbe : MonoBehaviour
{
    int m_Frames;
    int m_DieAt = -1;

    void Start()
    {
        string[] arguments = System.Environment.GetCommandLineArgs();
        for (int i = 0; i + 1 < arguments.Length; ++i)
            if (arguments[i] == "-probe-die-at")
                m_DieAt = int.Parse(arguments[i + 1]);
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == m_DieAt)
            System.Diagnostics.Process.GetCurrentProcess().Kill();
        Debug.Log("ClusterProbe frame " + m_Frames + " random " + Random.value.ToString("R") + " time " +
                  Time.time.ToString("R"));
        if (m_Frames == 10)
            Application.Quit();
    }
}

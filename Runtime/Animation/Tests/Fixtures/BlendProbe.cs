// The script of the blend tree player run: with a fixed frame time it holds
// its Animator's float parameter at each of three values for a second,
// reports the blended position at the end of each, logs the events of the
// tree's clips with the value they fired at, then quits.
using SorviEngine;

public class BlendProbe : MonoBehaviour
{
    readonly float[] m_Speeds = { 0.0f, 1.5f, 3.0f };
    const int kFramesPerSpeed = 20;
    int m_Frame;

    void Awake()
    {
        Time.captureFramerate = 20;
    }

    float Speed()
    {
        int phase = m_Frame / kFramesPerSpeed;
        return m_Speeds[phase < m_Speeds.Length ? phase : m_Speeds.Length - 1];
    }

    void Update()
    {
        GetComponent<Animator>().SetFloat("Speed", Speed());
    }

    void LateUpdate()
    {
        if (m_Frame % kFramesPerSpeed == kFramesPerSpeed - 1)
            Debug.Log("BlendProbe: speed " + Speed().ToString("R") + " x " + transform.localPosition.x.ToString("R"));
        if (++m_Frame == kFramesPerSpeed * m_Speeds.Length)
        {
            Application.Quit();
            enabled = false;
        }
    }

    void Step(int count)
    {
        Debug.Log("BlendProbe: Step " + count + " at speed " + Speed().ToString("R"));
    }

    void Stride(float length)
    {
        Debug.Log("BlendProbe: Stride " + length.ToString("R") + " at speed " + Speed().ToString("R"));
    }
}

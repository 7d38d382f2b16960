// The sample's sparks: each spark starts in a colour picked between white
// and a light red, and grows with its speed; one second into the game the
// script tells how many sparks are alive.
using SorviEngine;

public class SampleSparks : MonoBehaviour
{
    const float kReportAfterSeconds = 1.0f;
    ParticleSystem m_Sparks;
    bool m_Reported;

    void Start()
    {
        m_Sparks = GetComponent<ParticleSystem>();
        ParticleSystem.MainModule main = m_Sparks.main;
        main.startColor = new ParticleSystem.MinMaxGradient(new Color(1f, 1f, 1f, 1f), new Color(1f, 0.5f, 0.5f, 1f));
        // Sizes from 0.5 at rest to 1 at 3 units a second (the sparks start at 1.5).
        ParticleSystem.SizeBySpeedModule bySpeed = m_Sparks.sizeBySpeed;
        bySpeed.enabled = true;
        Keyframe rest = new Keyframe { m_Time = 0f, m_Value = 0.5f, m_InTangent = 0.5f, m_OutTangent = 0.5f };
        Keyframe fast = new Keyframe { m_Time = 1f, m_Value = 1f, m_InTangent = 0.5f, m_OutTangent = 0.5f };
        bySpeed.x = new ParticleSystem.MinMaxCurve(1f, new AnimationCurve(rest, fast));
        bySpeed.range = new Vector2 { x = 0f, y = 3f };
    }

    void Update()
    {
        if (m_Reported || Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Debug.Log("Sample: Sparks alive after 1 s: " + m_Sparks.particleCount);
    }
}

// The scripts of the composed zone game: a controller walked and a kinematic
// body moved through trigger zones in a scene with no falling body, the
// zones' own reports, and a ball dropped onto the ground that reports how
// fast it hit. Every game frame lasts 1/50 s (captureFramerate), one fixed
// step, so the counts below hold on any machine.
using System.Globalization;
using SorviEngine;

public static class ZoneText
{
    public static string F(float value)
    {
        return value.ToString("0.000", CultureInfo.InvariantCulture);
    }

    public static string Place(Vector3 p)
    {
        return "(" + F(p.x) + " " + F(p.y) + " " + F(p.z) + ")";
    }

    // The game quits once every mover has finished.
    public static int s_Moving;

    public static void Finished()
    {
        if (--s_Moving == 0)
            Application.Quit();
    }
}

// Walks its controller 0.1 along x every frame for 60 frames and logs the
// zones it enters and leaves, with where it stands then.
public class ZoneWalk : MonoBehaviour
{
    const int kFrames = 60;
    CharacterController m_Controller;
    int m_Frames;

    void Awake()
    {
        Time.captureFramerate = 50;
        ++ZoneText.s_Moving;
    }

    void Start()
    {
        m_Controller = GetComponent<CharacterController>();
    }

    void Update()
    {
        if (m_Frames == kFrames)
            return;
        m_Controller.Move(new Vector3(0.1f, 0, 0));
        if (++m_Frames == kFrames)
            ZoneText.Finished();
    }

    void OnTriggerEnter(Collider other)
    {
        Debug.Log("ZoneWalk " + name + ": enter " + other.name + " at x " + ZoneText.F(transform.position.x));
    }

    void OnTriggerExit(Collider other)
    {
        Debug.Log("ZoneWalk " + name + ": exit " + other.name + " at x " + ZoneText.F(transform.position.x));
    }
}

// Makes its body kinematic and moves it 0.1 along x every fixed step with
// MovePosition, turning it 1.5 degrees a step about y with MoveRotation; logs
// the zones it enters and leaves and, once it has made its 60 moves, its
// path (every 10 steps) and its final heading.
public class ZoneGlide : MonoBehaviour
{
    const int kSteps = 60;
    Rigidbody m_Body;
    Vector3 m_Start;
    int m_Steps;
    string m_Path;

    void Awake()
    {
        Time.captureFramerate = 50;
        ++ZoneText.s_Moving;
        m_Body = GetComponent<Rigidbody>();
        m_Body.isKinematic = true;
        m_Start = transform.position;
    }

    void FixedUpdate()
    {
        if (m_Steps > kSteps)
            return;
        if (m_Steps % 10 == 0)
            m_Path = (m_Path == null ? "" : m_Path + " ") + ZoneText.Place(transform.position);
        if (m_Steps == kSteps)
        {
            Debug.Log("ZoneGlide " + name + ": path " + m_Path + " heading " +
                      ZoneText.F(transform.eulerAngles.y));
            ZoneText.Finished();
        }
        else
        {
            m_Body.MovePosition(m_Start + new Vector3(0.1f * (m_Steps + 1), 0, 0));
            m_Body.MoveRotation(Quaternion.Euler(0, 1.5f * (m_Steps + 1), 0));
        }
        ++m_Steps;
    }

    void OnTriggerEnter(Collider other)
    {
        Debug.Log("ZoneGlide " + name + ": enter " + other.name + " at x " + ZoneText.F(transform.position.x));
    }

    void OnTriggerExit(Collider other)
    {
        Debug.Log("ZoneGlide " + name + ": exit " + other.name + " at x " + ZoneText.F(transform.position.x));
    }
}

// A trigger zone's own report of what enters and leaves it.
public class ZoneLog : MonoBehaviour
{
    void OnTriggerEnter(Collider other)
    {
        Debug.Log("ZoneLog " + name + ": enter " + other.name);
    }

    void OnTriggerExit(Collider other)
    {
        Debug.Log("ZoneLog " + name + ": exit " + other.name);
    }
}

// A ball that logs the relative velocity and the speed of its first hit,
// then quits.
public class ImpactReport : MonoBehaviour
{
    bool m_Hit;

    void Awake()
    {
        Time.captureFramerate = 50;
    }

    void OnCollisionEnter(Collision collision)
    {
        if (m_Hit)
            return;
        m_Hit = true;
        Vector3 v = collision.relativeVelocity;
        Debug.Log("ImpactReport " + name + ": hit " + collision.collider.name + " relative " + ZoneText.Place(v) +
                  " speed " + ZoneText.F(v.magnitude));
        Application.Quit();
    }
}

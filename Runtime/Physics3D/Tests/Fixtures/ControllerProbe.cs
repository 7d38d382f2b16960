// The scripts of the composed character game: walkers that move their
// controllers 1 unit along x over one second, and a report of a capsule
// collider's size. Every game frame lasts 1/50 s (captureFramerate), so the
// second is 50 frames on any machine.
using System.Globalization;
using SorviEngine;

// Logs its controller's size at the start (after resizing it to a 2 by 0.5
// capsule when resize is set) and where it stands every 10 frames; once the
// 50 moves are made, the path. The last walker to finish quits the game.
public class ControllerWalk : MonoBehaviour
{
    const int kFrames = 50;
    static int s_Walking;
    public bool resize;
    CharacterController m_Controller;
    int m_Frames;
    string m_Path;

    static string F(float value)
    {
        return value.ToString("0.000", CultureInfo.InvariantCulture);
    }

    string Size()
    {
        return "height " + F(m_Controller.height) + " radius " + F(m_Controller.radius);
    }

    string Place()
    {
        Vector3 p = transform.position;
        return "(" + F(p.x) + " " + F(p.y) + " " + F(p.z) + ")";
    }

    void Awake()
    {
        Time.captureFramerate = kFrames;
        ++s_Walking;
    }

    void Start()
    {
        m_Controller = GetComponent<CharacterController>();
        Debug.Log("ControllerWalk " + name + ": composed " + Size());
        if (resize)
        {
            m_Controller.height = 2.0f;
            m_Controller.radius = 0.5f;
            Debug.Log("ControllerWalk " + name + ": resized " + Size());
        }
        m_Path = Place();
    }

    void Update()
    {
        if (m_Frames == kFrames)
            return;
        m_Controller.Move(new Vector3(Time.deltaTime, 0, 0));
        ++m_Frames;
        if (m_Frames % 10 == 0)
            m_Path += " " + Place();
        if (m_Frames < kFrames)
            return;
        Debug.Log("ControllerWalk " + name + ": path " + m_Path + " " + Size());
        if (--s_Walking == 0)
            Application.Quit();
    }
}

// Logs its capsule collider's size at the start.
public class CapsuleReport : MonoBehaviour
{
    void Start()
    {
        CapsuleCollider capsule = GetComponent<CapsuleCollider>();
        Debug.Log("CapsuleReport " + name + ": height " +
                  capsule.height.ToString("0.000", CultureInfo.InvariantCulture) + " radius " +
                  capsule.radius.ToString("0.000", CultureInfo.InvariantCulture));
    }
}

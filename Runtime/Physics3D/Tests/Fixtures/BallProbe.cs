// The script of the 3D player run: reports where its game object stands once
// two seconds of play have passed, then quits.
using SorviEngine;

public class BallProbe : MonoBehaviour
{
    const float kReportAfterSeconds = 2.0f;
    float m_StartY;
    bool m_Reported;

    void Start()
    {
        m_StartY = transform.position.y;
    }

    void Update()
    {
        if (m_Reported || Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Vector3 p = transform.position;
        Debug.Log("BallProbe: from " + m_StartY.ToString("F3") + " to " + p.y.ToString("F3"));
        Application.Quit();
    }
}

// Walks its character controller into a wall at an angle for two seconds,
// counting what its moves touched, then reports where it stands and quits.
public class CharacterProbe : MonoBehaviour
{
    const float kReportAfterSeconds = 2.0f;
    CharacterController m_Controller;
    int m_WallHits;
    bool m_Reported;

    void Start()
    {
        m_Controller = GetComponent<CharacterController>();
    }

    void Update()
    {
        if (m_Reported)
            return;
        float dt = Time.deltaTime;
        CollisionFlags flags = m_Controller.Move(new Vector3(2.0f * dt, -2.0f * dt, 1.0f * dt));
        if (Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Vector3 p = transform.position;
        Debug.Log("CharacterProbe: x " + p.x.ToString("F3") + " z " + p.z.ToString("F3") + " flags " + (int)flags +
                  " grounded " + m_Controller.isGrounded + " wall hits " + (m_WallHits > 0 ? "some" : "none"));
        Application.Quit();
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        if (hit.collider != null && hit.collider.gameObject.name == "Wall" && hit.normal.x < -0.9f)
            ++m_WallHits;
    }
}

// Reports the lowest point of its renderer's bounds at its first frame and
// once a second of play has passed, then quits.
public class ClothProbe : MonoBehaviour
{
    const float kReportAfterSeconds = 1.0f;
    float m_StartBottom;
    bool m_Started;
    bool m_Reported;

    static float Bottom(Bounds b)
    {
        return b.m_Center.y - b.m_Extents.y;
    }

    void Update()
    {
        Renderer shown = GetComponent<Renderer>();
        if (!m_Started)
        {
            m_Started = true;
            m_StartBottom = Bottom(shown.bounds);
        }
        if (m_Reported || Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Debug.Log("ClothProbe: bottom from " + m_StartBottom.ToString("F3") + " to " + Bottom(shown.bounds).ToString("F3"));
        Application.Quit();
    }
}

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
        Debug.Log("BallProbe: from " + m_StartY.ToString("F3") + " to " + p.y.ToString("F3") + " x " +
                  p.x.ToString("F3") + " z " + p.z.ToString("F3"));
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

// A wheel of a car: turns its wheel with motor torque from the start and,
// after two seconds, reports whether it stands on the ground and how fast it
// spins.
public class WheelProbe : MonoBehaviour
{
    const float kReportAfterSeconds = 2.0f;
    WheelCollider m_Wheel;
    bool m_Reported;

    void Start()
    {
        m_Wheel = GetComponent<WheelCollider>();
        m_Wheel.motorTorque = 300.0f;
    }

    void Update()
    {
        if (m_Reported || Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Debug.Log("WheelProbe: grounded " + m_Wheel.isGrounded + " rpm " + m_Wheel.rpm.ToString("F1"));
    }
}

// The car's body: a little after its wheels reported, says where it stands
// and quits.
public class CarProbe : MonoBehaviour
{
    const float kReportAfterSeconds = 2.1f;
    bool m_Reported;

    void Update()
    {
        if (m_Reported || Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Vector3 p = transform.position;
        Debug.Log("CarProbe: x " + p.x.ToString("F3") + " y " + p.y.ToString("F3") + " z " + p.z.ToString("F3"));
        Application.Quit();
    }
}

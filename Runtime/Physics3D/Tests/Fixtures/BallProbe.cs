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

// Asks the scene's queries and its own configurable joint from a script,
// once, and reports what came back; then quits.
public class QueryProbe : MonoBehaviour
{
    void Start()
    {
        RaycastHit hit;
        bool found = Physics.Raycast(new Vector3(0, 10, 2), new Vector3(0, -2, 0), out hit);
        RaycastHit[] all = Physics.RaycastAll(new Vector3(0, 10, 2), new Vector3(0, -1, 0));
        RaycastHit[] two = new RaycastHit[2];
        int written = Physics.RaycastNonAlloc(new Vector3(0, 10, 2), new Vector3(0, -1, 0), two);
        Collider[] near = Physics.OverlapSphere(new Vector3(0, 2, 2), 0.6f);
        ConfigurableJoint joint = GetComponent<ConfigurableJoint>();
        SoftJointLimit limit = new SoftJointLimit();
        limit.limit = 0.0005f;
        joint.linearLimit = limit;
        joint.yMotion = ConfigurableJointMotion.Locked;
        Debug.Log("QueryProbe: hit " + found + " y " + hit.point.y.ToString("F3") + " name " +
                  (hit.collider != null ? hit.collider.gameObject.name : "none") + " all " + all.Length +
                  " nonalloc " + written + " second " + (two[1].collider != null ? two[1].collider.gameObject.name : "none") +
                  " overlap " + near.Length + " limit " + joint.linearLimit.limit.ToString("F4") + " motion " +
                  (int)joint.yMotion + " short " + Physics.Raycast(new Vector3(0, 0, 2), new Vector3(0, -0.000001f, 0)));
        Application.Quit();
    }
}

// Reports whether its terrain collider has its terrain data, and hands the
// same data back (which changes nothing).
public class TerrainProbe : MonoBehaviour
{
    void Start()
    {
        TerrainCollider terrain = GetComponent<TerrainCollider>();
        TerrainData data = terrain.terrainData;
        terrain.terrainData = data;
        Debug.Log("TerrainProbe: data " + (data != null ? data.name : "none"));
    }
}

// Reports the lowest and highest points of its renderer's bounds at its first
// frame and once a second of play has passed, then quits.
public class ClothProbe : MonoBehaviour
{
    const float kReportAfterSeconds = 1.0f;
    float m_StartBottom;
    float m_StartTop;
    bool m_Started;
    bool m_Reported;

    static float Bottom(Bounds b)
    {
        return b.m_Center.y - b.m_Extents.y;
    }

    static float Top(Bounds b)
    {
        return b.m_Center.y + b.m_Extents.y;
    }

    void Update()
    {
        Renderer shown = GetComponent<Renderer>();
        if (!m_Started)
        {
            m_Started = true;
            m_StartBottom = Bottom(shown.bounds);
            m_StartTop = Top(shown.bounds);
        }
        if (m_Reported || Time.time < kReportAfterSeconds)
            return;
        m_Reported = true;
        Debug.Log("ClothProbe: bottom from " + m_StartBottom.ToString("F3") + " to " + Bottom(shown.bounds).ToString("F3") +
                  " top from " + m_StartTop.ToString("F3") + " to " + Top(shown.bounds).ToString("F3"));
        Application.Quit();
    }
}


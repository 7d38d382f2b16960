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
        RaycastHit sphereHit;
        bool sphere = Physics.SphereCast(new Vector3(0, 10, 2), 0.25f, new Vector3(0, -1, 0), out sphereHit);
        Debug.Log("QueryProbe: hit " + found + " y " + hit.point.y.ToString("F3") + " name " +
                  (hit.collider != null ? hit.collider.gameObject.name : "none") + " all " + all.Length +
                  " nonalloc " + written + " second " + (two[1].collider != null ? two[1].collider.gameObject.name : "none") +
                  " overlap " + near.Length + " limit " + joint.linearLimit.limit.ToString("F4") + " motion " +
                  (int)joint.yMotion + " short " + Physics.Raycast(new Vector3(0, 0, 2), new Vector3(0, -0.000001f, 0)) + " sphere " +
                  (sphere ? sphereHit.distance.ToString("F3") : "none"));
        Application.Quit();
    }
}

// On a ball falling through a trigger box: reports its own collider at the
// start and the box as it enters and leaves it, then quits.
public class TriggerProbe : MonoBehaviour
{
    const float kQuitAfterSeconds = 3.0f;

    void Start()
    {
        Collider own = GetComponent<Collider>();
        Debug.Log("TriggerProbe: own trigger " + own.isTrigger + " enabled " + own.enabled + " body " +
                  (own.attachedRigidbody != null ? own.attachedRigidbody.gameObject.name : "none"));
    }

    void OnTriggerEnter(Collider other)
    {
        Bounds b = other.bounds;
        Debug.Log("TriggerProbe: enter " + other.gameObject.name + " trigger " + other.isTrigger + " top " +
                  (b.m_Center.y + b.m_Extents.y).ToString("F2") + " body " + (other.attachedRigidbody != null) +
                  " at " + transform.position.y.ToString("F1"));
    }

    void OnTriggerExit(Collider other)
    {
        Debug.Log("TriggerProbe: exit " + other.gameObject.name + " at " + transform.position.y.ToString("F1"));
    }

    void Update()
    {
        if (Time.time >= kQuitAfterSeconds)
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

// Reports what its terrain collider's data says of itself: its resolution,
// size and middle height, and the refusal of a height edit outside the map.
public class TerrainDataProbe : MonoBehaviour
{
    void Start()
    {
        TerrainData data = GetComponent<TerrainCollider>().terrainData;
        Vector3 size = data.size;
        Debug.Log("TerrainDataProbe: resolution " + data.heightmapResolution + " size " + size.x.ToString("F1") + " " +
                  size.y.ToString("F1") + " " + size.z.ToString("F1") + " middle " +
                  data.GetInterpolatedHeight(0.5f, 0.5f).ToString("F4") + " steepness " +
                  data.GetSteepness(0.5f, 0.5f).ToString("F2"));
        try
        {
            data.SetHeights(-1, 0, new float[2, 2]);
            Debug.Log("TerrainDataProbe: the edit outside the map was taken");
        }
        catch (System.ArgumentException e)
        {
            Debug.Log("TerrainDataProbe: refused: " + e.Message + " middle " +
                      data.GetHeights(64, 64, 1, 1)[0, 0].ToString("F4"));
        }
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


// Drives every script member of its cloth once and reports what reads back.
public class ClothSettingsProbe : MonoBehaviour
{
    string m_Report = "";

    void Add(string name, object value)
    {
        m_Report += " " + name + "=" + value;
    }

    void Update()
    {
        Cloth cloth = GetComponent<Cloth>();
        cloth.stretchingStiffness = 0.0f;
        Add("stretchLow", cloth.stretchingStiffness);
        cloth.stretchingStiffness = 1.5f;
        Add("stretchHigh", cloth.stretchingStiffness);
        cloth.bendingStiffness = -1.0f;
        Add("bending", cloth.bendingStiffness);
        cloth.damping = 2.0f;
        Add("damping", cloth.damping);
        cloth.friction = 0.25f;
        Add("friction", cloth.friction);
        cloth.collisionMassScale = -1.0f;
        Add("massScale", cloth.collisionMassScale);
        cloth.solverFrequency = 0;
        Add("frequency", cloth.solverFrequency);
        cloth.sleepThreshold = -1.0f;
        Add("sleep", cloth.sleepThreshold);
        cloth.worldAccelerationScale = 0.25f;
        Add("inertia", cloth.worldAccelerationScale);
        cloth.worldVelocityScale = 0.75f;
        Add("drag", cloth.worldVelocityScale);
        cloth.useGravity = false;
        Add("gravity", cloth.useGravity);
        cloth.useContinuousCollision = 0.5f;
        Add("swept", cloth.useContinuousCollision);
        cloth.useVirtualParticles = 0f;
        Add("virtual", cloth.useVirtualParticles);
        cloth.selfCollision = true;
        Add("self", cloth.selfCollision);
        cloth.externalAcceleration = new Vector3(1, 2, 3);
        Add("external", cloth.externalAcceleration.y);
        cloth.randomAcceleration = new Vector3(0, 0, 4);
        Add("random", cloth.randomAcceleration.z);

        ClothSkinningCoefficient[] coefficients = cloth.coefficients;
        int fixedCount = 0;
        foreach (ClothSkinningCoefficient c in coefficients)
            if (c.maxDistance == 0.0f)
                fixedCount++;
        Add("particles", coefficients.Length);
        Add("vertices", cloth.vertices.Length);
        Add("normals", cloth.normals.Length);
        Add("fixed", fixedCount);
        cloth.coefficients = new ClothSkinningCoefficient[coefficients.Length + 1];
        Add("afterWrongLength", cloth.coefficients.Length);
        coefficients[coefficients.Length - 1].collisionSphereDistance = 0.5f;
        cloth.coefficients = coefficients;
        Add("sphereDistance", cloth.coefficients[coefficients.Length - 1].collisionSphereDistance);

        try { cloth.capsuleColliders = null; }
        catch (System.NullReferenceException e) { Add("nullCapsules", e.Message); }
        try { cloth.sphereColliders = null; }
        catch (System.NullReferenceException e) { Add("nullSpheres", e.Message); }
        SphereCollider sphere = GameObject.Find("Ball").GetComponent<SphereCollider>();
        cloth.sphereColliders = new ClothSphereColliderPair[] { new ClothSphereColliderPair(sphere, sphere) };
        ClothSphereColliderPair[] pairs = cloth.sphereColliders;
        Add("pairs", pairs.Length);
        Add("pairFirst", pairs[0].first == sphere);
        Add("pairSecond", pairs[0].second == sphere);
        CapsuleCollider capsule = GameObject.Find("Pole").GetComponent<CapsuleCollider>();
        cloth.capsuleColliders = new CapsuleCollider[] { capsule };
        Add("capsule", cloth.capsuleColliders[0] == capsule);

        cloth.ClearTransformMotion();
        cloth.SetEnabledFading(false, 0.0f);
        Debug.Log("ClothSettingsProbe:" + m_Report + " end");
        Application.Quit();
    }
}

// Raises its terrain collider's whole heightmap by 0.0005 of the terrain's
// height each fixed step from 0.8 s to 1.8 s of play, then reports where the
// ground stands.
public class GroundRaiser : MonoBehaviour
{
    float m_Height = -1.0f;
    bool m_Reported;

    void FixedUpdate()
    {
        TerrainData data = GetComponent<TerrainCollider>().terrainData;
        if (m_Height < 0.0f)
            m_Height = data.GetHeights(0, 0, 1, 1)[0, 0];
        if (Time.time < 0.8f)
            return;
        if (Time.time >= 1.8f)
        {
            if (!m_Reported)
                Debug.Log("GroundRaiser: ground at " + m_Height.ToString("F6"));
            m_Reported = true;
            return;
        }
        m_Height += 0.0005f;
        int n = data.heightmapResolution;
        float[,] heights = new float[n, n];
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                heights[i, j] = m_Height;
        data.SetHeights(0, 0, heights);
    }
}

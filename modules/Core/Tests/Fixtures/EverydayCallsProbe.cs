// The everyday calls of a game script, each logged as "Call <case> = <value>"
// for the test to compare with its worked values: the value types' helpers
// and texts, object and component searches, a turn about a point and the
// copies of each Instantiate form at start, then over the next frames a
// resolution change, a clip played at a point and removed once over, two
// scene loads without a mode (by name to "Second", whose script loads index 0
// back) and a GUI label.
using System;
using SorviEngine;
using SorviEngine.SceneManagement;
using Object = SorviEngine.Object;

public class EverydayCallsProbe : MonoBehaviour
{
    static bool s_Returned;
    int m_Frames;
    float m_ClipStart = -1f;
    bool m_LabelDrawn;

    public static void Say(string call, string value) { Debug.Log("Call " + call + " = " + value); }
    static string F(float v) { return (Math.Abs(v) < 0.0005f ? 0f : v).ToString("F3"); }
    static string F(Vector3 v) { return "(" + F(v.x) + ", " + F(v.y) + ", " + F(v.z) + ")"; }
    static string F(Color c) { return "(" + F(c.r) + ", " + F(c.g) + ", " + F(c.b) + ", " + F(c.a) + ")"; }

    void Start()
    {
        if (s_Returned)
        {
            Say("SceneManager.LoadScene(int)", SceneManager.GetActiveScene().name + ", " + SceneManager.sceneCount + " scene");
            Application.Quit();
            return;
        }
        Time.captureFramerate = 20;

        Ray ray = new Ray(new Vector3(1, 2, 3), new Vector3(0, 0, 5));
        Say("new Ray(origin, direction)", F(ray.origin) + " " + F(ray.direction));
        Say("Ray.GetPoint", F(ray.GetPoint(2f)));

        Matrix4x4 id = Matrix4x4.identity;
        Say("Matrix4x4.identity", id.isIdentity + " " + F(id.MultiplyPoint(new Vector3(1, 2, 3))));
        Matrix4x4 move = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, Vector3.one);
        Matrix4x4 grow = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2, 2, 2));
        Say("Matrix4x4 * Matrix4x4", F((move * grow).MultiplyPoint(Vector3.one)) + " " + F((grow * move).MultiplyPoint(Vector3.one)));
        Vector4 w = move * new Vector4(1, 1, 1, 1);
        Say("Matrix4x4 * Vector4", F(new Vector3(w.x, w.y, w.z)) + " " + F(w.w));
        Matrix4x4 turn = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.Euler(0, 90, 0), new Vector3(2, 2, 2));
        Say("MultiplyPoint3x4", F(turn.MultiplyPoint3x4(Vector3.right)));
        Say("MultiplyVector", F(turn.MultiplyVector(Vector3.right)));
        Say("MultiplyPoint", F(Matrix4x4.Perspective(90f, 1f, 1f, 10f).MultiplyPoint(new Vector3(1, 1, -2))));

        Rect rect = new Rect(0, 0, 10, 5);
        Say("Rect.Contains", rect.Contains(new Vector2(5, 2)) + " " + rect.Contains(new Vector2(10, 2)) + " " + rect.Contains(new Vector3(0, 0, 7)));

        Bounds box = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
        Say("Bounds.center", F(box.center));
        Say("Bounds.size", F(box.size));
        Say("Bounds.extents", F(box.extents));
        Say("Bounds.min", F(box.min));
        Say("Bounds.max", F(box.max));
        Say("Bounds.Contains", box.Contains(new Vector3(1.5f, 3, 5)) + " " + box.Contains(new Vector3(3, 0, 0)));
        box.min = new Vector3(-2, 0, 0);
        Say("Bounds.min set", F(box.center) + " " + F(box.size));

        Vector3 velocity = Vector3.zero;
        Vector3 step = Vector3.SmoothDamp(Vector3.zero, new Vector3(10, 0, 0), ref velocity, 1f, Mathf.Infinity, 0.1f);
        Say("Vector3.SmoothDamp", F(step) + " " + F(velocity));
        Vector3 slow = Vector3.zero;
        Say("Vector3.SmoothDamp maxSpeed", F(Vector3.SmoothDamp(Vector3.zero, new Vector3(10, 0, 0), ref slow, 1f, 1f, 0.1f)));
        Vector3 at = Vector3.zero, speed = Vector3.zero;
        float farthest = 0f;
        for (int i = 0; i < 100; ++i)
        {
            at = Vector3.SmoothDamp(at, new Vector3(10, 0, 0), ref speed, 1f, Mathf.Infinity, 0.1f);
            farthest = Math.Max(farthest, at.x);
        }
        Say("Vector3.SmoothDamp 10 s", F(at) + " never past: " + (farthest <= 10f));
        Say("Vector3.ProjectOnPlane", F(Vector3.ProjectOnPlane(new Vector3(1, 2, 3), Vector3.up)) + " " +
                                      F(Vector3.ProjectOnPlane(new Vector3(1, 2, 3), new Vector3(0, 2, 0))));
        Say("Vector3.Reflect", F(Vector3.Reflect(new Vector3(1, -1, 0), Vector3.up)));

        Say("Color.HSVToRGB", F(Color.HSVToRGB(0f, 1f, 1f)) + " " + F(Color.HSVToRGB(0.25f, 1f, 0.5f)) + " " + F(Color.HSVToRGB(0.5f, 0.5f, 1f)) +
                              " " + F(Color.HSVToRGB(1f, 1f, 1f)));
        Say("Color.grayscale", F(new Color(1f, 0.5f, 0.25f).grayscale) + " " + F(Color.white.grayscale));
        Say("LayerMask.GetMask", LayerMask.GetMask("Default", "Water") + " " + LayerMask.GetMask("Ignore Raycast", "No Such Layer") + " " +
                                 LayerMask.GetMask());
        Say("Mathf.SmoothStep", F(Mathf.SmoothStep(0f, 10f, 0.25f)) + " " + F(Mathf.SmoothStep(4f, 8f, 0.5f)) + " " + F(Mathf.SmoothStep(0f, 10f, 2f)));
        Say("Vector2.SignedAngle", F(Vector2.SignedAngle(Vector2.right, Vector2.up)) + " " + F(Vector2.SignedAngle(Vector2.up, Vector2.right)) + " " +
                                   F(Vector2.SignedAngle(Vector2.right, new Vector2(-1, -1))));
        Say("GetComponents<T>()", GetComponents<Collider>().Length + " " + gameObject.GetComponents<Component>().Length + " " +
                                  GetComponents<Rigidbody>().Length);

        Vector3 third = new Vector3(1f, 0.5f, -2f / 3f);
        Say("Vector3.ToString(format)", third.ToString("F2") + " " + third.ToString("0.000") + " " + third);
        Say("Vector2.ToString(format)", new Vector2(0.5f, -1f / 3f).ToString("F2"));
        Say("Vector4.ToString(format)", new Vector4(1f, 2f, 3f, 1f / 3f).ToString("F3"));
        Say("Quaternion.ToString(format)", Quaternion.identity.ToString("F2"));
        Say("Color.ToString(format)", new Color(1f, 0.5f, 0.25f).ToString("F2"));
        Say("Rect.ToString(format)", new Rect(1f, 2f, 3.5f, 4f).ToString("F2"));
        Bounds crate = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
        Say("Bounds.ToString(format)", crate.ToString("F2") + " | " + crate);

        Say("FindObjectOfType<T>()", FindObjectOfType<Camera>().name + " " + (FindObjectOfType<Rigidbody>() == null ? "none" : "a rigidbody"));
        Object source = FindObjectOfType(typeof(AudioSource));
        Say("FindObjectOfType(Type)", source.GetType().Name + " on " + ((Component)source).gameObject.name);
        Collider[] colliders = FindObjectsOfType<Collider>();
        string[] owners = new string[colliders.Length];
        for (int i = 0; i < colliders.Length; ++i)
            owners[i] = colliders[i].GetType().Name + "@" + colliders[i].name;
        Array.Sort(owners, StringComparer.Ordinal);
        Say("FindObjectsOfType<T>()", colliders.GetType().Name + " " + string.Join(" ", owners));

        // The hand's own collider comes first, then its parent's components; nothing above has a rigidbody.
        Transform hand = transform.Find("Hand");
        Say("GetComponentInParent<T>()", hand.GetComponentInParent<AudioSource>().gameObject.name + " " + hand.GetComponentInParent<Collider>().name + " " +
                                         (hand.GetComponentInParent<Rigidbody>() == null) + " " + (hand.GetComponentInParent(typeof(Camera)) == null));

        // A quarter turn about the world's up through the origin swings (2, 0, 0) to (0, 0, -2)
        // and turns the forward axis to the world's right.
        GameObject turner = new GameObject("Turner");
        turner.transform.position = new Vector3(2, 0, 0);
        turner.transform.RotateAround(Vector3.zero, Vector3.up, 90f);
        string swung = F(turner.transform.position) + " " + F(turner.transform.forward);
        // About a long z axis through (1, 0, 0): (1, 1, 0) to (0, 0, 0), up turned to -x.
        turner.transform.rotation = Quaternion.identity;
        turner.transform.position = new Vector3(1, 1, 0);
        turner.transform.RotateAround(new Vector3(1, 0, 0), new Vector3(0, 0, 2), 90f);
        Say("Transform.RotateAround", swung + " " + F(turner.transform.position) + " " + F(turner.transform.up));
        Destroy(turner);

        SayInstantiateForms();
        SayRectEquality();

        Screen.SetResolution(200, 100, false);
        AudioSource.PlayClipAtPoint(GetComponent<AudioSource>().clip, new Vector3(1, 2, 3), 0.5f);
    }

    static string Placed(GameObject clone)
    {
        Transform parent = clone.transform.parent;
        return clone.name + " " + F(clone.transform.position) + " under " + (parent != null ? parent.name : "none");
    }

    // Each form typed as its source, and the Object forms as before; the
    // crate stands at (1, 2, 3), the shelf at (10, 0, 0).
    static void SayInstantiateForms()
    {
        GameObject crate = GameObject.Find("Crate");
        Transform shelf = GameObject.Find("Shelf").transform;
        Vector3 at = new Vector3(4, 5, 6);
        GameObject[] clones = {
            Instantiate(crate, at, Quaternion.identity), Instantiate(crate, shelf), Instantiate(crate, shelf, true),
            Instantiate(crate, at, Quaternion.identity, shelf), Instantiate(crate, at, Quaternion.identity, null),
        };
        string[] forms = { "(original, position, rotation)", "(original, parent)", "(original, parent, true)",
                           "(original, position, rotation, parent)", "(original, position, rotation, null)" };
        for (int i = 0; i < clones.Length; ++i)
            Say("Instantiate" + forms[i], Placed(clones[i]));
        Transform moved = Instantiate(crate.transform, at, Quaternion.identity);
        Say("Instantiate<Transform>", moved.GetType().Name + " " + Placed(moved.gameObject));
        Object copy = Instantiate((Object)crate, shelf, false);
        Say("Instantiate(Object, parent, false)", copy.GetType().Name + " " + Placed((GameObject)copy));
        foreach (GameObject clone in clones)
            Destroy(clone);
        Destroy(moved.gameObject);
        Destroy(copy);
    }

    static void SayRectEquality()
    {
        Rect a = new Rect(1, 2, 3, 4), same = new Rect(1, 2, 3, 4), wider = new Rect(1, 2, 3.5f, 4);
        Say("Rect ==", (a == same) + " " + (a == wider) + " " + (a != wider) + " " + (a != same) + " " + a.Equals(same) + " " +
                       a.Equals(wider) + " " + a.Equals((object)"text") + " " + (a.GetHashCode() == same.GetHashCode()));
    }

    void Update()
    {
        if (s_Returned)
            return;
        ++m_Frames;
        if (m_Frames == 2)
        {
            Say("Screen.SetResolution(w, h, fullscreen)", Screen.width + "x" + Screen.height);
            GameObject shot = GameObject.Find("One shot audio");
            AudioSource source = shot != null ? shot.GetComponent<AudioSource>() : null;
            if (source != null)
                Say("AudioSource.PlayClipAtPoint", F(shot.transform.position) + " " + source.clip.name + " volume " + F(source.volume) + " blend " +
                                                   F(source.spatialBlend));
            m_ClipStart = Time.time;
        }
        // The clip is 0.25 s long: gone by 0.3 s of game time (6 frames at 20 a second).
        if (m_ClipStart >= 0f && Time.time - m_ClipStart >= 0.3f)
        {
            Say("AudioSource.PlayClipAtPoint over", GameObject.Find("One shot audio") == null ? "removed" : "still there");
            m_ClipStart = -1f;
            s_Returned = true;
            SceneManager.LoadScene("Second");
        }
    }

    void OnGUI()
    {
        if (m_LabelDrawn || s_Returned)
            return;
        GUI.Label(new Rect(10, 10, 100, 20), "label", GUI.skin.label);
        if (Event.current.type == EventType.Repaint)
        {
            m_LabelDrawn = true;
            Say("GUI.Label(Rect, string, GUIStyle)", "drawn");
        }
    }
}

public class EverydayCallsSecond : MonoBehaviour
{
    void Start()
    {
        EverydayCallsProbe.Say("SceneManager.LoadScene(string)", SceneManager.GetActiveScene().name + ", " + SceneManager.sceneCount + " scene");
        SceneManager.LoadScene(0);
    }
}

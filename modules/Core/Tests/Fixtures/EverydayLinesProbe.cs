// Everyday lines of game scripts, each logged as "Line <case> = <value>":
// walking a transform's children, a component's tag, the vector helpers,
// formatted logging, instance ids, a game object made with components, a
// message up the hierarchy with a value and a box overlap; over the next
// frames a coroutine's waits (real seconds at time scale 0, until and while
// a frame count holds), a window dragged by its whole area, and the typed
// search of every loaded object; then it quits.
using System;
using System.Collections;
using SorviEngine;

public class EverydayLinesProbe : MonoBehaviour
{
    int m_Frames;
    bool m_Waited;
    bool m_Dragged;
    string m_Received = "none";

    static void Say(string line, string value) { Debug.Log("Line " + line + " = " + value); }
    static string F(float v) { return (Math.Abs(v) < 0.0005f ? 0f : v).ToString("F3"); }
    static string F(Vector3 v) { return "(" + F(v.x) + ", " + F(v.y) + ", " + F(v.z) + ")"; }

    // What the children's SendMessageUpwards reaches.
    void Count(int value) { m_Received = value + " on " + name; }

    void Start()
    {
        string children = "";
        foreach (Transform child in transform)
            children += (children.Length > 0 ? " " : "") + child.name;
        Say("foreach (Transform c in transform)", children);

        Transform hand = transform.Find("Hand");
        string before = hand.tag;
        hand.tag = "Player";
        Say("Component.tag", before + " " + hand.gameObject.tag + " " + hand.CompareTag("Player") + " " + Camera.main.tag);

        // Forward to right is a quarter turn about up; right to (1, 0, 1) an
        // eighth the other way, and the same seen from below.
        Say("Vector3.SignedAngle", F(Vector3.SignedAngle(Vector3.forward, Vector3.right, Vector3.up)) + " " +
                                   F(Vector3.SignedAngle(Vector3.right, new Vector3(1, 0, 1), Vector3.up)) + " " +
                                   F(Vector3.SignedAngle(Vector3.right, new Vector3(1, 0, 1), Vector3.down)));
        Say("Vector3.ClampMagnitude", F(Vector3.ClampMagnitude(new Vector3(3, 4, 0), 2f)) + " " +
                                      F(Vector3.ClampMagnitude(new Vector3(0.3f, 0.4f, 0), 2f)));
        Debug.LogFormat("Line Debug.LogFormat = {0} + {1} = {2}", 2, 3, 5);
        Debug.LogFormat(this, "Line Debug.LogFormat(context) = {0} on {1}", "said", name);

        GameObject gone = new GameObject("Gone");
        int goneID = gone.GetInstanceID();
        DestroyImmediate(gone);
        Say("GetInstanceID()", (gameObject.GetInstanceID() != 0) + " " + (GameObject.Find("Probe").GetInstanceID() == gameObject.GetInstanceID()) + " " +
                                   (transform.GetInstanceID() != gameObject.GetInstanceID()) + " kept after destroy " + (goneID != 0 && gone.GetInstanceID() == goneID));

        GameObject made = new GameObject("Made", typeof(BoxCollider), typeof(Rigidbody));
        Say("new GameObject(name, typeof(T))", made.name + " " + made.GetComponents<Component>().Length + " " + (made.GetComponent<BoxCollider>() != null) + " " +
                                                   (made.GetComponent<Rigidbody>() != null));
        Destroy(made);

        // From the hand's transform: nothing on the hand takes it, the probe above does.
        hand.SendMessageUpwards("Count", 5);
        Say("SendMessageUpwards(name, value)", m_Received);

        StartCoroutine(Waits());
    }

    IEnumerator Waits()
    {
        Time.timeScale = 0f;
        float gameTime = Time.time, realTime = Time.realtimeSinceStartup;
        yield return new WaitForSecondsRealtime(0.05f);
        Say("WaitForSecondsRealtime", "at time scale 0: real seconds passed " + (Time.realtimeSinceStartup - realTime >= 0.05f) + ", game time kept " +
                                          (Time.time == gameTime));
        Time.timeScale = 1f;
        int start = m_Frames;
        yield return new WaitUntil(() => m_Frames >= start + 3);
        Say("WaitUntil", "after " + (m_Frames - start) + " frames");
        start = m_Frames;
        yield return new WaitWhile(() => m_Frames < start + 2);
        Say("WaitWhile", "after " + (m_Frames - start) + " frames");
        m_Waited = true;
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 2)
        {
            Collider[] inBox = Physics.OverlapBox(new Vector3(5, 0, 0), new Vector3(0.5f, 0.5f, 0.5f));
            Say("Physics.OverlapBox(center, halfExtents)", inBox.Length + " " + (inBox.Length > 0 ? inBox[0].name : "none"));
            Camera[] cameras = Resources.FindObjectsOfTypeAll<Camera>();
            Say("Resources.FindObjectsOfTypeAll<T>()", cameras.GetType().Name + " " + cameras.Length + " " + cameras[0].name);
        }
        if (m_Waited && m_Dragged)
            Application.Quit();
    }

    void OnGUI()
    {
        GUI.Window(7, new Rect(10, 10, 80, 60), DragMe, "Drag");
    }

    void DragMe(int id)
    {
        GUI.DragWindow();
        if (!m_Dragged && Event.current.type == EventType.Repaint)
        {
            m_Dragged = true;
            Say("GUI.DragWindow()", "called in window " + id);
        }
    }
}

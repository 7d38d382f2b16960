// The script API as a game meets it inside the player: the value-type cases,
// then a transform turned and moved through its axes, typed component lookup
// in the children, a message with a value to the children, the debug lines,
// a navigation mesh removal and a GUI box. It logs one verdict and quits.
using System;
using System.Reflection;
using SorviEngine;
using SorviEngine.AI;

public class ScriptAPIProbe : MonoBehaviour
{
    string m_Failures = "";
    int m_Cases;
    int m_Frames;
    bool m_BoxDrawn;

    void Check(string what, bool holds)
    {
        if (!holds)
            m_Failures += what + "; ";
    }

    static bool Near(Vector3 a, Vector3 b) { return Vector3.Distance(a, b) < 1e-4f; }

    void Start()
    {
        foreach (MethodInfo method in typeof(GameCode.ScriptAPICases).GetMethods(BindingFlags.Public | BindingFlags.Static))
        {
            ++m_Cases;
            m_Failures += (string)method.Invoke(null, null);
        }

        Transform t = transform;
        Check("forward at rest", Near(t.forward, Vector3.forward) && Near(t.right, Vector3.right) && Near(t.up, Vector3.up));
        t.eulerAngles = new Vector3(0, 90, 0);
        Check("forward turned", Near(t.forward, Vector3.right) && Near(t.right, Vector3.back) && Near(t.up, Vector3.up));
        Check("eulerAngles", Near(t.eulerAngles, new Vector3(0, 90, 0)) && Near(t.localEulerAngles, new Vector3(0, 90, 0)));
        t.Translate(0, 0, 2);
        Check("Translate along its own axes", Near(t.position, new Vector3(2, 0, 0)));
        t.Translate(Vector3.up, Space.World);
        Check("Translate in the world", Near(t.position, new Vector3(2, 1, 0)));
        t.LookAt(new Vector3(2, 1, -5));
        Check("LookAt", Near(t.forward, Vector3.back));
        t.forward = Vector3.left;
        Check("forward set", Near(t.rotation * Vector3.forward, Vector3.left));
        t.Rotate(0, 90, 0);
        Check("Rotate", Near(t.forward, Vector3.forward));

        ScriptAPIReceiver nearest = GetComponentInChildren<ScriptAPIReceiver>();
        Check("GetComponentInChildren", nearest != null && nearest.name == "Arm");
        Check("GetComponentsInChildren", GetComponentsInChildren<ScriptAPIReceiver>().Length == 2 && gameObject.GetComponentsInChildren<Transform>().Length == 3);
        BroadcastMessage("Hear", 7);
        Check("BroadcastMessage with a value", ScriptAPIReceiver.heard == 14);

        Debug.DrawLine(Vector3.zero, Vector3.one);
        Debug.DrawLine(Vector3.zero, Vector3.one, Color.red);
        Debug.DrawRay(Vector3.zero, Vector3.up, Color.green, 1f);
        NavMesh.RemoveNavMeshData(12345);
    }

    void OnGUI()
    {
        GUI.Box(new Rect(10, 10, 100, 40), "box");
        Event current = Event.current;
        if (current != null && current.type == EventType.Repaint)
            m_BoxDrawn = true;
        if (current != null && current.keyCode == KeyCode.Escape)
            Application.Quit();
    }

    void Update()
    {
        if (++m_Frames < 3)
            return;
        if (m_Failures == "")
            Debug.Log("Script API: " + m_Cases + " cases held" + (m_BoxDrawn ? ", box drawn" : ""));
        else
            Debug.Log("Script API failed: " + m_Failures);
        Application.Quit();
    }
}

public class ScriptAPIReceiver : MonoBehaviour
{
    public static int heard;

    void Hear(int value) { heard += value; }
}

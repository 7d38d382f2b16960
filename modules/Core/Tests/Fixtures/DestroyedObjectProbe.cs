// A game that destroys things and tests what it kept, as games do: on its
// first frame it destroys the victim and the second of its targets (queued
// to the frame's end) and one object at once; on its second frame it tests
// each kept reference four ways (== null, != null, Equals(null), if (obj))
// and logs one line per case, "Object <case>: <answers>", then quits.
using System;
using System.Collections.Generic;
using SorviEngine;
using Object = SorviEngine.Object;

// Made with new: never bound to an engine object.
public class UnboundBehaviour : MonoBehaviour
{
}

public class DestroyedObjectProbe : MonoBehaviour
{
    public List<GameObject> targets = new List<GameObject>();
    GameObject m_Victim;
    Transform m_VictimTransform;
    int m_VictimHash;
    HashSet<GameObject> m_Kept = new HashSet<GameObject>();
    int m_Frames;

    static void Say(string name, string value) { Debug.Log("Object " + name + ": " + value); }

    static string FourWays(Object o)
    {
        bool truth = false;
        if (o)
            truth = true;
        return "== null " + (o == null) + ", != null " + (o != null) + ", Equals(null) " + ((object)o != null ? o.Equals(null).ToString() : "-") +
               ", if " + truth;
    }

    static string NameOf(Object o)
    {
        try
        {
            return o.name;
        }
        catch (NullReferenceException)
        {
            return "NullReferenceException";
        }
    }

    void Start()
    {
        m_Victim = GameObject.Find("Victim");
        m_VictimTransform = m_Victim.transform;
        m_VictimHash = m_Victim.GetHashCode();
        m_Kept.Add(m_Victim);
        Say("victim alive", FourWays(m_Victim));

        // The same engine object reached twice is one object; another is not.
        GameObject first = GameObject.Find("Target1");
        Say("same engine object", (first == targets[0]) + " " + first.Equals(targets[0]) + " " + (first.GetHashCode() == targets[0].GetHashCode()) +
                                      " " + (targets[0].transform.gameObject == targets[0]) + ", another " + (targets[0] == targets[2]) + " " +
                                      (targets[0] != targets[2]));

        Destroy(m_Victim);
        Destroy(targets[1]);
        Say("victim after Destroy, same frame", FourWays(m_Victim));

        GameObject gone = new GameObject("Gone");
        DestroyImmediate(gone);
        Say("after DestroyImmediate", FourWays(gone) + ", reference kept " + ((object)gone != null) + ", name " + NameOf(gone));
    }

    void Update()
    {
        if (++m_Frames != 2)
            return;
        try
        {
            Report();
        }
        catch (Exception e)
        {
            Debug.Log("Object probe failed: " + e);
        }
        Application.Quit();
    }

    void Report()
    {
        Say("victim destroyed", FourWays(m_Victim));
        Say("victim's transform", FourWays(m_VictimTransform));
        Say("victim kept", "reference " + ((object)m_Victim != null) + ", name " + NameOf(m_Victim) + ", ToString " + m_Victim +
                               ", hash kept " + (m_Victim.GetHashCode() == m_VictimHash) + ", removed from set " + m_Kept.Remove(m_Victim));

        // The shooter's loop: only the live targets are picked.
        List<string> picked = new List<string>();
        foreach (GameObject t in targets)
            if (t != null)
                picked.Add(t.name);
        List<GameObject> left = new List<GameObject>(targets);
        int removed = left.RemoveAll(t => t == null);
        int truthy = 0;
        foreach (GameObject t in targets)
            if (t)
                ++truthy;
        Say("targets", "picked " + string.Join(" ", picked.ToArray()) + ", removed " + removed + ", left " + left.Count + ", true " + truthy);

        UnboundBehaviour unbound = new UnboundBehaviour();
        Say("never bound", FourWays(unbound) + ", name " + NameOf(unbound) + ", equals itself " + unbound.Equals(unbound));
        GameObject none = null;
        Say("null reference", FourWays(none) + ", equals a destroyed one " + (none == m_Victim) + " " + (m_Victim == none));
        Say("live one", FourWays(gameObject) + ", Equals(a string) " + gameObject.Equals("Probe"));
    }
}

// The deep hierarchy player runs' scripts. The chain destroyer builds a chain
// of game objects (each the child of the one before, half of them joining
// with their world pose kept), deactivates and
// activates it, broadcasts to it and searches it, moves its root, destroys it
// at the root and quits three frames later. The scene leaver loads the second scene on its third frame,
// unloading the first with whatever it holds; the arrival says where it
// woke and quits. The recursion starter adds a component whose Awake adds
// its own kind to a new object, then sets a mesh's sub-mesh count to
// int.MaxValue (111 GB of sub-meshes), and quits three frames later.
using System;
using SorviEngine;
using SorviEngine.SceneManagement;

public class ChainDestroyer : MonoBehaviour
{
    public int depth = 100000;
    int m_DestroyedAt = -1;

    void Start()
    {
        GameObject root = new GameObject("Link 0");
        Transform last = root.transform;
        for (int i = 1; i < depth; ++i)
        {
            Transform link = new GameObject("Link").transform;
            // Half join as `parent =` joins, keeping the world pose.
            if (i % 2 == 0)
                link.parent = last;
            else
                link.SetParent(last, false);
            last = link;
        }
        last.gameObject.AddComponent<ChainEnd>();
        root.SetActive(false);
        root.SetActive(true);
        root.BroadcastMessage("Reached", depth);
        Debug.Log("DeepProbe: found " + root.GetComponentsInChildren<Transform>().Length + " transforms, the end " +
                  (root.GetComponentInChildren<ChainEnd>() != null));
        root.transform.position = new Vector3(1, 2, 3);
        Debug.Log("DeepProbe: chain of " + depth + ", the last active " + last.gameObject.activeInHierarchy +
                  " at " + last.position.x);
        Destroy(root);
        m_DestroyedAt = Time.frameCount;
    }

    void Update()
    {
        if (m_DestroyedAt >= 0 && Time.frameCount == m_DestroyedAt + 3)
        {
            Debug.Log("DeepProbe: chain destroyed, objects left " + FindObjectsOfType<Transform>().Length);
            Application.Quit();
        }
    }
}

public class ChainEnd : MonoBehaviour
{
    void Reached(int depth)
    {
        Debug.Log("DeepProbe: the broadcast reached the end of " + depth);
    }
}

public class SceneLeaver : MonoBehaviour
{
    void Update()
    {
        if (Time.frameCount == 3)
            SceneManager.LoadScene(1);
    }
}

public class Arrival : MonoBehaviour
{
    int m_Frames;

    void Start()
    {
        Debug.Log("DeepProbe: arrived in " + gameObject.scene.name + ", objects " +
                  FindObjectsOfType<Transform>().Length);
    }

    void Update()
    {
        if (++m_Frames == 3)
            Application.Quit();
    }
}

public class SelfAdder : MonoBehaviour
{
    public static int s_Depth;
    public static int s_Deepest;

    void Awake()
    {
        s_Deepest = Math.Max(s_Deepest, ++s_Depth);
        new GameObject("Nested").AddComponent<SelfAdder>();
        --s_Depth;
    }
}

public class RecursionStarter : MonoBehaviour
{
    int m_Frames;

    static void TrySet(string name, Action set)
    {
        try
        {
            set();
            Debug.Log("DeepProbe: " + name + " set");
        }
        catch (Exception e)
        {
            Debug.Log("DeepProbe: " + name + " threw " + e.GetType().Name + ": " + e.Message);
        }
    }

    void Start()
    {
        new GameObject("First").AddComponent<SelfAdder>();
        Debug.Log("DeepProbe: nested Awake returned from " + SelfAdder.s_Deepest + " levels");
        Mesh mesh = new Mesh();
        TrySet("subMeshCount", () => mesh.subMeshCount = int.MaxValue);
        Debug.Log("DeepProbe: subMeshCount now " + mesh.subMeshCount);
    }

    void Update()
    {
        if (++m_Frames == 3)
        {
            Debug.Log("DeepProbe: played on");
            Application.Quit();
        }
    }
}

// Behaviours of the player's end-to-end runs: they report the first scene's
// load mode, count their Update calls against the frames, quit after a few
// frames and report OnApplicationQuit.
using SorviEngine;
using SorviEngine.SceneManagement;

public class PlayerProbe : MonoBehaviour
{
    const int kQuitAfterUpdates = 30;
    int m_Updates;
    int m_FirstFrame = -1;

    void Awake()
    {
        SceneManager.sceneLoaded += OnSceneLoaded;
    }

    static void OnSceneLoaded(Scene scene, LoadSceneMode mode)
    {
        Debug.Log("Probe: scene loaded with mode " + (int)mode);
    }

    void Update()
    {
        if (m_FirstFrame < 0)
            m_FirstFrame = Time.frameCount;
        ++m_Updates;
        if (m_Updates == kQuitAfterUpdates)
        {
            Debug.Log("Probe: " + m_Updates + " updates over " + (Time.frameCount - m_FirstFrame + 1) + " frames");
            Application.Quit();
        }
    }

    void OnApplicationQuit()
    {
        Debug.Log("Probe: OnApplicationQuit after " + m_Updates + " updates");
    }
}

public class QuitListener : MonoBehaviour
{
    void OnApplicationQuit()
    {
        Debug.Log("Listener: OnApplicationQuit");
    }
}

// Clones itself once after setting a field, and clones a data object made
// from its class alone (no script asset), then reports the values the copies
// carry and quits.
public class CloneProbe : MonoBehaviour
{
    public int value;
    static bool s_Cloned;

    void Start()
    {
        if (s_Cloned)
            return;
        s_Cloned = true;
        value = 42;
        CloneProbe clone = Instantiate(this);
        Debug.Log("CloneProbe: the clone's value is " + (clone != null ? clone.value.ToString() : "missing"));
        CloneData data = ScriptableObject.CreateInstance<CloneData>();
        data.value = 7;
        CloneData copy = Instantiate(data);
        Debug.Log("CloneProbe: the copied data's value is " + (copy != null ? copy.value.ToString() : "missing"));
        Application.Quit();
    }
}

public class CloneData : ScriptableObject
{
    public int value;
}

// Static methods the run-on-load manager calls at the first scene's load,
// and a behaviour of that scene that reports its Awake between them.
public static class RunOnLoadProbe
{
    static int s_Awakes;

    public static void BeforeSceneAwake()
    {
        Debug.Log("RunOnLoad: before the scene wakes, " + s_Awakes + " awake");
    }

    public static void Throwing()
    {
        throw new System.InvalidOperationException("RunOnLoad: a failing method");
    }

    public static void AfterSceneLoad()
    {
        Debug.Log("RunOnLoad: after the scene loaded, " + s_Awakes + " awake");
    }

    public static void CountAwake()
    {
        ++s_Awakes;
    }
}

public class RunOnLoadAwake : MonoBehaviour
{
    void Awake()
    {
        RunOnLoadProbe.CountAwake();
    }

    void Update()
    {
        Application.Quit();
    }
}

// Adds a script component and an engine component to its game object from
// script, and reports what it got back.
public class AddComponentProbe : MonoBehaviour
{
    void Start()
    {
        AddedBehaviour added = gameObject.AddComponent<AddedBehaviour>();
        Debug.Log("AddComponentProbe: added " + (added != null ? "a script" : "nothing")
                  + ", found " + (GetComponent<AddedBehaviour>() == added ? "the same" : "another"));
        Component none = gameObject.AddComponent(typeof(string));
        Debug.Log("AddComponentProbe: a non-component type gives " + (none == null ? "null" : "a component"));
        Application.Quit();
    }
}

public class AddedBehaviour : MonoBehaviour
{
    void Awake()
    {
        Debug.Log("AddedBehaviour: Awake");
    }
}

// Reads and counts its runs in the player preferences, reports the screen
// and the machine, takes a quit back in the frame it asked for it, then
// quits for good after ten updates.
public class ServicesProbe : MonoBehaviour
{
    int m_Updates;

    void Start()
    {
        int run = PlayerPrefs.GetInt("ProbeRuns", 0);
        Debug.Log("ServicesProbe: run " + run + " found \"" + PlayerPrefs.GetString("ProbeLast", "nothing") + "\"");
        PlayerPrefs.SetInt("ProbeRuns", run + 1);
        PlayerPrefs.SetString("ProbeLast", "run " + run);
        Debug.Log("ServicesProbe: screen " + Screen.width + "x" + Screen.height + ", " + SystemInfo.processorCount
                  + " processors, engine " + Application.sorviVersion + ", " + (Application.isBatchMode ? "batch" : "interactive"));
    }

    void Update()
    {
        ++m_Updates;
        if (m_Updates == 3)
        {
            Application.Quit();
            Application.CancelQuit();
        }
        if (m_Updates == 10)
        {
            Debug.Log("ServicesProbe: asking to quit at frame " + Time.frameCount);
            Application.Quit();
        }
    }

    void OnApplicationQuit()
    {
        Debug.Log("ServicesProbe: quitting after " + m_Updates + " updates");
    }
}

// Logs the engine's value types made with their constructors, then quits.
public class ValueTextProbe : MonoBehaviour
{
    void Start()
    {
        Debug.Log("ValueTextProbe: Vector2 " + new Vector2(1.5f, -2f));
        Debug.Log("ValueTextProbe: Vector3 " + new Vector3(1f, 2f));
        Debug.Log("ValueTextProbe: Vector4 " + new Vector4(1f, 2f, 3f, 4f));
        Debug.Log("ValueTextProbe: Quaternion " + new Quaternion(0f, 0f, 0f, 1f));
        Debug.Log("ValueTextProbe: Color " + new Color(1f, 0.5f, 0f));
        Debug.Log("ValueTextProbe: Rect " + new Rect(1f, 2f, 3f, 4f));
        Debug.Log("ValueTextProbe: Bounds " + new Bounds(new Vector3(0f, 1f, 0f), new Vector3(2f, 2f, 2f)));
        Debug.Log(new Vector2(0.5f, 0.5f));
        Application.Quit();
    }
}

// Says whether its object lays out in a rectangle, then quits.
public class RectProbe : MonoBehaviour
{
    void Start()
    {
        Debug.Log("RectProbe: " + name + " has a RectTransform: " + (transform is RectTransform));
        Application.Quit();
    }
}

// Says, in its second frame, whether its agent stands on the navigation
// mesh, then quits.
public class NavProbe : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        if (++m_Frames < 2)
            return;
        SorviEngine.AI.NavMeshAgent agent = GetComponent<SorviEngine.AI.NavMeshAgent>();
        Debug.Log("NavProbe: on navmesh " + (agent != null && agent.isOnNavMesh));
        Application.Quit();
    }
}

// The quit-signal runs: an Awake that never returns, so the first scene's
// load never ends and the pump never runs.
public class HangProbe : MonoBehaviour
{
    void Awake()
    {
        Debug.Log("HangProbe: awake");
        while (true)
        {
        }
    }
}

// The quit-signal runs of a first load whose script queues another: the
// first scene's Awake takes a second, then adds the build's second scene,
// and the first frame quits.
public class LoadOnAwakeProbe : MonoBehaviour
{
    void Awake()
    {
        Debug.Log("LoadOnAwakeProbe: awake");
        System.Threading.Thread.Sleep(1000);
        SceneManager.LoadSceneAsync(1, LoadSceneMode.Additive);
    }

    void Update()
    {
        Debug.Log("LoadOnAwakeProbe: first frame");
        Application.Quit();
    }

    void OnApplicationQuit()
    {
        Debug.Log("LoadOnAwakeProbe: OnApplicationQuit");
    }
}

// The second scene's slow Awake.
public class SlowAwakeProbe : MonoBehaviour
{
    void Awake()
    {
        Debug.Log("SlowAwakeProbe: awake");
        System.Threading.Thread.Sleep(6000);
    }
}

// The preference limit runs: the first run stores ten numbers and a large
// text, then asks for a second text that would make the store's file larger
// than it reads; every run then reports what it reads, the second run what
// the first one kept.
public class PrefsLimitProbe : MonoBehaviour
{
    void Start()
    {
        int run = PlayerPrefs.GetInt("LimitRun", 0);
        if (run == 0)
        {
            for (int i = 0; i < 10; ++i)
                PlayerPrefs.SetInt("Int" + i, i * 11);
            // 135,000,000 bytes of UTF-8 in 45 million characters.
            string large = new string('\u20ac', 45000000);
            PlayerPrefs.SetString("Large", large);
            try
            {
                PlayerPrefs.SetString("Larger", large);
                Debug.Log("PrefsLimitProbe: the larger text was stored");
            }
            catch (PlayerPrefsException e)
            {
                Debug.Log("PrefsLimitProbe: refused with " + e.GetType().Name + ": " + e.Message);
            }
            PlayerPrefs.SetInt("LimitRun", 1);
        }
        string read = "";
        for (int i = 0; i < 10; ++i)
            read += " " + PlayerPrefs.GetInt("Int" + i, -1);
        Debug.Log("PrefsLimitProbe: run " + run + " reads" + read + ", large " + PlayerPrefs.HasKey("Large")
                  + ", larger " + PlayerPrefs.HasKey("Larger"));
        Application.Quit();
    }
}

// The text runs: the first run stores a text with a zero character, a name
// with one beside the plain name it starts with, and a text with an unpaired
// surrogate; every run reports what reads back (characters outside printable
// ASCII as \uXXXX) and the name an object takes with an unpaired surrogate.
public class PrefsTextProbe : MonoBehaviour
{
    static string Shown(string text)
    {
        var shown = new System.Text.StringBuilder();
        foreach (char c in text)
        {
            if (c < 0x20 || c > 0x7e)
                shown.Append("\\u" + ((int)c).ToString("X4"));
            else
                shown.Append(c);
        }
        return shown.ToString();
    }

    void Start()
    {
        int run = PlayerPrefs.GetInt("TextRun", 0);
        if (run == 0)
        {
            try
            {
                PlayerPrefs.SetString("a", "plain");
                PlayerPrefs.SetString("v", "abc\0def");
                PlayerPrefs.SetString("a\0b", "zero");
                PlayerPrefs.SetString("w", "x\uD800y");
            }
            catch (PlayerPrefsException e)
            {
                Debug.Log("PrefsTextProbe: refused with " + e.Message);
            }
            PlayerPrefs.SetInt("TextRun", 1);
        }
        gameObject.name = "ab\uD800cd";
        Debug.Log("PrefsTextProbe: run " + run + " reads v \"" + Shown(PlayerPrefs.GetString("v", "-")) + "\", a \""
                  + Shown(PlayerPrefs.GetString("a", "-")) + "\", a\\0b \"" + Shown(PlayerPrefs.GetString("a\0b", "-"))
                  + "\", w \"" + Shown(PlayerPrefs.GetString("w", "-")) + "\", name \"" + Shown(gameObject.name) + "\"");
        Application.Quit();
    }
}

// The time-value runs: on an object named "Set 10" or "Set Infinity" it sets
// a fixed step of 0.0001, that maximum step and time scale 100 (elsewhere the
// stored values stand), reports them at the fifth frame and reports the quit.
public class TimeValuesProbe : MonoBehaviour
{
    int m_Frames;
    int m_FixedSteps;

    void Awake()
    {
        if (!name.StartsWith("Set "))
            return;
        Time.fixedDeltaTime = 0.0001f;
        Time.maximumDeltaTime = name == "Set Infinity" ? float.PositiveInfinity : 10f;
        Time.timeScale = 100f;
    }

    void FixedUpdate()
    {
        ++m_FixedSteps;
    }

    void Update()
    {
        if (++m_Frames == 5)
            Debug.Log("TimeValuesProbe: frame 5 after " + m_FixedSteps + " fixed steps, fixed step " + Time.fixedDeltaTime
                      + ", maximum step " + Time.maximumDeltaTime + ", scale " + Time.timeScale);
    }

    void OnApplicationQuit()
    {
        Debug.Log("TimeValuesProbe: quitting after " + m_Frames + " frames");
    }
}

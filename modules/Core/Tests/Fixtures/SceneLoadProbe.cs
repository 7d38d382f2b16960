// The scene player run's scripts. The keeper, in the first scene, marks
// itself to survive scene loads, hangs a lamp under itself and says each
// scene load's scene and mode; it loads the second scene additively, then
// alone, and quits ten frames after that (or, should a load never come, after 3000
// frames). The post, in the second scene, says on waking which
// scene it stands in.
using SorviEngine;
using SorviEngine.SceneManagement;

public class SceneKeeper : MonoBehaviour
{
    int m_Loads;
    int m_QuitAtFrame = -1;
    GameObject m_Lamp;

    void Awake()
    {
        SceneManager.sceneLoaded += OnSceneLoaded;
        DontDestroyOnLoad(gameObject);
        m_Lamp = new GameObject("Lamp");
        m_Lamp.transform.parent = transform;
    }

    static string Describe(GameObject gameObject)
    {
        Scene scene = gameObject.scene;
        return "SceneProbe: " + gameObject.name + " in '" + scene.name + "' valid " + scene.IsValid() + " loaded " +
               scene.isLoaded + " index " + scene.buildIndex;
    }

    void OnSceneLoaded(Scene scene, LoadSceneMode mode)
    {
        ++m_Loads;
        Debug.Log("SceneProbe: load " + m_Loads + " " + scene.name + " " + mode + " single " +
                  (mode == LoadSceneMode.Single));
        Debug.Log(Describe(gameObject));
        Debug.Log(Describe(m_Lamp));
        if (m_Loads == 1)
            SceneManager.LoadSceneAsync(1, LoadSceneMode.Additive);
        else if (m_Loads == 2)
            SceneManager.LoadSceneAsync(1, LoadSceneMode.Single);
        else
            m_QuitAtFrame = Time.frameCount + 10;
    }

    void Update()
    {
        if (Time.frameCount == m_QuitAtFrame || Time.frameCount == 3000)
            Application.Quit();
    }

    void OnDestroy()
    {
        SceneManager.sceneLoaded -= OnSceneLoaded;
    }
}

public class ScenePost : MonoBehaviour
{
    void Awake()
    {
        Debug.Log("SceneProbe: post in '" + gameObject.scene.name + "'");
    }
}

// The script of the bundled behaviours' player run: loads two bundles of its
// data folder, one with LoadAsset and one with LoadAssetAsync, says what each
// prefab asset and a copy of it hold (the script's fields, the body, the
// child, the material), unloads the bundles and says what the copies hold
// a frame later.
using SorviEngine;

public class TargetHealth : MonoBehaviour
{
    public int hp = 2;
    public string label = "unnamed";
    public Material hurt;
    public Transform marker;
}

public class BundleFieldsProbe : MonoBehaviour
{
    const int kMostUpdates = 2000;
    AssetBundleCreateRequest m_Targets;
    AssetBundleCreateRequest m_Drones;
    AssetBundleRequest m_Drone;
    AssetBundle m_DroneBundle;
    GameObject[] m_Copies = new GameObject[2];
    int m_Updates;
    bool m_Unloaded;

    void Start()
    {
        m_Targets = AssetBundle.LoadFromFileAsync(Application.dataPath + "/bundles/targets.sorvi3d");
        m_Drones = AssetBundle.LoadFromFileAsync(Application.dataPath + "/bundles/drones.sorvi3d");
    }

    static string Describe(GameObject gameObject)
    {
        if (gameObject == null)
            return "nothing";
        TargetHealth health = gameObject.GetComponent<TargetHealth>();
        Rigidbody body = gameObject.GetComponent<Rigidbody>();
        Renderer renderer = gameObject.GetComponent<Renderer>();
        string text = gameObject.name + ":";
        if (health == null)
            text += " no TargetHealth";
        else
            text += " hp " + health.hp + " label " + health.label + " hurt " +
                    (health.hurt != null ? health.hurt.name : "null") + " marker " +
                    (health.marker == null ? "null"
                     : health.marker.parent == gameObject.transform ? health.marker.name + " of its own"
                                                                     : health.marker.name + " of another");
        text += " body " + (body != null ? body.mass.ToString("F1") : "none");
        text += " children " + gameObject.transform.childCount;
        text += " material " + (renderer != null && renderer.sharedMaterial != null ? renderer.sharedMaterial.name : "none");
        return text;
    }

    void Report(string how, int slot, GameObject prefab)
    {
        Debug.Log("BundleFieldsProbe: " + how + " asset " + Describe(prefab));
        m_Copies[slot] = prefab != null ? (GameObject)Instantiate(prefab) : null;
        Debug.Log("BundleFieldsProbe: " + how + " copy " + Describe(m_Copies[slot]));
    }

    void Update()
    {
        if (m_Unloaded)
        {
            foreach (GameObject copy in m_Copies)
                Debug.Log("BundleFieldsProbe: after unload " + Describe(copy));
            Application.Quit();
            return;
        }
        bool waiting = !m_Targets.isDone || !m_Drones.isDone || (m_Drone != null && !m_Drone.isDone);
        if (waiting && ++m_Updates < kMostUpdates)
            return;
        AssetBundle targets = m_Targets.assetBundle;
        if (m_Drone == null)
        {
            m_DroneBundle = m_Drones.assetBundle;
            if (targets == null || m_DroneBundle == null)
            {
                Debug.Log("BundleFieldsProbe: no bundle");
                Application.Quit();
                return;
            }
            // The drone is read on the loading thread, the target on this one.
            m_Drone = m_DroneBundle.LoadAssetAsync<GameObject>("Drone");
            Report("LoadAsset", 0, targets.LoadAsset<GameObject>("Target"));
            return;
        }
        Report("LoadAssetAsync", 1, m_Drone.asset as GameObject);
        targets.Unload(false);
        m_DroneBundle.Unload(false);
        m_Unloaded = true;
    }
}

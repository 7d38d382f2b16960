// Loads the sample's asset bundle and places a copy of its prefab.
using SorviEngine;

public class SampleBundle : MonoBehaviour
{
    AssetBundleCreateRequest m_Request;

    void Start()
    {
        m_Request = AssetBundle.LoadFromFileAsync(Application.dataPath + "/bundles/props.sorvi3d");
    }

    void Update()
    {
        if (m_Request == null || !m_Request.isDone)
            return;
        AssetBundle bundle = m_Request.assetBundle;
        m_Request = null;
        GameObject prefab = bundle != null ? bundle.LoadAsset<GameObject>("Crate") : null;
        if (prefab == null)
        {
            Debug.Log("Sample: bundle props gave nothing");
            return;
        }
        GameObject made = (GameObject)Instantiate(prefab);
        made.transform.position = new Vector3(-4, 0, 0);
        Debug.Log("Sample: bundle props gave " + prefab.name);
    }
}

// The script of the bundle player run: loads "bundles/props.sorvi3d" of its
// data folder, makes a copy of the bundle's prefab, reports what it found
// and quits.
using SorviEngine;

public class BundleProbe : MonoBehaviour
{
    const int kMostUpdates = 2000;
    AssetBundleCreateRequest m_Request;
    int m_Updates;

    void Start()
    {
        m_Request = AssetBundle.LoadFromFileAsync(Application.dataPath + "/bundles/props.sorvi3d");
    }

    void Update()
    {
        if (m_Request == null || (!m_Request.isDone && ++m_Updates < kMostUpdates))
            return;
        AssetBundle bundle = m_Request.assetBundle;
        m_Request = null;
        if (bundle == null)
        {
            Debug.Log("BundleProbe: no bundle");
            Application.Quit();
            return;
        }
        GameObject prefab = bundle.LoadAsset<GameObject>("Crate");
        GameObject made = prefab != null ? (GameObject)Instantiate(prefab) : null;
        Material material = bundle.LoadAsset<Material>("crate.mat");
        Debug.Log("BundleProbe: bundle props gave " + (prefab != null ? prefab.name : "nothing") + ", made " +
                  (made != null ? made.name : "nothing") + ", material " + (material != null ? material.name : "none") +
                  ", names " + string.Join(" ", bundle.GetAllAssetNames()));
        bundle.Unload(false);
        Application.Quit();
    }
}

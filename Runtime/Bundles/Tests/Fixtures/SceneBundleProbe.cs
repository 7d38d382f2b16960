// The script of the scene bundle player run: loads "bundles/arena.sorvi3d"
// of its data folder, reports what the bundle holds, tries an asset load on
// it (refused on a scene bundle) and loads the bundle's scene by its short
// name. ArenaGreeter, in that scene, reports and quits; without it the probe
// gives up after a while.
using System;
using SorviEngine;
using SorviEngine.SceneManagement;

public class SceneBundleProbe : MonoBehaviour
{
    const int kMostUpdates = 600;
    int m_Updates;

    void Start()
    {
        DontDestroyOnLoad(gameObject);
        AssetBundle bundle = AssetBundle.LoadFromFile(Application.dataPath + "/bundles/arena.sorvi3d");
        if (bundle == null)
        {
            Debug.Log("SceneBundleProbe: no bundle");
            Application.Quit();
            return;
        }
        string refusal = "none";
        try
        {
            bundle.LoadAsset("Arena");
        }
        catch (Exception e)
        {
            refusal = e.Message;
        }
        Debug.Log("SceneBundleProbe: bundle arena streamed " + bundle.isStreamedSceneAssetBundle + ", scenes " +
                  string.Join(" ", bundle.GetAllScenePaths()) + ", asset load: " + refusal);
        SceneManager.LoadScene("Arena", LoadSceneMode.Single);
    }

    void Update()
    {
        if (++m_Updates < kMostUpdates)
            return;
        Debug.Log("SceneBundleProbe: the bundle's scene did not start");
        Application.Quit();
    }
}

// The script of the cached download player run: asks for the bundle at the
// URL its data folder names through the cache (version 1.2.3.4) in its first
// frame, before anything else of the cache was asked, waits for it for at
// most a number of frames, reports what it holds and quits.
using System.Collections;
using System.IO;
using SorviEngine;

public class WWWBundleProbe : MonoBehaviour
{
    const int kMostFrames = 20000;

    IEnumerator Start()
    {
        string url = File.ReadAllText(Application.dataPath + "/bundle-url.txt").Trim();
        WWW www = WWW.LoadFromCacheOrDownload(url, new Hash128(1, 2, 3, 4), 0);
        for (int frame = 0; !www.isDone && frame < kMostFrames; ++frame)
            yield return null;
        if (!www.isDone)
            Debug.Log("WWWBundleProbe: not done");
        AssetBundle bundle = www.assetBundle;
        GameObject prefab = bundle != null ? bundle.LoadAsset<GameObject>("Crate") : null;
        Debug.Log("WWWBundleProbe: error " + (www.error ?? "none") + ", bundle gave " +
                  (prefab != null ? prefab.name : "nothing"));
        if (bundle != null)
            bundle.Unload(false);
        www.Dispose();
        Application.Quit();
    }
}

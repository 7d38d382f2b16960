// The script of the cached download player run: asks for the bundle at the
// URL its data folder names through the cache (version 1.2.3.4) once the
// cache is ready, waits for it in a coroutine, reports what it holds and quits.
using System.Collections;
using System.IO;
using SorviEngine;

public class WWWBundleProbe : MonoBehaviour
{
    IEnumerator Start()
    {
        // The first request through the cache sets the cache up, which then
        // indexes its folder on a thread of its own; a request made before
        // that ends is downloaded past the cache. A request of nothing wakes it.
        WWW.LoadFromCacheOrDownload("file:///dev/null/nothing", 0).Dispose();
        for (int frame = 0; frame < 30; ++frame)
            yield return null;
        string url = File.ReadAllText(Application.dataPath + "/bundle-url.txt").Trim();
        WWW www = WWW.LoadFromCacheOrDownload(url, new Hash128(1, 2, 3, 4), 0);
        yield return www;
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

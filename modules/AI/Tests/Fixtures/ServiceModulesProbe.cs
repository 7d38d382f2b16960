// The game scripts of the service modules' player run: an agent walks to a
// point on its baked floor, a terrain is raised by script, and a text file
// of the streaming assets is fetched with a web request. Each logs once;
// the player quits when all three have, or after a frame limit.
using System.Collections;
using System.Collections.Generic;
using SorviEngine;
using SorviEngine.AI;
using SorviEngine.Networking;

public class ServiceModulesProbe : MonoBehaviour
{
    public static int reports;
    int m_Frames;

    void Awake()
    {
        Time.captureFramerate = 30;
    }

    void Update()
    {
        if (reports >= 3 || ++m_Frames > 900)
            Application.Quit();
    }
}

public class WalkProbe : MonoBehaviour
{
    NavMeshAgent m_Agent;
    bool m_Arrived;

    void Start()
    {
        m_Agent = GetComponent<NavMeshAgent>();
        if (!m_Agent.SetDestination(new Vector3(3, -1, -2)))
            Debug.Log("Sample: no way to the destination");
    }

    void Update()
    {
        if (m_Arrived || m_Agent.pathPending || m_Agent.remainingDistance >= 0.1f)
            return;
        m_Arrived = true;
        ++ServiceModulesProbe.reports;
        Vector3 p = transform.position;
        Debug.Log("Sample: arrived at " + p.x.ToString("F2") + " " + p.z.ToString("F2"));
    }
}

public class RaiseProbe : MonoBehaviour
{
    void Start()
    {
        Terrain terrain = GetComponent<Terrain>();
        TerrainData data = terrain.terrainData;
        int n = data.heightmapResolution;
        float[,] heights = new float[n, n];
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                heights[y, x] = 0.5f;
        data.SetHeights(0, 0, heights);
        Vector3 centre = transform.position + new Vector3(data.size.x * 0.5f, 0, data.size.z * 0.5f);
        ++ServiceModulesProbe.reports;
        Debug.Log("Sample: terrain centre at " + terrain.SampleHeight(centre).ToString("F2"));
    }
}

public class HelloProbe : MonoBehaviour
{
    SorviWebRequest m_Request;

    void Start()
    {
        m_Request = SorviWebRequest.Get("file://" + Application.dataPath + "/StreamingAssets/hello.txt");
        m_Request.Send();
    }

    void Update()
    {
        if (m_Request == null || !m_Request.isDone)
            return;
        ++ServiceModulesProbe.reports;
        if (m_Request.error != null)
            Debug.Log("Sample: fetch failed: " + m_Request.error);
        else
            Debug.Log("Sample: got " + m_Request.downloadHandler.text);
        m_Request.Dispose();
        m_Request = null;
    }
}

// The run-time build: the colliders around the walker (a floor and a
// terrain) become a navigation mesh through an asynchronous update; once it completes the mesh is added,
// the walker gets its agent and walks to a point on it, then the player quits.
public class RuntimeBuildProbe : MonoBehaviour
{
    NavMeshAgent m_Agent;
    int m_Frames;
    bool m_Arrived;

    void Awake()
    {
        Time.captureFramerate = 30;
    }

    IEnumerator Start()
    {
        Bounds bounds = new Bounds(new Vector3(0, 0, 0), new Vector3(100, 40, 100));
        List<NavMeshBuildSource> sources = NavMeshBuilder.CollectSources(bounds, ~0, 1, 0, new List<NavMeshBuildMarkup>());
        NavMeshData data = new NavMeshData();
        AsyncOperation build = NavMeshBuilder.UpdateNavMeshDataAsync(data, NavMesh.GetSettingsByID(0), sources, bounds);
        int started = m_Frames;
        yield return build;
        Debug.Log("Sample: built from " + sources.Count + " sources in " + (m_Frames - started) + " frames, progress " +
                  build.progress.ToString("F2"));
        if (NavMesh.AddNavMeshData(data) == 0)
            Debug.Log("Sample: the built data gave no surface");
        NavMeshQueryHit hit;
        if (NavMesh.SamplePosition(new Vector3(30, 1, 30), out hit, 2, NavMesh.AllAreas))
            Debug.Log("Sample: terrain surface at " + hit.position.y.ToString("F2"));
        m_Agent = gameObject.AddComponent<NavMeshAgent>();
        m_Agent.speed = 3.5f;
        if (!m_Agent.SetDestination(new Vector3(3, -1, -2)))
            Debug.Log("Sample: no way to the destination");
    }

    void Update()
    {
        if (++m_Frames > 900)
            Application.Quit();
        if (m_Agent == null || m_Arrived || m_Agent.pathPending || m_Agent.remainingDistance >= 0.1f)
            return;
        m_Arrived = true;
        Vector3 p = transform.position;
        Debug.Log("Sample: walked the built mesh to " + p.x.ToString("F2") + " " + p.z.ToString("F2"));
        Application.Quit();
    }
}

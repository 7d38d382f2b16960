// The game script of the carving player run: a carving box rests across the
// middle of a baked floor; once the carve has landed, a path across the
// floor must go around the box and a straight raycast must stop at its hole.
using SorviEngine;
using SorviEngine.AI;

public class CarvingProbe : MonoBehaviour
{
    int m_Frames;

    void Awake()
    {
        Time.captureFramerate = 30;
    }

    void Update()
    {
        if (++m_Frames < 10)
            return;
        NavMeshPath path = new NavMeshPath();
        bool found = NavMesh.CalculatePath(new Vector3(-3, -1, 0), new Vector3(3, -1, 0), NavMesh.AllAreas, path);
        float widest = 0;
        foreach (Vector3 corner in path.corners)
            widest = System.Math.Max(widest, System.Math.Abs(corner.z));
        NavMeshQueryHit hit;
        bool blocked = NavMesh.Raycast(new Vector3(-3, -1, 0), new Vector3(3, -1, 0), out hit, NavMesh.AllAreas);
        Debug.Log("Sample: carved path " + (found ? "found" : "missing") + " corners " + path.corners.Length +
                  " widest " + widest.ToString("F2") + " raycast " + (blocked ? "blocked" : "clear") + " at " +
                  hit.position.x.ToString("F2"));
        Application.Quit();
    }
}

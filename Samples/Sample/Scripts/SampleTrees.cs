// The sample's trees: at start tells how many trees the hills hold and how
// many of them stand on the ground (their foot within a hundredth of a unit
// of the terrain's height there).
using SorviEngine;

public class SampleTrees : MonoBehaviour
{
    void Start()
    {
        Terrain terrain = GetComponent<Terrain>();
        TerrainData data = terrain.terrainData;
        TreeInstance[] trees = data.treeInstances;
        Vector3 size = data.size, origin = transform.position;
        int standing = 0;
        foreach (TreeInstance tree in trees)
        {
            Vector3 foot = new Vector3(origin.x + tree.position.x * size.x, origin.y + tree.position.y * size.y,
                                       origin.z + tree.position.z * size.z);
            if (System.Math.Abs(terrain.SampleHeight(foot) + origin.y - foot.y) < 0.01f)
                ++standing;
        }
        Debug.Log("Sample: " + standing + " of " + trees.Length + " trees stand on " + gameObject.name);
    }
}

// The script of the terrain player run: makes a terrain game object for its
// own terrain's data through the terrain module, reports what it holds and
// what the terrain calls read, then quits.
using SorviEngine;

public class TerrainGameProbe : MonoBehaviour
{
    void Start()
    {
        Terrain terrain = GetComponent<Terrain>();
        TerrainData data = terrain.terrainData;
        GameObject made = Terrain.CreateTerrainGameObject(data);
        Component[] colliders = made.GetComponents(typeof(TerrainCollider));
        TerrainCollider collider = colliders.Length > 0 ? (TerrainCollider)colliders[0] : null;
        Terrain drawn = made.GetComponent<Terrain>();
        terrain.treeLODBiasMultiplier = 0f;
        Debug.Log("TerrainGameProbe: made " + made.name + " colliders " + colliders.Length + " collider data " +
                  (collider != null && collider.terrainData == data) + " terrain data " +
                  (drawn != null && drawn.terrainData == data) + " active " + Terrain.activeTerrains.Length +
                  " first " + (Terrain.activeTerrain == terrain) + " bias " + terrain.treeLODBiasMultiplier.ToString("F3") +
                  " height " + terrain.SampleHeight(new Vector3(1, 0, 1)).ToString("F2"));
        Application.Quit();
    }
}

// The script of the terrain height player run: reports the heights its
// terrain's data answers at the right border and far beyond both borders,
// then quits.
using SorviEngine;

public class TerrainHeightProbe : MonoBehaviour
{
    void Start()
    {
        TerrainData data = GetComponent<Terrain>().terrainData;
        Debug.Log("TerrainHeightProbe: border " + data.GetInterpolatedHeight(1f, 0.5f).ToString("F2") + " far right " +
                  data.GetInterpolatedHeight(1e10f, 0.5f).ToString("F2") + " far left " +
                  data.GetInterpolatedHeight(-1e10f, 0.5f).ToString("F2"));
        Application.Quit();
    }
}

// The script of the terrain quit player run: reports its first frame and
// quits there, and reports OnApplicationQuit.
using SorviEngine;

public class TerrainQuitProbe : MonoBehaviour
{
    void Start()
    {
        Debug.Log("TerrainQuitProbe: first frame");
        Application.Quit();
    }

    void OnApplicationQuit()
    {
        Debug.Log("TerrainQuitProbe: OnApplicationQuit");
    }
}

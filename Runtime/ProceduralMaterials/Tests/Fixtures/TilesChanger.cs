// The script of the procedural tiles picture: once its renderer's procedural
// material has generated its checker, sets the material's "tiles" input to 3
// and rebuilds the textures at once.
using SorviEngine;

public class TilesChanger : MonoBehaviour
{
    bool m_Changed;

    void Update()
    {
        ProceduralMaterial material = GetComponent<Renderer>().sharedMaterial as ProceduralMaterial;
        if (m_Changed || material == null || material.isProcessing)
            return;
        ProceduralTexture output = material.GetGeneratedTexture("Checker_diffuse");
        if (output == null || !output.HasBeenGenerated())
            return;
        m_Changed = true;
        material.SetProceduralFloat("tiles", 3);
        material.RebuildTexturesImmediately();
        Debug.Log("Tiles changer: tiles " + material.GetProceduralFloat("tiles") + " at frame " + Time.frameCount);
    }
}

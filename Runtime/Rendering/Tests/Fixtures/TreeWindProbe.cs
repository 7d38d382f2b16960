// The tree wind picture's script: at start it gives its renderer's material
// a wind quality (the tree shaders' switch for wind); on the third frame
// after start it logs whether its Tree names a wind asset and the wind
// values the tree wrote into its renderer's property block.
using SorviEngine;

public class TreeWindProbe : MonoBehaviour
{
    int m_Frames;

    void Start() { GetComponent<Renderer>().sharedMaterial.SetFloat("_WindQuality", 3); }

    void Update()
    {
        if (++m_Frames != 3)
            return;
        Tree tree = GetComponent<Tree>();
        MaterialPropertyBlock block = new MaterialPropertyBlock();
        GetComponent<Renderer>().GetPropertyBlock(block);
        Vector4 global = block.GetVector(Shader.PropertyToID("_ST_WindGlobal"));
        Debug.Log("TreeWindProbe: quality " + GetComponent<Renderer>().sharedMaterial.HasProperty("_WindQuality") + " wind " + tree.hasSpeedTreeWind + " enabled " + block.GetFloat("_WindEnabled") +
                  " empty " + block.isEmpty + " global height " + global.z.ToString("F3") + " exponent " +
                  global.w.ToString("F1"));
    }
}

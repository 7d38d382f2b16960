// The primitive picture's script: makes a cube with CreatePrimitive at the
// world's origin, as a first game does, and says which shader its material
// draws with.
using SorviEngine;

public class PrimitiveCube : MonoBehaviour
{
    void Start()
    {
        GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        Material material = cube.GetComponent<Renderer>().sharedMaterial;
        Debug.Log("PrimitiveCube: material " +
                  (material != null && material.shader != null ? material.shader.name : "none"));
    }
}

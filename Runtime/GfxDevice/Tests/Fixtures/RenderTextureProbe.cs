// The capability runs' script: at start it makes a render texture whose
// sides are not powers of two and logs whether the device made it.
using SorviEngine;

public class RenderTextureProbe : MonoBehaviour
{
    void Start()
    {
        RenderTexture target = new RenderTexture(300, 200, 16);
        Debug.Log("RenderTexture 300 x 200 created: " + target.Create());
    }
}

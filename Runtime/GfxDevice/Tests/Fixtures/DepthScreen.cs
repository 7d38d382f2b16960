// The depth render texture run's script: at start it makes a 256 x 256
// render texture of the depth format that the scene's "Depth Camera" renders
// into first, and shows it on its own renderer.
using SorviEngine;

public class DepthScreen : MonoBehaviour
{
    void Start()
    {
        RenderTexture target = new RenderTexture(256, 256, 24, RenderTextureFormat.Depth);
        Camera camera = GameObject.Find("Depth Camera").GetComponent<Camera>();
        camera.targetTexture = target;
        camera.depth = -1;
        GetComponent<Renderer>().material.mainTexture = target;
        Debug.Log("Depth screen created: " + target.Create());
    }
}

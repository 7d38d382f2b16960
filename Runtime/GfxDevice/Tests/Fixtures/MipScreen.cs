// The render texture picture's script: at start it makes a 512 x 512 render
// texture with mips that the scene's "Texture Camera" renders into first, and
// shows it on its own renderer, whose screen size makes the sampler read the
// texture's lower levels.
using SorviEngine;

public class MipScreen : MonoBehaviour
{
    void Start()
    {
        RenderTexture target = new RenderTexture(512, 512, 16);
        target.useMipMap = true;
        target.autoGenerateMips = true;
        Camera camera = GameObject.Find("Texture Camera").GetComponent<Camera>();
        camera.targetTexture = target;
        camera.depth = -1;
        GetComponent<Renderer>().material.mainTexture = target;
        Debug.Log("Mip screen: " + target.width + " x " + target.height + ", mips " + target.useMipMap);
    }
}

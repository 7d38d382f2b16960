// The sized render texture picture's script: at start it makes a 300 x 200
// render texture, whose sides are not powers of two, that the scene's
// "Texture Camera" renders into first, and shows it on its own renderer.
using SorviEngine;

public class SizedScreen : MonoBehaviour
{
    void Start()
    {
        RenderTexture target = new RenderTexture(300, 200, 16);
        bool created = target.Create();
        Camera camera = GameObject.Find("Texture Camera").GetComponent<Camera>();
        camera.targetTexture = target;
        camera.depth = -1;
        GetComponent<Renderer>().material.mainTexture = target;
        Debug.Log("Sized screen: " + target.width + " x " + target.height + ", created " + created);
    }
}

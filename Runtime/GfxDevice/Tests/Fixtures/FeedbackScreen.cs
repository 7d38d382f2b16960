// The feedback-loop runs' screen: at start it makes a 300 x 200 render
// texture that the scene's "Texture Camera" renders into first, and shows it
// on its own renderer, which stands in that camera's view: the camera draws
// the texture it writes.
using SorviEngine;

public class FeedbackScreen : MonoBehaviour
{
    void Start()
    {
        RenderTexture target = new RenderTexture(300, 200, 16);
        Camera camera = GameObject.Find("Texture Camera").GetComponent<Camera>();
        camera.targetTexture = target;
        camera.depth = -1;
        GetComponent<Renderer>().material.mainTexture = target;
        Debug.Log("Feedback screen created: " + target.Create());
    }
}

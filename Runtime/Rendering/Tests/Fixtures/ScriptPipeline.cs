// The render pipelines of the scripted-pipeline picture: ScriptPipeline culls
// each camera, sets it up, clears to the camera's default background and
// draws the "Always" passes of everything visible; ThrowingPipeline fails in
// the middle of its first camera, so that the built-in loop renders instead.
using SorviEngine;
using SorviEngine.Experimental.Rendering;

public class ScriptPipeline : MonoBehaviour
{
    void Awake() { RenderLoop.renderPipeline = Render; }

    static bool Render(Camera[] cameras, RenderLoop loop)
    {
        foreach (Camera camera in cameras)
        {
            CullingParameters parameters;
            if (camera == null || !CullResults.GetCullingParameters(camera, out parameters))
                continue;
            CullResults cull;
            CullResults.Cull(ref parameters, loop, out cull);
            loop.SetupCameraProperties(camera);
            loop.Submit();
            Color background;
            background.r = 49f / 255f;
            background.g = 77f / 255f;
            background.b = 121f / 255f;
            background.a = 1f;
            GL.Clear(true, true, background);
            DrawRendererSettings settings = new DrawRendererSettings(cull, camera, new ShaderPassName("Always"));
            loop.DrawRenderers(ref settings);
            loop.Submit();
        }
        return true;
    }
}

public class ThrowingPipeline : MonoBehaviour
{
    void Awake() { RenderLoop.renderPipeline = Render; }

    static bool Render(Camera[] cameras, RenderLoop loop)
    {
        CullingParameters parameters;
        CullResults.GetCullingParameters(cameras[0], out parameters);
        CullResults cull;
        CullResults.Cull(ref parameters, loop, out cull);
        throw new System.InvalidOperationException("the pipeline gave up");
    }
}

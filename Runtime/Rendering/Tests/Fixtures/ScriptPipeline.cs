// The render pipelines of the scripted-pipeline picture: ScriptPipeline culls
// each camera, sets it up, clears to the camera's default background and
// draws the "Always" passes of everything visible; ThrowingPipeline fails in
// the middle of its first camera, so that the built-in loop renders instead.
// ScriptPipeline also keeps its last loop and cull and uses them once a few
// frames later, when their hand-off has ended: both must be refused.
using SorviEngine;
using SorviEngine.Experimental.Rendering;

// The steps both drawing pipelines take for a camera.
static class PipelineSteps
{
    // The camera's default background (49, 77, 121).
    public static Color Background()
    {
        Color background;
        background.r = 49f / 255f;
        background.g = 77f / 255f;
        background.b = 121f / 255f;
        background.a = 1f;
        return background;
    }

    // Culls the camera and sets it up on the loop; false for a camera that cannot render.
    public static bool CullAndSetUp(Camera camera, RenderLoop loop, out CullResults cull)
    {
        cull = new CullResults();
        CullingParameters parameters;
        if (camera == null || !CullResults.GetCullingParameters(camera, out parameters))
            return false;
        CullResults.Cull(ref parameters, loop, out cull);
        loop.SetupCameraProperties(camera);
        return true;
    }

    // Culls and sets up each camera, then executes one command buffer that
    // record fills for it.
    public static bool RenderThroughBuffer(Camera[] cameras, RenderLoop loop,
                                           System.Action<SorviEngine.Rendering.CommandBuffer, Camera> record)
    {
        foreach (Camera camera in cameras)
        {
            CullResults cull;
            if (!CullAndSetUp(camera, loop, out cull))
                continue;
            SorviEngine.Rendering.CommandBuffer buffer = new SorviEngine.Rendering.CommandBuffer();
            record(buffer, camera);
            loop.ExecuteCommandBuffer(buffer);
            loop.Submit();
            buffer.Release();
        }
        return true;
    }
}

public class ScriptPipeline : MonoBehaviour
{
    static RenderLoop s_KeptLoop;
    static CullResults s_KeptCull;
    int m_Frames;

    void Awake() { RenderLoop.renderPipeline = Render; }

    void Update()
    {
        if (++m_Frames != 5)
            return;
        try
        {
            s_KeptLoop.Submit();
            Debug.Log("Pipeline: a kept render loop was accepted");
        }
        catch (System.NullReferenceException)
        {
            Debug.Log("Pipeline: a kept render loop is refused");
        }
        Debug.Log("Pipeline: a kept cull counts " + s_KeptCull.GetLightIndicesCount() + " light indices");
    }

    static bool Render(Camera[] cameras, RenderLoop loop)
    {
        foreach (Camera camera in cameras)
        {
            CullResults cull;
            if (!PipelineSteps.CullAndSetUp(camera, loop, out cull))
                continue;
            s_KeptLoop = loop;
            s_KeptCull = cull;
            loop.Submit();
            GL.Clear(true, true, PipelineSteps.Background());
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

// BufferPipeline draws the same picture through one command buffer: it
// clears the camera's target and draws the cube's mesh with its material.
public class BufferPipeline : MonoBehaviour
{
    void Awake() { RenderLoop.renderPipeline = Render; }

    static bool Render(Camera[] cameras, RenderLoop loop)
    {
        Renderer shown = GameObject.Find("Cube").GetComponent<Renderer>();
        Mesh mesh = shown.GetComponent<MeshFilter>().sharedMesh;
        return PipelineSteps.RenderThroughBuffer(cameras, loop, (buffer, camera) =>
        {
            buffer.ClearRenderTarget(true, true, PipelineSteps.Background());
            buffer.DrawMesh(mesh, shown.localToWorldMatrix, shown.sharedMaterial, 0, 0);
        });
    }
}

// (The pipelines draw the material's first pass only: every pass would
// draw its shadow caster pass as well.)
// BlitPipeline draws the cube into a temporary render texture of the
// camera's size and blits it onto the camera's target.
public class BlitPipeline : MonoBehaviour
{
    void Awake() { RenderLoop.renderPipeline = Render; }

    static bool Render(Camera[] cameras, RenderLoop loop)
    {
        Renderer shown = GameObject.Find("Cube").GetComponent<Renderer>();
        Mesh mesh = shown.GetComponent<MeshFilter>().sharedMesh;
        int picture = Shader.PropertyToID("_Picture");
        return PipelineSteps.RenderThroughBuffer(cameras, loop, (buffer, camera) =>
        {
            buffer.GetTemporaryRT(picture, camera.pixelWidth, camera.pixelHeight, 24);
            buffer.SetRenderTarget(picture);
            buffer.ClearRenderTarget(true, true, PipelineSteps.Background());
            buffer.DrawMesh(mesh, shown.localToWorldMatrix, shown.sharedMaterial, 0, 0);
            buffer.Blit(picture, SorviEngine.Rendering.BuiltinRenderTextureType.CameraTarget);
        });
    }
}

// RendererPipeline draws the cube's renderer itself through a command buffer.
public class RendererPipeline : MonoBehaviour
{
    void Awake() { RenderLoop.renderPipeline = Render; }

    static bool Render(Camera[] cameras, RenderLoop loop)
    {
        Renderer shown = GameObject.Find("Cube").GetComponent<Renderer>();
        return PipelineSteps.RenderThroughBuffer(cameras, loop, (buffer, camera) =>
        {
            buffer.ClearRenderTarget(true, true, PipelineSteps.Background());
            buffer.DrawRenderer(shown, shown.sharedMaterial, 0, 0);
        });
    }
}

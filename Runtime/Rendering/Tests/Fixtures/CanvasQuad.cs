// The overlay canvas picture's script: before the canvases rebuild, it gives
// its canvas renderer a 200 x 100 quad about its own place (the fitted
// canvas's centre, which is the screen's), coloured
// (0, 0.5, 1, 1), drawn with the default UI material. On the first rebuild it
// logs the loaded settings of its canvas and how a too small scale is kept.
using SorviEngine;

public class CanvasQuad : MonoBehaviour
{
    int m_Width = -1;
    int m_Height = -1;

    void OnEnable() { Canvas.willRenderCanvases += Rebuild; }
    void OnDisable() { Canvas.willRenderCanvases -= Rebuild; }

    void Rebuild()
    {
        if (Screen.width == m_Width && Screen.height == m_Height)
            return;
        if (m_Width < 0)
            LogCanvasSettings(transform.parent.GetComponent<Canvas>());
        m_Width = Screen.width;
        m_Height = Screen.height;
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[] { new Vector3(-100, -50, 0), new Vector3(-100, 50, 0),
                                        new Vector3(100, 50, 0), new Vector3(100, -50, 0) };
        mesh.triangles = new int[] { 0, 1, 2, 2, 3, 0 };
        CanvasRenderer canvasRenderer = GetComponent<CanvasRenderer>();
        canvasRenderer.SetMesh(mesh);
        canvasRenderer.materialCount = 1;
        canvasRenderer.SetMaterial(Canvas.GetDefaultCanvasMaterial(), 0);
        canvasRenderer.SetColor(new Color(0, 0.5f, 1, 1));
        Debug.Log("Canvas quad set for " + m_Width + " x " + m_Height);
    }

    static void LogCanvasSettings(Canvas canvas)
    {
        canvas.scaleFactor = 0;
        bool smallestScale = canvas.scaleFactor == 0.0001f;
        canvas.scaleFactor = 1;
        Debug.Log("Canvas settings: mode " + (int)canvas.renderMode + ", root " + canvas.isRootCanvas +
                  ", grid " + (canvas.normalizedSortingGridSize == 0.1f) + ", smallest scale " + smallestScale);
    }
}

// The sample's caption on the overlay canvas: at start lays out its text in
// the built-in font, in yellow, centred a little above the bottom of the
// screen (16 pixels high on a small screen, a thirty-second of the height
// on a large one), hands the glyphs to its canvas renderer and tells what it
// shows.
using System.Collections.Generic;
using SorviEngine;

public class SampleCaption : MonoBehaviour
{
    const string kText = "Sorvi Player: overlay canvas";
    const int kSmallestFontSize = 16;

    void Start()
    {
        Font font = (Font)Resources.GetBuiltinResource(typeof(Font), "Arial.ttf");
        TextGenerationSettings settings = new TextGenerationSettings();
        settings.font = font;
        settings.color = new Color(1f, 0.85f, 0.2f, 1f);
        int fontSize = System.Math.Max(kSmallestFontSize, Screen.height / 32);
        settings.fontSize = fontSize;
        settings.lineSpacing = 1;
        settings.scaleFactor = 1;
        settings.textAnchor = TextAnchor.MiddleCenter;
        settings.verticalOverflow = VerticalWrapMode.Overflow;
        settings.horizontalOverflow = HorizontalWrapMode.Overflow;
        settings.generationExtents = new Vector2 { x = fontSize * 20, y = fontSize * 2 };
        settings.pivot = new Vector2 { x = 0.5f, y = 0.5f };
        TextGenerator generator = new TextGenerator();
        if (!generator.Populate(kText, settings))
        {
            Debug.Log("Sample: the caption's text could not be laid out");
            return;
        }
        List<UIVertex> vertices = new List<UIVertex>();
        generator.GetVertices(vertices);
        // The overlay canvas's origin is the middle of the screen, in pixels.
        float down = Screen.height * 0.5f - fontSize * 0.875f;
        int quads = vertices.Count / 4;
        Vector3[] positions = new Vector3[quads * 4];
        Vector2[] uvs = new Vector2[quads * 4];
        Color32[] colors = new Color32[quads * 4];
        int[] triangles = new int[quads * 6];
        int[] corners = { 0, 1, 2, 2, 3, 0 };
        for (int i = 0; i < quads * 4; ++i)
        {
            Vector3 p = vertices[i].position;
            positions[i] = new Vector3(p.x, p.y - down, p.z);
            uvs[i] = vertices[i].uv0;
            colors[i] = vertices[i].color;
        }
        for (int q = 0; q < quads; ++q)
            for (int c = 0; c < 6; ++c)
                triangles[q * 6 + c] = q * 4 + corners[c];
        Mesh mesh = new Mesh();
        mesh.vertices = positions;
        mesh.uv = uvs;
        mesh.colors32 = colors;
        mesh.triangles = triangles;
        CanvasRenderer canvasRenderer = GetComponent<CanvasRenderer>();
        canvasRenderer.SetMesh(mesh);
        canvasRenderer.materialCount = 1;
        canvasRenderer.SetMaterial(Canvas.GetDefaultCanvasMaterial(), 0);
        canvasRenderer.SetTexture(font.material.mainTexture);
        Debug.Log("Sample: the canvas shows \"" + kText + "\" in " + quads + " glyphs");
    }
}

// The text drawing picture's script, on the camera: an empty button at
// (20, 180, 100, 40) from OnGUI; green canvas text "MMMM" that a text
// generator lays out in the built-in font, handed to the canvas renderer of
// the child of the canvas as a mesh 70 canvas units above the canvas's
// centre; and a red text mesh "MMMM" in the world below the centre, its text,
// colour and size set here. Each part logs once that it is set.
using System.Collections.Generic;
using SorviEngine;

public class TextDrawingProbe : MonoBehaviour
{
    const string kText = "MMMM";
    bool m_GuiLogged;
    bool m_CanvasTextSet;

    void OnEnable() { Canvas.willRenderCanvases += SetCanvasText; }
    void OnDisable() { Canvas.willRenderCanvases -= SetCanvasText; }

    void Start()
    {
        TextMesh textMesh = GameObject.Find("Label").GetComponent<TextMesh>();
        textMesh.text = kText;
        textMesh.color = new Color(1, 0, 0, 1);
        textMesh.fontSize = 40;
        textMesh.characterSize = 0.1f;
        textMesh.anchor = TextAnchor.MiddleCenter;
        Debug.Log("TextDrawingProbe text mesh: " + textMesh.text);
    }

    void OnGUI()
    {
        GUI.Button(new Rect(20, 180, 100, 40), "");
        if (!m_GuiLogged)
            Debug.Log("TextDrawingProbe button drawn");
        m_GuiLogged = true;
    }

    void SetCanvasText()
    {
        if (m_CanvasTextSet)
            return;
        m_CanvasTextSet = true;
        Font font = (Font)Resources.GetBuiltinResource(typeof(Font), "Arial.ttf");
        TextGenerationSettings settings = new TextGenerationSettings();
        settings.font = font;
        settings.color = new Color(0, 1, 0, 1);
        settings.fontSize = 40;
        settings.lineSpacing = 1;
        settings.scaleFactor = 1;
        settings.textAnchor = TextAnchor.MiddleCenter;
        settings.verticalOverflow = VerticalWrapMode.Overflow;
        settings.horizontalOverflow = HorizontalWrapMode.Overflow;
        settings.generationExtents = new Vector2 { x = 200, y = 60 };
        settings.pivot = new Vector2 { x = 0.5f, y = 0.5f };
        TextGenerator generator = new TextGenerator();
        bool populated = generator.Populate(kText, settings);
        List<UIVertex> vertices = new List<UIVertex>();
        generator.GetVertices(vertices);
        int quads = vertices.Count / 4;
        Vector3[] positions = new Vector3[quads * 4];
        Vector2[] uvs = new Vector2[quads * 4];
        Color32[] colors = new Color32[quads * 4];
        int[] triangles = new int[quads * 6];
        for (int i = 0; i < quads * 4; ++i)
        {
            Vector3 p = vertices[i].position;
            positions[i] = new Vector3(p.x, p.y + 70, p.z);
            uvs[i] = vertices[i].uv0;
            colors[i] = vertices[i].color;
        }
        for (int q = 0; q < quads; ++q)
        {
            int[] corners = { 0, 1, 2, 2, 3, 0 };
            for (int c = 0; c < 6; ++c)
                triangles[q * 6 + c] = q * 4 + corners[c];
        }
        Mesh mesh = new Mesh();
        mesh.vertices = positions;
        mesh.uv = uvs;
        mesh.colors32 = colors;
        mesh.triangles = triangles;
        CanvasRenderer canvasRenderer = GameObject.Find("CanvasText").GetComponent<CanvasRenderer>();
        canvasRenderer.SetMesh(mesh);
        canvasRenderer.materialCount = 1;
        canvasRenderer.SetMaterial(Canvas.GetDefaultCanvasMaterial(), 0);
        canvasRenderer.SetTexture(font.material.mainTexture);
        Debug.Log("TextDrawingProbe canvas text: populated " + populated + ", " + quads + " glyph quads");
    }
}

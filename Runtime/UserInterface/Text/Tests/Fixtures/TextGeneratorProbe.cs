// The script of the text generator player run: lays out one letter of the
// built-in font in a 200 x 60 box with each of a list of anchors, reports
// where the letter's first corner lies, then quits.
using System.Collections.Generic;
using SorviEngine;

public class TextGeneratorProbe : MonoBehaviour
{
    void Start()
    {
        Font font = (Font)Resources.GetBuiltinResource(typeof(Font), "Arial.ttf");
        TextGenerator generator = new TextGenerator();
        List<UIVertex> vertices = new List<UIVertex>();
        foreach (int anchor in new int[] { 0, 1, 2, 9, 10, -1 })
        {
            TextGenerationSettings settings = new TextGenerationSettings();
            settings.font = font;
            settings.color = new Color(1, 1, 1, 1);
            settings.fontSize = 20;
            settings.lineSpacing = 1;
            settings.scaleFactor = 1;
            settings.textAnchor = (TextAnchor)anchor;
            settings.generationExtents = new Vector2 { x = 200, y = 60 };
            bool populated = generator.Populate("M", settings);
            generator.GetVertices(vertices);
            Debug.Log("TextGeneratorProbe: anchor " + anchor + " populated " + populated + " x " +
                      (vertices.Count > 0 ? vertices[0].position.x.ToString("F1") : "none"));
        }
        Application.Quit();
    }
}

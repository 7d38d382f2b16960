// Cases of the canvas and canvas renderer bindings: each answers "" when
// every check holds, else the first failed check.
using System;
using System.Collections.Generic;
using SorviEngine;

namespace GameCode
{
    public static class CanvasBindingCases
    {
        public static string RootCanvasValues(Canvas canvas)
        {
            canvas.sortingOrder = 40000;
            if (canvas.sortingOrder != -25536)
                return "sorting order " + canvas.sortingOrder;
            canvas.scaleFactor = 0;
            if (canvas.scaleFactor != 0.0001f)
                return "scale factor " + canvas.scaleFactor;
            canvas.scaleFactor = 2;
            canvas.scaleFactor = float.NaN;
            if (canvas.scaleFactor != 2)
                return "NaN scale factor " + canvas.scaleFactor;
            canvas.normalizedSortingGridSize = 0.5f;
            if (canvas.sortingGridNormalizedSize != 0 || canvas.normalizedSortingGridSize != 0.5f)
                return "grid size " + canvas.sortingGridNormalizedSize;
            return "";
        }

        public static string RendererClear(CanvasRenderer renderer)
        {
            renderer.SetAlpha(0.25f);
            renderer.materialCount = 2;
            if (renderer.GetAlpha() != 0.25f || renderer.GetMaterial(5) != null)
                return "alpha " + renderer.GetAlpha();
            renderer.Clear();
            if (renderer.GetAlpha() != 1 || renderer.materialCount != 0)
                return "after clear " + renderer.GetAlpha() + "," + renderer.materialCount;
            return "";
        }

        static UIVertex Vertex(int i)
        {
            UIVertex v = new UIVertex();
            v.position = new Vector3 { x = i, y = 10 * i, z = 0 };
            v.color = new Color32 { r = (byte)i, g = 0, b = 0, a = 255 };
            v.uv0 = new Vector2 { x = i, y = 0 };
            return v;
        }

        public static string VertexStreams()
        {
            List<UIVertex> verts = new List<UIVertex>();
            for (int i = 0; i < 4; ++i)
                verts.Add(Vertex(i));
            List<Vector3> positions = new List<Vector3>(10);
            List<Color32> colors = new List<Color32>();
            List<Vector2> uv0 = new List<Vector2>(), uv1 = new List<Vector2>();
            List<Vector3> normals = new List<Vector3>();
            List<Vector4> tangents = new List<Vector4>();
            List<int> indices = new List<int>();
            CanvasRenderer.SplitUIVertexStreams(verts, positions, colors, uv0, uv1, normals, tangents, indices);
            if (positions.Capacity != 10 || positions.Count != 4 || positions[3].y != 30 || colors[2].r != 2)
                return "split " + positions.Capacity + "," + positions.Count;
            List<UIVertex> three = verts.GetRange(0, 3);
            CanvasRenderer.SplitUIVertexStreams(three, positions, colors, uv0, uv1, normals, tangents, indices);
            if (indices.Count != 3 || indices[0] != 0 || indices[1] != 1 || indices[2] != 2)
                return "indices " + indices.Count;

            List<UIVertex> built = new List<UIVertex>();
            CanvasRenderer.CreateUIVertexStream(built, positions, colors, uv0, uv1, normals, tangents, new List<int> { 2, 2 });
            if (built.Count != 2 || built[0].position.y != 20 || built[1].color.r != 2 || built[1].uv0.x != 2)
                return "create " + built.Count;
            try
            {
                CanvasRenderer.CreateUIVertexStream(built, positions, colors, uv0, uv1, normals, tangents, new List<int> { 3 });
                return "an index past the channels was taken";
            }
            catch (IndexOutOfRangeException) {}
            return "";
        }
    }
}

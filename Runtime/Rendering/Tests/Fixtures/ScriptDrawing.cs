// The scripts of the script-drawing pictures. Each draws, after its camera has
// rendered, into a 64 x 64 render texture of its own, reads the texture back
// into a Texture2D and logs the read-back texels, one line per row from the
// bottom ("<Tag> row <y>: " and 64 "rrggbbaa" words), then blits the render
// texture over the screen so that the screenshot shows it too. It also logs
// the GL objects behind the texture's colour and depth buffers and the
// screen's colour buffer ("<Tag> buffers: colour <name> texture <name> depth
// <name> screen <name>").
// - QuadSquare: a white GL.QUADS square (x and y 0.25 to 0.75) under
//   GL.LoadOrtho on a dark blue clear;
// - TexturedQuad: a 4 x 4 point-filtered texture of 16 colours (SetPixels32)
//   on a mesh quad (SetVertices, SetUVs, SetTriangles) that covers the whole
//   target, drawn with Graphics.DrawMeshNow.
using System.Collections.Generic;
using System.Text;
using SorviEngine;

public abstract class ScriptDrawingBase : MonoBehaviour
{
    protected const int kSize = 64;
    RenderTexture m_Target;
    Material m_Material;
    bool m_Logged;
    bool m_BuffersLogged;

    protected abstract string Tag { get; }
    protected abstract void Draw(Material material);

    void OnPostRender()
    {
        if (m_Target == null)
        {
            m_Target = new RenderTexture(kSize, kSize, 24);
            m_Target.filterMode = FilterMode.Point;
            m_Material = new Material(Shader.Find("Hidden/BlitCopy"));
        }
        RenderTexture previous = RenderTexture.active;
        RenderTexture.active = m_Target;
        Color background;
        background.r = 0f;
        background.g = 0f;
        background.b = 0.5f;
        background.a = 1f;
        GL.Clear(true, true, background);
        GL.PushMatrix();
        GL.LoadOrtho();
        Draw(m_Material);
        GL.PopMatrix();
        if (!m_Logged)
        {
            m_Logged = true;
            Texture2D readBack = new Texture2D(kSize, kSize, TextureFormat.RGBA32, false);
            Rect whole;
            whole.m_XMin = 0;
            whole.m_YMin = 0;
            whole.m_Width = kSize;
            whole.m_Height = kSize;
            readBack.ReadPixels(whole, 0, 0, false);
            Color32[] texels = readBack.GetPixels32();
            for (int y = 0; y < kSize; ++y)
            {
                StringBuilder line = new StringBuilder(Tag + " row " + y + ":");
                for (int x = 0; x < kSize; ++x)
                {
                    Color32 c = texels[y * kSize + x];
                    line.Append(' ').Append(c.r.ToString("x2")).Append(c.g.ToString("x2"))
                        .Append(c.b.ToString("x2")).Append(c.a.ToString("x2"));
                }
                Debug.Log(line.ToString());
            }
            Destroy(readBack);
        }
        RenderTexture.active = null;
        if (!m_BuffersLogged)
        {
            m_BuffersLogged = true;
            Debug.Log(Tag + " buffers: colour " + (long)m_Target.colorBuffer.GetNativeRenderBufferPtr() + " texture " +
                      (long)m_Target.GetNativeTexturePtr() + " depth " +
                      (long)m_Target.depthBuffer.GetNativeRenderBufferPtr() + " screen " +
                      (long)Graphics.activeColorBuffer.GetNativeRenderBufferPtr());
        }
        RenderTexture.active = previous;
        Graphics.Blit(m_Target, (RenderTexture)null);
    }
}

public class QuadSquare : ScriptDrawingBase
{
    protected override string Tag { get { return "QuadSquare"; } }

    protected override void Draw(Material material)
    {
        material.SetTexture("_MainTex", Texture2D.whiteTexture);
        material.SetPass(0);
        GL.Begin(GL.QUADS);
        GL.TexCoord2(0.5f, 0.5f);
        GL.Vertex3(0.25f, 0.25f, 0f);
        GL.Vertex3(0.75f, 0.25f, 0f);
        GL.Vertex3(0.75f, 0.75f, 0f);
        GL.Vertex3(0.25f, 0.75f, 0f);
        GL.End();
    }
}

public class TexturedQuad : ScriptDrawingBase
{
    Texture2D m_Texture;
    Mesh m_Quad;

    protected override string Tag { get { return "TexturedQuad"; } }

    // Texel (x, y) of the 4 x 4 texture: red 40 + 60x, green 40 + 60y, blue
    // 200 - 30(x + y), opaque.
    public static Color32 TexelColor(int x, int y)
    {
        Color32 c;
        c.r = (byte)(40 + 60 * x);
        c.g = (byte)(40 + 60 * y);
        c.b = (byte)(200 - 30 * (x + y));
        c.a = 255;
        return c;
    }

    static Vector2 UV(float u, float v)
    {
        Vector2 uv;
        uv.x = u;
        uv.y = v;
        return uv;
    }

    protected override void Draw(Material material)
    {
        if (m_Texture == null)
        {
            m_Texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            m_Texture.filterMode = FilterMode.Point;
            Color32[] texels = new Color32[16];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    texels[y * 4 + x] = TexelColor(x, y);
            m_Texture.SetPixels32(texels);
            m_Texture.Apply();

            m_Quad = new Mesh();
            m_Quad.SetVertices(new List<Vector3> { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 1, 0),
                                                   new Vector3(0, 1, 0) });
            m_Quad.SetUVs(0, new List<Vector2> { UV(0, 0), UV(1, 0), UV(1, 1), UV(0, 1) });
            m_Quad.SetTriangles(new int[] { 0, 2, 1, 0, 3, 2 }, 0);
        }
        material.SetTexture("_MainTex", m_Texture);
        material.SetPass(0);
        Matrix4x4 identity = new Matrix4x4();
        identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1f;
        Graphics.DrawMeshNow(m_Quad, identity);
    }
}

// The read-back runs' script on the camera: once its camera has rendered to
// the screen it reads the screen back into a Texture2D; on the next update it
// renders the camera once more into a render texture of the same size and
// reads that back. For each it logs the texel of the middle column at a
// quarter and at three quarters of the height from the bottom ("Read back
// screen: low r g b high r g b", "Read back texture: ...").
using SorviEngine;

public class ReadbackProbe : MonoBehaviour
{
    bool m_ScreenRead;
    bool m_TextureRead;

    void OnPostRender()
    {
        if (m_ScreenRead)
            return;
        m_ScreenRead = true;
        Camera camera = GetComponent<Camera>();
        LogReadBack("screen", camera.pixelWidth, camera.pixelHeight);
    }

    void Update()
    {
        if (!m_ScreenRead || m_TextureRead)
            return;
        m_TextureRead = true;
        Camera camera = GetComponent<Camera>();
        int width = camera.pixelWidth, height = camera.pixelHeight;
        RenderTexture target = RenderIntoTexture(camera);
        RenderTexture previous = RenderTexture.active;
        RenderTexture.active = target;
        LogReadBack("texture", width, height);
        RenderTexture.active = previous;
        target.Release();
    }

    static string Words(Color32 c)
    {
        return c.r + " " + c.g + " " + c.b;
    }

    // A new render texture of the camera's size that the camera has rendered
    // into once.
    public static RenderTexture RenderIntoTexture(Camera camera)
    {
        RenderTexture target = new RenderTexture(camera.pixelWidth, camera.pixelHeight, 24);
        camera.targetTexture = target;
        camera.Render();
        camera.targetTexture = null;
        return target;
    }

    // The texels of the active target's width x height from its bottom-left
    // corner, read through Texture2D.ReadPixels, rows from the bottom.
    public static Color32[] ReadActive(int width, int height)
    {
        Texture2D texture = new Texture2D(width, height, TextureFormat.RGB24, false);
        Rect whole;
        whole.m_XMin = 0;
        whole.m_YMin = 0;
        whole.m_Width = width;
        whole.m_Height = height;
        texture.ReadPixels(whole, 0, 0, false);
        Color32[] texels = texture.GetPixels32();
        Destroy(texture);
        return texels;
    }

    static void LogReadBack(string what, int width, int height)
    {
        Color32[] texels = ReadActive(width, height);
        Color32 low = texels[(height / 4) * width + width / 2];
        Color32 high = texels[(3 * height / 4) * width + width / 2];
        Debug.Log("Read back " + what + ": low " + Words(low) + " high " + Words(high));
    }
}

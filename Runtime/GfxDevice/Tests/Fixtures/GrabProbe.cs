// The grab run's script on the camera: on its third update it renders the
// camera into a render texture of the screen's size and, with that texture
// active and no camera rendering, grabs it into a texture of a quarter of
// its height (Graphics.Blit without a source grabs the rectangle of the
// destination's size from the bottom-left corner of the active target). It
// logs the grabbed texel of the middle column at half its height ("Grabbed
// bottom: r g b").
using SorviEngine;

public class GrabProbe : MonoBehaviour
{
    int m_Updates;

    void Update()
    {
        if (++m_Updates != 3)
            return;
        Camera camera = GetComponent<Camera>();
        int width = camera.pixelWidth, height = camera.pixelHeight;
        RenderTexture whole = new RenderTexture(width, height, 24);
        camera.targetTexture = whole;
        camera.Render();
        camera.targetTexture = null;
        RenderTexture bottom = new RenderTexture(width, height / 4, 0);
        RenderTexture previous = RenderTexture.active;
        RenderTexture.active = whole;
        Graphics.Blit((Texture)null, bottom);
        RenderTexture.active = bottom;
        Texture2D texture = new Texture2D(width, height / 4, TextureFormat.RGB24, false);
        Rect all;
        all.m_XMin = 0;
        all.m_YMin = 0;
        all.m_Width = width;
        all.m_Height = height / 4;
        texture.ReadPixels(all, 0, 0, false);
        Color32 c = texture.GetPixels32()[(height / 8) * width + width / 2];
        Debug.Log("Grabbed bottom: " + c.r + " " + c.g + " " + c.b);
        RenderTexture.active = previous;
        Destroy(texture);
        whole.Release();
        bottom.Release();
    }
}

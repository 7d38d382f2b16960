// The grab run's script on the camera: on its third update it renders the
// camera into a render texture of the screen's size and, with that texture
// active and no camera rendering, grabs it into a texture of a quarter of
// its height (Graphics.Blit without a source grabs the rectangle of the
// destination's size from the bottom-left corner of the active target). It
// logs the grabbed texel of the middle column at half its height, read back
// as ReadbackProbe reads ("Grabbed bottom: r g b").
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
        RenderTexture whole = ReadbackProbe.RenderIntoTexture(camera);
        RenderTexture bottom = new RenderTexture(width, height / 4, 0);
        RenderTexture previous = RenderTexture.active;
        RenderTexture.active = whole;
        Graphics.Blit((Texture)null, bottom);
        RenderTexture.active = bottom;
        Color32 c = ReadbackProbe.ReadActive(width, height / 4)[(height / 8) * width + width / 2];
        Debug.Log("Grabbed bottom: " + c.r + " " + c.g + " " + c.b);
        RenderTexture.active = previous;
        whole.Release();
        bottom.Release();
    }
}

// The image effect runs' scripts on the camera: an opaque copy, a final copy
// and a final effect that inverts the picture; and two that blit a scene
// material onto the screen. On frame 5 each says what it read and wrote, in
// the order the camera ran them.
using SorviEngine;

public static class EffectTrace
{
    public static void Say(string effect, RenderTexture source, RenderTexture destination)
    {
        if (Time.frameCount == 5)
            Debug.Log("Effect " + effect + ": " + Name(source) + " -> " + Name(destination));
    }

    static string Name(RenderTexture texture)
    {
        return texture == null ? "screen" : texture.name;
    }
}

public class OpaqueCopy : MonoBehaviour
{
    [ImageEffectOpaque]
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        EffectTrace.Say("OpaqueCopy", source, destination);
        Graphics.Blit(source, destination);
    }
}

public class FinalCopy : MonoBehaviour
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        EffectTrace.Say("FinalCopy", source, destination);
        Graphics.Blit(source, destination);
    }
}

// Reads the picture back, turns every colour into its complement and draws
// the result into the destination.
public class InvertPicture : MonoBehaviour
{
    Texture2D m_Picture;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        EffectTrace.Say("InvertPicture", source, destination);
        int width = source.width, height = source.height;
        if (m_Picture == null || m_Picture.width != width || m_Picture.height != height)
            m_Picture = new Texture2D(width, height, TextureFormat.RGBA32, false);
        RenderTexture.active = source;
        m_Picture.ReadPixels(new Rect(0, 0, width, height), 0, 0, false);
        Color32[] pixels = m_Picture.GetPixels32();
        for (int i = 0; i < pixels.Length; ++i)
        {
            pixels[i].r = (byte)(255 - pixels[i].r);
            pixels[i].g = (byte)(255 - pixels[i].g);
            pixels[i].b = (byte)(255 - pixels[i].b);
        }
        m_Picture.SetPixels32(pixels);
        m_Picture.Apply(false);
        Graphics.Blit(m_Picture, destination);
    }
}

// Draws the renderer material of the object "Swatch" over the whole
// destination, straight from the camera's picture, as an image effect calls
// it: without a pass, so through every pass the material shows.
public class MaterialBlit : MonoBehaviour
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        EffectTrace.Say("MaterialBlit", source, destination);
        Graphics.Blit(source, destination, GameObject.Find("Swatch").GetComponent<Renderer>().sharedMaterial);
    }
}

// The same material into a temporary texture first, then plainly on.
public class MaterialBlitThroughTemporary : MonoBehaviour
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        EffectTrace.Say("MaterialBlitThroughTemporary", source, destination);
        RenderTexture temporary = RenderTexture.GetTemporary(source.width, source.height);
        Graphics.Blit(source, temporary, GameObject.Find("Swatch").GetComponent<Renderer>().sharedMaterial);
        Graphics.Blit(temporary, destination);
        RenderTexture.ReleaseTemporary(temporary);
    }
}

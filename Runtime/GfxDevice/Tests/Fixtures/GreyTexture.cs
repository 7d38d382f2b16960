// The sRGB texture run's script: at start it gives its renderer a texture of
// 4 x 4 texels of sRGB 188 (0.5 in linear terms).
using SorviEngine;

public class GreyTexture : MonoBehaviour
{
    void Start()
    {
        Texture2D texture = new Texture2D(4, 4);
        Color32[] texels = new Color32[16];
        for (int i = 0; i < texels.Length; ++i)
        {
            texels[i].r = texels[i].g = texels[i].b = 188;
            texels[i].a = 255;
        }
        texture.SetPixels32(texels);
        texture.Apply();
        GetComponent<Renderer>().material.mainTexture = texture;
        Debug.Log("Grey texture given");
    }
}

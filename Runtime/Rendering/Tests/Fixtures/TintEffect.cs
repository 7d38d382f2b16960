// The image-effect kind's player run: the camera's picture drawn through a
// material of the described "Sample/Effect" shader, found by name, tinted
// (1, 0.5, 0).
using SorviEngine;

public class TintEffect : MonoBehaviour
{
    Material m_Material;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (m_Material == null)
        {
            m_Material = new Material(Shader.Find("Sample/Effect"));
            m_Material.color = new Color(1f, 0.5f, 0f, 1f);
        }
        Graphics.Blit(source, destination, m_Material);
    }
}

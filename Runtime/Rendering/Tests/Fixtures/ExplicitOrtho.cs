// The script of the orthographic lighting pictures: gives its camera an
// explicit orthographic projection (half height 6, the camera's own aspect
// and clip planes) while the camera itself stays a perspective one, so that
// the deferred and pre-pass loops still draw it.
using SorviEngine;

public class ExplicitOrtho : MonoBehaviour
{
    const float kSize = 6f;

    void Update()
    {
        Camera camera = GetComponent<Camera>();
        camera.projectionMatrix = Matrix4x4.Ortho(-kSize * camera.aspect, kSize * camera.aspect, -kSize, kSize,
                                                  camera.nearClipPlane, camera.farClipPlane);
    }
}

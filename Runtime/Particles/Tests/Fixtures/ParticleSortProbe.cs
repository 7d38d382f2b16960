// The script of the sorted-particles picture: emits a red particle nearer
// the camera, then a green one behind it, both motionless and long-lived,
// so that only sorting by distance draws the red one over the green one.
using SorviEngine;

public class ParticleSortProbe : MonoBehaviour
{
    static void EmitOne(ParticleSystem system, Vector3 position, byte red, byte green)
    {
        Color32 color = new Color32();
        color.r = red;
        color.g = green;
        color.a = 255;
        ParticleSystem.EmitParams emit = new ParticleSystem.EmitParams();
        emit.position = position;
        emit.velocity = new Vector3(0, 0, 0);
        emit.startLifetime = 100;
        emit.startColor = color;
        system.Emit(emit, 1);
    }

    void Start()
    {
        ParticleSystem system = GetComponent<ParticleSystem>();
        EmitOne(system, new Vector3(0.4f, 0, -1), 255, 0);
        EmitOne(system, new Vector3(0, 0, 0), 0, 255);
    }
}

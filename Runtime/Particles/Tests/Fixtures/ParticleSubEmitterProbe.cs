// The script of the sub-emitter player run: on the system that its parent's
// dying particles emit into, reports its particle count once 0.6 s have
// passed (the parent's particles live 0.5 s).
using SorviEngine;

public class ParticleSubEmitterProbe : MonoBehaviour
{
    void Update()
    {
        if (Time.time < 0.6f)
            return;
        Debug.Log("ParticleSubEmitterProbe: particles " + GetComponent<ParticleSystem>().particleCount);
        Application.Quit();
    }
}

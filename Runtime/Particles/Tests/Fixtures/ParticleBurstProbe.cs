// The script of the burst player run: reports the particle count of the
// ParticleSystem on its game object a few frames after its burst, and its
// play state once its one-second cycle and its particles are over.
using SorviEngine;

public class ParticleBurstProbe : MonoBehaviour
{
    int m_Updates;

    void Update()
    {
        ParticleSystem system = GetComponent<ParticleSystem>();
        if (++m_Updates == 3)
            Debug.Log("ParticleBurstProbe: particles " + system.particleCount);
        if (Time.time < 1.5f)
            return;
        Debug.Log("ParticleBurstProbe: after 1.5 s playing " + system.isPlaying);
        Application.Quit();
    }
}

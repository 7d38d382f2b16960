// The script of the legacy particle player run: reports the particle count
// of the legacy emitter on its game object a few frames after its burst, and
// again once the particles' one-second energy is over, emission
// switched off in between.
using SorviEngine;

public class LegacyParticleProbe : MonoBehaviour
{
    int m_Updates;

    void Update()
    {
        ParticleEmitter emitter = GetComponent<ParticleEmitter>();
        // A one-shot emitter bursts again once its particles died: emission
        // stops after the first count.
        if (++m_Updates == 3)
        {
            Debug.Log("LegacyParticleProbe: particles " + emitter.particleCount);
            emitter.emit = false;
        }
        if (Time.time < 1.5f)
            return;
        Debug.Log("LegacyParticleProbe: after 1.5 s particles " + emitter.particleCount);
        Application.Quit();
    }
}

// The script of the culling player run: its emitter's one particle is seen
// for half a second, then carried behind the camera for a second, then
// brought back. It reports the particle's remaining lifetime at each turn:
// an unseen system is not stepped, and is caught up once seen again.
using SorviEngine;

public class ParticleCullingProbe : MonoBehaviour
{
    int m_Stage;
    ParticleSystem.Particle[] m_Particles = new ParticleSystem.Particle[4];

    string Remaining()
    {
        ParticleSystem system = GetComponent<ParticleSystem>();
        int count = system.GetParticles(m_Particles);
        return count > 0 ? m_Particles[0].remainingLifetime.ToString("F2") : "none";
    }

    void Update()
    {
        float now = Time.time;
        if (m_Stage == 0 && now >= 0.5f)
        {
            Debug.Log("ParticleCullingProbe: seen at " + now.ToString("F2") + " remaining " + Remaining());
            transform.position = new Vector3(0, 0, -20);
            m_Stage = 1;
        }
        else if (m_Stage == 1 && now >= 1.5f)
        {
            Debug.Log("ParticleCullingProbe: unseen at " + now.ToString("F2") + " remaining " + Remaining());
            transform.position = new Vector3(0, 0, 0);
            m_Stage = 2;
        }
        else if (m_Stage == 2 && now >= 2.0f)
        {
            Debug.Log("ParticleCullingProbe: seen again at " + now.ToString("F2") + " remaining " + Remaining());
            Application.Quit();
        }
    }
}

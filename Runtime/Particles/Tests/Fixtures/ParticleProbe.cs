// The script of the particle player run: reports the play state of the
// ParticleSystem on its game object after waking, after Stop and after Play,
// then quits.
using SorviEngine;

public class ParticleProbe : MonoBehaviour
{
    int m_Updates;

    void Start()
    {
        ParticleSystem system = GetComponent<ParticleSystem>();
        Debug.Log("ParticleProbe: awake playing " + system.isPlaying + ", particles " + system.particleCount);
        system.Stop();
        Debug.Log("ParticleProbe: stopped playing " + system.isPlaying);
        system.Play();
        Debug.Log("ParticleProbe: played playing " + system.isPlaying);
    }

    void Update()
    {
        if (++m_Updates < 3)
            return;
        ParticleSystem system = GetComponent<ParticleSystem>();
        Debug.Log("ParticleProbe: after frames playing " + system.isPlaying);
        Application.Quit();
    }
}

// The script of the module player run: gives the ParticleSystem on its game
// object a random start colour between two colours and turns size by speed
// on, then reports the particle count and what the modules read back.
using SorviEngine;

public class ParticleModuleProbe : MonoBehaviour
{
    int m_Updates;

    void Start()
    {
        ParticleSystem system = GetComponent<ParticleSystem>();
        ParticleSystem.MainModule main = system.main;
        main.startColor = new ParticleSystem.MinMaxGradient(new Color(1f, 0f, 0f, 1f), new Color(1f, 0.5f, 0f, 1f));
        ParticleSystem.SizeBySpeedModule bySpeed = system.sizeBySpeed;
        bySpeed.enabled = true;
    }

    void Update()
    {
        if (++m_Updates != 3)
            return;
        ParticleSystem system = GetComponent<ParticleSystem>();
        ParticleSystem.MinMaxGradient color = system.main.startColor;
        Debug.Log("ParticleModuleProbe: particles " + system.particleCount + " colour " + color.mode + " "
                  + color.colorMax.g + " size by speed " + system.sizeBySpeed.enabled);
        Application.Quit();
    }
}

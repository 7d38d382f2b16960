// The script of the jump player run. On "Looping" it simulates the largest
// float time, without and with a restart, and reports the system's time,
// count and state; on "Rate" it emits at a rate of 1e12 a second into a
// maximum of 100 for one fixed step, then at 100 a second for 0.1 s, and
// reports the count after each. It ends the run once both have reported.
using SorviEngine;

public class ParticleJumpProbe : MonoBehaviour
{
    static int s_Reported;

    void Start()
    {
        ParticleSystem system = GetComponent<ParticleSystem>();
        if (gameObject.name == "Looping")
        {
            system.Simulate(float.MaxValue, true, false, true);
            Report(system, "simulated");
            system.Simulate(float.MaxValue, true, true, true);
            Report(system, "restarted");
        }
        else
        {
            ParticleSystem.MainModule main = system.main;
            ParticleSystem.EmissionModule emission = system.emission;
            main.maxParticles = 100;
            emission.rateOverTimeMultiplier = 1e12f;
            system.Simulate(0.02f, true, false, true);
            Debug.Log("ParticleJumpProbe: huge rate particles " + system.particleCount);
            main.maxParticles = 1000;
            emission.rateOverTimeMultiplier = 100.0f;
            system.Simulate(0.1f, true, false, true);
            Debug.Log("ParticleJumpProbe: ordinary rate particles " + system.particleCount);
        }
        if (++s_Reported == 2)
            Application.Quit();
    }

    static void Report(ParticleSystem system, string what)
    {
        Debug.Log("ParticleJumpProbe: " + what + " time " + system.time + " particles " + system.particleCount
                  + " paused " + system.isPaused);
    }
}
